/*
 * Drives the cover's fill as a two-state machine whose state is the image's own fillMethod:
 * Vertical while powered, Radial360 while recharging. A frame that finds the wrong method for the
 * hero's mode just switches it and resets the fill; later frames advance it by scaled time.
 */
#include "presentation/kaltor_button_control.h"

#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "presentation/hero_mode.h"
#include "state/run_limits.h"
#include "state/saved_settings.h"

namespace game {

void KaltorButtonControl::start() {
  spr = getComponent<eng::Image>();
}

bool KaltorButtonControl::ready() const {
  return spr && spr->fillAmount() <= 0;
}

void KaltorButtonControl::update() {
  float dt = engine().time.deltaTime;
  if (heroInKaltorMode(engine())) {
    if (spr->fillMethod == eng::FillMethod::Vertical) {
      spr->setFillAmount(spr->fillAmount() + dt / kaltorSeconds(engine()));
    } else {
      spr->fillMethod = eng::FillMethod::Vertical;
      spr->setFillAmount(0);
    }
  } else {
    if (spr->fillMethod == eng::FillMethod::Radial360) {
      // Each second takes 1/30 off the fill, so it reaches 0 after 30.
      spr->setFillAmount(spr->fillAmount() + dt / -kRecharge);
    } else {
      spr->fillMethod = eng::FillMethod::Radial360;
      spr->setFillAmount(1);
    }
  }
}

}  // namespace game
