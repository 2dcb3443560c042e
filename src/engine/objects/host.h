#pragma once
// What the objects and the engine's systems see of the engine that runs them: its time, random
// generator, screen, scene and templates, log, the guard around game code, and the systems a
// component registers with. The frame loop (eng::Engine, src/engine/loop) implements it; the
// modules below the loop reach the engine only through this, so none of them includes the loop.
//
// Module objects: may use no other engine module; for what the machine provides, only
// src/platform/platform.h. tools/check_layers.sh holds every module to the line in its header.
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/math.h"
#include "engine/objects/ref.h"
#include "engine/objects/scene.h"

namespace plat {
class Platform;
}

namespace eng {

class Physics2D;
class TweenManager;
class EventSystem;
class RenderSystem;
class Audio;
class AdNetwork;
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

// The engine as objects and systems see it. One host is current on each thread: the one made,
// run or torn down last on it (see Engine::current()).
class Host {
 public:
  static Host& current();
  static bool exists();

  TimeState time;
  Random random;

  const EngineConfig& config() const { return cfg_; }
  const ScreenInsets& safeInsets() const { return insets_; }
  long screenChanges() const { return screenChanges_; }

  virtual Scene& scene() = 0;
  virtual const TemplateFactory* findTemplate(const std::string& name) const = 0;
  virtual void log(const std::string& line) = 0;
  virtual void problem(const std::string& line) = 0;
  // Runs fn, turning an escaping exception into one log line (missing references, data errors).
  virtual void guarded(const char* what, GameObject* obj, const std::function<void()>& fn) = 0;

  // The systems components register with, and the ones they call.
  virtual Physics2D& physics() = 0;
  virtual TweenManager& tweens() = 0;
  virtual EventSystem& events() = 0;
  virtual RenderSystem& rendering() = 0;
  virtual Audio& audio() = 0;
  virtual AdNetwork& ads() = 0;

 protected:
  explicit Host(EngineConfig cfg) : cfg_(std::move(cfg)) {}
  virtual ~Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  static void setCurrent(Host* h);
  static Host* currentOrNull();
  // The scene this host runs: its objects reach this host through it.
  void ownScene(Scene& s) { s.host_ = this; }

  // The frame's steps on the scene's objects, which the loop runs in its order (Engine::frame):
  // first-frame calls, updates, timed routines (or the end-of-frame ones), calls now due.
  void startComponents(Scene& scene);
  void updateComponents(Scene& scene);
  void resumeRoutines(Scene& scene, bool endOfFrame);
  void runDueCalls();
  // The scene's life, which the loop drives: its loads, the frame's removals, the teardown.
  static void unloadScene(Scene& s, bool keepPersistent) { s.unload(keepPersistent); }
  static void nameScene(Scene& s, std::string name) { s.name_ = std::move(name); }
  static void removeDelayed(Scene& s) { s.processDelayedRemovals(); }
  static void removePending(Scene& s) { s.removePending(); }

  friend class Component;
  friend class Camera;
  Ref<Camera> mainCamera_;  // Camera::main(), once found
  // Calls scheduled by Component::invoke, run by the loop once due.
  struct Invocation {
    Ref<Component> target;
    std::string name;
    double due;
    long seq;
    bool cancelled = false;
  };
  std::vector<Invocation> invokes_;
  std::vector<Invocation> duePass_;  // the calls the loop is running now
  long invokeSeq_ = 0;

  EngineConfig cfg_;
  ScreenInsets insets_;
  long screenChanges_ = 0;
};

// This thread's current host, for the engine's own code with no object at hand; a component,
// an object or a scene asks its own (their host() member), as game code asks for engine() (E()
// when it has no object).
inline Host& host() {
  return Host::current();
}

}  // namespace eng
