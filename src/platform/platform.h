#pragma once
// What the machine gives the game: the window and its events, the sound device, files and paths,
// the clock, the clipboard, opening web pages and vibration. Each back-end under src/platform/
// provides these: sdl/ (the desktop window), headless/ (tests, benchmarks, servers: an offscreen
// surface, a clock that moves only when told, no sound) and web/ (the browser).
//
// The engine and the game see back-ends only through this header, handed in as
// EngineConfig::platform; app/ alone chooses one. SDL stays in the back-ends and the renderer's
// drawing, which still opens and presents the window. A back-end may use the engine (its input
// state, its renderer and services) and its own system libraries, never the game.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/math.h"

namespace eng {
class Engine;
}

namespace plat {

// Steady seconds. The window loop paces the game's fixed steps by it.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() = 0;  // seconds since some fixed moment; never goes back
  virtual void sleep(double seconds) = 0;
};

// The mixer's side of a sound device: fills `samples` mono 16-bit 44.1 kHz samples, on the
// device's own thread.
using MixFn = void (*)(void* user, int16_t* out, int samples);

// An open sound device that pulls from the mixer until it is destroyed. It opens paused.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Paused, the device stops asking for samples: what plays holds where it is.
  virtual void pause(bool paused) = 0;
  // Keeps the mixer from running while the caller changes what it reads.
  virtual void lock() = 0;
  virtual void unlock() = 0;
  virtual const std::string& driver() const = 0;  // e.g. "pulseaudio", "dummy"
  virtual bool audible() const = 0;               // false: open, but nobody hears it
};

// Where a named on-screen control is (screen pixels), for keys and pads that press it.
using ControlLocator = std::function<std::optional<eng::Vec2>(const std::string& name)>;

// The window's side of the loop: what the player did, and whether the player is here.
class Window {
 public:
  virtual ~Window() = default;
  // Feeds everything that happened since the last call into the engine's input state (keys,
  // pointer, fingers, pad). Closing the window asks the engine to quit.
  virtual void pollEvents(eng::Engine& e) = 0;
  // False while the window is in the background: the game waits.
  virtual bool active() const = 0;
  // Once before every game frame: held keys and the pad become fingers on the controls.
  virtual void beforeFrame(eng::Engine& e, const ControlLocator& find) = 0;
};

// One HTTP exchange. Only http:// and https:// addresses are followed.
struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  double timeoutSeconds = 20;
};

struct HttpResponse {
  int status = 0;         // 0: no answer came (no server, refused, timed out); `error` says why
  std::string body;       // at most kMaxBody bytes; a longer answer counts as no answer
  std::string error;      // one line, with status 0
  double retryAfter = 0;  // seconds, from a Retry-After header (0: none)
  static constexpr size_t kMaxBody = 8u << 20;
};

// HTTP without waiting: send() returns at once and the exchange runs elsewhere (a worker thread
// on the desktop, the page's fetch in a browser); its answer is handed to `done` from poll(),
// on the caller's own thread, so a game frame never waits on the network.
class Http {
 public:
  using Done = std::function<void(HttpResponse)>;
  virtual ~Http() = default;
  virtual void send(HttpRequest request, Done done) = 0;
  // Hands finished exchanges to their callbacks. Called once a frame.
  virtual void poll() = 0;
  // Exchanges sent and not yet handed back.
  virtual size_t pending() const = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual const char* name() const = 0;
  virtual Clock& clock() = 0;

  // A device pulling from mix(user, ...); nullptr when there is none to open (headless: *why
  // stays empty). A device that opened on a silent driver comes with the reason a real one did
  // not in *why.
  virtual std::unique_ptr<AudioDevice> openAudio(MixFn mix, void* user, std::string* why) = 0;

  // Whether openUrl reaches a browser at all (not headless, not on a display-less driver).
  virtual bool canOpenUrls() const = 0;
  // False with the system's reason in *why.
  virtual bool openUrl(const std::string& url, std::string* why) = 0;

  virtual bool setClipboard(const std::string& text) = 0;
  virtual std::string clipboard() const = 0;

  // A short buzz on phones (the engine's vibration service hands its buzzes on); desktops and
  // headless runs have nothing to buzz.
  virtual void vibrate(int milliseconds) = 0;

  // Hands a saved file to the system's own share sheet (the browser's, or a download where it
  // has none). False where the back-end has no such thing: the desktop and headless runs.
  virtual bool shareFile(const std::string& path, const std::string& mimeType) { return false; }
  // A file of the game's own (a replay, the best run's track) was written into the data folder
  // outside the settings store: the browser copies it to its lasting storage.
  virtual void fileSaved(const std::string& path) {}

  // Plays a replay file the game saved where the player can watch it: the desktop opens a
  // window of its own on it (this program with --replay), the browser hands the file on as a
  // download (it plays on the desktop build). False with the reason where there is neither.
  virtual bool playReplay(const std::string& path, std::string* why) {
    if (why) *why = "nothing here can show a replay";
    return false;
  }

  // The back-end's own HTTP client (the page's fetch); nullptr where it has none, and the app
  // brings libcurl's (platform/net), as on the desktop and in headless runs.
  virtual Http* http() { return nullptr; }

  // Where settings, screenshots and the log go when no folder is given ("": kept in memory).
  virtual std::string defaultDataDir() const = 0;

  // Why a window opened by this back-end shows nothing to anybody ("" when it is seen): SDL
  // falls back to its offscreen driver when there is no display. A driver the player asked for
  // by name (SDL_VIDEODRIVER) counts as seen.
  virtual std::string noDisplay() const { return ""; }

  // The events of the window the renderer opened; nullptr when the back-end has no window.
  virtual std::unique_ptr<Window> attachWindow(eng::Engine& e) = 0;
};

}  // namespace plat
