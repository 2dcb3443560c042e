/*
 * Holds the colour, outline and pixel groundwork for painting. A Paint answers what colour a
 * canvas point has, a Path collects contours already flattened to points, and a Canvas mixes
 * colours into its RGBA bytes. Painting arrives through plot for single pixels or span for rows;
 * both scale the paint's alpha by coverage and obey the current blend mode, while setPixel and
 * clear overwrite directly. Alpha is stored straight, so mixing has to weight colours by alpha and
 * divide it out again.
 */
#include "engine/render/raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/render/raster_internal.h"

namespace eng {
using namespace raster_detail;

// ---------------------------------------------------------------------------------------------
// Paint

Paint Paint::linear(Vec2 from, Vec2 to, Color a, Color b) {
  return linear(from, to, {{0, a}, {1, b}});
}

Paint Paint::linear(Vec2 from, Vec2 to, std::vector<GradientStop> stops) {
  Paint p;
  p.kind_ = Kind::Linear;
  p.a_ = from;
  p.b_ = to;
  // sample() walks the stops in rising t. A stable sort keeps stops with equal t in the order
  // given, so two stops at 0.5 make a hard edge: the first colour up to 0.5, the second just
  // after.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const GradientStop& l, const GradientStop& r) { return l.t < r.t; });
  p.stops_ = std::move(stops);
  if (!p.stops_.empty()) p.solid_ = p.stops_.front().color;
  return p;
}

Paint Paint::radial(Vec2 center, float radius, Color inner, Color outer) {
  return radial(center, radius, {{0, inner}, {1, outer}});
}

Paint Paint::radial(Vec2 center, float radius, std::vector<GradientStop> stops) {
  // Borrows the sorting from linear(), then replaces the end point by the radius. The floor of
  // 1e-4 keeps the division in at() away from zero.
  Paint p = linear(center, center, std::move(stops));
  p.kind_ = Kind::Radial;
  p.b_ = {std::max(radius, 1e-4f), 0};
  return p;
}

Color Paint::sample(float t) const {
  if (stops_.empty()) return solid_;
  if (t <= stops_.front().t) return stops_.front().color;
  if (t >= stops_.back().t) return stops_.back().color;
  for (size_t i = 1; i < stops_.size(); ++i) {
    const GradientStop& s1 = stops_[i];
    if (t > s1.t) continue;
    const GradientStop& s0 = stops_[i - 1];
    float f = s1.t > s0.t ? (t - s0.t) / (s1.t - s0.t) : 1;
    // Mix premultiplied so a fade to transparent does not pass through murky dark colours.
    const Color& c0 = s0.color;
    const Color& c1 = s1.color;
    float a = c0.a + (c1.a - c0.a) * f;
    if (a <= 0)
      return {c0.r + (c1.r - c0.r) * f, c0.g + (c1.g - c0.g) * f, c0.b + (c1.b - c0.b) * f, 0};
    // Opaque red fading to transparent black at f = 0.5 has a = 0.5 and red (1 + (0 - 1) * 0.5) /
    // 0.5 = 1, so it stays pure red; a straight mix would give 0.5.
    auto mix = [&](float v0, float v1) { return (v0 * c0.a + (v1 * c1.a - v0 * c0.a) * f) / a; };
    return {mix(c0.r, c1.r), mix(c0.g, c1.g), mix(c0.b, c1.b), a};
  }
  return stops_.back().color;
}

Color Paint::at(float x, float y) const {
  switch (kind_) {
    case Kind::Solid:
      return solid_;
    case Kind::Linear: {
      Vec2 d = b_ - a_;
      float len2 = dot(d, d);
      // Projects the point onto the gradient axis: from (0, 0) to (10, 0), x = 2.5 gives 25 / 100
      // = 0.25. When both ends coincide, t is 0 and the first stop is used.
      float t = len2 > 0 ? dot(Vec2{x, y} - a_, d) / len2 : 0;
      return sample(t);
    }
    case Kind::Radial:
      return sample((Vec2{x, y} - a_).length() / b_.x);
  }
  return solid_;
}

// ---------------------------------------------------------------------------------------------
// Path

std::vector<Vec2>& Path::current() {
  if (contours_.empty()) {
    contours_.emplace_back();
    closed_.push_back(false);
  }
  return contours_.back();
}

Path& Path::moveTo(Vec2 p) {
  contours_.push_back({p});
  closed_.push_back(false);
  return *this;
}

Path& Path::lineTo(Vec2 p) {
  current().push_back(p);
  return *this;
}

Path& Path::quadTo(Vec2 c, Vec2 p) {
  auto& pts = current();
  // Copied by value, because the push_back calls below may reallocate the points. With an empty
  // contour the control point stands in as the start.
  Vec2 p0 = pts.empty() ? c : pts.back();
  int n = curveSegments((c - p0).length() + (p - c).length());
  // Starts at 1 because p0 is already in the contour; i = n gives t = 1 exactly, so the curve ends
  // on p. Control legs of 10 and 10 make 20 / 2 = 10 segments.
  for (int i = 1; i <= n; ++i) {
    float t = static_cast<float>(i) / n, u = 1 - t;
    pts.push_back(p0 * (u * u) + c * (2 * u * t) + p * (t * t));
  }
  return *this;
}

Path& Path::cubicTo(Vec2 c1, Vec2 c2, Vec2 p) {
  auto& pts = current();
  Vec2 p0 = pts.empty() ? c1 : pts.back();
  int n = curveSegments((c1 - p0).length() + (c2 - c1).length() + (p - c2).length());
  for (int i = 1; i <= n; ++i) {
    float t = static_cast<float>(i) / n, u = 1 - t;
    pts.push_back(p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p * (t * t * t));
  }
  return *this;
}

Path& Path::arcTo(Vec2 center, float radius, float startDeg, float sweepDeg) {
  auto& pts = current();
  for (Vec2 q : arcPoints(center, radius, startDeg, sweepDeg)) pts.push_back(q);
  return *this;
}

Path& Path::close() {
  // Only sets a flag: no point is added, and a following lineTo still extends this contour until
  // moveTo begins another.
  if (!closed_.empty()) closed_.back() = true;
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Canvas basics

Canvas::Canvas(int width, int height)
    : w_(std::max(width, 0)), h_(std::max(height, 0)), px_(static_cast<size_t>(w_) * h_ * 4, 0) {}

Color Canvas::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return {0, 0, 0, 0};
  const uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
  return {fromByte(p[0]), fromByte(p[1]), fromByte(p[2]), fromByte(p[3])};
}

void Canvas::setPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
  p[0] = toByte(c.r);
  p[1] = toByte(c.g);
  p[2] = toByte(c.b);
  p[3] = toByte(c.a);
}

