#pragma once
// An upgrade's buy button: one press buys one level if the gold is there.
#include <string>

#include "engine/objects/game_object.h"

namespace game {

class pushButtonControl : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> Textcoin;   // carries the price label (TextGoldBuyControl)
  eng::Ref<eng::GameObject> TextValue;  // carries the value label (TextValueControl)
  eng::Ref<eng::GameObject> eff;        // restarted by each purchase
  std::string Pre;                      // "hp", "mana" or "kaltor"
  static constexpr int kTopLevel = 5;

  pushButtonControl();
  // Buys one level; false when nothing was bought (top level, or too little gold).
  bool OnClickDown();
};

}  // namespace game
