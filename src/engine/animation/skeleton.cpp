/*
 * Holds a skeleton's definition, poses it from keyed animations and plays those animations on
 * tracks. SkeletonData and AnimationBuilder collect bones, slots and keys, noting bad input in a
 * problem list instead of failing. AnimationState::update moves the track times and then tells the
 * listeners, while apply rebuilds a pose from rest, lays the tracks over it in order and computes
 * world transforms. Bones refer to parents by index, so a parent must be defined before its
 * children. AnimationStatePlayer is a separate, simpler timer for named states without keys.
 */
#include "engine/animation/skeleton.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace eng {
namespace {

// Steps of 1/60 do not add up to exactly 1 s in floating point; a loop end this close counts as
// reached so a 1 s animation completes on frame 60, not 61.
constexpr double kEndSlack = 1e-5;

std::string quoted(const std::string& s) {
  return "'" + s + "'";
}

float lerp(float a, float b, float f) {
  return a + (b - a) * f;
}
Vec2 lerp(Vec2 a, Vec2 b, float f) {
  return {lerp(a.x, b.x, f), lerp(a.y, b.y, f)};
}
Color lerp(Color a, Color b, float f) {
  // Back and Elastic keys overshoot; a channel past 0..1 means nothing to the renderer.
  return {clamp01(lerp(a.r, b.r, f)), clamp01(lerp(a.g, b.g, f)), clamp01(lerp(a.b, b.b, f)),
          clamp01(lerp(a.a, b.a, f))};
}
// Lets sample() work on visibility keys: there is nothing between shown and hidden, so the earlier
// key holds until the next one.
bool lerp(bool a, bool, float) {
  return a;
}

// Keeps the keys sorted with no two at the same time, whatever order they are added in. sample()
// relies on both for its search and its division.
template <class V>
void insertKey(std::vector<Key<V>>& keys, Key<V> key) {
  auto it = std::lower_bound(keys.begin(), keys.end(), key.time,
                             [](const Key<V>& k, float t) { return k.time < t; });
  if (it != keys.end() && it->time == key.time)
    *it = key;  // re-keying the same instant overrides
  else
    keys.insert(it, key);
}

// Gives the value at time t, holding the first key before it and the last key after it. Without
// keys it returns false and leaves out untouched, so the caller keeps what the pose already had.
template <class V>
bool sample(const std::vector<Key<V>>& keys, float t, V& out) {
  if (keys.empty()) return false;
  if (t <= keys.front().time) {
    out = keys.front().value;
    return true;
  }
  if (t >= keys.back().time) {
    out = keys.back().value;
    return true;
  }
  // Finds the first key later than t. The two tests above make sure that it exists and has a key
  // before it.
  auto next = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float time, const Key<V>& k) { return time < k.time; });
  const Key<V>& k0 = *(next - 1);
  const Key<V>& k1 = *next;
  float f = (t - k0.time) / (k1.time - k0.time);  // keys have distinct times, span > 0
  // The curve of the earlier key shapes the stretch up to the next. From 0 to 90 degrees with quad
  // in, the halfway point gives f = 0.25 and so 22.5 degrees.
  switch (k0.curve.interp) {
    case Interp::Stepped:
      f = 0;
      break;
    case Interp::Eased:
      f = ease(k0.curve.ease, f);
      break;
    case Interp::Linear:
      break;
  }
  out = lerp(k0.value, k1.value, f);
  return true;
}

// Recovers rotation and scale from the matrix. The first column is the bone's x axis, so its
// length is the x scale and its direction the rotation. If that axis has shrunk to nothing, the y
// axis supplies the angle instead.
void readBack(WorldTransform& w) {
  const float sx = std::hypot(w.a, w.c);
  if (sx > 0) {
    w.rotation = std::atan2(w.c, w.a) / kDeg2Rad;
    w.scale = {sx, (w.a * w.d - w.b * w.c) / sx};  // signed, so a mirrored bone stays mirrored
  } else {
    w.rotation = std::atan2(-w.b, w.d) / kDeg2Rad;
    w.scale = {0, std::hypot(w.b, w.d)};
  }
}

