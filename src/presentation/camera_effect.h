#pragma once
// Camera shake for hits, and a camera that travels steadily along x.
#include "engine/objects/game_object.h"
#include "engine/objects/math.h"
#include "engine/objects/ref.h"

namespace game {

class CameraEffect : public eng::Behaviour {
 public:
  bool isShaking = false;

  CameraEffect();
  void awake() override;
  void onDisable() override;
  // Shakes the carrier around where it stands now. Ignored while a shake runs.
  void ShakeCam(float duration, float magnitude);

 private:
  eng::Routine Shake(float duration, float magnitude);
  eng::Vec3 rest_;
};

class CameraControll : public eng::Behaviour {
 public:
  float speed = 1;
  CameraControll() = default;
  explicit CameraControll(float s) : speed(s) {}
  void update() override;
};

}  // namespace game
