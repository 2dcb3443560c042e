#pragma once
// What the machine gives the game: the window that shows the frames (Display) and its events
// (Window), the sound device, files and paths, the clock, the clipboard, opening web pages and
// vibration. Each back-end under src/platform/ provides these: sdl/ (the desktop window),
// headless/ (tests, benchmarks, servers: no window, a clock that moves only when told, no sound)
// and web/ (the browser).
//
// The engine and the game see back-ends only through this header, handed in as
// EngineConfig::platform; app/ alone chooses one. The engine draws every frame into a surface of
// its own (engine/render) and hands the finished pixels to the Display. A back-end may use the
// engine (its input state, its rendering and services) and its own system libraries, never the
// game.
#include <array>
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

// A problem a back-end reports is one line: system libraries' messages sometimes carry newlines.
inline std::string oneLine(std::string s) {
  for (char& ch : s)
    if (ch == '\n' || ch == '\r') ch = ' ';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s.empty() ? std::string("unknown SDL error") : s;
}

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

// A window showing the game's frames, fitted into it with their shape kept (frame_fit.h says
// where a frame lands). Frames are the engine's screen: width x height pixels, y up.
class Display {
 public:
  virtual ~Display() = default;
  // Shows a finished frame: 32-bit pixels 0x00RRGGBB, `pitch` bytes a row, top row first, of
  // the frame's size (the size it was opened for, or resized to).
  virtual void present(const void* pixels, int pitch) = 0;
  // The frame takes another size (the screen's shape changed): frames of it are shown and
  // pointers map to it from now on. False, the old size kept, when the window cannot.
  virtual bool resizeFrame(int width, int height) = 0;
  // Seconds the last present() spent handing the frame over and waiting for the display (vsync
  // or the pacing sleep): the part of a window frame that is not the game's work.
  virtual double lastPresentWait() const = 0;
  // Desktop full screen; where the window system ignores it (no window manager), a borderless
  // window over the display. Returns a line for the log when it had to do that or failed.
  virtual std::string setFullscreen(bool on) = 0;
  virtual bool isFullscreen() const = 0;
  // The window's icon in the task bar and title (RGBA, top row first, any size).
  virtual void setIcon(const uint8_t* rgba, int width, int height) = 0;
  // On by default: present() waits for the display (or paces itself where it cannot).
  virtual void setVsync(bool on) = 0;
  // Where the window is on the screen: x, y, width, height (top-left origin), as the window
  // system has it where it can say.
  virtual std::array<int, 4> place() const = 0;
  // Window pixel (top-left origin, as mouse events give it) to frame pixels (bottom-left
  // origin); the pixel's centre is mapped. Points on the bars map outside the frame.
  virtual eng::Vec2 windowToFrame(int wx, int wy) const = 0;
  // The other way: where a frame point shows in the window (top-left origin).
  virtual eng::Vec2 frameToWindow(eng::Vec2 frame) const = 0;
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
  // True once after the window took another size (the player resized it, full screen came or
  // went): its size now, in window pixels. A window whose page gives the game its shape says
  // nothing here.
  virtual bool takeResize(int* width, int* height) { return false; }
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
  // Nobody watches (tests, benchmarks, servers): no window, no sound device, no browser.
  virtual bool headless() const { return false; }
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

  // A window showing frames of width x height; nullptr, with a one-line reason in *problem, when
  // none opens. Headless runs have none (and no reason).
  virtual std::unique_ptr<Display> openDisplay(int width, int height, const std::string& title,
                                               std::string* problem) {
    return nullptr;
  }

  // The events of the window openDisplay opened; nullptr when the back-end has no window.
  virtual std::unique_ptr<Window> attachWindow(eng::Engine& e) = 0;
};

}  // namespace plat
