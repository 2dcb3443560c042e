#pragma once
// Mana gauge of the run: current mana over the saved maximum "mana".
#include "engine/objects/game_object.h"
#include "engine/ui/ui.h"

namespace game {

class Manacontrol : public eng::Behaviour {
 public:
  eng::Ref<eng::Image> spr;
  void start() override;
  void update() override;
};

}  // namespace game
