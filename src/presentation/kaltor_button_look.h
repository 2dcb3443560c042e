#pragma once
// The transformation button says what it is doing. While its cover empties, the seconds left
// of the recharge; while the powered mode lasts, the seconds left of it; once the hero could
// transform (cover empty, enough mana), a gentle pulse. It only reads the cover and the run
// state: the cover's rules stay with KaltorButtonControl.
#include "engine/objects/game_object.h"
#include "engine/objects/ref.h"
#include "engine/ui/ui.h"

namespace game {

class KaltorButtonLook : public eng::Behaviour {
 public:
  eng::Ref<eng::Image> cover;        // the button's recharge cover
  eng::Ref<eng::Label> countdown;    // whole seconds, empty when there is nothing to wait for
  eng::Ref<eng::GameObject> pulsed;  // grows and shrinks a little while ready
  float cost = 90;                   // mana the transformation takes
  float pulseAmount = 0.08f;         // of the size
  float pulsePerSecond = 1.5f;

  void update() override;
  // Seconds until the cover is empty, or of the powered mode left; 0 when neither.
  float secondsLeft() const;
  bool ready() const;

 private:
  float phase_ = 0;
};

}  // namespace game
