#include "presentation/heart_control.h"

#include "platform/engine.h"
#include "platform/settings_store.h"

namespace game {

void heartControl::start() { spr = getComponent<eng::Image>(); }

void heartControl::update() {
  value = eng::prefs().getFloat(Pre) / MaxValue;
  spr->setFillAmount(value);
}

}  // namespace game
