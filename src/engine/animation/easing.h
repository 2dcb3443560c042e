#pragma once
// Named easing curves for tweens and skeleton keys. Every curve maps 0..1 to a value that starts
// at exactly 0 and ends at exactly 1; in between Back and Elastic are allowed to overshoot.
#include <optional>
#include <string>

namespace eng {

enum class Ease {
  // Ease-out quad: fast start, soft landing. Most of our UI motion wants to settle, not ramp up,
  // so that is what you get when nobody picked a curve.
  Default,
  Linear,
  QuadIn,
  QuadOut,
  QuadInOut,
  CubicIn,
  CubicOut,
  CubicInOut,
  SineIn,
  SineOut,
  SineInOut,
  BackIn,   // dips to about -0.1 before heading for 1 (overshoot 1.70158)
  BackOut,  // passes 1 to about 1.1, then settles (overshoot 1.70158)
  BackInOut,
  ElasticIn,
  ElasticOut,    // amplitude 1, period 0.3
  ElasticInOut,  // amplitude 1, period 0.45
  BounceOut,
};

// t is clamped to 0..1 (NaN counts as 0); ease(e, 0) == 0 and ease(e, 1) == 1 exactly.
float ease(Ease e, float t);

// Lower-case display name, e.g. "elastic in-out".
const char* easeName(Ease e);

// Case-insensitive; spaces, '-' and '_' are ignored, so "Elastic In-Out", "elastic_inout" and
// "elasticInOut" are the same curve. nullopt when the name matches nothing.
std::optional<Ease> findEase(const std::string& name);

// Same lookup, but anything unknown (or empty) falls back to Ease::Default.
Ease easeFromName(const std::string& name);

}  // namespace eng
