#pragma once
// The engine: time, input, random, log, scenes, templates and the frame loop, which owns and
// runs every system (physics, rendering, UI events, tweens, sound, ads, settings).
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
// Module loop: may use objects, input, animation, audio, physics, render, services, storage and ui
// (every module it runs: it sits above them all and implements the objects' Host for them); for
// what the machine provides, only src/platform/platform.h.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input.h"
#include "engine/objects/game_object.h"
#include "engine/objects/host.h"
#include "engine/objects/log_file.h"
#include "engine/objects/scene.h"

namespace plat {
class Platform;
}

namespace eng {

class BridgeRecorder;
class UrlOpener;
class Vibration;
class SettingsStore;

// What the game keeps for one session: its run state, the flags of its controls and the objects
// others reach. The game's registration gives the engine one; it goes with the engine, so two
// engines in one process share none of it.
class GameState {
 public:
  virtual ~GameState() = default;
};

class Engine final : public Host {
 public:
  explicit Engine(EngineConfig cfg = {});
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  // The engine E() answers for on this thread: the one made, run (a frame, a scene load, a tap)
  // or torn down last on it, so two engines can take turns on one thread or run on two. Code
  // with an object at hand reaches its engine through it (Component::engine()) instead.
  static Engine& current();
  static bool exists();
  void makeCurrent();

  void setGame(std::unique_ptr<GameState> g) { game_ = std::move(g); }
  GameState* game() const { return game_.get(); }

  Input input;

  // Scenes and templates.
  void registerScene(const std::string& name, SceneBuilder b);
  bool hasScene(const std::string& name) const { return scenes_.count(name) > 0; }
  std::vector<std::string> sceneNames() const {
    std::vector<std::string> out;
    for (const auto& [name, builder] : scenes_) out.push_back(name);
    return out;
  }
  void registerTemplate(const std::string& name, TemplateFactory f);
  const TemplateFactory* findTemplate(const std::string& name) const override;
  std::vector<std::string> templateNames() const;
  void loadScene(const std::string& name);  // at the start of the next frame
  void loadSceneNow(const std::string& name);
  Scene& scene() override { return scene_; }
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
  // Screen pixels per CSS pixel of a touch screen, 0 without one; scenes built after a change
  // lay their controls out for it.
  float touchPixel() const { return cfg_.touchPixel; }
  void setTouchPixel(float px) { cfg_.touchPixel = px > 0 && px < 100 ? px : 0; }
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
  void log(const std::string& line) override;
  const std::deque<std::string>& logLines() const { return log_; }
  long logCount() const { return logCount_; }
  long logDropped() const { return logDropped_; }  // lines that fell out of logLines()
  bool logContains(const std::string& line) const;
  void clearLog() { log_.clear(); }
  // One line per distinct problem (bad data, failures of back-ends), also logged.
  void problem(const std::string& line) override;
  const std::vector<std::string>& problems() const { return problems_; }

  // Services.
  SettingsStore& settings() { return *settings_; }
  Physics2D& physics() override { return *physics_; }
  TweenManager& tweens() override { return *tweens_; }
  EventSystem& events() override { return *events_; }
  RenderSystem& rendering() override { return *rendering_; }
  Audio& audio() override { return *audio_; }
  AdNetwork& ads() override { return *ads_; }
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

  void guarded(const char* what, GameObject* obj, const std::function<void()>& fn) override;

 private:
  void doLoad();
  void holdStill(bool still);
  void stillFrame();  // all but the present
  bool inFrame_ = false;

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

// Short forms for code with no object at hand, of this thread's engine; a component asks its own
// (engine()).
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
