// Tests never open the machine's real window or sound card, however ctest is started; a test
// that wants a driver sets its own before SDL starts.
#include <stdlib.h>

namespace {
[[maybe_unused]] const bool kQuietDevices = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();
}  // namespace
