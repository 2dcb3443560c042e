#pragma once
// A gold label written once, when its screen opens.
#include "engine/objects/game_object.h"
#include "engine/ui/ui.h"

namespace game {

class goldtextControl : public eng::Behaviour {
 public:
  eng::Ref<eng::Label> lb;
  void start() override;
};

}  // namespace game
