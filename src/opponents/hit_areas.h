#pragma once
// The hit areas of the hero's attacks and the small movers that go with the attack objects.
#include <string>
#include <vector>

#include "engine/objects/game_object.h"

namespace eng {
class Collider2D;
}

namespace game {

// Hit area of a skill's attack object: damages every enemy it passes through, leaves with the
// camera's area.
class skill1Control : public eng::Behaviour {
 public:
  float dame = 1;
  skill1Control() = default;
  explicit skill1Control(float damage) : dame(damage) {}
  void onTriggerEnter2D(eng::Collider2D& other) override;
  void onTriggerExit2D(eng::Collider2D& other) override;
};

// The blast released when the hero powers up: 100 damage to every enemy it touches, gone
// after 1.5 s.
class effSControl : public eng::Behaviour {
 public:
  void start() override;
  void onTriggerEnter2D(eng::Collider2D& other) override;
};

// Removes anything tagged "bulletskill" that touches it.
class skillufoControl : public eng::Behaviour {
 public:
  void onTriggerEnter2D(eng::Collider2D& other) override;
};

// Flies the summoned dragon to the right.
class NagaMove : public eng::Behaviour {
 public:
  NagaMove() = default;
  explicit NagaMove(float speed) : speedMove(speed) {}
  void update() override;
  float speed() const { return speedMove; }

 private:
  float speedMove = 6;
};

// Picks the teleport swirl's sprite by the hero's mode (0 normal, 1 powered).
class telecontrol : public eng::Behaviour {
 public:
  std::vector<std::string> spr;
  int a = 0;
  telecontrol() = default;
  explicit telecontrol(std::vector<std::string> sprites) : spr(std::move(sprites)) {}
  void start() override;
};

}  // namespace game
