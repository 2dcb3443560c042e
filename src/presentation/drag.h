#pragma once
// Picks whatever 3D collider is under the primary pointer and drags it if it is tagged
// "TouchController", keeping the depth it had when picked.
#include "engine/objects/game_object.h"
#include "engine/physics/physics2d.h"

namespace game {

class Drag : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> gameObjectToDrag;
  eng::Vec3 GOCenter;
  eng::Vec3 touchPosition;
  eng::Vec3 offset;
  eng::Vec3 newGOCenter;
  eng::RaycastHit3D hit;
  // Shared by every Drag: true from a successful pick until the pointer is released.

  void update() override;
};

}  // namespace game
