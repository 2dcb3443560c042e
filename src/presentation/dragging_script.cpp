/*
 * Drags one tagged object with a lone finger. The beginning of a touch picks the object by ray and
 * stores its depth and grip offset, and later moves reuse both. The shared canMove gates picking
 * and moving alike.
 */
#include "presentation/dragging_script.h"

#include "engine/loop/engine.h"
#include "engine/physics/physics2d.h"
#include "presentation/drag_common.h"
#include "state/world.h"

namespace game {

void DraggingScript::start() {
  // The flag outlives this object, so a false left from before would block every drag.
  world(engine()).canMove = true;
}

void DraggingScript::update() {
  auto& in = engine().input;
  if (in.touchCount() != 1) {
    dragging = false;
    return;
  }
  const eng::Touch& t = in.getTouch(0);
  const eng::Vec2 p = t.position;
  if (t.phase == eng::TouchPhase::Began && world(engine()).canMove) {
    eng::RaycastHit3D hit = engine().physics().raycastFromCamera(p);
    if (hit && hit.collider->gameObject()->tag == "TouchController") {
      engine().log("Here");
      eng::GameObject* o = hit.collider->gameObject();
      toDrag = eng::Ref<eng::GameObject>(o);
      // Depth along z from the camera: a camera at -10 and an object at 0 give 10.
      dist = o->position().z - mainCamera(engine()).obj().position().z;
      offset = o->position() - screenToWorld(engine(), p, dist);
      dragging = true;
    }
  }
  // toDrag is set from here on. A false canMove only pauses the drag, which goes on with the same
  // offset afterwards.
  if (!dragging) return;
  // Moves with the primary pointer rather than the touch's own position.
  if (t.phase == eng::TouchPhase::Moved && world(engine()).canMove)
    toDrag->setPosition(pointerWorld(engine(), dist) + offset);
  if (dragging && (t.phase == eng::TouchPhase::Ended || t.phase == eng::TouchPhase::Canceled))
    dragging = false;
}

}  // namespace game
