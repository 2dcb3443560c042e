/*
 * Sets alpha to 0.3 while mana is below ss outside the powered mode, and to 0 otherwise.
 */
#include "presentation/mokaltorcontrol.h"

#include "presentation/hero_mode.h"
#include "state/run_state.h"
#include "state/world.h"

namespace game {

void mokaltorcontrol::start() {
  spr = getComponent<eng::Image>();
}

void mokaltorcontrol::update() {
  float a = (ss > world().run.mana && !heroInKaltorMode()) ? 0.3f : 0.0f;
  spr->color = {1, 1, 1, a};
}

}  // namespace game
