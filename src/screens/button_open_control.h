#pragma once
// The toggle that opens and closes the menu's button group, turning half a turn as it does.
#include "engine/objects/game_object.h"

namespace game {

class ButtonOpenControl : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> groupbt;
  ButtonOpenControl();
  void Hien();
};

}  // namespace game
