/*
 * Turns a progress value into an eased one and translates between curves and their names. The
 * public ease() settles both ends itself and hands the values strictly between them to curve(),
 * which holds the formulas. Name lookups go through one table and compare folded spellings, so
 * display names and script names meet on the same key.
 */
#include "engine/animation/easing.h"

#include <cctype>
#include <cmath>
#include <iterator>

namespace eng {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBack = 1.70158;

struct Named {
  Ease ease;
  const char* name;
};

// Serves both directions, easeName and findEase. A curve left out here would still work but be
// reported as "default" and not be found by name.
constexpr Named kNames[] = {
    {Ease::Default, "default"},
    {Ease::Linear, "linear"},
    {Ease::QuadIn, "quad in"},
    {Ease::QuadOut, "quad out"},
    {Ease::QuadInOut, "quad in-out"},
    {Ease::CubicIn, "cubic in"},
    {Ease::CubicOut, "cubic out"},
    {Ease::CubicInOut, "cubic in-out"},
    {Ease::SineIn, "sine in"},
    {Ease::SineOut, "sine out"},
    {Ease::SineInOut, "sine in-out"},
    {Ease::BackIn, "back in"},
    {Ease::BackOut, "back out"},
    {Ease::BackInOut, "back in-out"},
    {Ease::ElasticIn, "elastic in"},
    {Ease::ElasticOut, "elastic out"},
    {Ease::ElasticInOut, "elastic in-out"},
    {Ease::BounceOut, "bounce out"},
};

// Folds "Elastic In-Out" and "elastic_inout" onto the same key.
std::string squash(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  // The unsigned char matters: tolower is undefined for negative values, which a plain char can
  // hold for non-ASCII text.
  for (unsigned char c : s) {
    if (c == ' ' || c == '-' || c == '_' || c == '\t') continue;
    out.push_back(static_cast<char>(std::tolower(c)));
  }
  return out;
}

// Four parabolas of the same steepness, 7.5625 being 2.75 squared. Each later one is shifted so
// that it meets its neighbour at 1: at t = 2 / 2.75 the second gives 0.25 + 0.75. Its lowest
// point, 0.75, is at t = 1.5 / 2.75.
double bounceOut(double t) {
  if (t < 1 / 2.75) return 7.5625 * t * t;
  if (t < 2 / 2.75) {
    t -= 1.5 / 2.75;
    return 7.5625 * t * t + 0.75;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return 7.5625 * t * t + 0.9375;
  }
  t -= 2.625 / 2.75;
  return 7.5625 * t * t + 0.984375;
}

// Elastic with amplitude 1: the phase shift p/4 makes the wave start (or end) at its rest value.
double elasticOut(double t, double period) {
  const double s = period / 4;
  // At t = 0 the sine is -1 and the sum is 0; at t = 1 the wave has shrunk to at most 2^-10, about
  // 0.001, but not to nothing.
  return std::pow(2.0, -10 * t) * std::sin((t - s) * 2 * kPi / period) + 1;
}

// The mirror image of elasticOut, equal to 1 - elasticOut(1 - t), so here the small remainder is
// at the start.
double elasticIn(double t, double period) {
  const double s = period / 4;
  const double u = t - 1;
  return -std::pow(2.0, 10 * u) * std::sin((u - s) * 2 * kPi / period);
}

double curve(Ease e, double t) {
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::QuadIn:
      return t * t;
    case Ease::Default:
    case Ease::QuadOut:
      return 1 - (1 - t) * (1 - t);
    case Ease::QuadInOut:
      // Both halves give 0.5 at t = 0.5, so the curve has no jump where the formula changes.
      return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::CubicIn:
      return t * t * t;
    case Ease::CubicOut: {
      const double u = 1 - t;
      return 1 - u * u * u;
    }
    case Ease::CubicInOut: {
      if (t < 0.5) return 4 * t * t * t;
      const double u = 1 - t;
      return 1 - 4 * u * u * u;
    }
    case Ease::SineIn:
      return 1 - std::cos(t * kPi / 2);
    case Ease::SineOut:
      return std::sin(t * kPi / 2);
    case Ease::SineInOut:
      return 0.5 * (1 - std::cos(t * kPi));
    case Ease::BackIn:
      return t * t * ((kBack + 1) * t - kBack);
    case Ease::BackOut: {
      const double u = t - 1;
      return u * u * ((kBack + 1) * u + kBack) + 1;
    }
    case Ease::BackInOut: {
      const double s = kBack * 1.525;
      double u = t * 2;
      if (u < 1) return 0.5 * (u * u * ((s + 1) * u - s));
      u -= 2;
      return 0.5 * (u * u * ((s + 1) * u + s) + 2);
    }
    case Ease::ElasticIn:
      return elasticIn(t, 0.3);
    case Ease::ElasticOut:
      return elasticOut(t, 0.3);
    case Ease::ElasticInOut: {
      // Half-speed in then out, on the wider 0.3 * 1.5 period so the wobble reads at half length.
      const double p = 0.45;
      const double u = t * 2;
      if (u < 1) return 0.5 * elasticIn(u, p);
      return 0.5 * (elasticOut(u - 1, p) + 1);
    }
    case Ease::BounceOut:
      return bounceOut(t);
  }
  // Reached just by a value outside the enum, such as a bad cast, which then moves linearly.
  return t;
}

}  // namespace

float ease(Ease e, float t) {
  // The formulas for Elastic only approach their ends, so pin them; !(t > 0) also catches NaN.
  if (!(t > 0)) return 0.0f;
  if (t >= 1) return 1.0f;
  return static_cast<float>(curve(e, t));
}

const char* easeName(Ease e) {
  for (const auto& n : kNames)
    if (n.ease == e) return n.name;
  return "default";
}

std::optional<Ease> findEase(const std::string& name) {
  const std::string key = squash(name);
  // The table's names are folded too, as "quad in-out" would otherwise never equal the key
  // "quadinout".
  for (const auto& n : kNames)
    if (squash(n.name) == key) return n.ease;
  return std::nullopt;
}

Ease easeFromName(const std::string& name) {
  return findEase(name).value_or(Ease::Default);
}

}  // namespace eng
