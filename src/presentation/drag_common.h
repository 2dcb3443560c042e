#pragma once
// Screen-to-world helpers shared by the drag and touch behaviours.
#include "engine/loop/engine.h"
#include "engine/objects/camera.h"

namespace game {

inline eng::Camera& mainCamera() {
  eng::Camera* c = eng::Camera::main();
  if (!c) throw eng::MissingReference("there is no main camera");
  return *c;
}

// A screen point as a world point `depth` in front of the main camera.
inline eng::Vec3 screenToWorld(eng::Vec2 screen, float depth) {
  return mainCamera().screenToWorldPoint({screen.x, screen.y, depth});
}

// The primary pointer as a world point `depth` in front of the main camera.
inline eng::Vec3 pointerWorld(float depth) {
  return screenToWorld(eng::input().mousePosition(), depth);
}

}  // namespace game
