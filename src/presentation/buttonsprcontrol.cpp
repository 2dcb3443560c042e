/*
 * Dims an image to 0.7 alpha while ss exceeds the run's mana, unless heroInKaltorMode() holds;
 * start() must find the image first.
 */
#include "presentation/buttonsprcontrol.h"

#include "presentation/hero_mode.h"
#include "state/run_state.h"
#include "state/world.h"

namespace game {

void buttonsprcontrol::start() {
  spr = getComponent<eng::Image>();
}

void buttonsprcontrol::update() {
  float a = (ss > world().run.mana && !heroInKaltorMode()) ? 0.7f : 1.0f;
  spr->color = {1, 1, 1, a};
}

}  // namespace game
