#pragma once
// Tells its own object, by messages, that the first or second finger is on a given 2D collider:
// "OnFirstTouchBegan", "OnFirstTouchMoved", "OnFirstTouchStayed", "OnFirstTouchEnded" and
// "OnFirstTouch" (and the same for "Second"). A message nobody handles is dropped.
#include "engine/input/input.h"
#include "engine/objects/game_object.h"
#include "engine/physics/physics2d.h"

namespace game {

class TouchManager : public eng::Behaviour {
 public:
  // True while the most recently handled touch on a dispatching object is down on it.

  // Run once per frame by the owner.
  void TouchInput(eng::Collider2D* collider);

 private:
  bool touchIsOn(const eng::Touch& t, eng::Collider2D* collider) const;
  void dispatch(const eng::Touch& t, const char* which);
};

}  // namespace game
