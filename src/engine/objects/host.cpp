#include "engine/objects/host.h"

#include <algorithm>
#include <stdexcept>

#include "platform/platform.h"

namespace eng {

namespace {
// The engine this thread is in, for code that has no object to ask (a routine's wait, a free
// helper): set by every entry into an engine, one a thread, so engines on two threads never see
// each other's.
// (The browser build has one thread, and its linker takes no thread-local storage once bulk
// memory instructions are on.)
#ifdef __EMSCRIPTEN__
Host* gCurrent = nullptr;
#else
thread_local Host* gCurrent = nullptr;
#endif
}  // namespace

double scaledClock() {
  return gCurrent ? gCurrent->time.time : 0;
}
double unscaledClock() {
  return gCurrent ? gCurrent->time.unscaledTime : 0;
}
long frameClock() {
  return gCurrent ? gCurrent->time.frameCount : 0;
}

Host& Host::current() {
  if (!gCurrent) throw std::logic_error("no engine is running");
  return *gCurrent;
}
bool Host::exists() {
  return gCurrent != nullptr;
}
void Host::setCurrent(Host* h) {
  gCurrent = h;
}
Host* Host::currentOrNull() {
  return gCurrent;
}

// ---- the frame's steps on the scene --------------------------------------------------

void Host::startComponents(Scene& scene) {
  // Components get their first-frame call once active, before their first update. Ones created
  // by a start run in the same pass.
  auto& comps = scene.components_;
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i];
    if (c->started_ || c->isDestroyed() || !c->awoken_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    guarded("start", c->go_, [&] { c->start(); });
  }
}

void Host::updateComponents(Scene& scene) {
  auto& comps = scene.components_;
  const size_t n = comps.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = comps[i];
    // wantsUpdate() is a property of the kind of component: asked before the walk up the parents.
    if (!c->started_ || !c->enabled_ || c->isDestroyed() || !c->wantsUpdate()) continue;
    if (!c->go_->activeInHierarchy()) continue;
    guarded("update", c->go_, [&] { c->update(); });
  }
}

void Host::resumeRoutines(Scene& scene, bool endOfFrame) {
  auto& holders = scene.routineHolders_;
  const size_t n = holders.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = holders[i];
    if (c->isDestroyed() || c->slots_.empty()) continue;
    c->resumeDue(endOfFrame);
  }
  if (!endOfFrame) {
    // Holders with nothing left to run leave the list.
    holders.erase(std::remove_if(holders.begin(), holders.end(),
                                 [](Component* c) {
                                   if (!c->isDestroyed() && !c->slots_.empty()) return false;
                                   c->inRoutineList_ = false;
                                   return true;
                                 }),
                  holders.end());
  }
}

void Host::runDueCalls() {
  if (invokes_.empty()) return;
  const double now = time.time;
  std::vector<Invocation> due;
  for (auto& i : invokes_)
    if (i.due <= now + 1e-6) due.push_back(i);
  if (due.empty()) return;
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                [&](const Invocation& i) { return i.due <= now + 1e-6; }),
                 invokes_.end());
  std::stable_sort(due.begin(), due.end(), [](const Invocation& a, const Invocation& b) {
    return a.due < b.due || (a.due == b.due && a.seq < b.seq);
  });
  // The pass is visible to cancelInvoke, so that a call cancelled by an earlier call of this
  // pass does not run.
  duePass_ = std::move(due);
  for (size_t k = 0; k < duePass_.size(); ++k) {
    if (duePass_[k].cancelled) continue;
    Component* c = duePass_[k].target.get();
    if (!c) continue;
    const std::string name = duePass_[k].name;
    c->callOperation(name);
  }
  duePass_.clear();
}

// ---- Random ------------------------------------------------------------------------------

int Random::range(int lo, int hiExclusive) {
  if (hiExclusive <= lo) return lo;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hiExclusive) - lo);
  // Rejection keeps every value equally likely.
  uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  uint64_t v;
  do v = gen_();
  while (v >= limit);
  return lo + static_cast<int>(v % span);
}

float Random::value() {
  return static_cast<float>(static_cast<double>(gen_()) / 4294967295.0);
}

float Random::range(float lo, float hi) {
  return lo + (hi - lo) * value();
}

bool EngineConfig::headless() const {
  return !platform || platform->headless();
}

}  // namespace eng
