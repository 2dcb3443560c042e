#pragma once
// Small behaviours of the effect templates: mode colours, a growing flash, a timed hide, a
// pop-in label, particle layering, timed removal and delayed activation.
#include <string>

#include "engine/objects/game_object.h"
#include "engine/objects/math.h"
#include "engine/objects/ref.h"

namespace game {

// The colour of effects in the hero's mode: 0 normal, anything else powered.
eng::Color modeColor(int kal);

// Beam effect (a child of the hero): takes the hero's mode colour on each enabling.
class effVexacontrol : public eng::Behaviour {
 public:
  void onEnable() override;
};

// First-skill particles: take the mode colour of the hero tagged "Player" on each enabling.
class effskill1Control : public eng::Behaviour {
 public:
  void onEnable() override;
};

// Flash that grows to six times its size over 0.5 s, then goes.
class controlEffStart : public eng::Behaviour {
 public:
  void start() override;
};

// Hides its own object 2.5 s after each enabling.
class gifteffControl : public eng::Behaviour {
 public:
  gifteffControl();
  void onEnable() override;
  void invi();
};

// Label that pops in from nothing with a slight overshoot on each enabling.
class lbeffgift : public eng::Behaviour {
 public:
  void onEnable() override;
};

// Puts its particles above the hero and removes the object after 3 s.
class particleRenderControl : public eng::Behaviour {
 public:
  void start() override;
};

// Removes its object timeDelay seconds after its first frame.
class destroyGOBS : public eng::Behaviour {
 public:
  float timeDelay = 1;
  destroyGOBS() = default;
  explicit destroyGOBS(float t) : timeDelay(t) {}
  void start() override;
};

// Switches an object and all its children on once more than `delay` seconds have passed.
class activateWithDelay : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> activateThis;
  float delay = 2;
  float delayTime = 0;
  activateWithDelay() = default;
  explicit activateWithDelay(float d) : delay(d) {}
  void update() override;
};

// Plays a sound once on its first frame (death and pickup effects).
class soundOnStart : public eng::Behaviour {
 public:
  std::string clip;
  explicit soundOnStart(std::string c = "") : clip(std::move(c)) {}
  void start() override;
};

}  // namespace game
