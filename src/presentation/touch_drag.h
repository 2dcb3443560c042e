#pragma once
// Follows the first finger while it is down on the object's own 2D box.
#include "presentation/touch_manager.h"

namespace game {

class TouchDrag : public TouchManager {
 public:
  void awake() override;
  void update() override;
  void OnFirstTouch();
};

}  // namespace game
