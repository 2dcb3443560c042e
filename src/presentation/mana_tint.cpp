/*
 * Picks one of two alphas on each update by comparing the run's mana with ss; equal counts as
 * enough.
 */
#include "presentation/mana_tint.h"

#include "presentation/hero_mode.h"
#include "state/world.h"

namespace game {

void ManaTint::start() {
  spr = getComponent<eng::Image>();
}

void ManaTint::update() {
  float a = (ss > world(engine()).run.mana && !heroInKaltorMode(engine())) ? short_ : enough_;
  spr->color = {1, 1, 1, a};
}

}  // namespace game
