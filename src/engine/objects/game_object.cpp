/*
 * Carries components and objects through their life and places objects in the world. Switching a
 * branch on runs activateTree, which calls awake once and then onEnable; switching it off runs
 * deactivateTree, and markRemoved ends the life without freeing memory. The flags awoken_ and
 * enableCalled_ record which callbacks have run, so setEnabled, attach and these walks can share
 * the work. Callbacks may change the tree, hence the copied child lists and repeated checks.
 * Routines live in slots that resumeDue advances, and world values are computed from the parent
 * chain on request, with nothing cached.
 */
#include "engine/objects/game_object.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/host.h"
#include "engine/objects/scene.h"

namespace eng {

// ---- Component ---------------------------------------------------------------------------

Component::~Component() = default;

bool Component::isActiveAndEnabled() const {
  return enabled_ && go_ && !go_->isDestroyed() && go_->activeInHierarchy();
}

// On an object that is not built or not active, only the flag changes; activateTree reads it later
// and makes the calls then.
void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (!go_ || !go_->built_ || !go_->activeInHierarchy()) return;
  if (on) {
    if (!awoken_) {
      awoken_ = true;
      host().guarded("awake", go_, [&] { awake(); });
    }
    // Checked again because awake may itself have called setEnabled, which could have switched the
    // component off or already run onEnable.
    if (!enableCalled_ && enabled_) {
      enableCalled_ = true;
      host().guarded("onEnable", go_, [&] { onEnable(); });
    }
  } else if (enableCalled_) {
    enableCalled_ = false;
    host().guarded("onDisable", go_, [&] { onDisable(); });
  }
}

// A name has one entry, so exposing it again replaces the function. The entry can also hold a
// routine under the same name; callOperation then prefers the plain function.
void Component::expose(const std::string& name, std::function<void()> fn) {
  for (auto& op : ops_)
    if (op.name == name) {
      op.call = std::move(fn);
      return;
    }
  ops_.push_back({name, std::move(fn), {}});
}

void Component::exposeRoutine(const std::string& name, std::function<Routine()> fn) {
  for (auto& op : ops_)
    if (op.name == name) {
      op.routine = std::move(fn);
      return;
    }
  ops_.push_back({name, {}, std::move(fn)});
}

bool Component::hasOperation(const std::string& name) const {
  return std::any_of(ops_.begin(), ops_.end(), [&](const Op& o) { return o.name == name; });
}

bool Component::callOperation(const std::string& name) {
  for (auto& op : ops_) {
    if (op.name != name) continue;
    if (op.call) {
      auto fn = op.call;  // the call may add operations
      host().guarded(name.c_str(), go_, fn);
    } else if (op.routine) {
      startRoutine(name);
    }
    return true;
  }
  return false;
}

// The due time is in scaled game time, so a time scale of 0 holds the call back. A negative delay
// counts as 0. The rising sequence number tells apart calls due at the same moment.
void Component::invoke(const std::string& name, float delaySeconds) {
  auto& e = host();
  e.invokes_.push_back(
      {Ref<Component>(this), name, e.time.time + std::max(0.0f, delaySeconds), e.invokeSeq_++});
}

void Component::cancelInvoke(const std::string& name) {
  // Calls of the pass now being run are only marked, since erasing would shift the list while it
  // is walked. Calls still waiting can be erased outright.
  for (auto& i : host().duePass_)
    if (i.name == name && i.target.get() == this) i.cancelled = true;
  auto& v = host().invokes_;
  v.erase(std::remove_if(
              v.begin(), v.end(),
              [&](const Host::Invocation& i) { return i.name == name && i.target.get() == this; }),
          v.end());
}

bool Component::isInvoking(const std::string& name) const {
  for (auto& i : host().invokes_)
    if (i.name == name && i.target.get() == this) return true;
  return false;
}

// Runs the routine at once up to its first wait, before returning to the caller. A name is
// optional and need not be unique: stopRoutine ends every slot that carries it.
void Component::startRoutine(Routine r, const std::string& name) {
  if (r.done()) return;
  // Routines belong to active objects; starting one on an inactive object does nothing.
  if (!go_ || !go_->activeInHierarchy() || go_->isDestroyed()) return;
  auto slot = std::make_unique<Slot>();
  slot->name = name;
  slot->routine = std::move(r);
  // The slot is on the heap, so this pointer survives slots_ growing when the routine starts
  // others.
  Slot* s = slot.get();
  slots_.push_back(std::move(slot));
  if (!inRoutineList_) go_->scene().addToRoutineList(this);
  resumeSlot(*s);
}

