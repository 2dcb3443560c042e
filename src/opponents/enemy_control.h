#pragma once
// Hit points, drift, contact damage and death of every opponent: ordinary enemies, the boss,
// the UFO and the shots they fire all carry this one component.
#include "engine/objects/game_object.h"

namespace eng {
class Collider2D;
}

namespace game {

class enemyControl final : public eng::Behaviour {
 public:
  int TypeEnemy = 0;  // kind number on the template; nothing reads it
  float Speed = 2;    // leftward, world units per second
  float dame = 10;    // taken from the hero's heart on contact
  float heart = 10;   // hit points left

  enemyControl();
  enemyControl(int type, float speed, float damage, float hp);

  // One attack's damage. A hit that lands once the death steps have run changes nothing more.
  void hit(float damehit);
  // Lets the enemy advance again (scheduled by name 0.3 s after each hit).
  void backmove();

  bool moving() const { return move; }
  bool dead() const { return dead_; }

  void update() override;
  void reportState(nlohmann::json& out) const override;  // "heart", "dame"
  void onTriggerEnter2D(eng::Collider2D& other) override;
  void onTriggerExit2D(eng::Collider2D& other) override;

 private:
  bool move = true;
  bool dead_ = false;  // death steps done; the removal is pending until the end of the frame
  void exposeOps();
};

}  // namespace game
