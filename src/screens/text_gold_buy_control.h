#pragma once
// An upgrade's price label: the price of its next level (the last price once at the top).
#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/ui/ui.h"

namespace game {

class TextGoldBuyControl : public eng::Behaviour {
 public:
  std::vector<float> goldvalue;  // price by level, 0..4
  std::string Pre;               // upgrade suffix, as after "countShop"
  eng::Ref<eng::Label> lb;

  TextGoldBuyControl() = default;
  TextGoldBuyControl(std::vector<float> prices, std::string pre)
      : goldvalue(std::move(prices)), Pre(std::move(pre)) {}

  // The price at a level; levels past the table show its last price.
  float priceAt(int level) const;
  void start() override;
  void update() override;
};

}  // namespace game
