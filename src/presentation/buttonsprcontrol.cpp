/*
 * Sets the image's alpha from the run's mana on each update; exactly the needed amount already
 * counts as enough.
 */
#include "presentation/buttonsprcontrol.h"

#include "presentation/hero_mode.h"
#include "state/run_state.h"

namespace game {

void buttonsprcontrol::start() {
  spr = getComponent<eng::Image>();
}

void buttonsprcontrol::update() {
  float a = (ss > RunState::mana && !heroInKaltorMode()) ? 0.7f : 1.0f;
  spr->color = {1, 1, 1, a};
}

}  // namespace game
