#pragma once
// Move, scale or rotate an object to a target over a duration along an easing curve, in game
// time or ignoring the time scale. A tween on a removed object stops quietly.
#include <vector>

#include "engine/animation/easing.h"
#include "engine/objects/game_object.h"

namespace eng {

enum class TweenProp { Position, LocalPosition, LocalScale, Rotation };

struct TweenHandle {
  long id = 0;
};

class TweenManager {
 public:
  explicit TweenManager(Host& host) : host_(host) {}
  TweenHandle start(GameObject* obj, TweenProp prop, Vec3 target, float duration,
                    Ease ease = Ease::Default, bool ignoreTimeScale = false);
  void cancel(TweenHandle h);
  void cancelAll(GameObject* obj);
  bool running(GameObject* obj) const;
  size_t count() const { return tweens_.size(); }
  void step();  // once per frame
  void dropDead();

 private:
  struct Tween {
    long id;
    Ref<GameObject> obj;
    TweenProp prop;
    Vec3 from, to;
    float duration, elapsed = 0;
    Ease ease;
    bool unscaled;
    bool begun = false;
  };
  static Vec3 read(GameObject* o, TweenProp p);
  static void write(GameObject* o, TweenProp p, Vec3 v);
  Host& host() const { return host_; }
  Host& host_;  // the engine whose frames step these
  std::vector<Tween> tweens_;
  long nextId_ = 1;
};

// Short forms, as behaviours use them.
TweenHandle moveTo(GameObject* obj, Vec3 target, float duration, Ease ease = Ease::Default,
                   bool ignoreTimeScale = false);
TweenHandle moveLocalTo(GameObject* obj, Vec3 target, float duration, Ease ease = Ease::Default,
                        bool ignoreTimeScale = false);
TweenHandle scaleTo(GameObject* obj, Vec3 target, float duration, Ease ease = Ease::Default,
                    bool ignoreTimeScale = false);
TweenHandle rotateTo(GameObject* obj, float degrees, float duration, Ease ease = Ease::Default,
                     bool ignoreTimeScale = false);

}  // namespace eng
