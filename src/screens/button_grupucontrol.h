#pragma once
// The menu's group of five buttons, which pop open one after another when the group is enabled
// and shut one after another (then slide away) when closed.
#include "engine/objects/game_object.h"
#include "engine/objects/routine.h"

namespace game {

class ButtonGrupucontrol : public eng::Behaviour {
 public:
  // In the order they open and close.
  eng::Ref<eng::GameObject> kalButton, leaderButton, archeButton, rateButton, fbButton;
  // True while the group is opening; a close asked for then is ignored.

  ButtonGrupucontrol();
  void onEnable() override;
  void callAn();
  eng::Routine hien();
  eng::Routine an();
};

}  // namespace game
