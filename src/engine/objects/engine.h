#pragma once
// The engine: time, input, random, log, scenes, templates and the frame loop.
//
// While the game stands still (its window lost focus, or a full screen ad is up, as on a phone
// where the ad is another screen on top) a frame only feeds the ad what a finger or the back key
// does, runs the ad network's clock and draws: game time, physics, updates, routines, scheduled
// calls and tweens wait, and sound pauses. Entering and leaving the pause lifts every finger and
// key, so nothing pressed before or during it reaches the game afterwards.
//
// One frame, in this order (Engine::frame):
//   1. input: events fed since the last frame are applied (keys, touches, the primary pointer)
//   2. scene load, if one was asked for (every load starts with time scale 1)
//   3. pending first-frame calls (start)
//   4. physics step, then trigger enter/exit events
//   5. UI pointer events (down, up, click, drag)
//   6. per-frame updates
//   7. timed routines, scheduled calls, tweens, delayed removals, skeletal animation
//   8. render
//   9. end-of-frame routines, then the settings written in steps 1-9 are committed, in one
//      transaction, and the picture is shown
//  10. removal of objects marked for removal
//
// Module objects: may use input, the other engine modules it runs (physics, render, audio, ui,
// animation, storage, services) and, for what the machine provides, only src/platform/platform.h.
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input.h"
#include "engine/objects/game_object.h"
#include "engine/objects/log_file.h"
#include "engine/objects/scene.h"

namespace plat {
class Platform;
}

namespace eng {

class PhysicsWorld;
class Physics2D;
class Renderer;
class Audio;
class AdNetwork;
class BridgeRecorder;
class UrlOpener;
class Vibration;
class SettingsStore;
class TweenManager;
class EventSystem;
class RenderSystem;
class Camera;

// One seeded generator for the whole game. Integer draws exclude the upper bound, real draws
// include both ends. Our own draws (not std distributions) so a seed plays the same everywhere.
class Random {
 public:
  void seed(uint64_t s) { gen_.seed(static_cast<std::mt19937::result_type>(s)); }
  int range(int lo, int hiExclusive);
  float range(float lo, float hiInclusive);
  float value();  // 0..1, both included
  // Stands for the generator's whole state (the next draws it would give), for run digests.
  uint64_t fingerprint() const {
    std::mt19937 g = gen_;
    return (static_cast<uint64_t>(g()) << 32) | g();
  }

 private:
  std::mt19937 gen_{1};
};

struct TimeState {
  double time = 0;  // scaled game time, seconds
  double unscaledTime = 0;
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float smoothDeltaTime = 0;
  float timeScale = 1;
  long frameCount = -1;  // the frame being run; 0 is the first
};

// What a notch, rounded corners or a home strip cover at each edge, in screen pixels.
struct ScreenInsets {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const ScreenInsets&) const = default;
};

struct EngineConfig {
  // Layouts are in reference pixels, those of a 1280x720 screen. A screen of another shape
  // shows all of that layout and more along its longer side: a wider one is 720 of them high
  // (and more than 1280 wide), a taller one 1280 wide. One of them is referenceScale() screen
  // pixels.
  static constexpr float kReferenceWidth = 1280, kReferenceHeight = 720;
  static bool wideScreen(int w, int h) {
    return static_cast<long>(w) * 720 >= static_cast<long>(h) * 1280;
  }
  float referenceScale() const {
    return wideScreen(width, height) ? static_cast<float>(height) / kReferenceHeight
                                     : static_cast<float>(width) / kReferenceWidth;
  }
  // The ad layer's reference pixels, always 720 of them high (ads lay themselves out along the
  // screen's width, see AdNetwork::setScreenWidth).
  float adScale() const { return static_cast<float>(height) / kReferenceHeight; }
  // The frame for a window of outW x outH pixels at this reference scale: the window's shape,
  // so it shows no bars, as many pixels per reference pixel as now.
  static std::pair<int, int> frameFor(int outW, int outH, float scale) {
    if (outW <= 0 || outH <= 0 || !(scale > 0)) return {0, 0};
    const double k = scale, ratio = static_cast<double>(outW) / outH;
    if (wideScreen(outW, outH)) {
      const int h = static_cast<int>(std::lround(kReferenceHeight * k));
      return {static_cast<int>(std::lround(h * ratio)), h};
    }
    const int w = static_cast<int>(std::lround(kReferenceWidth * k));
    return {w, static_cast<int>(std::lround(w / ratio))};
  }
  // The screen in reference pixels: 1280x720 or more along one side.
  Vec2 referenceSize() const {
    const float k = referenceScale();
    return {static_cast<float>(width) / k, static_cast<float>(height) / k};
  }

