/*
 * Scales and fades an object from the size and alpha it had at start(), which also schedules its
 * removal.
 */
#include "core/timed_effect.h"

#include <algorithm>

#include "engine/loop/engine.h"
#include "engine/render/render_system.h"

namespace game {

void TimedEffect::start() {
  baseScale_ = obj().localScale;
  if (auto* s = getComponent<eng::SpriteRenderer>()) baseAlpha_ = s->color.a;
  if (removes) scene().destroy(gameObject(), life);
}

void TimedEffect::update() {
  age_ += engine().time.deltaTime;
  // With life 0.5 and growTo 1.5, at age 0.25 k is 0.5, the scale factor 1.25 and the alpha half.
  const float k = life > 0 ? std::min(1.0f, age_ / life) : 1.0f;
  const float g = 1 + (growTo - 1) * k;
  obj().localScale = {baseScale_.x * g, baseScale_.y * g, baseScale_.z};
  if (fade)
    if (auto* s = getComponent<eng::SpriteRenderer>()) s->color.a = baseAlpha_ * (1 - k);
}

}  // namespace game
