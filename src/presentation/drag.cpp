#include "presentation/drag.h"

#include "engine/loop/engine.h"
#include "presentation/drag_common.h"
#include "state/world.h"

namespace game {

void Drag::update() {
  auto& in = eng::input();
  if (in.getMouseButtonDown()) {
    hit = eng::E().physics().raycastFromCamera(in.mousePosition());
    if (hit) {
      gameObjectToDrag = eng::Ref<eng::GameObject>(hit.collider->gameObject());
      GOCenter = gameObjectToDrag->position();
      touchPosition = pointerWorld(0);
      offset = touchPosition - GOCenter;
      world().draggingMode = true;
      eng::log(std::string("GetMouseButtonDown") + eng::boolText(world().draggingMode));
    }
  }
  if (in.getMouseButton() && gameObjectToDrag && gameObjectToDrag->tag == "TouchController" &&
      world().draggingMode) {
    touchPosition = pointerWorld(0);
    newGOCenter = touchPosition - offset;
    gameObjectToDrag->setPosition({newGOCenter.x, newGOCenter.y, GOCenter.z});
  }
  if (in.getMouseButtonUp()) world().draggingMode = false;
}

}  // namespace game
