/*
 * One endless routine feeds enemies in and bends to the boss fight in two ways: countboss raises
 * their speed, and an active boss1 stretches the pause between them. start() launches it by the
 * name exposed in the constructor.
 */
#include "opponents/spawm_enemy.h"

#include "engine/loop/engine.h"
#include "opponents/enemy_control.h"
#include "opponents/lanes.h"
#include "opponents/spawm_boss.h"
#include "state/world.h"

namespace game {

SpawmEnemy::SpawmEnemy() {
  exposeRoutine("spawm", [this] { return spawm(); });
}

SpawmEnemy::SpawmEnemy(std::vector<std::string> enemies) : SpawmEnemy() {
  Enemy = std::move(enemies);
}

void SpawmEnemy::start() {
  startRoutine("spawm");
}

eng::Routine SpawmEnemy::spawm() {
  co_await eng::WaitForSeconds(3);
  // Lanes 0 to 2 index the children, and the draw below needs at least one template.
  if (Enemy.empty() || obj().childCount() < 3) {
    engine().problem("enemy spawner \"" + obj().name +
                     "\" needs enemy templates and three entry points");
    co_return;
  }
  auto& rnd = engine().random;
  while (true) {
    int index = rnd.range(0, static_cast<int>(Enemy.size()));
    int lane = rnd.range(0, 3);
    const eng::Vec3 at = obj().child(lane)->position();
    if (auto* e = copyTemplate(scene(), Enemy[index], at)) {
      e->name = Enemy[index];
      if (auto* ec = e->getComponent<enemyControl>()) {
        const float s = ec->Speed;
        // For a template Speed of 5 the range is 4 to 6 up to the third boss, then 5 to 7.
        ec->Speed = world(engine()).countboss <= 3 ? rnd.range(s - 1, s + 1) : rnd.range(s, s + 2);
      }
    }
    if (!scene().hasActive("boss1"))
      co_await eng::WaitForSeconds(rnd.range(0.5f, 1.0f));
    else
      co_await eng::WaitForSeconds(rnd.range(1.3f, 2.0f));
  }
}

}  // namespace game
