#pragma once
// What the phone's vibrator is to the game: a short buzz on request. The desktop has none, so
// this one only counts (for tests and the report); a back-end that has a vibrator sets `device`.
#include <functional>

namespace eng {

class Vibration {
 public:
  // A buzz of about `ms` milliseconds (clamped to 1..1000). Silenced while `enabled` is false.
  void vibrate(int ms);
  bool enabled = true;
  std::function<void(int ms)> device;  // empty on desktop: nothing to shake

  int count() const { return count_; }  // buzzes asked for while enabled
  int lastMs() const { return lastMs_; }

 private:
  int count_ = 0;
  int lastMs_ = 0;
};

}  // namespace eng
