/*
 * Rereads the saved value each frame, so upgrades show at once; 150 against a MaxValue of 300
 * fills half.
 */
#include "presentation/heart_control.h"

#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"

namespace game {

void heartControl::start() {
  spr = getComponent<eng::Image>();
}

void heartControl::update() {
  value = engine().settings().getFloat(Pre) / MaxValue;
  spr->setFillAmount(value);
}

}  // namespace game
