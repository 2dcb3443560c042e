#pragma once
// The very first run teaches: a short hint by the stick, the attack buttons and the shield,
// each gone once the player has used that control. When all are used, or the run ends, the
// saved flag "hintsDone" is set and no later run shows them.
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/ref.h"
#include "engine/ui/ui.h"

namespace game {

class FirstRunHints : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> stickHint, attackHint, shieldHint;
  std::vector<eng::Ref<eng::Button>> attacks;  // any of them pressed counts
  eng::Ref<eng::GameObject> shield;            // up means the shield button was held

  void start() override;
  void update() override;

 private:
  void done();
  bool finished_ = false;
};

}  // namespace game
