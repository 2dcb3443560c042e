/*
 * Compares the current hero's mode, answering false when there is no hero.
 */
#include "presentation/hero_mode.h"

#include "state/run_state.h"
#include "state/world.h"

namespace game {

bool heroInKaltorMode(eng::Engine& e) {
  Hero* p = world(e).run.Player.get();
  return p && p->_kal == Hero::kaltor::kaltor;
}

}  // namespace game
