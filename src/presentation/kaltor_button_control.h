#pragma once
// The transformation button's overlay. In the powered mode it grows up the button over the
// mode's length; when the mode ends it jumps to a full round cover that empties in 30 seconds.
// The hero may transform only once that cover has emptied (fill amount 0 or less).
#include "engine/objects/game_object.h"
#include "engine/ui/ui.h"

namespace game {

class KaltorButtonControl : public eng::Behaviour {
 public:
  eng::Ref<eng::Image> spr;
  static constexpr float kRecharge = 30;  // seconds for the cover to empty

  // Whether the button's recharge is over (what the transformation asks).
  bool ready() const;
  void start() override;
  void update() override;
};

}  // namespace game
