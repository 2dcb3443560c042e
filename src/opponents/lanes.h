#pragma once
// The three opponent and pickup lanes. Opponents number them top = 1, mid = 2, bot = 3 (the
// hero's own numbering runs the other way).
#include <string>

#include "engine/objects/math.h"

namespace eng {
class Engine;
class Scene;
class GameObject;
}  // namespace eng

namespace game {

constexpr float kLaneTop = 1.5f;
constexpr float kLaneMid = -0.3f;
constexpr float kLaneBot = -2.1f;

enum class Pos { top = 1, mid = 2, bot = 3 };

inline float laneHeight(Pos p) {
  if (p == Pos::top) return kLaneTop;
  if (p == Pos::mid) return kLaneMid;
  return kLaneBot;
}

// A lane other than `current`, drawn uniformly among 1..3 until it differs.
Pos otherLane(eng::Engine& e, Pos current);
Pos anyLane(eng::Engine& e);

// The roaming of the boss and the UFO, which differ only in how far right they go: the next
// point is a random x in [xMin, xMax] at the lane's height; a step moves there (0.2 s), then
// takes another lane and draws its point.
eng::Vec2 roamPoint(eng::Engine& e, Pos lane, float xMin, float xMax);
void roamStep(eng::GameObject& o, Pos& lane, eng::Vec2& next, float xMin, float xMax);

// Copies a template at a position with no rotation. A missing template is one log line and no
// copy, so a data slip never stops the death steps or a spawner.
eng::GameObject* copyTemplate(eng::Scene& s, const std::string& name, eng::Vec3 at);

}  // namespace game
