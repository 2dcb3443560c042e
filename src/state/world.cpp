/*
 * Makes a World on first use, then casts whatever the engine holds.
 */
#include "state/world.h"

#include <memory>

namespace game {

World& world(eng::Engine& engine) {
  if (!engine.game()) engine.setGame(std::make_unique<World>());
  return static_cast<World&>(*engine.game());
}

}  // namespace game
