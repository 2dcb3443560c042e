/*
 * Turns drags on the knob into an offset held in _h and _v. awake registers one joystick in the
 * world, start records the rest centre and travel radius, and each drag goes through SetHAndF,
 * which clamps the knob and stores the offset. Releasing or a screen change zeroes it.
 */
#include "presentation/joystick_move.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#include "engine/ui/ui.h"
#include "state/world.h"

namespace game {

// The knob sits this far left of and below the finger, so the thumb does not hide it.
constexpr float kFingerOffset = 20;

void JoystickMove::reportState(nlohmann::json& out) const {
  out["H"] = eng::reportNumber(_h);
  out["V"] = eng::reportNumber(_v);
}

void JoystickMove::awake() {
  if (JoystickMove* other = world(engine()).joystickMove.get(); other && other != this) {
    // One joystick per scene: a second one takes itself away.
    duplicate_ = true;
    scene().destroyImmediate(gameObject());
    return;
  }
  world(engine()).joystickMove = eng::Ref<JoystickMove>(this);
}

// Scales linearly with width: R 90 on 1280 pixels gives 90 * 1280 / 960 = 120.
float JoystickMove::travel(float R, int screenWidth) {
  return R * (static_cast<float>(screenWidth) / 960.0f);
}

float JoystickMove::travel(const eng::Engine& e, float R) {
  const auto& cfg = e.config();
  return travel(
      R, static_cast<int>(std::lround(cfg.referenceScale() * eng::EngineConfig::kReferenceWidth)));
}

namespace {
eng::Vec2 anchorShift(const eng::GameObject& o) {
  const auto* a = o.getComponent<eng::ScreenAnchor>();
  return a ? a->shift() : eng::Vec2{0, 0};
}
}  // namespace

void JoystickMove::start() {
  if (duplicate_) return;
  _r = travel(engine(), R);
  centerPos = obj().position().xy();
  const eng::Vec2 shift = anchorShift(obj());
  // The anchor's shift is taken out here so that screenChanged can add the new one without piling
  // shifts up.
  laidOut_ = obj().localPosition - eng::Vec3{shift.x, shift.y, 0};
}

void JoystickMove::screenChanged() {
  if (duplicate_ || _r == 0) return;  // not started yet: start() reads the screen
  _r = travel(engine(), R);
  const eng::Vec2 shift = anchorShift(obj());
  obj().localPosition = laidOut_ + eng::Vec3{shift.x, shift.y, 0};
  // Read after the move above, or the centre would be that of the old screen.
  centerPos = obj().position().xy();
  _h = _v = 0;
}

void JoystickMove::SetHAndF(eng::Vec2 pos) {
  eng::Vec2 d = pos - centerPos;
  float m = d.length();
  // With _r 180, an offset of (300, 400) has length 500 and becomes (108, 144): direction is kept,
  // length is cut.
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
  engine().log("End Drag(" + eng::numText(centerPos.x) + ", " + eng::numText(centerPos.y) + ")");
  obj().setPosition({centerPos.x, centerPos.y, 0});
  SetHAndF(centerPos);
  return true;
}

}  // namespace game
