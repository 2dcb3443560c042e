/*
 * Moves, scales and rotates objects over time. The free functions at the end find the manager of
 * the object's engine and add a tween to its list; step() then advances the whole list by one
 * frame, writes the values and erases what has finished. Tweens on the same property do not
 * replace each other: the one started last is written last and wins.
 */
#include "engine/animation/tween.h"

#include <algorithm>

#include "engine/objects/host.h"

namespace eng {

TweenHandle TweenManager::start(GameObject* obj, TweenProp prop, Vec3 target, float duration,
                                Ease ease, bool ignoreTimeScale) {
  // Nothing is started for a missing or destroyed object, and the caller gets an empty handle.
  if (!obj || obj->isDestroyed()) return {};
  Tween t{nextId_++, Ref<GameObject>(obj), prop, read(obj, prop), target, duration, 0,
          ease,      ignoreTimeScale};
  tweens_.push_back(t);
  return {t.id};
}

void TweenManager::cancel(TweenHandle h) {
  std::erase_if(tweens_, [&](const Tween& t) { return t.id == h.id; });
}

void TweenManager::cancelAll(GameObject* obj) {
  std::erase_if(tweens_, [&](const Tween& t) { return t.obj.get() == obj; });
}

bool TweenManager::running(GameObject* obj) const {
  return std::any_of(tweens_.begin(), tweens_.end(),
                     [&](const Tween& t) { return t.obj.get() == obj; });
}

Vec3 TweenManager::read(GameObject* o, TweenProp p) {
  switch (p) {
    case TweenProp::Position:
      return o->position();
    case TweenProp::LocalPosition:
      return o->localPosition;
    case TweenProp::LocalScale:
      return o->localScale;
    case TweenProp::Rotation:
      // Rotation travels in z, so one Vec3 serves all properties; write() unpacks it the same way.
      return {0, 0, o->localRotation};
  }
  return {};
}

void TweenManager::write(GameObject* o, TweenProp p, Vec3 v) {
  switch (p) {
    case TweenProp::Position:
      o->setPosition(v);
      break;
    case TweenProp::LocalPosition:
      o->localPosition = v;
      break;
    case TweenProp::LocalScale:
      o->localScale = v;
      break;
    case TweenProp::Rotation:
      o->localRotation = v.z;
      break;
  }
}

void TweenManager::step() {
  auto& time = host().time;
  // Tweens started during this pass begin next frame; a tween's start value is taken when
  // it is created.
  const size_t n = tweens_.size();
  // The second test guards against the list getting shorter during the pass.
  for (size_t i = 0; i < n && i < tweens_.size(); ++i) {
    Tween& t = tweens_[i];
    GameObject* o = t.obj.get();
    // The object is gone; the sweep at the end of the pass removes its tween.
    if (!o) continue;
    t.elapsed += t.unscaled ? time.unscaledDeltaTime : time.deltaTime;
    // A duration of zero or less jumps straight to the target. Otherwise, 0.5 s into a 2 s linear
    // tween from 0 to 10, k is 0.25 and the value 2.5.
    float k = t.duration <= 0 ? 1.0f : std::min(1.0f, t.elapsed / t.duration);
    float e = k >= 1 ? 1.0f : ease(t.ease, k);
    Vec3 v = t.from + (t.to - t.from) * e;
    write(o, t.prop, v);
  }
  // Erasing waits until after the loop, so indices stay valid and a finished tween has already
  // written its target.
  std::erase_if(tweens_, [](const Tween& t) {
    return !t.obj || (t.duration <= 0 ? true : t.elapsed >= t.duration);
  });
}

void TweenManager::dropDead() {
  std::erase_if(tweens_, [](const Tween& t) { return !t.obj; });
}

namespace {
// The tweens of the object's engine (a null object starts nothing, in this thread's engine's).
TweenManager& tweensOf(GameObject* o) {
  return (o ? o->host() : Host::current()).tweens();
}
}  // namespace

TweenHandle moveTo(GameObject* o, Vec3 target, float d, Ease e, bool u) {
  return tweensOf(o).start(o, TweenProp::Position, target, d, e, u);
}
TweenHandle moveLocalTo(GameObject* o, Vec3 target, float d, Ease e, bool u) {
  return tweensOf(o).start(o, TweenProp::LocalPosition, target, d, e, u);
}
TweenHandle scaleTo(GameObject* o, Vec3 target, float d, Ease e, bool u) {
  return tweensOf(o).start(o, TweenProp::LocalScale, target, d, e, u);
}
TweenHandle rotateTo(GameObject* o, float deg, float d, Ease e, bool u) {
  return tweensOf(o).start(o, TweenProp::Rotation, {0, 0, deg}, d, e, u);
}

}  // namespace eng
