#include "screens/push_button_control.h"

#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "engine/storage/settings_store.h"
#include "presentation/text_value_control.h"
#include "screens/text_gold_buy_control.h"
#include "state/saved_settings.h"

namespace game {

pushButtonControl::pushButtonControl() {
  expose("OnClickDown", [this] { OnClickDown(); });
}

bool pushButtonControl::OnClickDown() {
  auto& p = engine().settings();
  const std::string levelKey = saved::countShop(Pre);
  int level = p.getInt(levelKey);
  if (level >= kTopLevel) return false;
  if (level < 0) level = 0;  // a damaged level buys from the start
  float price = Textcoin->getComponent<TextGoldBuyControl>()->priceAt(level);
  float gold = p.getFloat(saved::gold);
  // Exactly enough gold buys: a player who has the price expects to pay it.
  if (!(price <= gold)) return false;  // a gold balance that is not a number buys nothing
  if (auto* sound = getComponent<eng::AudioSource>()) sound->play();
  eff->setActive(false);
  p.setFloat(saved::gold, gold - price);
  p.setInt(levelKey, level + 1);
  auto* values = TextValue->getComponent<TextValueControl>();
  p.setFloat(Pre, level + 1 < kTopLevel ? values->valueAt(level + 1) : values->MaxValue);
  if (auto* copy = scene().instantiate("effPush", eff->position())) copy->name = "effPush";
  eff->setActive(true);
  return true;
}

}  // namespace game
