/*
 * Finds its image in start and refills it on each update, so 45 mana of a maximum 90 shows half.
 */
#include "presentation/manacontrol.h"

#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "state/run_limits.h"
#include "state/run_state.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace game {

void Manacontrol::start() {
  spr = getComponent<eng::Image>();
}

void Manacontrol::update() {
  spr->setFillAmount(world(engine()).run.mana / maxMana(engine()));
}

}  // namespace game
