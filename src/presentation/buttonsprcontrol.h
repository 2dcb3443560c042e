#pragma once
// Skill button sprite: faded while the hero lacks the mana for it (normal mode only).
#include "presentation/mana_tint.h"

namespace game {

class buttonsprcontrol : public ManaTint {
 public:
  explicit buttonsprcontrol(float threshold = 0) : ManaTint(threshold, 0.7f, 1.0f) {}
};

}  // namespace game
