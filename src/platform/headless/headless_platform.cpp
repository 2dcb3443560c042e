#include "platform/headless/headless_platform.h"

#include <cstdlib>

namespace plat {

std::unique_ptr<AudioDevice> HeadlessPlatform::openAudio(MixFn mix, void* user, std::string* why) {
  // Nobody listens: not even a dummy device, which would only cost a thread and a wait at exit.
  if (why) why->clear();
  return nullptr;
}

bool HeadlessPlatform::openUrl(const std::string& url, std::string* why) {
  if (why) *why = "no browser in a headless run";
  return false;
}

bool HeadlessPlatform::setClipboard(const std::string& text) {
  clipboard_ = text;
  return true;
}

void HeadlessPlatform::keepOffDevices() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
}

HeadlessPlatform& headless() {
  static HeadlessPlatform p;
  return p;
}

}  // namespace plat