  // Whether nobody watches: no back-end, or a headless one. Then frames are drawn offscreen
  // and only when asked for, and there is no window, sound device, browser or vibration.
  bool headless() const;
  int width = 1280, height = 720;  // the screen now (Engine::setScreen changes it)
  // On a touch screen, its pixels per CSS pixel of the page (what thumb-sized targets are
  // measured in); 0: no touch screen (the desktop, headless). See Engine::touchPixel().
  float touchPixel = 0;
  int fps = 60;
  uint64_t seed = 1;
  std::string dataDir;         // settings, screenshots, log; empty = in memory, nothing written
  std::string logPath;         // "" = none, "-" = stderr
  std::string sessionOptions;  // the options of this launch, for the log file's session line
  bool dev = false;
  bool render = true;  // false: skip drawing (benchmarks, fast tests)
  bool audio = true;
  float adFill = 1, adLatency = 0.5f;
  std::string windowTitle = "Hero Run";
  // The back-end (window, sound device, browser, vibration); null: none, as headless.
  plat::Platform* platform = nullptr;
};

// What the game keeps for one session: its run state, the flags of its controls and the objects
// others reach. The game's registration gives the engine one; it goes with the engine, so two
// engines in one process share none of it.
class GameState {
 public:
  virtual ~GameState() = default;
};

