#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <utility>

#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "platform/sdl/sdl_window.h"
#include "platform/web/web_http.h"

// clang-format off
EM_JS(int, hr_js_open_url, (const char* url), {
  return Module.herorunOpen ? (Module.herorunOpen(UTF8ToString(url)) ? 1 : 0) : 0;
});
EM_JS(void, hr_js_vibrate, (int ms), {
  if (Module.herorunVibrate) Module.herorunVibrate(ms);
});
EM_JS(int, hr_js_share, (const char* path, const char* type), {
  return Module.herorunShare ? (Module.herorunShare(UTF8ToString(path), UTF8ToString(type)) ? 1 : 0)
                             : 0;
});
// SDL's Web Audio output calls back into the device it was opened for from the node's
// onaudioprocess. Closing the device only disconnects the node: buffers the browser has already
// asked for still arrive, and if a new device has been opened meanwhile they run SDL's callback
// on the old, freed one. The handler goes first.
EM_JS(void, hr_js_audio_detach, (), {
  var a = Module["SDL2"] && Module["SDL2"].audio;
  if (a && a.scriptProcessorNode) a.scriptProcessorNode.onaudioprocess = null;
});
EM_JS(void, hr_js_file_saved, (), {
  if (Module.herorunPersist) Module.herorunPersist();
});
EM_JS(int, hr_js_saving, (), {
  return Module.herorunSaving && Module.herorunSaving() ? 1 : 0;
});
// clang-format on

namespace plat {

namespace {

// The canvas's window, which also waits while the page says so.
class WebWindow : public Window {
 public:
  WebWindow(eng::Engine& e, WebPlatform& p) : sdl_(e), platform_(p) {}
  void pollEvents(eng::Engine& e) override {
    sdl_.pollEvents(e);
    if (platform_.paused() && !wasPaused_) e.input.clearAll();
    wasPaused_ = platform_.paused();
  }
  // Waiting for a save is not play time either: the game goes on where it stopped.
  bool active() const override {
    return sdl_.active() && !platform_.paused() && !platform_.savingHeld();
  }
  void beforeFrame(eng::Engine& e, const ControlLocator& find) override {
    sdl_.beforeFrame(e, find);
  }

 private:
  SdlWindow sdl_;
  WebPlatform& platform_;
  bool wasPaused_ = false;
};

class WebAudioDevice : public AudioDevice {
 public:
  explicit WebAudioDevice(std::unique_ptr<AudioDevice> sdl) : sdl_(std::move(sdl)) {}
  ~WebAudioDevice() override {
    hr_js_audio_detach();
    sdl_.reset();
  }
  void pause(bool paused) override { sdl_->pause(paused); }
  void lock() override { sdl_->lock(); }
  void unlock() override { sdl_->unlock(); }
  const std::string& driver() const override { return sdl_->driver(); }
  bool audible() const override { return sdl_->audible(); }

 private:
  std::unique_ptr<AudioDevice> sdl_;
};

}  // namespace

std::unique_ptr<AudioDevice> WebPlatform::openAudio(MixFn mix, void* user, std::string* why) {
  auto dev = sdl_.openAudio(mix, user, why);
  if (!dev) return nullptr;
  return std::make_unique<WebAudioDevice>(std::move(dev));
}

double WebClock::now() {
  // Emscripten counts milliseconds: 1500 becomes 1.5 seconds.
  return emscripten_get_now() / 1000.0;
}

bool WebPlatform::openUrl(const std::string& url, std::string* why) {
  if (hr_js_open_url(url.c_str())) return true;
  // Written on failure only, and the caller may pass null.
  if (why) *why = "the browser did not open a new tab";
  return false;
}

void WebPlatform::vibrate(int milliseconds) {
  // Zero and negative lengths never reach the page.
  if (milliseconds > 0) hr_js_vibrate(milliseconds);
}

bool WebPlatform::shareFile(const std::string& path, const std::string& mimeType) {
  return hr_js_share(path.c_str(), mimeType.c_str()) != 0;
}

void WebPlatform::fileSaved(const std::string&) {
  hr_js_file_saved();  // the data folder goes to the page's lasting storage, as after a setting
  holdUntilSaved();
}

void WebPlatform::holdUntilSaved() {
  if (!eng::Engine::exists() || !hr_js_saving()) return;
  saving_ = true;
  savingSince_ = clock_.now();
  eng::E().rendering().pauseDrawing(true);
}

bool WebPlatform::savingHeld() {
  if (!saving_) return false;
  if (hr_js_saving() && clock_.now() - savingSince_ < kSaveHoldSeconds) return true;
  saving_ = false;
  if (eng::Engine::exists()) eng::E().rendering().pauseDrawing(false);
  return false;
}

std::unique_ptr<Window> WebPlatform::attachWindow(eng::Engine& e) {
  return std::make_unique<WebWindow>(e, *this);
}

bool WebPlatform::playReplay(const std::string& path, std::string* why) {
  if (shareFile(path, "application/x-herorun-replay")) return true;
  if (why) *why = "the page could not hand the replay on";
  return false;
}

Http* WebPlatform::http() {
  return &webHttp();
}

WebPlatform& web() {
  // Built on first use; a pause has to be set on this instance to reach windows attached through
  // it.
  static WebPlatform p;
  return p;
}

}  // namespace plat
