/*
 * Collects key and finger events between frames and turns them into per-frame state for game code.
 * Feeding calls filter through keptOut(), keep liveFingers_ current and append to queue_;
 * beginFrame() then drains the queue into touches_, the key arrays and the primary pointer. So
 * fingerIsDown() answers at once, while the queries change only at beginFrame(), which must run
 * each frame before they are read. Events that would hide a phase from readers are held back for
 * the next frame.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cctype>

namespace eng {

namespace {
struct KeyName {
  KeyCode key;
  const char* name;
};
const KeyName kKeys[] = {
    {KeyCode::Escape, "Escape"}, {KeyCode::Space, "Space"}, {KeyCode::Return, "Return"},
    {KeyCode::Up, "Up"},         {KeyCode::Down, "Down"},   {KeyCode::Left, "Left"},
    {KeyCode::Right, "Right"},   {KeyCode::W, "W"},         {KeyCode::A, "A"},
    {KeyCode::S, "S"},           {KeyCode::D, "D"},         {KeyCode::J, "J"},
    {KeyCode::K, "K"},           {KeyCode::L, "L"},         {KeyCode::I, "I"},
    {KeyCode::U, "U"},           {KeyCode::O, "O"},         {KeyCode::Q, "Q"},
    {KeyCode::E, "E"},           {KeyCode::R, "R"},         {KeyCode::F, "F"},
    {KeyCode::M, "M"},           {KeyCode::P, "P"},         {KeyCode::Num1, "1"},
    {KeyCode::Num2, "2"},        {KeyCode::Num3, "3"},      {KeyCode::Num4, "4"},
    {KeyCode::Num5, "5"},        {KeyCode::Num6, "6"},      {KeyCode::F11, "F11"},
};

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

KeyCode keyFromName(const std::string& name) {
  std::string n = lower(name);
  if (n == "esc" || n == "back") n = "escape";
  for (auto& k : kKeys)
    if (lower(k.name) == n) return k.key;
  return KeyCode::Unknown;
}

const char* keyName(KeyCode k) {
  for (auto& e : kKeys)
    if (e.key == k) return e.name;
  return "Unknown";
}

const char* phaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began:
      return "Began";
    case TouchPhase::Moved:
      return "Moved";
    case TouchPhase::Stationary:
      return "Stationary";
    case TouchPhase::Ended:
      return "Ended";
    case TouchPhase::Canceled:
      return "Canceled";
  }
  return "?";
}

bool Input::keptOut(const Event& e) {
  // While locked, an event passes only inside feed() or while an Internal is alive; true tells the
  // caller to drop it.
  if (!locked_ || feeding_ || internal_ > 0) return false;
  if (e.kind == Event::KeyDown) keptOutKeys_.push_back(e.key);
  // Whoever is kept out still sees the fingers it put down itself (see fingerIsDown).
  auto& f = keptOutFingers_;
  if (e.kind == Event::FDown && std::find(f.begin(), f.end(), e.id) == f.end()) f.push_back(e.id);
  if (e.kind == Event::FUp || e.kind == Event::FCancel)
    f.erase(std::remove(f.begin(), f.end(), e.id), f.end());
  return true;
}

std::vector<KeyCode> Input::takeKeptOutKeys() {
  std::vector<KeyCode> out;
  out.swap(keptOutKeys_);
  return out;
}

void Input::push(const Event& e) {
  queue_.push_back(e);
  if (onFeed && internal_ == 0) onFeed(e);
}

void Input::feed(const Event& e) {
  // keptOut() lets events through while this is set. The guard's destructor clears it even if a
  // callback throws, so the lock cannot stay open.
  feeding_ = true;
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{feeding_};
  switch (e.kind) {
    case Event::KeyDown:
    case Event::KeyUp:
      keyEvent(e.key, e.kind == Event::KeyDown);
      break;
    case Event::FDown:
      fingerDown(e.id, e.pos);
      break;
    case Event::FMove:
      fingerMove(e.id, e.pos);
      break;
    case Event::FUp:
      fingerUp(e.id, e.pos);
      break;
    case Event::FCancel:
      fingerCancel(e.id);
      break;
    case Event::FTap:
      fingerTap(e.id, e.pos);
      break;
  }
}

void Input::fingerTap(int id, Vec2 pos) {
  // A tap never enters liveFingers_, because beginFrame() makes its release itself.
  if (keptOut({Event::FTap, KeyCode::Unknown, id, pos}) || fingerIsDown(id)) return;
  push({Pending::FTap, KeyCode::Unknown, id, pos});
}

void Input::keyEvent(KeyCode k, bool down) {
  // Unknown must never be queued, as beginFrame() uses a KeyUp of Unknown to mark entries it has
  // moved.
  if (k == KeyCode::Unknown || keptOut({down ? Event::KeyDown : Event::KeyUp, k, 0, {}})) return;
  push({down ? Pending::KeyDown : Pending::KeyUp, k, 0, {}});
}

bool Input::fingerIsDown(int id) const {
  // Kept-out callers get answers from their own finger list, so their presses don't mix with the
  // replay's.
  const auto& f = locked_ && !feeding_ && internal_ == 0 ? keptOutFingers_ : liveFingers_;
  return std::find(f.begin(), f.end(), id) != f.end();
}

void Input::fingerDown(int id, Vec2 pos) {
  if (keptOut({Event::FDown, KeyCode::Unknown, id, pos})) return;
  // A repeated down for the same finger counts as a move, so a finger isn't started twice without
  // a release between.
  if (fingerIsDown(id)) {
    fingerMove(id, pos);
    return;
  }
  liveFingers_.push_back(id);
  push({Pending::FDown, KeyCode::Unknown, id, pos});
}

void Input::fingerMove(int id, Vec2 pos) {
  if (keptOut({Event::FMove, KeyCode::Unknown, id, pos}) || !fingerIsDown(id)) return;
  push({Pending::FMove, KeyCode::Unknown, id, pos});
}

void Input::fingerUp(int id, Vec2 pos) {
  if (keptOut({Event::FUp, KeyCode::Unknown, id, pos}) || !fingerIsDown(id)) return;
  // The finger leaves the live list at once, not at beginFrame(), so it can go down again before
  // the next frame.
  liveFingers_.erase(std::remove(liveFingers_.begin(), liveFingers_.end(), id), liveFingers_.end());
  push({Pending::FUp, KeyCode::Unknown, id, pos});
}

void Input::fingerCancel(int id) {
  if (keptOut({Event::FCancel, KeyCode::Unknown, id, {}}) || !fingerIsDown(id)) return;
  liveFingers_.erase(std::remove(liveFingers_.begin(), liveFingers_.end(), id), liveFingers_.end());
  push({Pending::FCancel, KeyCode::Unknown, id, {}});
}

void Input::clearAll() {
  // Iterates over a copy because fingerCancel() erases from liveFingers_.
  auto fingers = liveFingers_;
  for (int id : fingers) fingerCancel(id);
  for (int k = 0; k < static_cast<int>(KeyCode::Count); ++k)
    if (held_[k]) keyEvent(static_cast<KeyCode>(k), false);
}

// The down and up flags last one frame, while held_ persists. Anything that can't be applied yet
// is collected in later, which becomes the next frame's queue.
void Input::beginFrame() {
  std::fill(std::begin(down_), std::end(down_), false);
  std::fill(std::begin(up_), std::end(up_), false);
  // Fingers that ended last frame are gone; the rest stand still unless moved below.
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                [](const Touch& t) {
                                  return t.phase == TouchPhase::Ended ||
                                         t.phase == TouchPhase::Canceled;
                                }),
                 touches_.end());
  for (auto& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
    t.tapped = false;
  }
  // A finger that goes down and up between two frames is seen as Began in one frame and
  // Ended in the next, so every handler sees both phases.
  std::vector<Pending> later;
  auto find = [&](int id) -> Touch* {
    for (auto& t : touches_)
      if (t.fingerId == id) return &t;
    return nullptr;
  };
  for (size_t i = 0; i < queue_.size(); ++i) {
    const Pending& e = queue_[i];
    switch (e.kind) {
      case Pending::KeyDown:
        if (!held_[idx(e.key)]) down_[idx(e.key)] = true;
        held_[idx(e.key)] = true;
        break;
      case Pending::KeyUp:
        if (down_[idx(e.key)]) {  // pressed and released within one frame: release next frame
          later.push_back(e);
          break;
        }
        if (held_[idx(e.key)]) up_[idx(e.key)] = true;
        held_[idx(e.key)] = false;
        break;
      case Pending::FDown: {
        // An ended touch stays listed until the next beginFrame(), so a new down with its id has
        // to wait; this keeps ids in touches_ unique.
        if (find(e.id)) {  // the previous touch of this finger still ends first
          later.push_back(e);
          break;
        }
        touches_.push_back({e.id, e.pos, {}, TouchPhase::Began});
        break;
      }
      case Pending::FTap: {
        if (find(e.id)) {
          later.push_back(e);
          break;
        }
        touches_.push_back({e.id, e.pos, {}, TouchPhase::Began, true});
        // The release goes straight to the next frame's queue, bypassing fingerUp(), which would
        // drop it because the finger isn't in liveFingers_.
        later.push_back({Pending::FUp, KeyCode::Unknown, e.id, e.pos});
        break;
      }
      case Pending::FMove: {
        Touch* t = find(e.id);
        // A move without a live touch is kept, since the finger's down may itself be waiting in
        // later.
        if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) {
          later.push_back(e);
          break;
        }
        // Several moves in one frame add up: x going from 10 to 14 to 20 gives a delta of 10 and
        // position 20.
        t->deltaPosition += e.pos - t->position;
        t->position = e.pos;
        if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        break;
      }
      case Pending::FUp:
      case Pending::FCancel: {
        Touch* t = find(e.id);
        // Take down, up and down again for one new finger in one frame: this frame shows Began and
        // holds back the other two, the next shows Ended and holds back the down, the third shows
        // Began again.
        if (!t || t->phase == TouchPhase::Began) {
          later.push_back(e);
          if (t && e.kind == Pending::FUp && !(e.pos == Vec2{})) {
            t->deltaPosition += e.pos - t->position;
            t->position = e.pos;
          }
          // everything queued after this finger's release waits too, to keep the order
          for (size_t j = i + 1; j < queue_.size(); ++j)
            if (queue_[j].id == e.id && queue_[j].kind != Pending::KeyDown &&
                queue_[j].kind != Pending::KeyUp) {
              later.push_back(queue_[j]);
              // The copy is in later; the original becomes a key event for index 0, which is never
              // pressed, so the loop passes over it without effect. Erasing it would shift the
              // entries still being walked.
              queue_[j].kind = Pending::KeyUp;  // neutralised below
              queue_[j].key = KeyCode::Unknown;
            }
          break;
        }
        if (e.kind == Pending::FUp) {
          t->deltaPosition += e.pos - t->position;
          t->position = e.pos;
          t->phase = TouchPhase::Ended;
        } else {
          t->phase = TouchPhase::Canceled;
        }
        break;
      }
    }
  }
  later.erase(std::remove_if(later.begin(), later.end(),
                             [](const Pending& p) {
                               return (p.kind == Pending::KeyUp || p.kind == Pending::KeyDown) &&
                                      p.key == KeyCode::Unknown;
                             }),
              later.end());
  // Held-back events now stand ahead of anything fed before the next frame.
  queue_ = std::move(later);

  // The primary pointer follows the first finger.
  bool wasHeld = primaryHeld_;
  primaryDown_ = primaryUp_ = false;
  if (!touches_.empty()) {
    // New touches are appended, so the front is the oldest. When it ends, primaryUp_ is set;
    // another finger that stays down takes over in the next frame, setting primaryHeld_ but not
    // primaryDown_.
    const Touch& t = touches_.front();
    mouse_ = t.position;
    if (t.phase == TouchPhase::Began) {
      primaryDown_ = true;
      primaryHeld_ = true;
    } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
      primaryUp_ = true;
      primaryHeld_ = false;
    } else {
      primaryHeld_ = true;
    }
  } else {
    if (wasHeld) primaryUp_ = true;
    primaryHeld_ = false;
  }
}

// beginFrame() settles these three flags, so they read the same for the whole frame.
bool Input::getMouseButtonDown() const {
  return primaryDown_;
}
bool Input::getMouseButton() const {
  return primaryHeld_;
}
bool Input::getMouseButtonUp() const {
  return primaryUp_;
}

}  // namespace eng
