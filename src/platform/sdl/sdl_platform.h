#pragma once
// The desktop back-end on SDL2: the window that shows the frames and its events (keys, mouse,
// touch screens, game pads), the SDL sound device, the system browser, the clipboard, the
// player's data folder and a steady clock. May use SDL, the platform seam and the engine's
// input, rendering and services; never the game.
#include <string>

#include "platform/platform.h"

namespace plat {

class SdlClock : public Clock {
 public:
  double now() override;
  void sleep(double seconds) override;
};

class SdlPlatform : public Platform {
 public:
  const char* name() const override { return "sdl"; }
  SdlClock& clock() override { return clock_; }
  // The default device; when none opens, SDL's dummy driver, so the game runs on silently.
  std::unique_ptr<AudioDevice> openAudio(MixFn mix, void* user, std::string* why) override;
  // Only with SDL's video up on a real display driver.
  bool canOpenUrls() const override;
  bool openUrl(const std::string& url, std::string* why) override;
  bool setClipboard(const std::string& text) override;
  std::string clipboard() const override;
  void vibrate(int milliseconds) override {}
  // SDL's folder for the game's own files ($XDG_DATA_HOME/herorun or ~/.local/share/herorun
  // on Linux, the right place on other systems), else ./herorun-data.
  std::string defaultDataDir() const override;
  // SDL's offscreen or dummy video driver, when SDL picked it for want of a display.
  std::string noDisplay() const override;
  // A resizable window (sdl_display.h).
  std::unique_ptr<Display> openDisplay(int width, int height, const std::string& title,
                                       std::string* problem) override;
  std::unique_ptr<Window> attachWindow(eng::Engine& e) override;
  // A window of its own: this program again, with --replay.
  bool playReplay(const std::string& path, std::string* why) override;

 private:
  SdlClock clock_;
};

// The one the program uses for a window.
SdlPlatform& sdl();

}  // namespace plat
