/*
 * Tests the first two touches against the given collider and turns the phase of each hit into
 * messages on its own object, also updating the world's shared guiTouch flag.
 */
#include "presentation/touch_manager.h"

#include <string>

#include "engine/loop/engine.h"
#include "presentation/drag_common.h"
#include "state/world.h"

namespace game {

bool TouchManager::touchIsOn(const eng::Touch& t, eng::Collider2D* collider) const {
  const eng::Vec3 w = screenToWorld(engine(), t.position, 0);
  eng::Collider2D* found = engine().physics().overlapPoint({w.x, w.y});
  // Another collider found at that point counts as a miss, even if this one lies there too.
  return found && found == collider;
}

void TouchManager::dispatch(const eng::Touch& t, const char* which) {
  // The phase message goes out before the plain one. Ended sends no plain message, so a follower
  // stops moving on release.
  const std::string base = std::string("On") + which + "Touch";
  switch (t.phase) {
    case eng::TouchPhase::Began:
      obj().sendMessage(base + "Began");
      obj().sendMessage(base);
      world(engine()).guiTouch = true;
      break;
    case eng::TouchPhase::Moved:
      obj().sendMessage(base + "Moved");
      obj().sendMessage(base);
      world(engine()).guiTouch = true;
      break;
    case eng::TouchPhase::Stationary:
      obj().sendMessage(base + "Stayed");
      obj().sendMessage(base);
      world(engine()).guiTouch = true;
      break;
    case eng::TouchPhase::Ended:
      obj().sendMessage(base + "Ended");
      world(engine()).guiTouch = false;
      break;
    case eng::TouchPhase::Canceled:
      break;
  }
}

void TouchManager::TouchInput(eng::Collider2D* collider) {
  auto& in = engine().input;
  if (in.touchCount() == 0) return;
  const eng::Touch& first = in.getTouch(0);
  if (collider && touchIsOn(first, collider)) {
    engine().log("OnFirstTouch");
    if (first.phase == eng::TouchPhase::Began) engine().log("OnFirstTouchBegan");
    dispatch(first, "First");
  }
  if (in.touchCount() < 2) return;
  const eng::Touch& second = in.getTouch(1);
  // Handled after the first finger, so its guiTouch value wins: first Ended and second Moved in
  // one frame leaves the flag true.
  if (collider && touchIsOn(second, collider)) dispatch(second, "Second");
}

}  // namespace game
