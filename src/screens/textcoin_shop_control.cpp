#include "screens/textcoin_shop_control.h"

#include "platform/engine.h"
#include "platform/number_text.h"
#include "platform/settings_store.h"

namespace game {

void textcoinShopControl::start() { lb = getComponent<eng::Label>(); }

void textcoinShopControl::update() { lb->text = eng::numText(eng::prefs().getFloat("gold")); }

}  // namespace game