bool Component::startRoutine(const std::string& name) {
  for (auto& op : ops_)
    if (op.name == name && op.routine) {
      startRoutine(op.routine(), name);
      return true;
    }
  return false;
}

void Component::resumeSlot(Slot& s) {
  if (s.dead || s.running || s.routine.done()) return;
  // While this is set reapSlots leaves the slot alone, so a routine can stop itself without its
  // frame being freed under it. It also blocks a nested resume.
  s.running = true;
  auto h = s.routine.handle();
  // Clears the previous wait; if the routine suspends without setting a new one, resumeDue takes
  // it up in the next ordinary pass.
  h.promise().wait = WaitKind::None;
  h.resume();
  s.running = false;
  // The exception was kept in the promise. It is rethrown inside guarded so that it is reported
  // under the routine's name like a failing callback.
  if (h.promise().error) {
    auto err = h.promise().error;
    h.promise().error = nullptr;
    host().guarded(s.name.empty() ? "routine" : s.name.c_str(), go_,
                   [&] { std::rethrow_exception(err); });
  }
  if (h.done()) s.dead = true;
}

void Component::stopRoutine(const std::string& name) {
  for (auto& s : slots_)
    if (s->name == name) s->dead = true;
  reapSlots();
}

void Component::stopAllRoutines() {
  for (auto& s : slots_) s->dead = true;
  reapSlots();
}

int Component::runningRoutines() const {
  int n = 0;
  for (auto& s : slots_)
    if (!s->dead) ++n;
  return n;
}

void Component::reapSlots() {
  // A routine that is executing right now is freed once it suspends.
  slots_.erase(
      std::remove_if(slots_.begin(), slots_.end(),
                     [](const std::unique_ptr<Slot>& s) { return s->dead && !s->running; }),
      slots_.end());
}

void Component::resumeDue(bool endOfFrame) {
  auto& t = host().time;
  // Absorbs rounding in summed frame times: a wait until 1.0 is due when the clock reads
  // 0.9999995. The frame test beside it keeps even a zero-length wait from resuming within frame
  // p.frame.
  constexpr double eps = 1e-6;
  // Routines started while resuming wait for the next pass.
  const size_t n = slots_.size();
  // The second bound matters because a resumed routine may stop others, and reapSlots then
  // shortens the list.
  for (size_t i = 0; i < n && i < slots_.size(); ++i) {
    Slot* s = slots_[i].get();
    if (s->dead || s->running || s->routine.done()) continue;
    auto& p = s->routine.handle().promise();
    bool due = false;
    switch (p.wait) {
      case WaitKind::Scaled:
        due = !endOfFrame && t.time >= p.until - eps && t.frameCount > p.frame;
        break;
      case WaitKind::Unscaled:
        due = !endOfFrame && t.unscaledTime >= p.until - eps && t.frameCount > p.frame;
        break;
      case WaitKind::NextFrame:
        due = !endOfFrame && t.frameCount > p.frame;
        break;
      case WaitKind::EndOfFrame:
        due = endOfFrame;
        break;
      case WaitKind::None:
        due = !endOfFrame;
        break;
    }
    if (due) resumeSlot(*s);
    // The routine may have switched off or removed its own object, and the remaining ones must not
    // run on it.
    if (!go_->activeInHierarchy() || go_->isDestroyed()) break;
  }
  reapSlots();
}

Host& Component::host() const {
  // Not yet on an object (its constructor): the engine this thread is in.
  return go_ ? go_->host() : Host::current();
}

Host& GameObject::host() const {
  return scene_->host();
}

Scene& Component::scene() const {
  return go_->scene();
}

// ---- GameObject --------------------------------------------------------------------------

GameObject::GameObject(Scene* scene, std::string n, int id)
    : name(std::move(n)), scene_(scene), id_(id) {}

GameObject::~GameObject() = default;

bool GameObject::aside() const {
  return id_ >= Scene::kFirstAsideId;
}

