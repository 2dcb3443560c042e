#pragma once
// The back-end of runs nobody watches (tests, benchmarks, --headless): the renderer's offscreen
// surface and no window, a clock that moves only when told, no sound device, no browser, a
// clipboard in memory. Uses the platform seam, and SDL's environment only to keep the renderer's
// SDL off any display or sound card.
#include <string>

#include "platform/platform.h"

namespace plat {

// Time stands still until advanced; sleeping advances it. Lets a test feed a window loop the
// frame times it wants.
class ManualClock : public Clock {
 public:
  double now() override { return t_; }
  void sleep(double seconds) override {
    if (seconds > 0) t_ += seconds;
  }
  void advance(double seconds) { sleep(seconds); }

 private:
  double t_ = 0;
};

class HeadlessPlatform : public Platform {
 public:
  const char* name() const override { return "headless"; }
  bool headless() const override { return true; }
  ManualClock& clock() override { return clock_; }
  std::unique_ptr<AudioDevice> openAudio(MixFn mix, void* user, std::string* why) override;
  bool canOpenUrls() const override { return false; }
  bool openUrl(const std::string& url, std::string* why) override;
  bool setClipboard(const std::string& text) override;
  std::string clipboard() const override { return clipboard_; }
  void vibrate(int milliseconds) override {}
  std::string defaultDataDir() const override { return ""; }
  std::unique_ptr<Window> attachWindow(eng::Engine& e) override { return nullptr; }

  // Before the engine starts: SDL, should anything start it, runs on its dummy drivers unless the
  // environment names others.
  void keepOffDevices();

 private:
  ManualClock clock_;
  std::string clipboard_;
};

// The one the program uses for --headless.
HeadlessPlatform& headless();

}  // namespace plat
