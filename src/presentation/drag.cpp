/*
 * A press ray-picks a collider and stores its object, its position and the pointer's offset from
 * it. While the button is held, pointer minus offset becomes the new position, and release clears
 * the shared draggingMode.
 */
#include "presentation/drag.h"

#include "engine/loop/engine.h"
#include "presentation/drag_common.h"
#include "state/world.h"

namespace game {

void Drag::update() {
  auto& in = engine().input;
  if (in.getMouseButtonDown()) {
    hit = engine().physics().raycastFromCamera(in.mousePosition());
    if (hit) {
      gameObjectToDrag = eng::Ref<eng::GameObject>(hit.collider->gameObject());
      GOCenter = gameObjectToDrag->position();
      touchPosition = pointerWorld(engine(), 0);
      offset = touchPosition - GOCenter;
      world(engine()).draggingMode = true;
      engine().log(std::string("GetMouseButtonDown") + eng::boolText(world(engine()).draggingMode));
    }
  }
  // A press that misses keeps the old gameObjectToDrag, so draggingMode, cleared at the last
  // release, is what keeps that object still.
  if (in.getMouseButton() && gameObjectToDrag && gameObjectToDrag->tag == "TouchController" &&
      world(engine()).draggingMode) {
    touchPosition = pointerWorld(engine(), 0);
    newGOCenter = touchPosition - offset;
    gameObjectToDrag->setPosition({newGOCenter.x, newGOCenter.y, GOCenter.z});
  }
  if (in.getMouseButtonUp()) world(engine()).draggingMode = false;
}

}  // namespace game