void Canvas::clear(Color c) {
  uint8_t v[4] = {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
  for (size_t i = 0; i < px_.size(); i += 4) std::copy(v, v + 4, &px_[i]);
}

void Canvas::blendPixel(int x, int y, Color c, float coverage) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  // Clamping both factors keeps the weights within 0..1, so out-of-range paint colours cannot
  // upset the mix.
  float sa = clampf(c.a, 0, 1) * clampf(coverage, 0, 1);
  if (sa <= 0) return;
  uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
  float da = fromByte(p[3]);
  if (blend_ == Blend::Erase) {
    // Erasing lowers alpha only; the colour bytes stay as they were.
    p[3] = toByte(da * (1 - sa));
    return;
  }
  float outA = sa + da * (1 - sa);
  if (outA <= 0) return;
  // The share of the old pixel that still shows. With sa = 0.5 over da = 0.5, keep is 0.25 and
  // outA 0.75, so the new colour counts for two thirds and the old for one third.
  float keep = da * (1 - sa);
  p[0] = toByte((clampf(c.r, 0, 1) * sa + fromByte(p[0]) * keep) / outA);
  p[1] = toByte((clampf(c.g, 0, 1) * sa + fromByte(p[1]) * keep) / outA);
  p[2] = toByte((clampf(c.b, 0, 1) * sa + fromByte(p[2]) * keep) / outA);
  p[3] = toByte(outA);
}

