/*
 * Counts enabled buzz requests, then passes them to any device.
 */
#include "engine/services/vibration.h"

#include <algorithm>

namespace eng {

void Vibration::vibrate(int ms) {
  if (!enabled) return;
  // Zero or less becomes 1, 5000 becomes 1000.
  ms = std::clamp(ms, 1, 1000);
  ++count_;
  lastMs_ = ms;
  if (device) device(ms);
}

}  // namespace eng
