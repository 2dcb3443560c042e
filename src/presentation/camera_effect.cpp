#include "presentation/camera_effect.h"

#include <algorithm>

#include "engine/loop/engine.h"
#include "state/world.h"

namespace game {

CameraEffect::CameraEffect() {
  // Callers by name (scripts) shake with the hit area's values.
  expose("ShakeCam", [this] { ShakeCam(0.125f, 0.1f); });
}

void CameraEffect::awake() {
  world(engine()).cameraEffect = this;
}

void CameraEffect::ShakeCam(float duration, float magnitude) {
  if (isShaking) return;
  startRoutine(Shake(duration, magnitude), "Shake");
}

eng::Routine CameraEffect::Shake(float duration, float magnitude) {
  isShaking = true;
  float elapsed = 0;
  rest_ = obj().position();
  while (elapsed < duration) {
    elapsed += engine().time.deltaTime;
    float percentComplete = elapsed / duration;
    float damper = 1.0f - std::clamp(4.0f * percentComplete - 3.0f, 0.0f, 1.0f);
    auto& rnd = engine().random;
    float x = rnd.value() * 2.0f - 1.0f;
    float y = rnd.value() * 2.0f - 1.0f;
    x *= magnitude * damper;
    y *= magnitude * damper;
    obj().setPosition({rest_.x + x, rest_.y + y, rest_.z});
    co_await eng::NextFrame();
  }
  obj().setPosition(rest_);
  isShaking = false;
}

void CameraEffect::onDisable() {
  // A shake cut short by deactivation must not leave the camera off its place or locked.
  if (!isShaking) return;
  stopRoutine("Shake");
  obj().setPosition(rest_);
  isShaking = false;
}

void CameraControll::update() {
  obj().translate({speed * engine().time.smoothDeltaTime, 0, 0});
}

}  // namespace game
