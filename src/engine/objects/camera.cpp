/*
 * Converts between world units and screen pixels, using the object's position and a scale worked
 * out on each call from the host's current screen size, so a resize needs no update here. The host
 * remembers one main camera: awake stores it, onDestroy clears it, and main() searches by tag when
 * the reference is empty.
 */
#include "engine/objects/camera.h"

#include "engine/objects/host.h"

namespace eng {

void Camera::awake() {
  if (gameObject()->tag == "MainCamera") host().mainCamera_ = Ref<Camera>(this);
}

void Camera::onDestroy() {
  // A camera that awoke later may have taken the place; it must stay when this one goes.
  if (host().mainCamera_.get() == this) host().mainCamera_.reset();
}

Camera* Camera::main() {
  return Host::exists() ? main(Host::current()) : nullptr;
}

Camera* Camera::main(Host& host) {
  Ref<Camera>& main = host.mainCamera_;
  if (Camera* c = main.get()) return c;
  if (GameObject* o = host.scene().findWithTag("MainCamera"))
    if (Camera* c = o->getComponent<Camera>()) {
      main = Ref<Camera>(c);
      return c;
    }
  return nullptr;
}

int Camera::pixelWidth() const {
  return host().config().width;
}
int Camera::pixelHeight() const {
  return host().config().height;
}
float Camera::pixelsPerUnit() const {
  // The view keeps its height in world units on a screen wider than 16:9 and its width on a
  // taller one, so it always shows at least what a 16:9 screen does.
  if (EngineConfig::wideScreen(pixelWidth(), pixelHeight()))
    return static_cast<float>(pixelHeight()) / (2.0f * orthographicSize);
  // At 1280x960 and size 3.6 this is 1280 / 12.8 = 100, so 9.6 units of height show.
  return static_cast<float>(pixelWidth()) /
         (2.0f * orthographicSize * EngineConfig::kReferenceWidth / EngineConfig::kReferenceHeight);
}

Vec3 Camera::worldToScreenPoint(Vec3 w) const {
  Vec3 c = gameObject()->position();
  float ppu = pixelsPerUnit();
  return {(w.x - c.x) * ppu + pixelWidth() * 0.5f, (w.y - c.y) * ppu + pixelHeight() * 0.5f,
          w.z - c.z};
}

// Exact inverse of worldToScreenPoint, depth included: z goes in as a distance from the camera and
// comes out as a world z.
Vec3 Camera::screenToWorldPoint(Vec3 s) const {
  Vec3 c = gameObject()->position();
  float ppu = pixelsPerUnit();
  return {(s.x - pixelWidth() * 0.5f) / ppu + c.x, (s.y - pixelHeight() * 0.5f) / ppu + c.y,
          c.z + s.z};
}

Rect Camera::worldRect() const {
  Vec3 a = screenToWorldPoint({0, 0, 0});
  Vec3 b =
      screenToWorldPoint({static_cast<float>(pixelWidth()), static_cast<float>(pixelHeight()), 0});
  return {a.x, a.y, b.x - a.x, b.y - a.y};
}

}  // namespace eng
