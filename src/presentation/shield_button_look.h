#pragma once
// The shield button says what a block costs: its price in heart points at its foot, and, when
// the heart points left would not pay for another block, the whole button turns red and the
// price flashes, since the next enemy the shield stops ends the run.
#include "engine/objects/game_object.h"
#include "engine/objects/ref.h"
#include "engine/ui/ui.h"

namespace game {

class ShieldButtonLook : public eng::Behaviour {
 public:
  eng::Ref<eng::Image> button;  // the shield button's own picture
  eng::Ref<eng::Label> price;   // "-2 HP"
  float cost = 2;               // heart points a block takes

  static constexpr eng::Color kCalm{1, 1, 1, 1};
  static constexpr eng::Color kLast{1, 0.3f, 0.25f, 1};  // the next block would end the run

  // The next block would leave the hero with no heart points.
  bool lastBlock() const;
  void update() override;

 private:
  float phase_ = 0;
};

}  // namespace game
