/*
 * Slides a tile left until the run's die flag is set; past -size it gains two sizes, so -13
 * becomes 12.6 at size 12.8.
 */
#include "presentation/bg_move.h"

#include "engine/loop/engine.h"
#include "state/run_state.h"
#include "state/world.h"

namespace game {

void bgMove::update() {
  if (world(engine()).run.die) return;
  auto& o = obj();
  o.translate({-speed * engine().time.smoothDeltaTime, 0, 0});
  if (o.localPosition.x < -size)
    o.localPosition = {o.localPosition.x + 2 * size, o.position().y, 0};
}

}  // namespace game
