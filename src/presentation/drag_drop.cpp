/*
 * Moves the configured target with the pointer from press to release. No hit test is made: a press
 * anywhere takes hold of a target with the right tag.
 */
#include "presentation/drag_drop.h"

#include "engine/loop/engine.h"
#include "presentation/drag_common.h"

namespace game {

void DragDrop::update() {
  auto& in = engine().input;
  if (in.getMouseButtonDown()) {
    engine().log("ButtonDown");
    if (target && target->tag == "TouchController") {
      mouseState = true;
      screenSpace = mainCamera(engine()).worldToScreenPoint(target->position());
      // The target's own screen depth is reused for every later conversion, and the offset keeps
      // it from jumping to the pointer.
      offset = target->position() - pointerWorld(engine(), screenSpace.z);
    }
    engine().log(std::string("Opo iki ") + eng::boolText(mouseState));
  }
  if (in.getMouseButtonUp()) {
    mouseState = false;
    engine().log("Saat false false");
  }
  if (mouseState && target) target->setPosition(pointerWorld(engine(), screenSpace.z) + offset);
  if (in.getKeyDown(eng::KeyCode::Escape)) escapeDownHere_ = true;
  if (in.getKeyUp(eng::KeyCode::Escape) && escapeDownHere_) engine().quit();
}

}  // namespace game
