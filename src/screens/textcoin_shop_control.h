#pragma once
// The shop's gold balance, kept current every frame.
#include "engine/objects/game_object.h"
#include "engine/ui/ui.h"

namespace game {

class textcoinShopControl : public eng::Behaviour {
 public:
  eng::Ref<eng::Label> lb;
  void start() override;
  void update() override;
};

}  // namespace game