class Engine {
 public:
  explicit Engine(EngineConfig cfg = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  // The engine E() answers for: the one made, run (a frame, a scene load, a tap) or torn down
  // last, so two engines in one process can take turns.
  static Engine& current();
  static bool exists();
  void makeCurrent();

  void setGame(std::unique_ptr<GameState> g) { game_ = std::move(g); }
  GameState* game() const { return game_.get(); }

  const EngineConfig& config() const { return cfg_; }
  TimeState time;
  Input input;
  Random random;

  // Scenes and templates.
  void registerScene(const std::string& name, SceneBuilder b);
  bool hasScene(const std::string& name) const { return scenes_.count(name) > 0; }
  std::vector<std::string> sceneNames() const {
    std::vector<std::string> out;
    for (const auto& [name, builder] : scenes_) out.push_back(name);
    return out;
  }
  void registerTemplate(const std::string& name, TemplateFactory f);
  const TemplateFactory* findTemplate(const std::string& name) const;
  std::vector<std::string> templateNames() const;
  void loadScene(const std::string& name);  // at the start of the next frame
  void loadSceneNow(const std::string& name);
  Scene& scene() { return scene_; }
  const std::string& pendingScene() const { return pendingScene_; }

  // Runs one frame of unscaledDt seconds (headless: 1/fps).
  void frame(float unscaledDt);
  void frame() { frame(1.0f / static_cast<float>(cfg_.fps)); }

  // The window lost (false) or got back (true) the focus. Losing it also commits the settings
  // written so far: the game waits, and a player may well close it from there.
  void setFocused(bool focused);

  // The screen took another size (a window resized, a phone turned) or its safe area changed
  // (insets in screen pixels that a notch or a home strip covers). The frame takes the new
  // size; cameras, canvases and every component's screenChanged() follow at once.
  void setScreen(int width, int height, ScreenInsets safe = {});
  const ScreenInsets& safeInsets() const { return insets_; }
  // Screen pixels per CSS pixel of a touch screen, 0 without one; scenes built after a change
  // lay their controls out for it.
  float touchPixel() const { return cfg_.touchPixel; }
  void setTouchPixel(float px) { cfg_.touchPixel = px > 0 && px < 100 ? px : 0; }
  long screenChanges() const { return screenChanges_; }
  // The game stands still this frame (see the top of this file).
  bool standingStill() const { return still_; }

  void quit() {
    if (!inFrame_ && onOutsideQuit) onOutsideQuit();
    quitRequested_ = true;
  }
  // The player tapped at a reference-pixel point (720 high) while an ad may be on screen: the
  // ad's tap, seen by onOutsideAdTap. True when an ad took it. While the input state is locked
  // (a replay), the tap is the watcher's and is swallowed.
  bool tapAd(Vec2 referencePoint);
  // The same for a finger or the mouse coming down at a screen point, as a window's events give
  // it: the window asks before the game sees the finger.
  bool tapAdOnScreen(Vec2 screenPoint);
  // What the player does from outside a frame besides input (a recording keeps these).
  std::function<void()> onOutsideQuit;
  std::function<void(Vec2)> onOutsideAdTap;
  bool quitRequested() const { return quitRequested_; }

  // Diagnostic log: plain lines, to the report (the most recent ones), a file or stderr.
  void log(const std::string& line);
  const std::deque<std::string>& logLines() const { return log_; }
  long logCount() const { return logCount_; }
  long logDropped() const { return logDropped_; }  // lines that fell out of logLines()
  bool logContains(const std::string& line) const;
  void clearLog() { log_.clear(); }
  // One line per distinct problem (bad data, failures of back-ends), also logged.
  void problem(const std::string& line);
  const std::vector<std::string>& problems() const { return problems_; }

  // Services.
  SettingsStore& settings() { return *settings_; }
  Physics2D& physics() { return *physics_; }
  TweenManager& tweens() { return *tweens_; }
  EventSystem& events() { return *events_; }
  RenderSystem& rendering() { return *rendering_; }
  Audio& audio() { return *audio_; }
  AdNetwork& ads() { return *ads_; }
  BridgeRecorder& bridge() { return *bridge_; }
  UrlOpener& urls() { return *urls_; }
  Vibration& vibration() { return *vibration_; }
  plat::Platform* platform() const { return cfg_.platform; }
  const std::string& dataDir() const { return cfg_.dataDir; }
  bool isDevelopmentBuild() const { return cfg_.dev; }
  double wallClockStart() const { return wallStart_; }  // UTC seconds when the game started

  // Hooks for the application (script driver, screenshots, reports).
  std::function<void()> beforeFrame;
  std::function<void()> afterRender;

  // Runs fn, turning an escaping exception into one log line (missing references, data errors).
  void guarded(const char* what, GameObject* obj, const std::function<void()>& fn);

 private:
  void doLoad();
  void runStarts();
  void runUpdates();
  void runRoutines(bool endOfFrame);
  void runInvokes();
  void holdStill(bool still);
  void stillFrame();  // all but the present
  bool inFrame_ = false;

  friend class Component;
  friend class Camera;
  Ref<Camera> mainCamera_;  // Camera::main(), once found
  struct Invocation {
    Ref<Component> target;
    std::string name;
    double due;
    long seq;
    bool cancelled = false;
  };
  std::vector<Invocation> invokes_;
  std::vector<Invocation> duePass_;  // the calls runInvokes is running now
  long invokeSeq_ = 0;

  EngineConfig cfg_;
  ScreenInsets insets_;
  long screenChanges_ = 0;
  Scene scene_;
  std::map<std::string, SceneBuilder> scenes_;
  std::map<std::string, TemplateFactory> templates_;
  std::string pendingScene_;
  bool quitRequested_ = false;
  static constexpr size_t kKeptLogLines = 2000;
  std::deque<std::string> log_;
  long logCount_ = 0;
  long logDropped_ = 0;
  LogFile logFile_;
  std::vector<std::string> problems_;
  std::map<std::string, int> errorCounts_;
  float smoothWindow_[8] = {};
  int smoothCount_ = 0;
  double wallStart_ = 0;
  bool focusLost_ = false;
  bool still_ = false;
  double adClock_ = 0;  // runs on while the game stands still, for the ads' own countdowns

  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<Physics2D> physics_;
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<EventSystem> events_;
  std::unique_ptr<RenderSystem> rendering_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<AdNetwork> ads_;
  std::unique_ptr<BridgeRecorder> bridge_;
  std::unique_ptr<UrlOpener> urls_;
  std::unique_ptr<Vibration> vibration_;
  std::unique_ptr<GameState> game_;
};

// Short forms for game code.
inline Engine& E() {
  return Engine::current();
}
inline float deltaTime() {
  return E().time.deltaTime;
}
inline float smoothDeltaTime() {
  return E().time.smoothDeltaTime;
}
inline float unscaledDeltaTime() {
  return E().time.unscaledDeltaTime;
}
inline double gameTime() {
  return E().time.time;
}
inline float timeScale() {
  return E().time.timeScale;
}
inline void setTimeScale(float s) {
  E().time.timeScale = s;
}
inline void log(const std::string& line) {
  E().log(line);
}
inline Input& input() {
  return E().input;
}
SettingsStore& prefs();

// "True"/"False", as the game's log lines write booleans.
inline const char* boolText(bool b) {
  return b ? "True" : "False";
}

}  // namespace eng
