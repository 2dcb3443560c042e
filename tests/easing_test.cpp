/*
 * Checks the easing curves at sample points with known values, and by dense scans for the curves
 * that leave the 0 to 1 range. One list of curves feeds the checks common to them: exact ends,
 * clamped input and a name that reads back as the same curve. Tests of single curves then fix
 * overshoot, wobble and symmetry. The tests share just that constant list and the scan helper, so
 * their order does not matter.
 */
#include "engine/animation/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace eng {
namespace {

// The end-value test and the name round trip both walk this list, so a new curve gets those checks
// only once it is added here.
constexpr Ease kAll[] = {
    Ease::Default,    Ease::Linear,       Ease::QuadIn,     Ease::QuadOut,   Ease::QuadInOut,
    Ease::CubicIn,    Ease::CubicOut,     Ease::CubicInOut, Ease::SineIn,    Ease::SineOut,
    Ease::SineInOut,  Ease::BackIn,       Ease::BackOut,    Ease::BackInOut, Ease::ElasticIn,
    Ease::ElasticOut, Ease::ElasticInOut, Ease::BounceOut,
};

struct Extreme {
  float t, value;
};

// Brute-force search so the test knows nothing about where the formula should peak.
Extreme scan(Ease e, bool wantMax) {
  Extreme best{0, ease(e, 0)};
  for (int i = 0; i <= 10000; ++i) {
    const float t = i / 10000.0f;
    const float v = ease(e, t);
    // Strict comparison keeps the earliest t on a tie, so a flat stretch reports where it begins.
    if (wantMax ? v > best.value : v < best.value) best = {t, v};
  }
  return best;
}

TEST(EasingTest, EveryCurveHitsItsEndsExactlyAndClamps) {
  for (Ease e : kAll) {
    SCOPED_TRACE(easeName(e));
    EXPECT_EQ(ease(e, 0.0f), 0.0f);
    EXPECT_EQ(ease(e, 1.0f), 1.0f);
    EXPECT_EQ(ease(e, -3.0f), 0.0f);
    EXPECT_EQ(ease(e, 7.0f), 1.0f);
    // NaN fails every ordered comparison, so the clamp has to send it to 0 on purpose; infinity
    // clamps like any large t.
    EXPECT_EQ(ease(e, std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(ease(e, std::numeric_limits<float>::infinity()), 1.0f);
    // Near the ends every curve is close to its end value (catches a formula flipped in time).
    EXPECT_NEAR(ease(e, 1e-4f), 0.0f, 0.01f);
    EXPECT_NEAR(ease(e, 1.0f - 1e-4f), 1.0f, 0.01f);
  }
}

TEST(EasingTest, MidpointsPinTheShapes) {
  const struct {
    Ease e;
    float t, want;
  } cases[] = {
      {Ease::Linear, 0.25f, 0.25f},     {Ease::Default, 0.5f, 0.75f},  // ease-out quad
      {Ease::QuadOut, 0.5f, 0.75f},     {Ease::QuadIn, 0.5f, 0.25f},
      {Ease::QuadInOut, 0.25f, 0.125f}, {Ease::QuadInOut, 0.75f, 0.875f},
      {Ease::CubicOut, 0.5f, 0.875f},   {Ease::SineInOut, 0.5f, 0.5f},
      {Ease::ElasticInOut, 0.5f, 0.5f}, {Ease::BackInOut, 0.5f, 0.5f},
  };
  // For example QuadInOut at 0.25 is 2 * 0.25^2 = 0.125, and at 0.75 it is 1 - 2 * 0.25^2 = 0.875.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(easeName(c.e)) + " at " + std::to_string(c.t));
    EXPECT_NEAR(ease(c.e, c.t), c.want, 1e-5f);
  }
}

TEST(EasingTest, BackOutOvershootsToAboutOnePointOne) {
  const Extreme peak = scan(Ease::BackOut, true);
  EXPECT_NEAR(peak.value, 1.0998f, 0.002f);
  EXPECT_GT(peak.t, 0.5f);
  EXPECT_LT(peak.t, 0.7f);
}

TEST(EasingTest, BackInDipsToAboutMinusPointOne) {
  const Extreme dip = scan(Ease::BackIn, false);
  EXPECT_NEAR(dip.value, -0.0998f, 0.002f);
  EXPECT_GT(dip.t, 0.3f);
  EXPECT_LT(dip.t, 0.5f);
  // Mirror of BackOut: in(t) == 1 - out(1 - t).
  for (float t : {0.1f, 0.42f, 0.8f})
    EXPECT_NEAR(ease(Ease::BackIn, t), 1 - ease(Ease::BackOut, 1 - t), 1e-5f);
}

TEST(EasingTest, ElasticOutWobblesAroundOneWithPeriodPointThree) {
  // Amplitude 1 and period 0.3: crest at t = 0.15, trough one half-period later.
  EXPECT_NEAR(ease(Ease::ElasticOut, 0.15f), 1 + std::pow(2.0f, -1.5f), 1e-4f);
  // The decay 2^(-10t) is 2^-3 = 0.125 here, so the trough sits at 0.875; at the crest it is about
  // 0.354, giving 1.354.
  EXPECT_NEAR(ease(Ease::ElasticOut, 0.30f), 1 - std::pow(2.0f, -3.0f), 1e-4f);
  EXPECT_GT(scan(Ease::ElasticOut, true).value, 1.3f);
}

TEST(EasingTest, ElasticInOutUsesTheWiderPeriodAndIsSymmetric) {
  // Period 0.45 puts the first crest of the out half at t = 0.6125.
  EXPECT_NEAR(ease(Ease::ElasticInOut, 0.6125f), 1 + 0.5f * std::pow(2.0f, -2.25f), 1e-4f);
  EXPECT_LT(scan(Ease::ElasticInOut, false).value, 0.0f);
  EXPECT_GT(scan(Ease::ElasticInOut, true).value, 1.0f);
  // Symmetry about (0.5, 0.5) makes each pair sum to 1, so the overshoot above 1 has an equal dip
  // below 0.
  for (float t : {0.1f, 0.3f, 0.45f}) {
    EXPECT_NEAR(ease(Ease::ElasticInOut, t) + ease(Ease::ElasticInOut, 1 - t), 1.0f, 1e-4f);
  }
}

TEST(EasingTest, NamesResolveCaseInsensitivelyAndUnknownFallsBack) {
  const struct {
    const char* name;
    Ease want;
  } cases[] = {
      {"elastic out", Ease::ElasticOut},
      {"Elastic In-Out", Ease::ElasticInOut},
      {"elastic in-out", Ease::ElasticInOut},
      {"ELASTIC_INOUT", Ease::ElasticInOut},
      {"back out", Ease::BackOut},
      {"Back In", Ease::BackIn},
      {"default", Ease::Default},
      {"linear", Ease::Linear},
      {"LINEAR", Ease::Linear},
      {"quad out", Ease::QuadOut},
      {"wobbly", Ease::Default},
      {"", Ease::Default},
      {"elastic", Ease::Default},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(easeFromName(c.name), c.want);
  }
  // findEase can tell an unknown name from a real "default"; easeFromName returns Default for
  // both.
  EXPECT_FALSE(findEase("wobbly").has_value());
  // Every display name reads back as its own curve.
  for (Ease e : kAll) EXPECT_EQ(findEase(easeName(e)), e) << easeName(e);
}

}  // namespace
}  // namespace eng
