#pragma once
// The orthographic main camera: 100 pixels per world unit at 1280x720, so the view spans
// x from -6.4 to 6.4 and y from -3.6 to 3.6 around the camera. A wider screen shows more on
// the left and right (still 7.2 units high), a taller one more above and below (12.8 wide). Screen
// space is pixels with the origin at the bottom-left, y up; z of a screen point is the distance
// from the camera.
#include "engine/objects/game_object.h"

namespace eng {

class Camera final : public Component {
 public:
  float orthographicSize = 3.6f;  // half the view height in world units, at 16:9 or wider
  Color background{0.05f, 0.06f, 0.1f, 1};

  void awake() override;
  void onDestroy() override;

  // The camera of the object tagged "MainCamera" (the most recently enabled one).
  static Camera* main();  // of this thread's engine (host()); nullptr with none
  static Camera* main(Host& host);

  int pixelWidth() const;
  int pixelHeight() const;
  float pixelsPerUnit() const;
  Vec3 worldToScreenPoint(Vec3 world) const;
  Vec3 screenToWorldPoint(Vec3 screen) const;  // screen.z: depth in front of the camera
  Rect worldRect() const;                      // what the camera shows, in world units
};

}  // namespace eng
