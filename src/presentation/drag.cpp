/*
 * Runs a press, hold and release cycle on the primary pointer: a press that hits stores the object
 * and its grab offset, and the frames that follow place the object by that offset.
 */
#include "presentation/drag.h"

#include "engine/objects/engine.h"
#include "presentation/drag_common.h"

namespace game {

bool Drag::draggingMode = false;

void Drag::update() {
  auto& in = eng::input();
  if (in.getMouseButtonDown()) {
    hit = eng::E().physics().raycastFromCamera(in.mousePosition());
    if (hit) {
      gameObjectToDrag = eng::Ref<eng::GameObject>(hit.collider->gameObject());
      GOCenter = gameObjectToDrag->position();
      touchPosition = pointerWorld(0);
      offset = touchPosition - GOCenter;
      draggingMode = true;
      eng::log(std::string("GetMouseButtonDown") + eng::boolText(draggingMode));
    }
  }
  if (in.getMouseButton() && gameObjectToDrag && gameObjectToDrag->tag == "TouchController" &&
      draggingMode) {
    touchPosition = pointerWorld(0);
    // Grabbed at world x 5 with the centre at 4, the offset is 1, so a pointer at 8 puts the
    // centre at 7.
    newGOCenter = touchPosition - offset;
    gameObjectToDrag->setPosition({newGOCenter.x, newGOCenter.y, GOCenter.z});
  }
  if (in.getMouseButtonUp()) draggingMode = false;
}

}  // namespace game
