#include "engine/loop/engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/animation/tween.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_system.h"
#include "engine/services/ad_sdk.h"
#include "engine/services/android_bridge.h"
#include "engine/services/vibration.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "platform/platform.h"

#ifndef HERORUN_VERSION
#define HERORUN_VERSION "dev"
#endif

namespace eng {

SettingsStore& prefs() {
  return E().settings();
}

// ---- Engine ------------------------------------------------------------------------------

Engine& Engine::current() {
  // Every host is an engine: the loop is the one implementation of the objects' interface.
  return static_cast<Engine&>(Host::current());
}
bool Engine::exists() {
  return Host::exists();
}

Engine& Component::engine() const {
  return static_cast<Engine&>(host());
}
Engine& GameObject::engine() const {
  return static_cast<Engine&>(host());
}
Engine& Scene::engine() const {
  return static_cast<Engine&>(host());
}

Engine::Engine(EngineConfig cfg) : Host(std::move(cfg)) {
  setCurrent(this);
  ownScene(scene_);
  random.seed(cfg_.seed);
  wallStart_ =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  if (!cfg_.logPath.empty()) {
    std::string session = std::string("Hero Run ") + HERORUN_VERSION + ", seed " +
                          std::to_string(cfg_.seed) + (cfg_.headless() ? ", headless" : ", window");
    if (!cfg_.sessionOptions.empty()) session += ", options: " + cfg_.sessionOptions;
    if (!logFile_.open(cfg_.logPath, session))
      problem("log: cannot write " + cfg_.logPath + "; logging to the report only");
  }
  settings_ = std::make_unique<SettingsStore>();
  // Saving can fail long after start (a full disk, a lock): the player hears of it here.
  settings_->onProblem = [this](const std::string& line) { problem(line); };
  if (cfg_.dataDir.empty())
    settings_->openInMemory();
  else
    settings_->open(cfg_.dataDir + "/settings.db");
  physics_ = std::make_unique<Physics2D>(*this);
  tweens_ = std::make_unique<TweenManager>(*this);
  events_ = std::make_unique<EventSystem>(*this);
  rendering_ = std::make_unique<RenderSystem>(*this);
  audio_ = std::make_unique<Audio>();
  ads_ = std::make_unique<AdNetwork>();
  vibration_ = std::make_unique<Vibration>();
  // A back-end with a vibrator gets the buzzes; the desktop's and headless ones do nothing.
  if (!cfg_.headless()) vibration_->device = [p = cfg_.platform](int ms) { p->vibrate(ms); };
  ads_->configure(cfg_.adFill, cfg_.adLatency, cfg_.seed);
  // Ads are laid out in reference pixels, 720 high; a screen wider than 16:9 is wider than 1280.
  if (cfg_.height > 0)
    ads_->setScreenWidth(static_cast<float>(cfg_.width) * EngineConfig::kReferenceHeight /
                         static_cast<float>(cfg_.height));
  bridge_ = std::make_unique<BridgeRecorder>();
  urls_ = std::make_unique<UrlOpener>(cfg_.headless(), cfg_.platform);
  ads_->makeCurrent();
  if (cfg_.render && !cfg_.headless()) rendering_->init(cfg_);
  if (cfg_.audio) {
    std::string why;
    // The line also comes when the game goes on silently on a fallback driver.
    audio_->init(cfg_.headless() ? nullptr : cfg_.platform, &why);
    if (!why.empty()) problem(why);
  }
}

void Engine::makeCurrent() {
  if (currentOrNull() == this) return;
  setCurrent(this);
  ads_->makeCurrent();
  bridge_->makeCurrent();
}

Engine::~Engine() {
  // The game's last hooks (removals) run against this engine, whichever ran last.
  auto* previous = static_cast<Engine*>(currentOrNull());
  makeCurrent();
  // Held-back saves get their last chance while the log can still say what became of them:
  // the WAL is folded in first, since on a full volume its space is what they need; then a
  // lock another program holds is waited on.
  settings_->checkpoint();
  settings_->flush();
  settings_->onProblem = nullptr;
  unloadScene(scene_, false);
  invokes_.clear();
  rendering_.reset();
  audio_.reset();
  logFile_.close();
  game_.reset();
  setCurrent(previous == this ? nullptr : previous);
  if (previous && previous != this) {
    previous->ads_->makeCurrent();
    previous->bridge_->makeCurrent();
  }
}

void Engine::registerScene(const std::string& name, SceneBuilder b) {
  scenes_[name] = std::move(b);
}

void Engine::registerTemplate(const std::string& name, TemplateFactory f) {
  templates_[name] = std::move(f);
}

const TemplateFactory* Engine::findTemplate(const std::string& name) const {
  auto it = templates_.find(name);
  return it == templates_.end() ? nullptr : &it->second;
}

std::vector<std::string> Engine::templateNames() const {
  std::vector<std::string> out;
  for (auto& [k, v] : templates_) out.push_back(k);
  return out;
}

void Engine::loadScene(const std::string& name) {
  pendingScene_ = name;
}

void Engine::loadSceneNow(const std::string& name) {
  makeCurrent();
  pendingScene_ = name;
  doLoad();
}

void Engine::doLoad() {
  std::string name = std::move(pendingScene_);
  pendingScene_.clear();
  auto it = scenes_.find(name);
  if (it == scenes_.end()) {
    problem("scene: no scene named \"" + name + "\"; staying in \"" + scene_.name() + "\"");
    return;
  }
  unloadScene(scene_, true);
  // A quiet moment: keep the WAL short, so a killed game has little to replay or to lose.
  settings_->checkpoint();
  // Drop calls whose objects went with the old scene.
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                [](const Invocation& i) { return !i.target; }),
                 invokes_.end());
  tweens_->dropDead();
  events_->reset();
  // A scene never inherits a frozen clock from the one it replaces.
  time.timeScale = 1;
  nameScene(scene_, name);
  scene_.beginAssembly();
  try {
    it->second(scene_);
  } catch (const std::exception& ex) {
    problem(std::string("scene: building \"") + name + "\" failed: " + ex.what());
  }
  scene_.endAssembly(nullptr);
}

