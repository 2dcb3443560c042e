/*
 * Runs a drag as a small state machine over the first touch's phases. A touch that begins on this
 * body's collider stills it and sets moveAllowed, moves then steer it through the physics body,
 * and the end of the touch gives back rotation and bounce. start must have fetched rb before
 * update uses it.
 */
#include "presentation/drag_script.h"

#include "engine/loop/engine.h"
#include "presentation/drag_common.h"

namespace game {

eng::CircleCollider2D* DragScript::circle() const {
  auto* c = getComponent<eng::CircleCollider2D>();
  if (!c) throw eng::MissingReference(obj().name + " has no circle collider");
  return c;
}

void DragScript::start() {
  rb = eng::Ref<eng::Rigidbody2D>(getComponent<eng::Rigidbody2D>());
  circle()->setSharedMaterial(kBouncy);
}

void DragScript::update() {
  auto& in = engine().input;
  if (in.touchCount() < 1) return;
  const eng::Touch& t = in.getTouch(0);
  const eng::Vec3 w3 = screenToWorld(engine(), t.position, 0);
  const eng::Vec2 w{w3.x, w3.y};
  auto isMine = [&] {
    eng::Collider2D* c = engine().physics().overlapPoint(w);
    return c && c->gameObject() == gameObject();
  };
  switch (t.phase) {
    case eng::TouchPhase::Began:
      if (isMine()) {
        const eng::Vec3 p = obj().position();
        // The grip offset: a finger at x 2.3 on a body at 2.0 gives 0.3, so moving the finger to
        // 3.0 asks for 2.7.
        deltaX = w.x - p.x;
        deltaY = w.y - p.y;
        moveAllowed = true;
        rb->setFreezeRotation(true);
        rb->setVelocity({0, 0});
        rb->setGravityScale(0);
        circle()->setSharedMaterial(std::nullopt);
      }
      break;
    case eng::TouchPhase::Moved:
      // Off the ball the drag waits; back on it, it goes on.
      if (isMine() && moveAllowed) rb->movePosition({w.x - deltaX, w.y - deltaY});
      break;
    case eng::TouchPhase::Ended:
      // Runs for a first touch that ended anywhere, not just on this body; gravity stays at zero,
      // so the body floats.
      moveAllowed = false;
      rb->setFreezeRotation(false);
      rb->setGravityScale(0);
      circle()->setSharedMaterial(kBouncy);
      break;
    case eng::TouchPhase::Stationary:
    case eng::TouchPhase::Canceled:
      break;
  }
}

}  // namespace game
