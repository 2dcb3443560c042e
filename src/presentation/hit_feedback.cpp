#include "presentation/hit_feedback.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "engine/services/vibration.h"
#include "engine/ui/ui.h"
#include "state/run_state.h"
#include "state/world.h"

namespace game {

void HitFeedback::start() {
  last_ = world(engine()).run.heart;
  if (auto* v = vignette.get()) v->setActive(false);
}

float HitFeedback::alpha() const {
  return fadeSeconds > 0 ? peakAlpha * std::clamp(left_ / fadeSeconds, 0.0f, 1.0f) : 0;
}

void HitFeedback::update() {
  const float heart = world(engine()).run.heart;
  // Only a fall counts: beans raise the heart, and a new run resets it.
  if (heart < last_ && world(engine()).run.Player) {
    ++hits_;
    left_ = fadeSeconds;
    auto& e = engine();
    e.audio().play("hurt");
    // The phone buzzes only when the player wants to hear the game.
    if (!e.audio().muted()) e.vibration().vibrate(buzzMs);
    shakeLeft_ = heart > 0 ? shakeSeconds : 0;  // the last blow has the game-over panel
  }
  last_ = heart;
  const float dt = engine().time.unscaledDeltaTime;
  left_ = std::max(0.0f, left_ - dt);
  // The view alone shakes, along a fixed fading wobble: no random draw of the game's is taken
  // and the camera the game reads stays put.
  auto& r = engine().rendering();
  if (shakeLeft_ > 0 && shakeSeconds > 0) {
    shakeLeft_ = std::max(0.0f, shakeLeft_ - dt);
    const float t = shakeSeconds - shakeLeft_, k = shakeMagnitude * shakeLeft_ / shakeSeconds;
    r.viewShake = {k * std::sin(t * 97), k * std::cos(t * 71)};
  } else if (r.viewShake.x != 0 || r.viewShake.y != 0) {
    r.viewShake = {};
  }
  if (auto* v = vignette.get()) {
    const float a = alpha();
    // Nothing to draw over the whole screen while it is clear.
    if (v->activeSelf() != (a > 0)) v->setActive(a > 0);
    if (auto* i = v->getComponent<eng::Image>()) i->color.a = a;
  }
}

void HitFeedback::onDisable() {
  shakeLeft_ = 0;
  if (eng::Engine::exists()) engine().rendering().viewShake = {};
}

void soundOnEnable::onEnable() {
  if (!clip.empty()) engine().audio().play(clip, volume);
}

}  // namespace game
