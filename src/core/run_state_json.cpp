#include "core/run_state_json.h"

#include "core/outside.h"
#include "core/player_control.h"

namespace game {

nlohmann::json runStateJson() {
  using P = PlayerControl;
  return {{"score", P::score},
          {"heart", P::heart},
          {"mana", P::mana},
          {"timekal", P::timekal},
          {"die", P::die},
          {"countEnemy", P::countEnemy},
          {"countUFO", P::countUFO},
          {"countBossdie", P::countBossdie},
          {"countKaltor", P::countKaltor},
          {"countboss", outside::bossCount()}};
}

}  // namespace game
