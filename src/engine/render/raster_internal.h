#pragma once
// The pixel arithmetic the canvas's painting files share: byte conversions, source-over for one
// pixel, coverage of a span, arc and curve flattening. Only raster*.cpp include it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/render/raster.h"

namespace eng::raster_detail {

constexpr int kSubRows = 8;  // sub-scanlines per pixel row when filling polygons

inline float clampf(float v, float lo, float hi) {
  return std::min(std::max(v, lo), hi);
}
inline uint8_t toByte(float v) {
  return static_cast<uint8_t>(roundNonNegative(clampf(v, 0, 1) * 255.0f));
}
inline float fromByte(uint8_t v) {
  return v * (1.0f / 255.0f);
}
inline float dot(Vec2 a, Vec2 b) {
  return a.x * b.x + a.y * b.y;
}

// Squared distance from p to the segment ab.
inline float segmentDistance2(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 ab = b - a, ap = p - a;
  float len2 = dot(ab, ab);
  float t = len2 > 0 ? clampf(dot(ap, ab) / len2, 0, 1) : 0;
  Vec2 q = ap - ab * t;
  return dot(q, q);
}

inline Color clampColor(Color c) {
  return {clampf(c.r, 0, 1), clampf(c.g, 0, 1), clampf(c.b, 0, 1), clampf(c.a, 0, 1)};
}

// Byte of a value already known to lie in 0..1 (give or take rounding).
inline uint8_t unitByte(float v) {
  return static_cast<uint8_t>(roundNonNegative(v * 255.0f));
}

// Source over for one pixel: c has channels in 0..1, sa in (0, 1]. An opaque source, an empty
// destination or an opaque one (the common cases) need no division.
[[gnu::always_inline]] inline void over(uint8_t* p, const Color& c, float sa) {
  if (sa >= 1.0f) {
    p[0] = unitByte(c.r);
    p[1] = unitByte(c.g);
    p[2] = unitByte(c.b);
    p[3] = 255;
    return;
  }
  if (p[3] == 0) {
    p[0] = unitByte(c.r);
    p[1] = unitByte(c.g);
    p[2] = unitByte(c.b);
    p[3] = unitByte(sa);
    return;
  }
  if (p[3] == 255) {
    const float keep = 1 - sa;
    p[0] = unitByte(c.r * sa + fromByte(p[0]) * keep);
    p[1] = unitByte(c.g * sa + fromByte(p[1]) * keep);
    p[2] = unitByte(c.b * sa + fromByte(p[2]) * keep);
    return;
  }
  float da = fromByte(p[3]);
  float keep = da * (1 - sa);
  float outA = sa + keep;
  float inv = 1 / outA;
  p[0] = toByte((c.r * sa + fromByte(p[0]) * keep) * inv);
  p[1] = toByte((c.g * sa + fromByte(p[1]) * keep) * inv);
  p[2] = toByte((c.b * sa + fromByte(p[2]) * keep) * inv);
  p[3] = toByte(outA);
}

// How much of [lo, hi) the pixel span [i, i+1) covers, for an exact rectangle edge.
inline float spanCoverage(int i, float lo, float hi) {
  return clampf(std::min(hi, i + 1.0f) - std::max(lo, static_cast<float>(i)), 0, 1);
}

inline std::vector<Vec2> arcPoints(Vec2 c, float r, float startDeg, float sweepDeg) {
  int segs = static_cast<int>(std::ceil(std::fabs(sweepDeg) * kDeg2Rad * std::max(r, 1.0f) / 2));
  segs = std::clamp(segs, 4, 512);
  std::vector<Vec2> pts;
  pts.reserve(segs + 1);
  for (int i = 0; i <= segs; ++i) {
    float a = (startDeg + sweepDeg * i / segs) * kDeg2Rad;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return pts;
}

// Curve flattening: about one segment per 2 pixels of the control polygon, within sane bounds.
inline int curveSegments(float approxLength) {
  return std::clamp(static_cast<int>(std::ceil(approxLength / 2)), 4, 128);
}

}  // namespace eng::raster_detail
