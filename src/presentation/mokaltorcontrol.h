#pragma once
// Dark cover over a skill button, shown while the hero lacks the mana for it (normal mode only).
#include "presentation/mana_tint.h"

namespace game {

class mokaltorcontrol : public ManaTint {
 public:
  explicit mokaltorcontrol(float threshold = 0) : ManaTint(threshold, 0.3f, 0.0f) {}
};

}  // namespace game