// Turns counterclockwise with y up: (1, 0) by 90 degrees gives (0, 1). Angle 0 returns the input
// untouched, free of rounding.
static Vec2 rotate2(Vec2 v, float deg) {
  if (deg == 0) return v;
  float r = deg * kDeg2Rad, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Place, turn and scale in the world, in one walk down from the root: each level is the one
// above it composed with its local values, the same sums and products in the same order as
// position(), rotation() and lossyScale() each make on their own (which, nested, walked the chain
// again at every level).
GameObject::WorldPose GameObject::worldPose() const {
  constexpr int kDeep = 64;
  const GameObject* chain[kDeep];
  int n = 0;
  for (const GameObject* o = this; o; o = o->parent_) {
    // With more than 64 levels the separate methods take over. Each climbs to the parent, so a
    // chain of 65 is back within the array one level up.
    if (n == kDeep) return {position(), rotation(), lossyScale()};
    chain[n++] = o;
  }
  const GameObject* root = chain[n - 1];
  WorldPose w{root->localPosition, root->localRotation, root->localScale};
  for (int i = n - 2; i >= 0; --i) w = childPose(w, *chain[i]);
  return w;
}

// Scales, then turns, then moves. With a parent at (10, 0), turned 90 degrees and scaled by 2,
// local (1, 0) becomes (2, 0), then (0, 2), then (10, 2). z is only added, neither scaled nor
// turned.
GameObject::WorldPose GameObject::childPose(const WorldPose& w, const GameObject& c) {
  const Vec3 l = c.localPosition;
  const Vec2 v = rotate2({l.x * w.scale.x, l.y * w.scale.y}, w.rotation);
  return {{w.position.x + v.x, w.position.y + v.y, w.position.z + l.z},
          w.rotation + c.localRotation,
          {w.scale.x * c.localScale.x, w.scale.y * c.localScale.y, w.scale.z * c.localScale.z}};
}

Vec3 GameObject::transformPoint(Vec3 l) const {
  const WorldPose w = worldPose();
  Vec2 v = rotate2({l.x * w.scale.x, l.y * w.scale.y}, w.rotation);
  return {w.position.x + v.x, w.position.y + v.y, w.position.z + l.z};
}

// Undoes transformPoint in reverse order: (10, 2) under that same parent gives (0, 2), then (2,
// 0), then (1, 0). An axis with scale 0 has no inverse and yields 0 instead of a division by zero.
Vec3 GameObject::inverseTransformPoint(Vec3 w) const {
  Vec3 p = position();
  Vec2 v = rotate2({w.x - p.x, w.y - p.y}, -rotation());
  Vec3 s = lossyScale();
  return {s.x != 0 ? v.x / s.x : 0, s.y != 0 ? v.y / s.y : 0, w.z - p.z};
}

Vec3 GameObject::position() const {
  if (!parent_) return localPosition;
  if (!parent_->parent_) {  // under a root: its values are the world's
    const Vec3 s = parent_->localScale, l = localPosition;
    const Vec2 v = rotate2({l.x * s.x, l.y * s.y}, parent_->localRotation);
    const Vec3 p = parent_->localPosition;
    return {p.x + v.x, p.y + v.y, p.z + l.z};
  }
  return parent_->transformPoint(localPosition);
}

void GameObject::setPosition(Vec3 p) {
  localPosition = parent_ ? parent_->inverseTransformPoint(p) : p;
}

float GameObject::rotation() const {
  return parent_ ? parent_->rotation() + localRotation : localRotation;
}

void GameObject::setRotation(float deg) {
  localRotation = parent_ ? deg - parent_->rotation() : deg;
}

Vec3 GameObject::lossyScale() const {
  if (!parent_) return localScale;
  Vec3 p = parent_->lossyScale();
  return {p.x * localScale.x, p.y * localScale.y, p.z * localScale.z};
}

void GameObject::translate(Vec3 d) {
  Vec2 v = rotate2({d.x, d.y}, rotation());
  Vec3 p = position();
  setPosition({p.x + v.x, p.y + v.y, p.z + d.z});
}

void GameObject::setParent(GameObject* p, bool worldPositionStays) {
  if (p == parent_ || p == this) return;
  // Taken before relinking, because these values depend on the old parent chain.
  Vec3 wp = position();
  float wr = rotation();
  Vec3 ws = lossyScale();
  bool wasActive = activeInHierarchy();
  if (parent_) {
    auto& c = parent_->children_;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
  }
  parent_ = p;
  if (p) p->children_.push_back(this);
  if (worldPositionStays) {
    setPosition(wp);
    setRotation(wr);
    if (p) {
      Vec3 ps = p->lossyScale();
      // World scale 2 under a parent of scale 4 becomes local 0.5. On an axis where the parent's
      // scale is 0, the world value is kept as the local one.
      localScale = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                    ps.z != 0 ? ws.z / ps.z : ws.z};
    } else {
      localScale = ws;
    }
  }
  // Moving between an active and an inactive parent switches the whole branch, just as setActive
  // would.
  if (built_ && !isDestroyed()) {
    bool now = activeInHierarchy();
    if (now && !wasActive) activateTree();
    if (!now && wasActive) deactivateTree();
  }
}