void Canvas::plot(int x, int y, float coverage, const Paint& p) {
  if (coverage <= 0) return;
  blendPixel(x, y, p.at(x + 0.5f, y + 0.5f), coverage);
}

void Canvas::span(int y, int x0, int x1, const float* cov, float flat, const Paint& p) {
  if (y < 0 || y >= h_) return;
  if (x0 < 0) {
    // Moves the coverage along with the clipped start: x0 = -3 advances cov by 3, so cov[0] again
    // belongs to the first painted pixel.
    if (cov) cov -= x0;
    x0 = 0;
  }
  x1 = std::min(x1, w_);
  if (x1 <= x0) return;
  uint8_t* row = &px_[static_cast<size_t>(y) * w_ * 4];
  const float fy = y + 0.5f;
  // The colour is the same along the row for a plain colour and for a gradient that runs
  // straight down: work it out once.
  const bool rowConstant =
      p.kind_ == Paint::Kind::Solid || (p.kind_ == Paint::Kind::Linear && p.b_.x == p.a_.x);
  // Clamped here because over() converts with unitByte, which does not clamp. The x passed in does
  // not matter when the row is constant.
  const Color rc = clampColor(rowConstant ? p.at(0.5f, fy) : Color{});
  Vec2 d = p.b_ - p.a_;
  float len2 = dot(d, d);
  // Along a row t changes by a fixed step, which saves a projection per pixel. From (0, 0) to
  // (100, 0) the step is 0.01, and x0 = 10 starts at 0.105. The base uses x0 after clipping, as
  // colorAt counts from there.
  const float tStep = p.kind_ == Paint::Kind::Linear && len2 > 0 ? d.x / len2 : 0;
  const float tBase = p.kind_ == Paint::Kind::Linear && len2 > 0
                          ? ((x0 + 0.5f - p.a_.x) * d.x + (fy - p.a_.y) * d.y) / len2
                          : 0;
  auto colorAt = [&](int x) -> Color {
    if (rowConstant) return rc;
    if (p.kind_ == Paint::Kind::Linear)
      return clampColor(len2 > 0 ? p.sample(tBase + (x - x0) * tStep) : p.sample(0));
    return clampColor(p.at(x + 0.5f, fy));
  };
  if (blend_ == Blend::Erase) {
    for (int x = x0; x < x1; ++x) {
      float c = cov ? cov[x - x0] : flat;
      if (!(c > 0)) continue;
      float sa = colorAt(x).a * std::min(c, 1.0f);
      if (sa <= 0) continue;
      uint8_t* q = row + x * 4;
      q[3] = toByte(fromByte(q[3]) * (1 - sa));
    }
    return;
  }
  // An opaque colour at full coverage replaces the pixel whatever lies below, so the bytes can be
  // copied without reading the canvas. Erase has to be handled before this.
  if (rowConstant && !cov && flat >= 1 && rc.a >= 1) {
    const uint8_t v[4] = {toByte(rc.r), toByte(rc.g), toByte(rc.b), 255};
    for (int x = x0; x < x1; ++x) std::memcpy(row + x * 4, v, 4);
    return;
  }
  for (int x = x0; x < x1; ++x) {
    float c = cov ? cov[x - x0] : flat;
    if (!(c > 0)) continue;
    Color col = colorAt(x);
    float sa = col.a * std::min(c, 1.0f);
    if (sa <= 0) continue;
    over(row + x * 4, col, sa);
  }
}

}  // namespace eng
