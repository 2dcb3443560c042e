#pragma once
// Heart gauge of the run: current heart points over the saved maximum "hp".
#include "engine/objects/game_object.h"
#include "engine/ui/ui.h"

namespace game {

class heartbarControl : public eng::Behaviour {
 public:
  eng::Ref<eng::Image> spr;
  void start() override;
  void update() override;
};

}  // namespace game