// Scales first and then rotates. A 90 degree turn with scale (2, 1) gives a = 0, b = -1, c = 2, d
// = 0 within rounding, from which readBack gets 90 and (2, 1) again.
WorldTransform localMatrix(Vec2 position, float rotation, Vec2 scale) {
  const float r = rotation * kDeg2Rad;
  const float cs = std::cos(r), sn = std::sin(r);
  WorldTransform t;
  t.a = cs * scale.x;
  t.b = -sn * scale.y;
  t.c = sn * scale.x;
  t.d = cs * scale.y;
  t.position = position;
  return t;
}

// Applies the child first and the parent after it; swapping the two gives a different result once
// rotation and uneven scale mix. Rotation and scale are not filled in, so callers run readBack on
// the result.
WorldTransform combine(const WorldTransform& parent, const WorldTransform& child) {
  WorldTransform w;
  w.a = parent.a * child.a + parent.b * child.c;
  w.b = parent.a * child.b + parent.b * child.d;
  w.c = parent.c * child.a + parent.d * child.c;
  w.d = parent.c * child.b + parent.d * child.d;
  w.position = parent.toWorld(child.position);
  return w;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SkeletonData

SkeletonData& SkeletonData::bone(const std::string& boneName, const std::string& parent,
                                 Vec2 position, float rotation, float length, Vec2 scale) {
  // Each refusal is recorded and the same object returned, so a chain of calls carries on past a
  // bad entry.
  const std::string who = "skeleton " + quoted(name) + ": ";
  if (boneName.empty()) {
    problems.push_back(who + "bone with no name skipped");
    return *this;
  }
  if (boneIndex(boneName) >= 0) {
    problems.push_back(who + "bone " + quoted(boneName) + " defined twice, keeping the first");
    return *this;
  }
  BoneData b;
  b.name = boneName;
  if (!parent.empty()) {
    // Only bones already added can be found, which puts every parent accepted here at a lower
    // index than its child. updateWorld needs that order.
    b.parent = boneIndex(parent);
    if (b.parent < 0)
      problems.push_back(who + "bone " + quoted(boneName) + " has unknown parent " +
                         quoted(parent) + ", attached to the root instead");
  }
  b.position = position;
  b.rotation = rotation;
  b.length = length;
  b.scale = scale;
  bones.push_back(std::move(b));
  return *this;
}

SkeletonData& SkeletonData::slot(const std::string& slotName, const std::string& boneName,
                                 const std::string& sprite, Vec2 size, Vec2 offset, float rotation,
                                 Color tint) {
  const std::string who = "skeleton " + quoted(name) + ": ";
  const int b = boneIndex(boneName);
  if (b < 0) {
    problems.push_back(who + "slot " + quoted(slotName) + " needs unknown bone " +
                       quoted(boneName) + ", skipped");
    return *this;
  }
  if (slotIndex(slotName) >= 0) {
    problems.push_back(who + "slot " + quoted(slotName) + " defined twice, keeping the first");
    return *this;
  }
  SlotData s;
  s.name = slotName;
  s.bone = b;
  s.sprite = sprite;
  s.size = size;
  s.offset = offset;
  s.rotation = rotation;
  s.tint = tint;
  // By default slots are drawn in the order they were defined, later ones on top of earlier ones
  // if drawn in that order.
  s.drawOrder = static_cast<int>(slots.size());
  slots.push_back(std::move(s));
  return *this;
}

AnimationBuilder SkeletonData::animation(const std::string& animName, float duration) {
  const std::string who = "skeleton " + quoted(name) + ": ";
  if (!std::isfinite(duration) || duration < 0) {
    problems.push_back(who + "animation " + quoted(animName) + " has a bad duration, using 0");
    duration = 0;
  }
  Animation* anim = nullptr;
  for (auto& a : animations)
    if (a.name == animName) anim = &a;
  // A repeated name reuses the existing entry and clears its keys, so nothing of the first
  // definition mixes into the second.
  if (anim) {
    problems.push_back(who + "animation " + quoted(animName) + " defined twice, the last one wins");
    *anim = Animation{};
  } else {
    anim = &animations.emplace_back();
  }
  anim->name = animName;
  anim->duration = duration;
  return AnimationBuilder(*this, *anim);
}

int SkeletonData::boneIndex(const std::string& boneName) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == boneName) return static_cast<int>(i);
  return -1;
}

