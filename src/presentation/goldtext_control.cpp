#include "presentation/goldtext_control.h"

#include "platform/engine.h"
#include "platform/number_text.h"
#include "platform/settings_store.h"

namespace game {

void goldtextControl::start() {
  lb = getComponent<eng::Label>();
  lb->text = eng::numText(eng::prefs().getFloat("gold"));
}

}  // namespace game
