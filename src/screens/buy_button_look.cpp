/*
 * Recomputes a buy button's opacity and caption on every update from the saved level and gold, so
 * a purchase needs no call to refresh them.
 */
#include "screens/buy_button_look.h"

#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "screens/push_button_control.h"
#include "screens/text_gold_buy_control.h"
#include "state/saved_settings.h"

namespace game {

void BuyButtonLook::update() {
  auto* push = getComponent<pushButtonControl>();
  auto* img = getComponent<eng::Image>();
  if (!push || !img) return;
  auto& p = engine().settings();
  int level = p.getInt(saved::countShop(push->Pre));
  bool top = level >= pushButtonControl::kTopLevel;
  auto* price = push->Textcoin ? push->Textcoin->getComponent<TextGoldBuyControl>() : nullptr;
  // Without a price component the button stays faded; gold equal to the price is enough.
  bool affordable = price && price->priceAt(level) <= p.getFloat(saved::gold);
  img->color.a = !top && affordable ? 1.0f : kFaded;
  if (caption) caption->text = top ? "MAX" : "BUY";
}

}  // namespace game
