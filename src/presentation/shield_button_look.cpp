#include "presentation/shield_button_look.h"

#include <cmath>

#include "engine/loop/engine.h"
#include "state/world.h"

namespace game {

bool ShieldButtonLook::lastBlock() const {
  const float heart = world(engine()).run.heart;
  return heart > 0 && heart - cost <= 0;
}

void ShieldButtonLook::update() {
  const bool last = lastBlock();
  // On unscaled time, so it keeps warning while the boss announcement holds the game.
  phase_ = last ? phase_ + engine().time.unscaledDeltaTime * 3 : 0;
  if (auto* b = button.get()) b->color = last ? kLast : kCalm;
  if (auto* p = price.get()) {
    const float k = last ? 1 + 0.12f * 0.5f * (1 - std::cos(phase_ * 6.2831853f)) : 1;
    p->gameObject()->localScale = {k, k, 1};
  }
}

}  // namespace game
