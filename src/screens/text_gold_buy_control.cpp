/*
 * Each frame reads the saved upgrade level and writes its price to the label found in start.
 */
#include "screens/text_gold_buy_control.h"

#include <algorithm>

#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#include "engine/storage/settings_store.h"
#include "state/saved_settings.h"

namespace game {

float TextGoldBuyControl::priceAt(int level) const {
  if (goldvalue.empty()) return 0;
  // Caps at index 4 or the table's end: three prices and level 5 give index 2.
  int last = std::min(4, static_cast<int>(goldvalue.size()) - 1);
  return goldvalue[static_cast<size_t>(std::clamp(level, 0, last))];
}

void TextGoldBuyControl::start() {
  lb = getComponent<eng::Label>();
}

void TextGoldBuyControl::update() {
  lb->text = eng::numText(priceAt(engine().settings().getInt(saved::countShop(Pre))));
}

}  // namespace game
