#include "presentation/heartbar_control.h"

#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "state/run_limits.h"
#include "state/run_state.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace game {

void heartbarControl::start() {
  spr = getComponent<eng::Image>();
}

// The fill sprite clamps, so overheal shows full and a negative heart shows empty.
void heartbarControl::update() {
  spr->setFillAmount(world(engine()).run.heart / maxHeart(engine()));
}

}  // namespace game
