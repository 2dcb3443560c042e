#pragma once
// How a buy button looks: faded while its level cannot be bought, and "MAX" once at the top.
#include <string>

#include "engine/objects/game_object.h"
#include "engine/ui/ui.h"

namespace game {

class BuyButtonLook : public eng::Behaviour {
 public:
  eng::Ref<eng::Label> caption;  // the button's text
  static constexpr float kFaded = 0.55f;
  void update() override;
};

}  // namespace game
