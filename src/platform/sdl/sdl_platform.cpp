#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#ifdef __linux__
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_window.h"

extern char** environ;

namespace plat {

namespace {

std::string sdlError() {
  const char* e = SDL_GetError();
  return (e && *e) ? e : "unknown error";
}

// ALSA prints its own errors to the terminal (nine lines when there is no sound card), which
// SDL cannot turn off; the game says what matters in its own line. ALSA is the library SDL
// loads itself, so it is reached the same way, and nothing changes when it is not there.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
#ifdef __linux__
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(&quietAlsaError);
    // Kept loaded: SDL opens the same library, and the handler must stay in place.
#endif
}

class SdlAudioDevice : public AudioDevice {
 public:
  SdlAudioDevice(MixFn mix, void* user) : mix_(mix), user_(user) {}
  ~SdlAudioDevice() override {
    if (id_) SDL_CloseAudioDevice(id_);
    if (subsystemUp_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool open(std::string* why) {
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      *why = sdlError();
      return false;
    }
    subsystemUp_ = true;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;  // ~12 ms: effects start promptly
    want.callback = &SdlAudioDevice::callback;
    want.userdata = this;
    // SDL converts to whatever the device really takes, so the mixer always fills mono 16-bit.
    id_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id_ == 0) {
      *why = sdlError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      subsystemUp_ = false;
      return false;
    }
    const char* d = SDL_GetCurrentAudioDriver();
    driver_ = d ? d : "";
    return true;
  }
  void pause(bool paused) override { SDL_PauseAudioDevice(id_, paused ? 1 : 0); }
  void lock() override { SDL_LockAudioDevice(id_); }
  void unlock() override { SDL_UnlockAudioDevice(id_); }
  const std::string& driver() const override { return driver_; }
  bool audible() const override { return driver_ != "dummy"; }

 private:
  static void callback(void* self, Uint8* stream, int len) {
    auto* d = static_cast<SdlAudioDevice*>(self);
    d->mix_(d->user_, reinterpret_cast<int16_t*>(stream), len / 2);
  }
  MixFn mix_;
  void* user_;
  SDL_AudioDeviceID id_ = 0;
  bool subsystemUp_ = false;
  std::string driver_;
};

}  // namespace

double SdlClock::now() {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

void SdlClock::sleep(double seconds) {
  if (seconds > 0) SDL_Delay(static_cast<Uint32>(seconds * 1000));
}

std::unique_ptr<AudioDevice> SdlPlatform::openAudio(MixFn mix, void* user, std::string* why) {
  std::string first;
  auto dev = std::make_unique<SdlAudioDevice>(mix, user);
  if (dev->open(&first)) {
    if (why) why->clear();
    return dev;
  }
  // No usable device: fall back to the dummy driver just for this open, so the rest of SDL keeps
  // whatever driver choice the player's environment asked for.
  const char* old = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string second;
  dev = std::make_unique<SdlAudioDevice>(mix, user);
  const bool ok = dev->open(&second);
  if (old)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  if (why) *why = first.empty() ? second : first;
  if (!ok) return nullptr;
  return dev;
}

bool SdlPlatform::canOpenUrls() const {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

bool SdlPlatform::openUrl(const std::string& url, std::string* why) {
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  if (why) *why = sdlError();
  return false;
}

bool SdlPlatform::setClipboard(const std::string& text) {
  return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(text.c_str()) == 0;
}

std::string SdlPlatform::clipboard() const {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) return "";
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  SDL_free(text);
  return out;
}

std::string SdlPlatform::defaultDataDir() const {
  // No organisation folder: the path stays the one earlier versions used on Linux.
  if (char* pref = SDL_GetPrefPath("", "herorun")) {
    std::string dir = pref;
    SDL_free(pref);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
  }
  return "herorun-data";
}

std::string SdlPlatform::noDisplay() const {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return "";
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0))
    return "";
  return std::string("no display to show a window on (SDL fell back to its \"") + driver +
         "\" video driver)";
}

std::unique_ptr<Display> SdlPlatform::openDisplay(int width, int height, const std::string& title,
                                                  std::string* problem) {
  return SdlDisplay::open(width, height, title, problem);
}

std::unique_ptr<Window> SdlPlatform::attachWindow(eng::Engine& e) {
  return std::make_unique<SdlWindow>(e);
}

SdlPlatform& sdl() {
  static SdlPlatform p;
  return p;
}

bool SdlPlatform::playReplay(const std::string& path, std::string* why) {
#ifndef __linux__
  if (why) *why = "this system cannot start another window of the game";
  return false;
#else
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    if (why) *why = std::string("cannot find the game's own program: ") + std::strerror(errno);
    return false;
  }
  self[n] = '\0';
  std::string name = "herorun", flag = "--replay", file = path;
  char* argv[] = {name.data(), flag.data(), file.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, self, nullptr, nullptr, argv, environ);
  if (rc != 0) {
    if (why) *why = std::string("cannot start the replay's window: ") + std::strerror(rc);
    return false;
  }
  // Its own window, its own life: collected when it ends, whenever that is.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
#endif
}

}  // namespace plat
