#include "presentation/manacontrol.h"

#include "core/player_control.h"
#include "engine/objects/engine.h"
#include "engine/storage/settings_store.h"

namespace game {

void Manacontrol::start() {
  spr = getComponent<eng::Image>();
}

void Manacontrol::update() {
  spr->setFillAmount(PlayerControl::mana / eng::prefs().getFloat("mana"));
}

}  // namespace game
