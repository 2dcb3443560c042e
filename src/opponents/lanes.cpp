/*
 * Draws lanes and roaming points, and copies templates for the opponents.
 */
#include "opponents/lanes.h"

#include "engine/animation/tween.h"
#include "engine/loop/engine.h"

namespace game {

Pos anyLane(eng::Engine& e) {
  return static_cast<Pos>(e.random.range(1, 4));
}

Pos otherLane(eng::Engine& e, Pos current) {
  // Starts equal to current so that the loop draws at least once.
  Pos p = current;
  while (p == current) p = anyLane(e);
  return p;
}

eng::Vec2 roamPoint(eng::Engine& e, Pos lane, float xMin, float xMax) {
  const float x = e.random.range(xMin, xMax);
  return {x, laneHeight(lane)};
}

void roamStep(eng::GameObject& o, Pos& lane, eng::Vec2& next, float xMin, float xMax) {
  // Moves to the point drawn last time; afterwards lane and next describe the following step, not
  // the move now running.
  eng::moveTo(&o, {next.x, next.y, o.position().z}, 0.2f);
  lane = otherLane(o.engine(), lane);
  next = roamPoint(o.engine(), lane, xMin, xMax);
}

eng::GameObject* copyTemplate(eng::Scene& s, const std::string& name, eng::Vec3 at) {
  if (!s.hasTemplate(name)) {
    s.engine().problem("no template named \"" + name + "\"");
    return nullptr;
  }
  return s.instantiate(name, at, 0);
}

}  // namespace game