int SkeletonData::slotIndex(const std::string& slotName) const {
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].name == slotName) return static_cast<int>(i);
  return -1;
}

SlotData* SkeletonData::findSlot(const std::string& slotName) {
  const int i = slotIndex(slotName);
  return i < 0 ? nullptr : &slots[i];
}

const Animation* SkeletonData::findAnimation(const std::string& animName) const {
  for (const auto& a : animations)
    if (a.name == animName) return &a;
  return nullptr;
}

// Returns slot indices, not slots, leaving the stored order alone because timelines refer to it.
// The sort is stable: draw orders 2, 0, 2 give 1, 0, 2, with equal ones in definition order.
std::vector<int> SkeletonData::drawOrder() const {
  std::vector<int> order(slots.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int l, int r) { return slots[l].drawOrder < slots[r].drawOrder; });
  return order;
}

// ---------------------------------------------------------------------------------------------
// AnimationBuilder

float AnimationBuilder::keyTime(float t) {
  // With a duration of 1, a key at 1.5 moves to 1 and a NaN goes to 0. A moved key can land on an
  // existing one, which insertKey then replaces.
  if (std::isfinite(t) && t >= 0 && t <= anim_.duration) return t;
  data_.problems.push_back("animation " + quoted(anim_.name) + ": key time outside 0.." +
                           std::to_string(anim_.duration) + ", clamped");
  return std::isfinite(t) ? std::clamp(t, 0.0f, anim_.duration) : 0.0f;
}

// Finds the bone's timeline or adds an empty one, so each bone has one line per animation however
// its keys are spread over the calls. An unknown bone gives null and the key is dropped.
BoneTimeline* AnimationBuilder::boneLine(const std::string& bone) {
  const int b = data_.boneIndex(bone);
  if (b < 0) {
    data_.problems.push_back("animation " + quoted(anim_.name) + ": unknown bone " + quoted(bone) +
                             ", key dropped");
    return nullptr;
  }
  for (auto& line : anim_.bones)
    if (line.bone == b) return &line;
  anim_.bones.push_back({});
  anim_.bones.back().bone = b;
  return &anim_.bones.back();
}

SlotTimeline* AnimationBuilder::slotLine(const std::string& slot) {
  const int s = data_.slotIndex(slot);
  if (s < 0) {
    data_.problems.push_back("animation " + quoted(anim_.name) + ": unknown slot " + quoted(slot) +
                             ", key dropped");
    return nullptr;
  }
  for (auto& line : anim_.slots)
    if (line.slot == s) return &line;
  anim_.slots.push_back({});
  anim_.slots.back().slot = s;
  return &anim_.slots.back();
}

AnimationBuilder& AnimationBuilder::rotate(const std::string& bone, float time, float degrees,
                                           Curve c) {
  // The angle is relative to the rest pose, not absolute: applyAnimation adds it to the bone's own
  // rotation. Translation is added in the same way, while scale is a factor.
  if (auto* line = boneLine(bone)) insertKey(line->rotation, {keyTime(time), degrees, c});
  return *this;
}

AnimationBuilder& AnimationBuilder::translate(const std::string& bone, float time, Vec2 offset,
                                              Curve c) {
  if (auto* line = boneLine(bone)) insertKey(line->translate, {keyTime(time), offset, c});
  return *this;
}

AnimationBuilder& AnimationBuilder::scale(const std::string& bone, float time, Vec2 factor,
                                          Curve c) {
  if (auto* line = boneLine(bone)) insertKey(line->scale, {keyTime(time), factor, c});
  return *this;
}

AnimationBuilder& AnimationBuilder::color(const std::string& slot, float time, Color color,
                                          Curve c) {
  if (auto* line = slotLine(slot)) insertKey(line->color, {keyTime(time), color, c});
  return *this;
}

