#pragma once
// What the player feels when the heart falls: the hurt sound, a short red vignette over the
// screen, a small shake of the view and a buzz of the phone. It only watches the run state, so it
// changes nothing of the run; `vignette` is a full-screen image shown only while it fades.
//
// soundOnEnable: a sound each time its object is switched on (the boss announcement's sting,
// the game-over panel's sound).
#include <string>

#include "engine/objects/game_object.h"
#include "engine/objects/ref.h"

namespace game {

class HitFeedback : public eng::Behaviour {
 public:
  float peakAlpha = 0.55f;     // the vignette's strength right after a hit
  float fadeSeconds = 0.35f;   // unscaled: it fades even while the game is frozen
  float shakeSeconds = 0.18f;  // shake of the view per hit
  float shakeMagnitude = 0.07f;
  int buzzMs = 40;

  eng::Ref<eng::GameObject> vignette;  // set in the scene: an object with an Image

  void start() override;
  void update() override;
  void onDisable() override;  // a shake never outlives the scene
  int hits() const { return hits_; }
  bool shaking() const { return shakeLeft_ > 0; }
  float alpha() const;

 private:
  float last_ = 0;
  float left_ = 0;  // seconds of vignette to go
  float shakeLeft_ = 0;
  int hits_ = 0;
};

class soundOnEnable : public eng::Behaviour {
 public:
  std::string clip;
  float volume = 1;
  explicit soundOnEnable(std::string c = "", float v = 1) : clip(std::move(c)), volume(v) {}
  void onEnable() override;
};

}  // namespace game
