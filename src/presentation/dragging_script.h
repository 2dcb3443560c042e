#pragma once
// Single-finger drag of "TouchController" objects. A second finger ends the drag; the hero's
// beam holds every drag still for a while through `canMove`.
#include "engine/objects/game_object.h"

namespace game {

class DraggingScript : public eng::Behaviour {
 public:
  float dist = 0;
  bool dragging = false;
  eng::Vec3 offset;
  eng::Ref<eng::GameObject> toDrag;
  // Shared by every DraggingScript: dragging is allowed only while true.

  void start() override;
  void update() override;
};

}  // namespace game
