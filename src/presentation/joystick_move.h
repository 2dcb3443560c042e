#pragma once
// The on-screen joystick: a knob dragged within a circle around its rest position. Its offset
// from that position, in screen pixels (right and up positive), is what the hero steers by.
#include "engine/objects/game_object.h"
#include "engine/objects/math.h"
#include "engine/objects/ref.h"

namespace game {

class JoystickMove : public eng::Behaviour {
 public:
  float R = 90;  // travel radius in reference pixels, for a screen 960 pixels wide
  // The knob's travel in screen pixels for a radius R on a screen this many pixels wide.
  static float travel(float R, int screenWidth);
  // The same on that engine's screen, whose 1280 reference pixels count as its width: a wider
  // screen does not ask the thumb to travel further.
  static float travel(const eng::Engine& e, float R);

  float H() const { return _h; }
  float V() const { return _v; }
  float radius() const { return _r; }
  eng::Vec2 center() const { return centerPos; }

  void reportState(nlohmann::json& out) const override;  // "H", "V"
  void awake() override;
  void start() override;
  // Back at rest where the screen's anchor (a component before this one) put the stick.
  void screenChanged() override;
  bool onDrag(const eng::PointerEvent& e) override;
  bool onEndDrag(const eng::PointerEvent& e) override;

 private:
  void SetHAndF(eng::Vec2 pos);

  float _r = 0;
  eng::Vec2 centerPos;
  eng::Vec3 laidOut_;  // the rest place as laid out, before any anchor moved it
  float _h = 0, _v = 0;
  bool duplicate_ = false;
};

}  // namespace game
