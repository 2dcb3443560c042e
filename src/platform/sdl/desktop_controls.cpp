/*
 * Keeps the state of held keys and pad buttons and, once a frame, plays it back into the input
 * state as two virtual fingers. Key events just set flags or queue a button name; apply() then
 * merges in the pad, steers the stick finger and shares the button finger between taps and the
 * shield. Later frames depend on what earlier ones left in stickDown_, tapLift_ and shieldHeld_.
 */
#include "platform/sdl/desktop_controls.h"

#include <cmath>

namespace plat {

namespace {
// The result is a string literal, so pendingTap_ can keep the pointer across frames.
const char* buttonForKey(eng::KeyCode k) {
  using K = eng::KeyCode;
  switch (k) {
    case K::J:
    case K::Num1:
      return "Skill1Button";
    case K::K:
    case K::Num2:
      return "Skill2Button";
    case K::L:
    case K::Num3:
      return "SkillVexaButton";
    case K::I:
    case K::Num4:
      return "SkillUltimateButton";
    case K::U:
    case K::Q:
    case K::Num5:
      return "KaltorButton";
    default:
      return nullptr;
  }
}
}  // namespace

void DesktopControls::key(eng::KeyCode k, bool down) {
  using K = eng::KeyCode;
  switch (k) {
    case K::Left:
    case K::A:
      left_ = down;
      return;
    case K::Right:
    case K::D:
      right_ = down;
      return;
    case K::Up:
    case K::W:
      up_ = down;
      return;
    case K::Down:
    case K::S:
      down_ = down;
      return;
    case K::O:
    case K::E:
    case K::Num6:
      shieldKey_ = down;
      return;
    default:
      break;
  }
  // Releases queue nothing, and there is one slot: a second press before the next free frame
  // replaces the first.
  if (down)
    if (const char* b = buttonForKey(k)) pendingTap_ = b;
}

void DesktopControls::reset() {
  // No fingerUp is sent from here, so the caller has to see to fingers already down. padButtons_
  // is kept, so a pad button held across the reset is not taken for a new press.
  left_ = right_ = up_ = down_ = false;
  stickDown_ = false;
  shieldKey_ = shieldPad_ = shieldHeld_ = false;
  pendingTap_ = nullptr;
  tapLift_ = 0;
}

void DesktopControls::apply(eng::Input& in, const ControlLocator& find, SDL_GameController* pad) {
  // Opposite keys cancel out, and up is positive y; SDL's stick axis grows downwards, hence the
  // minus sign below.
  eng::Vec2 dir{float(right_) - float(left_), float(up_) - float(down_)};
  if (pad) {
    const float ax = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0f;
    const float ay = -SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY) / 32767.0f;
    // Inside the dead zone the keys' direction stands; beyond it the stick replaces both axes.
    if (std::hypot(ax, ay) > 0.25f) dir = {ax, ay};
    if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) dir.x = -1;
    if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) dir.x = 1;
    if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP)) dir.y = 1;
    if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) dir.y = -1;
    const SDL_GameControllerButton map[5] = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_X,
                                             SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_B,
                                             SDL_CONTROLLER_BUTTON_RIGHTSHOULDER};
    const char* names[5] = {"Skill1Button", "Skill2Button", "SkillVexaButton",
                            "SkillUltimateButton", "KaltorButton"};
    for (int i = 0; i < 5; ++i) {
      const bool now = SDL_GameControllerGetButton(pad, map[i]);
      // A tap needs the change from up to down, so a held pad button taps once.
      if (now && !padButtons_[i]) pendingTap_ = names[i];
      padButtons_[i] = now;
    }
    shieldPad_ = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER) ||
                 SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 16000;
    const bool back = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_BACK);
    if (back && !padButtons_[5]) in.keyEvent(eng::KeyCode::Escape, true);
    if (!back && padButtons_[5]) in.keyEvent(eng::KeyCode::Escape, false);
    padButtons_[5] = back;
  }
  const float len = std::hypot(dir.x, dir.y);
  // Right and up give (1, 1), length 1.41, cut to (0.71, 0.71), or about 50 pixels each way at a
  // reach of 70. Shorter tilts keep their length.
  if (len > 1) dir = {dir.x / len, dir.y / len};

  // The stick: a finger on the knob, moved towards the held direction.
  if (len > 0.01f) {
    if (!stickDown_) {
      // The finger lands on the knob's centre first and moves from the next frame on, measured
      // from this stored point.
      if (auto c = find("Joystick"); c && !in.fingerIsDown(kStickFinger)) {
        stickRest_ = *c;
        in.fingerDown(kStickFinger, stickRest_);
        stickDown_ = true;
      }
    } else {
      in.fingerMove(kStickFinger, stickRest_ + dir * stickReach);
    }
  } else if (stickDown_) {
    in.fingerUp(kStickFinger, stickRest_);
    stickDown_ = false;
  }

  // Buttons: one finger taps (down this frame, up two frames later) or holds the shield.
  if (tapLift_ > 0 && --tapLift_ == 0) in.fingerUp(kButtonFinger, tapPos_);
  const bool shield = shieldKey_ || shieldPad_;
  // During a tap the shield waits: shieldHeld_ stays false, so this is tried again each frame.
  if (shield && !shieldHeld_ && tapLift_ == 0 && !in.fingerIsDown(kButtonFinger)) {
    if (auto c = find("DeffenceButton")) {
      shieldPos_ = *c;
      in.fingerDown(kButtonFinger, shieldPos_);
      shieldHeld_ = true;
    }
  } else if (!shield && shieldHeld_) {
    in.fingerUp(kButtonFinger, shieldPos_);
    shieldHeld_ = false;
  }
  if (pendingTap_ && !shieldHeld_ && tapLift_ == 0 && !in.fingerIsDown(kButtonFinger)) {
    if (auto c = find(pendingTap_)) {
      tapPos_ = *c;
      in.fingerDown(kButtonFinger, tapPos_);
      tapLift_ = 2;
    }
    // Dropped even when the button was not found, so the tap cannot fire later; while the shield
    // is held it stays queued.
    pendingTap_ = nullptr;
  }
}

}  // namespace plat
