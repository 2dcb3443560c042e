#pragma once
// One input state fed by the window's events (the platform back-end), the script driver and the
// autoplay player alike, so tests drive exactly what a player drives. The back-end turns the mouse
// into the first finger.
//
// Module input: may use objects (its math only).
#include <functional>
#include <string>
#include <vector>

#include "engine/objects/math.h"

namespace eng {

enum class KeyCode {
  Unknown,
  Escape,
  Space,
  Return,
  Up,
  Down,
  Left,
  Right,
  W,
  A,
  S,
  D,
  J,
  K,
  L,
  I,
  U,
  O,
  Q,
  E,
  R,
  F,
  M,
  P,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  F11,
  Count
};
KeyCode keyFromName(const std::string& name);  // "Escape", "Space", "Left", "A", "1", ...
const char* keyName(KeyCode k);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
const char* phaseName(TouchPhase p);

struct Touch {
  int fingerId = 0;
  Vec2 position;  // screen pixels, origin bottom-left
  Vec2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
  bool tapped = false;  // went down and up within this frame (a scripted tap); Ended next frame
};

class Input {
 public:
  // Feeding, between frames.
  void keyEvent(KeyCode k, bool down);
  void fingerDown(int id, Vec2 pos);
  void fingerMove(int id, Vec2 pos);
  void fingerUp(int id, Vec2 pos);
  void fingerCancel(int id);
  // Down and up at once: the UI sees the press and the click in the next frame, every other
  // reader sees the finger Began then and Ended in the frame after.
  void fingerTap(int id, Vec2 pos);
  bool fingerIsDown(int id) const;
  void clearAll();  // e.g. focus lost: every finger is cancelled, every key released

  // One fed event, as a recording keeps it. feed() plays one back through the calls above.
  struct Event {
    enum Kind { KeyDown, KeyUp, FDown, FMove, FUp, FCancel, FTap } kind;
    KeyCode key;
    int id;
    Vec2 pos;
  };
  void feed(const Event& e);
  // Sees every event that is fed from outside the engine (recording). Not called for what the
  // filters above drop, nor for what the engine feeds itself (see Internal).
  std::function<void(const Event&)> onFeed;

  // Locked, only feed() and the engine's own feeds get through: a replay plays its recorded
  // events while the window's keys and pointer are kept out. Key presses kept out are handed
  // to whoever watches (the replay's pause and speed keys). Those kept out see the fingers
  // they put down themselves, as if they had got through: the built-in player riding along a
  // replay of its own session decides as it did then.
  void setLocked(bool on) { locked_ = on; }
  bool locked() const { return locked_; }
  std::vector<KeyCode> takeKeptOutKeys();
  // While one lives, feeds are the engine's own (a focus change or an ad letting every finger
  // go): a replay makes them again, so they are neither recorded nor kept out.
  class Internal {
   public:
    explicit Internal(Input& in) : in_(in) { ++in_.internal_; }
    ~Internal() { --in_.internal_; }
    Internal(const Internal&) = delete;
    Internal& operator=(const Internal&) = delete;

   private:
    Input& in_;
  };

  // Called by the engine at the start of each frame: applies what was fed since the last one.
  void beginFrame();

  // Queries for game code.
  bool getKeyDown(KeyCode k) const { return down_[idx(k)]; }
  bool getKeyUp(KeyCode k) const { return up_[idx(k)]; }
  bool getKey(KeyCode k) const { return held_[idx(k)]; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& getTouch(int i) const { return touches_.at(i); }
  const std::vector<Touch>& touches() const { return touches_; }
  // Primary pointer: the first finger.
  bool getMouseButtonDown() const;
  bool getMouseButton() const;
  bool getMouseButtonUp() const;
  Vec2 mousePosition() const { return mouse_; }

 private:
  static int idx(KeyCode k) { return static_cast<int>(k); }
  using Pending = Event;
  void push(const Event& e);
  bool keptOut(const Event& e);
  bool locked_ = false;
  bool feeding_ = false;  // inside feed()
  int internal_ = 0;
  std::vector<KeyCode> keptOutKeys_;
  std::vector<int> keptOutFingers_;
  std::vector<Pending> queue_;
  std::vector<Touch> touches_;
  bool down_[static_cast<int>(KeyCode::Count)] = {};
  bool up_[static_cast<int>(KeyCode::Count)] = {};
  bool held_[static_cast<int>(KeyCode::Count)] = {};
  Vec2 mouse_;
  bool primaryDown_ = false, primaryHeld_ = false, primaryUp_ = false;
  std::vector<int> liveFingers_;  // fingers down as fed (for fingerIsDown)
};

}  // namespace eng
