#pragma once
// Our own small skeletal animation runtime: a bone tree with sprite slots, keyed animations,
// a multi-track player with start/end/complete events, and a plain state-timer player.
//
// Conventions: y points up, angles are degrees counter-clockwise, every transform is relative to
// the skeleton root (the renderer places the root in the world). Animation keys are offsets from
// the rest pose: rotation and translation add to it, scale multiplies it. Slot colour keys replace
// the slot tint; visibility keys always step.
//
// Module animation (skeletons, tweens, easing): may use objects (the math; tweens move objects
// on the engine's clock, through its Host). Drawing is the renderer's.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/easing.h"
#include "engine/objects/math.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// Setup data

struct BoneData {
  std::string name;
  int parent = -1;     // always lower than this bone's own index; -1 hangs off the root
  Vec2 position;       // rest position in the parent's space
  float rotation = 0;  // rest rotation, degrees
  Vec2 scale{1, 1};
  float length = 0;  // only for debug drawing and for art code placing things at the tip
};

struct SlotData {
  std::string name;
  int bone = -1;
  std::string sprite;  // resolved by the renderer
  Vec2 size;           // sprite size in skeleton units
  Vec2 offset;         // sprite centre in bone space
  float rotation = 0;  // relative to the bone, degrees
  Color tint;
  int drawOrder = 0;  // lower draws first; ties keep definition order
  bool visible = true;
};

enum class Interp { Linear, Stepped, Eased };

// How a key blends towards the next one. An Ease converts implicitly: `.rotate("arm", 0, 40,
// Ease::BackOut)` reads well in art code.
struct Curve {
  Interp interp = Interp::Linear;
  Ease ease = Ease::Linear;
  constexpr Curve() = default;
  constexpr Curve(Ease e) : interp(Interp::Eased), ease(e) {}
  static constexpr Curve stepped() {
    Curve c;
    c.interp = Interp::Stepped;
    return c;
  }
};

template <class V>
struct Key {
  float time = 0;
  V value{};
  Curve curve;  // from this key to the next
};

struct BoneTimeline {
  int bone = -1;
  std::vector<Key<float>> rotation;  // degrees added to rest
  std::vector<Key<Vec2>> translate;  // added to rest position
  std::vector<Key<Vec2>> scale;      // multiplies rest scale
};

struct SlotTimeline {
  int slot = -1;
  std::vector<Key<Color>> color;
  std::vector<Key<bool>> visible;
};

struct Animation {
  std::string name;
  float duration = 0;  // seconds
  std::vector<BoneTimeline> bones;
  std::vector<SlotTimeline> slots;
};

class SkeletonData;

// Fluent key writer handed out by SkeletonData::animation(). Keys may come in any order; they
// are kept sorted by time. A bad bone/slot name drops that key and leaves one problem line.
class AnimationBuilder {
 public:
  AnimationBuilder(SkeletonData& data, Animation& anim) : data_(data), anim_(anim) {}
  AnimationBuilder& rotate(const std::string& bone, float time, float degrees, Curve c = {});
  AnimationBuilder& translate(const std::string& bone, float time, Vec2 offset, Curve c = {});
  AnimationBuilder& scale(const std::string& bone, float time, Vec2 factor, Curve c = {});
  AnimationBuilder& color(const std::string& slot, float time, Color color, Curve c = {});
  AnimationBuilder& visible(const std::string& slot, float time, bool shown);
  Animation& animation() { return anim_; }

 private:
  BoneTimeline* boneLine(const std::string& bone);
  SlotTimeline* slotLine(const std::string& slot);
  float keyTime(float t);

  SkeletonData& data_;
  Animation& anim_;
};

class SkeletonData {
 public:
  std::string name;
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::deque<Animation> animations;   // deque: AnimationState keeps pointers into it
  std::vector<std::string> problems;  // one line per thing the builders refused or fixed up

  // Parent by name; "" makes a top-level bone. Bones must be added parent first.
  SkeletonData& bone(const std::string& name, const std::string& parent, Vec2 position,
                     float rotation = 0, float length = 0, Vec2 scale = {1, 1});
  // Draw order follows the order slots are added unless changed later through findSlot().
  SkeletonData& slot(const std::string& name, const std::string& bone, const std::string& sprite,
                     Vec2 size, Vec2 offset = {}, float rotation = 0, Color tint = {});
  // Starts (or, for a name already used, restarts from scratch) an animation.
  AnimationBuilder animation(const std::string& name, float duration);

  int boneIndex(const std::string& name) const;  // -1 if absent
  int slotIndex(const std::string& name) const;
  SlotData* findSlot(const std::string& name);
  const Animation* findAnimation(const std::string& name) const;
  // Slot indices in draw order.
  std::vector<int> drawOrder() const;
};

// ---------------------------------------------------------------------------------------------
// Posing

struct BoneTransform {
  Vec2 position;
  float rotation = 0;  // degrees
  Vec2 scale{1, 1};
};

// Bone (or slot) placement relative to the skeleton root. The 2x2 matrix is the truth; rotation
// and scale are read back from it for sprite drawing.
struct WorldTransform {
  float a = 1, b = 0, c = 0, d = 1;  // x' = a*x + b*y, y' = c*x + d*y
  Vec2 position;
  float rotation = 0;  // degrees
  Vec2 scale{1, 1};
  Vec2 toWorld(Vec2 local) const {
    return {a * local.x + b * local.y + position.x, c * local.x + d * local.y + position.y};
  }
};

