#pragma once
// Screen-to-world helpers shared by the drag and touch behaviours, each of the main camera of the
// engine given (the behaviour's own).
#include "engine/loop/engine.h"
#include "engine/objects/camera.h"

namespace game {

inline eng::Camera& mainCamera(eng::Engine& e) {
  eng::Camera* c = eng::Camera::main(e);
  if (!c) throw eng::MissingReference("there is no main camera");
  return *c;
}

// A screen point as a world point `depth` in front of the main camera.
inline eng::Vec3 screenToWorld(eng::Engine& e, eng::Vec2 screen, float depth) {
  return mainCamera(e).screenToWorldPoint({screen.x, screen.y, depth});
}

// The primary pointer as a world point `depth` in front of the main camera.
inline eng::Vec3 pointerWorld(eng::Engine& e, float depth) {
  return screenToWorld(e, e.input.mousePosition(), depth);
}

}  // namespace game
