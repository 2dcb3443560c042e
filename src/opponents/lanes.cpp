/*
 * Draws random lanes for hopping opponents and makes template copies, with failure reported to the
 * caller as nullptr.
 */
#include "opponents/lanes.h"

#include "engine/objects/engine.h"

namespace game {

Pos anyLane() {
  return static_cast<Pos>(eng::E().random.range(1, 4));
}

Pos otherLane(Pos current) {
  // Starting equal guarantees at least one draw.
  Pos p = current;
  while (p == current) p = anyLane();
  return p;
}

eng::GameObject* copyTemplate(eng::Scene& s, const std::string& name, eng::Vec3 at) {
  if (!s.hasTemplate(name)) {
    eng::E().problem("no template named \"" + name + "\"");
    return nullptr;
  }
  return s.instantiate(name, at, 0);
}

}  // namespace game
