#pragma once
// Drags one configured target with the primary pointer. Releasing Escape (the back key) quits
// the application, so it belongs only in a scene where Escape already quits.
#include "engine/objects/game_object.h"

namespace game {

class DragDrop : public eng::Behaviour {
 public:
  bool mouseState = false;
  eng::Ref<eng::GameObject> target;
  eng::Vec3 screenSpace;
  eng::Vec3 offset;

  void update() override;

 private:
  // Only a release of a press made here quits: the back press that brought the player to this
  // scene from another one must not quit the game when the finger comes up.
  bool escapeDownHere_ = false;
};

}  // namespace game
