/*
 * Finds its label once at start, then rewrites the text from the saved gold on each update.
 */
#include "screens/textcoin_shop_control.h"

#include "engine/objects/engine.h"
#include "engine/objects/number_text.h"
#include "engine/storage/settings_store.h"

namespace game {

void textcoinShopControl::start() {
  lb = getComponent<eng::Label>();
}

void textcoinShopControl::update() {
  lb->text = eng::numText(eng::prefs().getFloat("gold"));
}

}  // namespace game
