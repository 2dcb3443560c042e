/*
 * Passes its box to TouchInput on each update; the resulting OnFirstTouch message moves the object
 * to the finger, keeping its z.
 */
#include "presentation/touch_drag.h"

#include "engine/loop/engine.h"
#include "presentation/drag_common.h"

namespace game {

void TouchDrag::awake() {
  // Exposed under the name that dispatch sends, which is how the message reaches the method.
  expose("OnFirstTouch", [this] { OnFirstTouch(); });
}

void TouchDrag::update() {
  TouchInput(getComponent<eng::BoxCollider2D>());
}

void TouchDrag::OnFirstTouch() {
  const eng::Vec3 w = screenToWorld(engine(), engine().input.getTouch(0).position, 0);
  const eng::Vec3 p = obj().position();
  obj().setPosition({w.x, w.y, p.z});
  engine().log("Siyaap");
}

}  // namespace game
