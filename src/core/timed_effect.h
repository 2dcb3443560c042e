#pragma once
// A short-lived effect copy: it grows and fades over its life and then removes itself.
#include "engine/objects/game_object.h"

namespace game {

class TimedEffect : public eng::Behaviour {
 public:
  float life = 0.5f;    // seconds of game time
  float growTo = 1.5f;  // scale reached at the end of the life, relative to the start
  bool fade = true;
  bool removes = true;  // false when something else removes the object
  TimedEffect() = default;
  TimedEffect(float lifeSeconds, float grow, bool fadeOut = true)
      : life(lifeSeconds), growTo(grow), fade(fadeOut) {}

  void start() override;
  void update() override;

 private:
  float age_ = 0;
  eng::Vec3 baseScale_{1, 1, 1};
  float baseAlpha_ = 1;
};

}  // namespace game
