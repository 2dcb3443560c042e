#pragma once
// The browser back-end: SDL on emscripten for the canvas (its display and events) and the
// sound, with the page for what only a page can do: waiting while it is hidden or held upright,
// store pages in a new tab, the share sheet (or a download), vibration, and a data folder on the
// browser's lasting storage. May use SDL, emscripten, the platform seam and the engine; never the
// game.
#include <memory>
#include <string>

#include "platform/sdl/sdl_platform.h"

namespace plat {

// The page's clock. A page cannot sleep: its animation frames pace the loop.
class WebClock : public Clock {
 public:
  double now() override;
  void sleep(double seconds) override {}
};

class WebPlatform : public Platform {
 public:
  const char* name() const override { return "web"; }
  WebClock& clock() override { return clock_; }
  // SDL's Web Audio device, started by the first touch as browsers require; closed so that no
  // sound callback already queued by the browser reaches the freed device.
  std::unique_ptr<AudioDevice> openAudio(MixFn mix, void* user, std::string* why) override;
  bool setClipboard(const std::string& text) override { return sdl_.setClipboard(text); }
  std::string clipboard() const override { return sdl_.clipboard(); }
  bool canOpenUrls() const override { return true; }
  // A new tab; false when the browser blocked it.
  bool openUrl(const std::string& url, std::string* why) override;
  void vibrate(int milliseconds) override;
  bool shareFile(const std::string& path, const std::string& mimeType) override;
  void fileSaved(const std::string& path) override;
  // Mounted on the browser's IndexedDB by the page before the game starts.
  std::string defaultDataDir() const override { return "/data"; }
  // The canvas, through SDL's window on it.
  std::unique_ptr<Display> openDisplay(int width, int height, const std::string& title,
                                       std::string* problem) override {
    return sdl_.openDisplay(width, height, title, problem);
  }
  std::unique_ptr<Window> attachWindow(eng::Engine& e) override;
  Http* http() override;  // the page's fetch
  bool playReplay(const std::string& path, std::string* why) override;

  // The page is hidden, or held upright under its "turn your phone" cover: the game waits.
  void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }

  // A committed change is shown only once the page has it on lasting storage (a browser killed
  // a moment after would lose it otherwise): from the commit on, no frame is drawn and the game
  // waits until the page's write is done, or failed, or kSaveHoldSeconds have gone by.
  static constexpr double kSaveHoldSeconds = 2.0;
  void holdUntilSaved();
  bool savingHeld();  // and lets the frames go once the write is done

 private:
  SdlPlatform sdl_;
  WebClock clock_;
  bool paused_ = false;
  bool saving_ = false;
  double savingSince_ = 0;
};

WebPlatform& web();

}  // namespace plat
