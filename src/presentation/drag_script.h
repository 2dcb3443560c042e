#pragma once
// Drags a 2D physics body with the first finger; let go, it floats and bounces off the others.
#include "engine/objects/game_object.h"
#include "engine/physics/physics2d.h"

namespace game {

class DragScript : public eng::Behaviour {
 public:
  float deltaX = 0, deltaY = 0;
  eng::Ref<eng::Rigidbody2D> rb;
  bool moveAllowed = false;

  static constexpr eng::PhysicsMaterial kBouncy{0.75f, 0.4f};

  void start() override;
  void update() override;

 private:
  eng::CircleCollider2D* circle() const;
};

}  // namespace game
