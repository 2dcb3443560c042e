#include "presentation/joystick_move.h"

#include <nlohmann/json.hpp>

#include "engine/objects/engine.h"
#include "engine/objects/number_text.h"
#include "state/world.h"

namespace game {

// The knob sits this far left of and below the finger, so the thumb does not hide it.
constexpr float kFingerOffset = 20;

void JoystickMove::reportState(nlohmann::json& out) const {
  out["H"] = eng::reportNumber(_h);
  out["V"] = eng::reportNumber(_v);
}

void JoystickMove::awake() {
  if (JoystickMove* other = world().joystickMove.get(); other && other != this) {
    // One joystick per scene: a second one takes itself away.
    duplicate_ = true;
    scene().destroyImmediate(gameObject());
    return;
  }
  world().joystickMove = eng::Ref<JoystickMove>(this);
}

float JoystickMove::travel(float R, int screenWidth) {
  return R * (static_cast<float>(screenWidth) / 960.0f);
}

void JoystickMove::start() {
  if (duplicate_) return;
  _r = travel(R, eng::E().config().width);
  centerPos = obj().position().xy();
}

void JoystickMove::SetHAndF(eng::Vec2 pos) {
  eng::Vec2 d = pos - centerPos;
  float m = d.length();
  if (m > _r) pos = centerPos + (d / m) * _r;
  obj().setPosition({pos.x, pos.y, 0});
  eng::Vec2 off = pos - centerPos;
  _h = off.x;
  _v = off.y;
}

bool JoystickMove::onDrag(const eng::PointerEvent& e) {
  SetHAndF({e.position.x - kFingerOffset, e.position.y - kFingerOffset});
  return true;
}

bool JoystickMove::onEndDrag(const eng::PointerEvent&) {
  eng::log("End Drag(" + eng::numText(centerPos.x) + ", " + eng::numText(centerPos.y) + ")");
  obj().setPosition({centerPos.x, centerPos.y, 0});
  SetHAndF(centerPos);
  return true;
}

}  // namespace game
