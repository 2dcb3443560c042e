/*
 * Works out seconds left and readiness from the cover's fill and method, then writes the countdown
 * and scales the pulsed object from them on each update.
 */
#include "presentation/kaltor_button_look.h"

#include <cmath>
#include <string>

#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "presentation/hero_mode.h"
#include "presentation/kaltor_button_control.h"
#include "state/run_limits.h"
#include "state/run_state.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace game {

float KaltorButtonLook::secondsLeft() const {
  const eng::Image* c = cover.get();
  if (!c) return 0;
  // A quarter-full cover in a 20 second mode gives 0.75 * 20 = 15.
  if (heroInKaltorMode(engine()) && c->fillMethod == eng::FillMethod::Vertical)
    return std::max(0.0f, (1 - c->fillAmount()) * kaltorSeconds(engine()));
  if (c->fillMethod == eng::FillMethod::Radial360)
    return std::max(0.0f, c->fillAmount() * KaltorButtonControl::kRecharge);
  return 0;
}

// An empty fill alone is not enough, as the cover is also at 0 when the powered mode begins.
bool KaltorButtonLook::ready() const {
  const eng::Image* c = cover.get();
  return c && !heroInKaltorMode(engine()) && c->fillMethod == eng::FillMethod::Radial360 &&
         c->fillAmount() <= 0 && world(engine()).run.mana >= cost;
}

void KaltorButtonLook::update() {
  if (auto* l = countdown.get()) {
    const float left = secondsLeft();
    // Rounded up, so 0.2 seconds still reads 1 and the text clears only at zero.
    l->text = left > 0 ? std::to_string(static_cast<int>(std::ceil(left))) : "";
  }
  // On unscaled time: it pulses on while the boss announcement holds the game.
  const bool on = ready();
  phase_ = on ? phase_ + engine().time.unscaledDeltaTime * pulsePerSecond : 0;
  if (auto* p = pulsed.get()) {
    // Phase 0 gives scale 1, so the pulse starts without a jump; phase 0.5 gives the peak, 1.08 by
    // default.
    const float k = on ? 1 + pulseAmount * 0.5f * (1 - std::cos(phase_ * 6.2831853f)) : 1;
    p->localScale = {k, k, 1};
  }
}

}  // namespace game
