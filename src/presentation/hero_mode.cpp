/*
 * Gives false when there is no Player, so callers need no null check.
 */
#include "presentation/hero_mode.h"

#include "state/run_state.h"

namespace game {

bool heroInKaltorMode() {
  Hero* p = RunState::Player.get();
  return p && p->_kal == Hero::kaltor::kaltor;
}

}  // namespace game