GameObject* GameObject::child(int i) const {
  if (i < 0 || i >= childCount())
    throw MissingReference("child index " + std::to_string(i) + " out of range on " + name);
  return children_[i];
}

// Searches depth first, so a match below the first child wins over the second child itself. The
// object's own name is not tested.
GameObject* GameObject::findChild(const std::string& n) const {
  for (auto* c : children_) {
    if (c->name == n) return c;
    if (auto* d = c->findChild(n)) return d;
  }
  return nullptr;
}

GameObject* GameObject::root() {
  GameObject* r = this;
  while (r->parent_) r = r->parent_;
  return r;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void GameObject::setActive(bool on) {
  if (activeSelf_ == on || isDestroyed()) return;
  // Under an inactive parent both states are false, so only the flag changes and no callback runs
  // until the parent is switched on.
  bool was = activeInHierarchy();
  activeSelf_ = on;
  if (!built_) return;
  bool now = activeInHierarchy();
  if (now && !was) activateTree();
  if (!now && was) deactivateTree();
}

void GameObject::activateTree() {
  // Components are walked by index below because a callback may attach more and move the array.
  // Flags are set before each call, so a nested activation does not repeat it. Awake runs for
  // disabled components too.
  if (!activeSelf_ || isDestroyed()) return;
  // Awake for every component of this object, then enable; then children.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->awoken_) {
      c->awoken_ = true;
      host().guarded("awake", this, [&] { c->awake(); });
      // A callback may switch off or remove this object; going on would enable parts of a dark
      // branch.
      if (isDestroyed() || !activeInHierarchy()) return;
    }
  }
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->enabled_ && !c->enableCalled_) {
      c->enableCalled_ = true;
      host().guarded("onEnable", this, [&] { c->onEnable(); });
      if (isDestroyed() || !activeInHierarchy()) return;
    }
  }
  // A copy, since callbacks may reparent children; those that have moved elsewhere are skipped by
  // the parent test.
  auto kids = children_;
  for (auto* ch : kids)
    if (ch->parent_ == this && ch->built_) ch->activateTree();
}

void GameObject::deactivateTree() {
  // Children first, as the whole branch goes dark together.
  auto kids = children_;
  for (auto* ch : kids)
    if (ch->activeSelf_) ch->deactivateTree();
  for (auto& c : components_) {
    if (c->enableCalled_) {
      c->enableCalled_ = false;
      host().guarded("onDisable", this, [&] { c->onDisable(); });
    }
    // Routines end here for good; switching the object on again brings onEnable, but neither awake
    // nor the old routines.
    c->stopAllRoutines();
  }
}

void GameObject::attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // Must come before the callbacks, since host() and scene() go through go_. On an object not yet
  // built or inactive, awake waits for activateTree.
  raw->go_ = this;
  components_.push_back(std::move(c));
  scene_->registerComponent(raw);
  if (built_ && activeInHierarchy()) {
    raw->awoken_ = true;
    host().guarded("awake", this, [&] { raw->awake(); });
    if (raw->enabled_ && activeInHierarchy() && !raw->enableCalled_) {
      raw->enableCalled_ = true;
      host().guarded("onEnable", this, [&] { raw->onEnable(); });
    }
  }
}

// Reaches disabled components as well, and returns true if at least one has the operation, whether
// or not it succeeded.
bool GameObject::sendMessage(const std::string& op) {
  bool any = false;
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i]->hasOperation(op)) {
      components_[i]->callOperation(op);
      any = true;
    }
  return any;
}

// Works from the leaves up and frees nothing. Every onDisable of an object comes before its first
// onDestroy, and onDestroy goes only to components that had awake. endLife follows the callbacks,
// so they run before the object's life is ended.
void GameObject::markRemoved() {
  if (isDestroyed()) return;
  auto kids = children_;
  for (auto* ch : kids) ch->markRemoved();
  if (built_) {
    for (auto& c : components_) {
      if (c->enableCalled_) {
        c->enableCalled_ = false;
        host().guarded("onDisable", this, [&] { c->onDisable(); });
      }
    }
    for (auto& c : components_)
      if (c->awoken_) host().guarded("onDestroy", this, [&] { c->onDestroy(); });
  }
  for (auto& c : components_) {
    c->stopAllRoutines();  // frames are freed with the object, never while one runs
    c->endLife();
  }
  endLife();
}

}  // namespace eng