void Engine::guarded(const char* what, GameObject* obj, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& ex) {
    std::string key = std::string(what) + "|" + (obj ? obj->name : "") + "|" + ex.what();
    int& n = errorCounts_[key];
    if (++n <= 3)
      log(std::string("error: ") + ex.what() + " (in " + (obj ? obj->name : std::string("?")) +
          "." + what + ")");
  }
}

void Engine::log(const std::string& line) {
  ++logCount_;
  log_.push_back(line);
  // The report keeps the most recent lines (the log file has them all): a fight logs a few
  // lines a second, and hours of play must not grow without end.
  if (log_.size() > kKeptLogLines) {
    log_.pop_front();
    ++logDropped_;
  }
  logFile_.write(line, time.time);
}

bool Engine::logContains(const std::string& line) const {
  return std::find(log_.begin(), log_.end(), line) != log_.end();
}

void Engine::problem(const std::string& line) {
  if (std::find(problems_.begin(), problems_.end(), line) != problems_.end()) return;
  problems_.push_back(line);
  std::fprintf(stderr, "herorun: %s\n", line.c_str());
  if (!logFile_.toStderr()) log(line);
}

void Engine::setFocused(bool focused) {
  makeCurrent();
  if (!focused) settings_->checkpoint();
  focusLost_ = !focused;
  holdStill(focusLost_ || ads_->overlayOpen());
}

void Engine::setScreen(int width, int height, ScreenInsets safe) {
  makeCurrent();
  if (width <= 0 || height <= 0) return;
  if (width == cfg_.width && height == cfg_.height && safe == insets_) return;
  cfg_.width = width;
  cfg_.height = height;
  insets_ = safe;
  ++screenChanges_;
  ads_->setScreenWidth(static_cast<float>(width) * EngineConfig::kReferenceHeight /
                       static_cast<float>(height));
  rendering_->resizeFrame(width, height);
  std::vector<Ref<Component>> told;
  for (const auto& o : scene_.objects())
    if (o && !o->isDestroyed() && o->activeInHierarchy())
      for (const auto& c : o->components())
        if (c->enabled()) told.emplace_back(c.get());
  for (auto& c : told)
    if (Component* live = c.get())
      guarded("screen", live->gameObject(), [live] { live->screenChanged(); });
}

void Engine::holdStill(bool still) {
  if (still == still_) return;
  still_ = still;
  input.clearAll();
  audio_->setPaused(still);
}

void Engine::stillFrame() {
  ++time.frameCount;
  time.deltaTime = 0;
  time.unscaledDeltaTime = 0;
  input.beginFrame();
  // The ad is the screen now: fingers and the back key are its own.
  const float k = cfg_.adScale();
  for (const Touch& t : input.touches())
    if (t.phase == TouchPhase::Began) ads_->tap({t.position.x / k, t.position.y / k});
  if (input.getKeyDown(KeyCode::Escape)) ads_->back();
  ads_->update(adClock_, static_cast<int>(time.frameCount));
  rendering_->render();
  if (afterRender) afterRender();
}

bool Engine::tapAd(Vec2 referencePoint) {
  makeCurrent();
  if (input.locked()) return ads_->overlayOpen();
  if (onOutsideAdTap) onOutsideAdTap(referencePoint);
  return ads_->tap(referencePoint);
}

bool Engine::tapAdOnScreen(Vec2 p) {
  const float k = cfg_.adScale();
  return tapAd({p.x / k, p.y / k});
}

void Engine::frame(float unscaledDt) {
  makeCurrent();
  if (beforeFrame) beforeFrame();
  struct InFrame {
    bool& f;
    explicit InFrame(bool& b) : f(b) { f = true; }
    ~InFrame() { f = false; }
  } inFrame(inFrame_);
  // The frame's saves are committed together, before the frame is shown.
  SettingsStore::Group saves(*settings_);
  adClock_ += unscaledDt;
  {
    Input::Internal own(input);
    holdStill(focusLost_ || ads_->overlayOpen());
  }
  if (still_) {
    stillFrame();
    saves.end();
    rendering_->present();
    return;
  }
  ++time.frameCount;
  time.unscaledDeltaTime = unscaledDt;
  time.deltaTime = unscaledDt * time.timeScale;
  time.unscaledTime += unscaledDt;
  time.time += time.deltaTime;
  smoothWindow_[smoothCount_++ % 8] = time.deltaTime;
  {
    int n = std::min(smoothCount_, 8);
    float s = 0;
    for (int i = 0; i < n; ++i) s += smoothWindow_[i];
    time.smoothDeltaTime = s / static_cast<float>(n);
  }

  ads_->beginFrame(static_cast<int>(time.frameCount));
  input.beginFrame();                    // 1
  if (!pendingScene_.empty()) doLoad();  // 2
  startComponents(scene_);               // 3
  physics_->step(time.deltaTime);        // 4
  events_->process(input);               // 5
  updateComponents(scene_);              // 6
  resumeRoutines(scene_, false);         // 7
  runDueCalls();
  tweens_->step();
  ads_->update(adClock_, static_cast<int>(time.frameCount));
  removeDelayed(scene_);
  rendering_->animate();
  rendering_->render();  // 8
  if (afterRender) afterRender();
  resumeRoutines(scene_, true);  // 9
  saves.end();
  rendering_->present();
  removePending(scene_);  // 10
}

}  // namespace eng