AnimationBuilder& AnimationBuilder::visible(const std::string& slot, float time, bool shown) {
  if (auto* line = slotLine(slot))
    insertKey(line->visible, {keyTime(time), shown, Curve::stepped()});
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Pose

void Pose::setToRest(const SkeletonData& data) {
  // Resizing here fits the pose to the skeleton, so a pose that was empty or belonged to another
  // skeleton can be reused. The world transforms are not computed until updateWorld.
  local.resize(data.bones.size());
  world.resize(data.bones.size());
  for (size_t i = 0; i < data.bones.size(); ++i) {
    const BoneData& b = data.bones[i];
    local[i] = {b.position, b.rotation, b.scale};
  }
  slots.resize(data.slots.size());
  for (size_t i = 0; i < data.slots.size(); ++i)
    slots[i] = {data.slots[i].tint, data.slots[i].visible};
}

// One pass in index order is enough, because the parent's world transform is finished before a
// child asks for it. Call it after changing local transforms, or world keeps the old values.
void Pose::updateWorld(const SkeletonData& data) {
  if (local.size() != data.bones.size()) setToRest(data);
  world.resize(local.size());
  for (size_t i = 0; i < local.size(); ++i) {
    const BoneTransform& l = local[i];
    const WorldTransform m = localMatrix(l.position, l.rotation, l.scale);
    const int p = data.bones[i].parent;
    // Parents come first; anything else (hand-edited data) is treated as top level.
    world[i] = (p >= 0 && static_cast<size_t>(p) < i) ? combine(world[p], m) : m;
    readBack(world[i]);
  }
}

// Places a slot through its bone's world transform, so updateWorld must have run first. The slot's
// size is not part of the result, and an index out of range gives a default transform.
WorldTransform Pose::slotWorld(const SkeletonData& data, int slot) const {
  if (slot < 0 || static_cast<size_t>(slot) >= data.slots.size()) return {};
  const SlotData& s = data.slots[slot];
  WorldTransform w = localMatrix(s.offset, s.rotation, {1, 1});
  if (s.bone >= 0 && static_cast<size_t>(s.bone) < world.size()) w = combine(world[s.bone], w);
  readBack(w);
  return w;
}

// Overwrites just the properties the animation has keys for and does not reset the rest, which
// lets several tracks be layered on one pose.
void applyAnimation(const SkeletonData& data, const Animation& anim, float time, Pose& pose) {
  if (pose.local.size() != data.bones.size() || pose.slots.size() != data.slots.size())
    pose.setToRest(data);
  for (const BoneTimeline& line : anim.bones) {
    if (line.bone < 0 || static_cast<size_t>(line.bone) >= data.bones.size()) continue;
    const BoneData& rest = data.bones[line.bone];
    BoneTransform& out = pose.local[line.bone];
    float rot;
    Vec2 v;
    // Based on rest rather than on the current pose, so repeated calls do not add up: rest 30 with
    // a key of 15 gives 45 each time.
    if (sample(line.rotation, time, rot)) out.rotation = rest.rotation + rot;
    if (sample(line.translate, time, v)) out.position = rest.position + v;
    if (sample(line.scale, time, v)) out.scale = {rest.scale.x * v.x, rest.scale.y * v.y};
  }
  for (const SlotTimeline& line : anim.slots) {
    if (line.slot < 0 || static_cast<size_t>(line.slot) >= data.slots.size()) continue;
    SlotState& out = pose.slots[line.slot];
    Color c;
    bool shown;
    if (sample(line.color, time, c)) out.color = c;
    if (sample(line.visible, time, shown)) out.visible = shown;
  }
}

// ---------------------------------------------------------------------------------------------
// AnimationState

float TrackEntry::animationTime() const {
  const double d = duration();
  if (d <= 0) return 0;
  if (!loop) return static_cast<float>(std::clamp(trackTime, 0.0, d));
  // Same bookkeeping as the loop counter, so the pose wraps on the frame complete fires.
  return static_cast<float>(std::clamp(trackTime - loopCount * d, 0.0, d));
}

// Replaces whatever the track plays, even the same animation, and starts from time 0. Listeners
// run before this returns: first the old entry's end, then the new one's start.
TrackEntry& AnimationState::setAnimation(int track, const std::string& name, bool loop) {
  if (track < 0 || track >= kMaxTracks) {
    problems_.push_back("AnimationState: track " + std::to_string(track) + " is outside 0.." +
                        std::to_string(kMaxTracks - 1) + ", " + quoted(name) + " not played");
    // The caller still gets an entry it can write to, but no track plays it. A bad name or track
    // leaves the current animation running.
    detached_ = {};
    return detached_;
  }
  const Animation* anim = data_->findAnimation(name);
  if (!anim) {
    problems_.push_back("AnimationState: skeleton " + quoted(data_->name) + " has no animation " +
                        quoted(name));
    detached_ = {};
    return detached_;
  }
  if (static_cast<size_t>(track) >= tracks_.size()) tracks_.resize(track + 1);
  endTrack(track);
  // Shared because the track is not the sole holder: a queued event must keep its entry alive
  // after a listener has replaced it.
  auto entry = std::make_shared<TrackEntry>();
  entry->animation = anim;
  entry->loop = loop;
  tracks_[track] = entry;
  queue_.push_back({EventType::Start, entry, track, 0});
  drain();
  // A start listener may already have replaced this entry; hold on to it (after any nested
  // call has done the same) so the reference we return does not dangle.
  returned_ = entry;
  return *entry;
}

// Empties the track and queues the end event without sending it. In setAnimation the new entry is
// in place by the time the event goes out, so an end listener that asks for the current name gets
// the new one.
void AnimationState::endTrack(int track) {
  if (track < 0 || static_cast<size_t>(track) >= tracks_.size() || !tracks_[track]) return;
  std::shared_ptr<TrackEntry> old = std::move(tracks_[track]);
  tracks_[track] = nullptr;
  old->ended = true;
  queue_.push_back({EventType::End, std::move(old), track, 0});
}

void AnimationState::clearTrack(int track) {
  endTrack(track);
  drain();
}

void AnimationState::clearTracks() {
  // All tracks are emptied before the first listener hears of it, so none sees a half-cleared
  // state.
  for (size_t i = 0; i < tracks_.size(); ++i) endTrack(static_cast<int>(i));
  drain();
}

TrackEntry* AnimationState::entry(int track) {
  if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return nullptr;
  return tracks_[track].get();
}

const Animation* AnimationState::current(int track) const {
  if (track < 0 || static_cast<size_t>(track) >= tracks_.size() || !tracks_[track]) return nullptr;
  return tracks_[track]->animation;
}

std::string AnimationState::currentName(int track) const {
  const Animation* a = current(track);
  return a ? a->name : std::string();
}

// Moves every track first and sends the events at the end. A listener that starts another
// animation therefore cannot disturb the loop or have its new entry advanced within the same
// update.
void AnimationState::update(float dt) {
  const double scaled = static_cast<double>(dt) * timeScale;
  if (!(scaled > 0) || !std::isfinite(scaled)) return;  // frozen, rewinding or garbage
  for (size_t i = 0; i < tracks_.size(); ++i) {
    const std::shared_ptr<TrackEntry> e = tracks_[i];
    // A finished one-shot stays on its track, holding its last pose and still answering to its
    // name, but completes just once.
    if (!e || !e->animation || e->complete) continue;
    double step = scaled * e->timeScale;
    if (!(step > 0) || !std::isfinite(step)) continue;
    const double d = e->duration();
    const int track = static_cast<int>(i);
    if (!e->loop) {
      e->trackTime += step;
      if (e->trackTime + kEndSlack >= d) {
        e->trackTime = d;
        e->complete = true;
        e->loopCount = 1;
        queue_.push_back({EventType::Complete, e, track, 1});
      }
    } else if (d <= 0) {
      // A zero-length loop ends every frame; once per update is the only sane reading.
      e->trackTime += step;
      ++e->loopCount;
      queue_.push_back({EventType::Complete, e, track, e->loopCount});
    } else {
      // Limits how many completions one long frame can queue; time beyond that limit is dropped,
      // not caught up later.
      step = std::min(step, d * kMaxCompletesPerUpdate);
      e->trackTime += step;
      // One event for each loop passed: with a duration of 1, going from 0.9 to 2.3 sends loop
      // counts 1 and 2.
      const double reached = std::floor((e->trackTime + kEndSlack) / d);
      while (e->loopCount < reached) {
        ++e->loopCount;
        queue_.push_back({EventType::Complete, e, track, e->loopCount});
      }
    }
  }
  drain();
}

void AnimationState::apply(Pose& pose) const {
  // Starting from rest undoes keys of animations no longer playing. Where two tracks key the same
  // property, the higher track wins because it is applied later.
  pose.setToRest(*data_);
  for (const auto& e : tracks_)
    if (e && e->animation) applyAnimation(*data_, *e->animation, e->animationTime(), pose);
  pose.updateWorld(*data_);
}

void AnimationState::drain() {
  if (draining_) return;  // a listener is running; the outer loop picks the new events up
  draining_ = true;
  // Reset even if a listener throws, or every later event would be stuck in the queue.
  struct Guard {
    AnimationState& s;
    ~Guard() {
      s.queue_.clear();
      s.draining_ = false;
    }
  } guard{*this};
  // The size is read again on each pass, so events queued by a listener are sent in this same run,
  // after those already waiting.
  for (size_t i = 0; i < queue_.size(); ++i) {
    const Event ev = queue_[i];  // copy: listeners may grow the queue
    TrackEntry& entry = *ev.entry;
    switch (ev.type) {
      case EventType::Start:
        for (size_t k = 0; k < startListeners_.size(); ++k) {
          // Called through a copy, since a listener may register another one and make the list
          // move its storage while the call is still running.
          Listener fn = startListeners_[k];
          fn(entry, ev.track);
        }
        break;
      case EventType::End:
        for (size_t k = 0; k < endListeners_.size(); ++k) {
          Listener fn = endListeners_[k];
          fn(entry, ev.track);
        }
        break;
      case EventType::Complete:
        for (size_t k = 0; k < completeListeners_.size(); ++k) {
          CompleteListener fn = completeListeners_[k];
          fn(entry, ev.track, ev.loopCount);
        }
        break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// AnimationStatePlayer

void AnimationStatePlayer::addState(const std::string& name, float duration, bool loop) {
  if (!std::isfinite(duration) || duration < 0) {
    problems_.push_back("AnimationStatePlayer: state " + quoted(name) +
                        " has a bad duration, using 0");
    duration = 0;
  }
  for (auto& s : states_)
    if (s.name == name) {
      // Overwriting in place keeps the state's index, so current_ still points at it if it is the
      // one playing.
      s = {name, duration, loop};
      return;
    }
  states_.push_back({name, duration, loop});
}

// Restarts from 0 even if the state is already playing. An unknown name is reported and leaves the
// present state as it was.
bool AnimationStatePlayer::play(const std::string& name) {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) {
      current_ = static_cast<int>(i);
      time_ = 0;
      playing_ = true;
      return true;
    }
  problems_.push_back("AnimationStatePlayer: unknown state " + quoted(name));
  return false;
}

void AnimationStatePlayer::stop() {
  // The state and its time are kept, so normalizedTime still tells where a state with a positive
  // duration stopped.
  playing_ = false;
}

void AnimationStatePlayer::update(float dt) {
  if (!playing_ || current_ < 0 || !(dt > 0) || !std::isfinite(dt)) return;
  const State& s = states_[current_];
  time_ += dt;
  if (!s.loop) {
    // The time rests exactly on the duration, which makes normalizedTime read 1 once a one-shot
    // has ended.
    if (time_ >= s.duration) {
      time_ = s.duration;
      playing_ = false;
    }
  } else if (s.duration > 0) {
    // With a duration of 0.5, a time of 1.2 wraps to 0.2.
    time_ = std::fmod(time_, s.duration);  // keeps float precision on long-running loops
  } else {
    time_ = 0;
  }
}

bool AnimationStatePlayer::isPlaying() const {
  return playing_;
}

const std::string& AnimationStatePlayer::currentState() const {
  // Static because the function returns a reference, which needs a string that outlives the call
  // when no state has been played.
  static const std::string kNone;
  return current_ < 0 ? kNone : states_[current_].name;
}

float AnimationStatePlayer::normalizedTime() const {
  if (current_ < 0) return 0;
  const State& s = states_[current_];
  // There is no length to divide by, so a zero-length one-shot reads 0 while playing and 1
  // afterwards; a zero-length loop stays at 0.
  if (s.duration <= 0) return (!s.loop && !playing_) ? 1.0f : 0.0f;
  return clamp01(time_ / s.duration);
}

}  // namespace eng
