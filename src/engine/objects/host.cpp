#include "engine/objects/host.h"

#include <stdexcept>

#include "platform/platform.h"

namespace eng {

namespace {
Host* gCurrent = nullptr;
}

double scaledClock() {
  return gCurrent ? gCurrent->time.time : 0;
}
double unscaledClock() {
  return gCurrent ? gCurrent->time.unscaledTime : 0;
}
long frameClock() {
  return gCurrent ? gCurrent->time.frameCount : 0;
}

Host& Host::current() {
  if (!gCurrent) throw std::logic_error("no engine is running");
  return *gCurrent;
}
bool Host::exists() {
  return gCurrent != nullptr;
}
void Host::setCurrent(Host* h) {
  gCurrent = h;
}
Host* Host::currentOrNull() {
  return gCurrent;
}

// ---- Random ------------------------------------------------------------------------------

int Random::range(int lo, int hiExclusive) {
  if (hiExclusive <= lo) return lo;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hiExclusive) - lo);
  // Rejection keeps every value equally likely.
  uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  uint64_t v;
  do v = gen_();
  while (v >= limit);
  return lo + static_cast<int>(v % span);
}

float Random::value() {
  return static_cast<float>(static_cast<double>(gen_()) / 4294967295.0);
}

float Random::range(float lo, float hi) {
  return lo + (hi - lo) * value();
}

bool EngineConfig::headless() const {
  return !platform || platform->headless();
}

}  // namespace eng