struct SlotState {
  Color color;
  bool visible = true;
};

struct Pose {
  std::vector<BoneTransform> local;   // animated local transforms
  std::vector<WorldTransform> world;  // filled by updateWorld()
  std::vector<SlotState> slots;

  void setToRest(const SkeletonData& data);
  void updateWorld(const SkeletonData& data);
  // Where to draw a slot's sprite: its bone's transform followed by the slot offset/rotation.
  WorldTransform slotWorld(const SkeletonData& data, int slot) const;
};

// Writes `anim` at `time` (seconds, already wrapped) over the pose's local values: keyed
// channels become rest + key, unkeyed ones keep whatever the pose had.
void applyAnimation(const SkeletonData& data, const Animation& anim, float time, Pose& pose);

// ---------------------------------------------------------------------------------------------
// Playback

struct TrackEntry {
  const Animation* animation = nullptr;
  bool loop = false;
  float timeScale = 1;    // per entry, on top of AnimationState::timeScale
  double trackTime = 0;   // seconds played, not wrapped (held at duration once a one-shot ends)
  int loopCount = 0;      // completed loops; 1 after the first completion
  bool complete = false;  // a one-shot that reached its end and now holds its last pose
  bool ended = false;     // replaced or cleared

  std::string name() const { return animation ? animation->name : std::string(); }
  float duration() const { return animation ? animation->duration : 0.0f; }
  float animationTime() const;  // position inside the animation, 0..duration
};

// Plays animations on numbered tracks; higher tracks are applied after lower ones, so they win
// on the bones they key. Track 0 is the one the game drives.
//
// Events: setAnimation() fires end (old entry) then start (new entry) straight away; update()
// fires complete. Everything is queued and delivered after the state change that caused it, so
// a listener may call setAnimation() or clearTrack(); what it triggers is delivered after the
// events already waiting, in order. The TrackEntry& a listener gets stays valid during the call.
class AnimationState {
 public:
  using Listener = std::function<void(TrackEntry&, int trackIndex)>;
  using CompleteListener = std::function<void(TrackEntry&, int trackIndex, int loopCount)>;

  static constexpr int kMaxTracks = 16;
  // A huge dt on a short loop would otherwise mean millions of callbacks; beyond this many loop
  // ends in one update the extra ones are still counted but not announced.
  static constexpr int kMaxCompletesPerUpdate = 1000;

  explicit AnimationState(const SkeletonData& data) : data_(&data) {}

  float timeScale = 1;  // 0 freezes everything, 4 plays four times as fast

  // Unknown name or bad track: one problem line, the track keeps what it had, and the returned
  // entry is a detached blank one. The reference stays valid while the entry is current, and in
  // any case until the next setAnimation() call.
  TrackEntry& setAnimation(int track, const std::string& name, bool loop);
  void clearTrack(int track);  // end event, then nothing plays there
  void clearTracks();

  const Animation* current(int track) const;
  std::string currentName(int track) const;  // "" if none
  TrackEntry* entry(int track);              // nullptr if none

  void update(float dt);
  // Rest pose, every track on top, then world transforms.
  void apply(Pose& pose) const;

  void onStart(Listener fn) { startListeners_.push_back(std::move(fn)); }
  void onEnd(Listener fn) { endListeners_.push_back(std::move(fn)); }
  void onComplete(CompleteListener fn) { completeListeners_.push_back(std::move(fn)); }

  const std::vector<std::string>& problems() const { return problems_; }

 private:
  enum class EventType { Start, End, Complete };
  struct Event {
    EventType type;
    std::shared_ptr<TrackEntry> entry;  // keeps a replaced entry alive until its end is heard
    int track;
    int loopCount;
  };

  void endTrack(int track);
  void drain();

  const SkeletonData* data_;
  std::vector<std::shared_ptr<TrackEntry>> tracks_;
  std::vector<Event> queue_;
  bool draining_ = false;
  TrackEntry detached_;
  std::shared_ptr<TrackEntry> returned_;
  std::vector<Listener> startListeners_, endListeners_;
  std::vector<CompleteListener> completeListeners_;
  std::vector<std::string> problems_;
};

// Simple state animation player: named states with a duration and a loop flag, one playing at a
// time. No bones; callers read normalizedTime() to drive whatever they animate.
class AnimationStatePlayer {
 public:
  struct State {
    std::string name;
    float duration = 0;
    bool loop = false;
  };

  void addState(const std::string& name, float duration, bool loop);
  // Restarts the state even if it is already playing. An unknown name leaves one problem line
  // and changes nothing.
  bool play(const std::string& name);
  void stop();
  void update(float dt);

  bool isPlaying() const;                   // false once a one-shot reaches its end
  const std::string& currentState() const;  // "" before anything played
  float time() const {
    return time_;
  }                              // seconds into the current loop; held at the end of a one-shot
  float normalizedTime() const;  // 0..1 inside the current loop
  const std::vector<State>& states() const { return states_; }
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::vector<State> states_;
  int current_ = -1;
  float time_ = 0;
  bool playing_ = false;
  std::vector<std::string> problems_;
};

}  // namespace eng
