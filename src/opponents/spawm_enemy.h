#pragma once
// Enemy waves: after a 3 s lead-in, an enemy every 0.5-1.0 s (1.3-2.0 s while a boss is on
// the field) at one of the three lane entry points, the spawner's children 0, 1 and 2.
#include <string>
#include <vector>

#include "engine/objects/game_object.h"

namespace game {

class SpawmEnemy : public eng::Behaviour {
 public:
  std::vector<std::string> Enemy;  // enemy template names

  SpawmEnemy();
  explicit SpawmEnemy(std::vector<std::string> enemies);
  void start() override;

 private:
  eng::Routine spawm();
};

}  // namespace game
