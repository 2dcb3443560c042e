#pragma once
// Skill button sprite: faded while the hero lacks the mana for it (normal mode only).
#include "engine/objects/game_object.h"
#include "engine/ui/ui.h"

namespace game {

class buttonsprcontrol : public eng::Behaviour {
 public:
  eng::Ref<eng::Image> spr;
  float ss = 0;  // mana the button's skill needs
  buttonsprcontrol() = default;
  explicit buttonsprcontrol(float threshold) : ss(threshold) {}
  void start() override;
  void update() override;
};

}  // namespace game
