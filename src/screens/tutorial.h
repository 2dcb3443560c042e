#pragma once
// A help panel that stands in front of another panel until it is dismissed. It opens and
// closes on real time, so it works while the game is paused.
#include "engine/objects/game_object.h"

namespace game {

class tutorial : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> panelplay;  // hidden while the tutorial shows
  tutorial();
  void onEnable() override;
  void tab1();
};

}  // namespace game
