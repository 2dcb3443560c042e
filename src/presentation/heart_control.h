#pragma once
// A bar showing a saved maximum against the value of its top upgrade level.
#include <string>

#include "engine/objects/game_object.h"
#include "engine/ui/ui.h"

namespace game {

class heartControl : public eng::Behaviour {
 public:
  float MaxValue = 1;  // a full bar
  std::string Pre;     // the saved float it shows
  float value = 0;     // the ratio shown last
  eng::Ref<eng::Image> spr;

  heartControl() = default;
  heartControl(std::string pre, float maxValue) : MaxValue(maxValue), Pre(std::move(pre)) {}
  void start() override;
  void update() override;
};

}  // namespace game
