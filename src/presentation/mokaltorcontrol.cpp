/*
 * Shows the image at alpha 0.3 while mana is below ss outside the powered mode, and hides it
 * otherwise.
 */
#include "presentation/mokaltorcontrol.h"

#include "presentation/hero_mode.h"
#include "state/run_state.h"

namespace game {

void mokaltorcontrol::start() {
  spr = getComponent<eng::Image>();
}

void mokaltorcontrol::update() {
  float a = (ss > RunState::mana && !heroInKaltorMode()) ? 0.3f : 0.0f;
  spr->color = {1, 1, 1, a};
}

}  // namespace game
