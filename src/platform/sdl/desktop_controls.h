#pragma once
// Keyboard and gamepad extras for desktop play. They never reach the game directly: held
// direction keys (or the left stick) hold a virtual finger on the joystick knob and move it,
// attack keys tap the on-screen buttons, the shield key holds the shield button, so the game
// sees exactly what a finger would do. Part of the SDL back-end: may use SDL and the engine's
// input state.
#include <SDL.h>

#include "engine/input/input.h"
#include "engine/objects/math.h"
#include "platform/platform.h"

namespace plat {

class DesktopControls {
 public:
  static constexpr int kStickFinger = 8;
  static constexpr int kButtonFinger = 9;
  float stickReach = 70;  // screen pixels the virtual finger moves the knob at full tilt

  void key(eng::KeyCode k, bool down);
  void reset();
  // Once per frame, before the frame runs.
  void apply(eng::Input& in, const ControlLocator& find, SDL_GameController* pad);

 private:
  bool left_ = false, right_ = false, up_ = false, down_ = false;
  bool stickDown_ = false;
  eng::Vec2 stickRest_;
  bool shieldKey_ = false, shieldPad_ = false, shieldHeld_ = false;
  eng::Vec2 shieldPos_;
  const char* pendingTap_ = nullptr;
  int tapLift_ = 0;
  eng::Vec2 tapPos_;
  bool padButtons_[8] = {};
};

}  // namespace plat
