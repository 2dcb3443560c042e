#include "engine/render/raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace eng {
namespace {

constexpr int kSubRows = 8;  // sub-scanlines per pixel row when filling polygons

inline float clampf(float v, float lo, float hi) {
  return std::min(std::max(v, lo), hi);
}
inline uint8_t toByte(float v) {
  return static_cast<uint8_t>(clampf(v, 0, 1) * 255.0f + 0.5f);
}
inline float fromByte(uint8_t v) {
  return v * (1.0f / 255.0f);
}
inline float dot(Vec2 a, Vec2 b) {
  return a.x * b.x + a.y * b.y;
}

// Squared distance from p to the segment ab.
float segmentDistance2(Vec2 p, Vec2 a, Vec2 b) {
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
  return static_cast<uint8_t>(v * 255.0f + 0.5f);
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
float spanCoverage(int i, float lo, float hi) {
  return clampf(std::min(hi, i + 1.0f) - std::max(lo, static_cast<float>(i)), 0, 1);
}

std::vector<Vec2> arcPoints(Vec2 c, float r, float startDeg, float sweepDeg) {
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
int curveSegments(float approxLength) {
  return std::clamp(static_cast<int>(std::ceil(approxLength / 2)), 4, 128);
}

}  // namespace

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
  Vec2 p0 = pts.empty() ? c : pts.back();
  int n = curveSegments((c - p0).length() + (p - c).length());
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
  float sa = clampf(c.a, 0, 1) * clampf(coverage, 0, 1);
  if (sa <= 0) return;
  uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
  float da = fromByte(p[3]);
  if (blend_ == Blend::Erase) {
    p[3] = toByte(da * (1 - sa));
    return;
  }
  float outA = sa + da * (1 - sa);
  if (outA <= 0) return;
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
  const Color rc = clampColor(rowConstant ? p.at(0.5f, fy) : Color{});
  Vec2 d = p.b_ - p.a_;
  float len2 = dot(d, d);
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

template <typename Sdf>
void Canvas::fillSdf(float x0, float y0, float x1, float y1, const Paint& p, Sdf sdf, bool exact) {
  int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
  int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
  int ix1 = std::min(w_, static_cast<int>(std::ceil(x1)) + 1);
  int iy1 = std::min(h_, static_cast<int>(std::ceil(y1)) + 1);
  if (ix1 <= ix0 || iy1 <= iy0) return;
  std::vector<float> cov(static_cast<size_t>(ix1 - ix0));
  for (int y = iy0; y < iy1; ++y) {
    bool any = false;
    for (int x = ix0; x < ix1;) {
      float d = sdf(x + 0.5f, y + 0.5f);
      float c = clampf(0.5f - d, 0, 1);
      cov[x - ix0] = c;
      any = any || c > 0;
      ++x;
      if (!exact) continue;
      // A distance bound: the next k pixels along the row stay wholly outside (or inside).
      if (d >= 1.5f) {
        int k = std::min(static_cast<int>(d - 0.5f), ix1 - x);
        std::fill_n(&cov[x - ix0], k, 0.0f);
        x += k;
      } else if (d <= -1.5f) {
        int k = std::min(static_cast<int>(-0.5f - d), ix1 - x);
        std::fill_n(&cov[x - ix0], k, 1.0f);
        x += k;
      }
    }
    if (any) span(y, ix0, ix1, cov.data(), 0, p);
  }
}

// ---------------------------------------------------------------------------------------------
// Shapes

void Canvas::fillRect(float x, float y, float w, float h, const Paint& p) {
  if (!(w > 0 && h > 0)) return;
  int ix0 = std::max(0, static_cast<int>(std::floor(x)));
  int iy0 = std::max(0, static_cast<int>(std::floor(y)));
  int ix1 = std::min(w_, static_cast<int>(std::ceil(x + w)));
  int iy1 = std::min(h_, static_cast<int>(std::ceil(y + h)));
  if (ix1 <= ix0) return;
  std::vector<float> cov(static_cast<size_t>(ix1 - ix0));
  for (int px = ix0; px < ix1; ++px) cov[px - ix0] = spanCoverage(px, x, x + w);
  std::vector<float> rowCov(cov.size());
  for (int py = iy0; py < iy1; ++py) {
    float cy = spanCoverage(py, y, y + h);
    if (cy >= 1) {
      span(py, ix0, ix1, cov.data(), 0, p);
      continue;
    }
    for (size_t i = 0; i < cov.size(); ++i) rowCov[i] = cy * cov[i];
    span(py, ix0, ix1, rowCov.data(), 0, p);
  }
}

namespace {
// Signed distance to a rounded box centred at c with half size hs and corner radius r.
float roundBoxSdf(float px, float py, Vec2 c, Vec2 hs, float r) {
  float qx = std::fabs(px - c.x) - (hs.x - r);
  float qy = std::fabs(py - c.y) - (hs.y - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
}  // namespace

void Canvas::fillRoundRect(float x, float y, float w, float h, float radius, const Paint& p) {
  if (!(w > 0 && h > 0)) return;
  float r = clampf(radius, 0, std::min(w, h) / 2);
  Vec2 c{x + w / 2, y + h / 2}, hs{w / 2, h / 2};
  fillSdf(
      x, y, x + w, y + h, p, [&](float px, float py) { return roundBoxSdf(px, py, c, hs, r); },
      true);
}

void Canvas::strokeRoundRect(float x, float y, float w, float h, float radius, float thickness,
                             const Paint& p) {
  if (!(w > 0 && h > 0 && thickness > 0)) return;
  float r = clampf(radius, 0, std::min(w, h) / 2);
  Vec2 c{x + w / 2, y + h / 2}, hs{w / 2, h / 2};
  // The border lies inside the rectangle, so a button's size is what it says.
  fillSdf(
      x, y, x + w, y + h, p,
      [&](float px, float py) {
        float d = roundBoxSdf(px, py, c, hs, r);
        return std::max(d, -(d + thickness));
      },
      true);
}

void Canvas::fillCircle(Vec2 c, float radius, const Paint& p) {
  if (!(radius > 0)) return;
  // A disc smaller than a pixel should not light a whole pixel.
  float cap = std::min(1.0f, 3.14159265f * radius * radius);
  fillSdf(
      c.x - radius, c.y - radius, c.x + radius, c.y + radius, p,
      [&](float px, float py) {
        float d = std::sqrt((px - c.x) * (px - c.x) + (py - c.y) * (py - c.y)) - radius;
        return std::max(d, 0.5f - cap);
      },
      true);
}

void Canvas::fillEllipse(Vec2 c, float rx, float ry, const Paint& p, float rotationDeg) {
  if (!(rx > 0 && ry > 0)) return;
  float ca = std::cos(-rotationDeg * kDeg2Rad), sa = std::sin(-rotationDeg * kDeg2Rad);
  // The rotated ellipse's own bounding box.
  float ex = std::sqrt(rx * rx * ca * ca + ry * ry * sa * sa);
  float ey = std::sqrt(rx * rx * sa * sa + ry * ry * ca * ca);
  fillSdf(
      c.x - ex, c.y - ey, c.x + ex, c.y + ey, p,
      [&](float px, float py) {
        float dx = px - c.x, dy = py - c.y;
        float lx = dx * ca - dy * sa, ly = dx * sa + dy * ca;
        float ux = lx / rx, uy = ly / ry;
        float k = std::sqrt(ux * ux + uy * uy);
        if (k < 1e-6f) return -std::min(rx, ry);
        // First-order distance: the implicit value over its gradient length.
        float gx = ux / (rx * k), gy = uy / (ry * k);
        return (k - 1) / std::sqrt(gx * gx + gy * gy);
      },
      false);
}

void Canvas::ring(Vec2 c, float innerRadius, float outerRadius, const Paint& p, float startDeg,
                  float sweepDeg) {
  float ri = std::max(0.0f, std::min(innerRadius, outerRadius));
  float ro = std::max(innerRadius, outerRadius);
  if (!(ro > 0) || sweepDeg == 0) return;
  if (std::fabs(sweepDeg) >= 360) {
    float mid = (ri + ro) / 2, half = (ro - ri) / 2;
    fillSdf(
        c.x - ro, c.y - ro, c.x + ro, c.y + ro, p,
        [&](float px, float py) {
          return std::fabs(std::sqrt((px - c.x) * (px - c.x) + (py - c.y) * (py - c.y)) - mid) -
                 half;
        },
        true);
    return;
  }
  std::vector<Vec2> poly = arcPoints(c, ro, startDeg, sweepDeg);
  if (ri > 0) {
    std::vector<Vec2> inner = arcPoints(c, ri, startDeg, sweepDeg);
    poly.insert(poly.end(), inner.rbegin(), inner.rend());
  } else {
    poly.push_back(c);
  }
  fillPolygon(poly, p);
}

void Canvas::fillPie(Vec2 c, float radius, float startDeg, float sweepDeg, const Paint& p) {
  if (!(radius > 0) || sweepDeg == 0) return;
  if (std::fabs(sweepDeg) >= 360) return fillCircle(c, radius, p);
  std::vector<Vec2> poly = arcPoints(c, radius, startDeg, sweepDeg);
  poly.push_back(c);
  fillPolygon(poly, p);
}

void Canvas::fillPolygon(const std::vector<Vec2>& points, const Paint& p, FillRule rule) {
  rasterize({points}, p, rule);
}

void Canvas::fillPolygons(const std::vector<std::vector<Vec2>>& contours, const Paint& p,
                          FillRule rule) {
  rasterize(contours, p, rule);
}

void Canvas::fillPath(const Path& path, const Paint& p, FillRule rule) {
  rasterize(path.contours(), p, rule);  // every contour is closed for filling
}

// Scanline fill with kSubRows sub-scanlines per row and exact horizontal span coverage, which
// handles convex, concave, self-crossing and holed shapes alike.
void Canvas::rasterize(const std::vector<std::vector<Vec2>>& contours, const Paint& p,
                       FillRule rule) {
  struct Edge {
    float x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  float minY = 1e30f, maxY = -1e30f, minX = 1e30f, maxX = -1e30f;
  for (const auto& pts : contours) {
    if (pts.size() < 3) continue;
    for (size_t i = 0; i < pts.size(); ++i) {
      Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return;  // a NaN point would make the whole fill meaningless
      if (a.y == b.y) continue;
      int dir = 1;
      if (a.y > b.y) {
        std::swap(a, b);
        dir = -1;
      }
      edges.push_back({a.x, a.y, b.x, b.y, dir});
      minY = std::min(minY, a.y);
      maxY = std::max(maxY, b.y);
      minX = std::min(minX, std::min(a.x, b.x));
      maxX = std::max(maxX, std::max(a.x, b.x));
    }
  }
  // Wholly left or right of the canvas (seamless tiles paint copies a width away): nothing to do.
  if (edges.empty() || maxX <= 0 || minX >= w_) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

  int row0 = std::max(0, static_cast<int>(std::floor(minY)));
  int row1 = std::min(h_, static_cast<int>(std::ceil(maxY)));
  // Kept between calls: every row puts the entries it used back to zero, and art paints many
  // small shapes onto wide canvases.
  static thread_local std::vector<float> partial, run, rowCov;
  if (partial.size() < static_cast<size_t>(w_) + 2) {
    partial.assign(w_ + 2, 0);
    run.assign(w_ + 2, 0);
    rowCov.assign(w_ + 2, 0);
  }
  std::vector<std::pair<float, int>> xs;
  std::vector<const Edge*> active;
  size_t nextEdge = 0;
  const float weight = 1.0f / kSubRows;

  for (int row = row0; row < row1; ++row) {
    int lo = w_, hi = -1;
    for (int s = 0; s < kSubRows; ++s) {
      float sy = row + (s + 0.5f) * weight;
      while (nextEdge < edges.size() && edges[nextEdge].y0 <= sy)
        active.push_back(&edges[nextEdge++]);
      active.erase(
          std::remove_if(active.begin(), active.end(), [sy](const Edge* e) { return e->y1 <= sy; }),
          active.end());
      xs.clear();
      for (const Edge* e : active) {
        if (sy < e->y0) continue;
        float x = e->x0 + (sy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0);
        xs.push_back({x, e->dir});
      }
      std::sort(xs.begin(), xs.end());
      int winding = 0;
      for (size_t i = 0; i + 1 < xs.size(); ++i) {
        winding += xs[i].second;
        bool inside = rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
        if (!inside) continue;
        float xa = clampf(xs[i].first, 0, static_cast<float>(w_));
        float xb = clampf(xs[i + 1].first, 0, static_cast<float>(w_));
        if (xb <= xa) continue;
        int ia = static_cast<int>(xa), ib = static_cast<int>(xb);
        lo = std::min(lo, ia);
        hi = std::max(hi, std::min(ib, w_ - 1));
        if (ia == ib) {
          partial[ia] += (xb - xa) * weight;
          continue;
        }
        partial[ia] += (ia + 1 - xa) * weight;
        run[ia + 1] += weight;
        run[ib] -= weight;
        if (ib < w_) partial[ib] += (xb - ib) * weight;
      }
    }
    if (hi < lo) continue;
    float acc = 0;
    for (int x = lo; x <= hi + 1 && x <= w_; ++x) {
      acc += run[x];
      float cov = partial[x] + acc;
      rowCov[x - lo] = cov > 1e-4f ? std::min(cov, 1.0f) : 0;
      partial[x] = 0;
      run[x] = 0;
    }
    run[w_ + 1] = partial[w_ + 1] = 0;
    span(row, lo, std::min(hi + 2, w_), rowCov.data(), 0, p);
  }
}

void Canvas::line(Vec2 a, Vec2 b, float thickness, const Paint& p) {
  stroke({a, b}, thickness, p, false);
}

void Canvas::stroke(const std::vector<Vec2>& points, float thickness, const Paint& p, bool closed) {
  if (points.empty() || !(thickness > 0) || w_ == 0 || h_ == 0) return;
  float half = thickness / 2;
  // Each pixel takes the best coverage of any segment, so joins and overlaps are not
  // painted twice (which would show as darker knots in translucent strokes).
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  for (Vec2 q : points) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
    minX = std::min(minX, q.x);
    maxX = std::max(maxX, q.x);
    minY = std::min(minY, q.y);
    maxY = std::max(maxY, q.y);
  }
  int bx0 = std::max(0, static_cast<int>(std::floor(minX - half)) - 1);
  int by0 = std::max(0, static_cast<int>(std::floor(minY - half)) - 1);
  int bx1 = std::min(w_, static_cast<int>(std::ceil(maxX + half)) + 1);
  int by1 = std::min(h_, static_cast<int>(std::ceil(maxY + half)) + 1);
  if (bx1 <= bx0 || by1 <= by0) return;
  int bw = bx1 - bx0;
  std::vector<float> cov(static_cast<size_t>(bw) * (by1 - by0), 0);
  // A hairline is fainter rather than wider.
  float peak = std::min(1.0f, thickness);
  const float outer = half + 0.5f, outer2 = outer * outer;
  const float innerR = outer - peak, inner2 = innerR > 0 ? innerR * innerR : -1;
  size_t n = points.size();
  size_t segs = closed && n > 2 ? n : std::max<size_t>(n - 1, 1);
  for (size_t i = 0; i < segs; ++i) {
    Vec2 a = points[i], b = points[std::min((i + 1) % n, n - 1)];
    int x0 = std::max(bx0, static_cast<int>(std::floor(std::min(a.x, b.x) - half)) - 1);
    int y0 = std::max(by0, static_cast<int>(std::floor(std::min(a.y, b.y) - half)) - 1);
    int x1 = std::min(bx1, static_cast<int>(std::ceil(std::max(a.x, b.x) + half)) + 1);
    int y1 = std::min(by1, static_cast<int>(std::ceil(std::max(a.y, b.y) + half)) + 1);
    for (int y = y0; y < y1; ++y) {
      float* slots = &cov[static_cast<size_t>(y - by0) * bw - bx0];
      for (int x = x0; x < x1; ++x) {
        float& slot = slots[x];
        if (slot >= peak) continue;
        // Squared distances first: only the anti-aliased rim needs the square root.
        float d2 = segmentDistance2({x + 0.5f, y + 0.5f}, a, b);
        if (d2 >= outer2) continue;
        float c = d2 <= inner2 ? peak : clampf(outer - std::sqrt(d2), 0, peak);
        slot = std::max(slot, c);
      }
    }
  }
  for (int y = by0; y < by1; ++y) span(y, bx0, bx1, &cov[static_cast<size_t>(y - by0) * bw], 0, p);
}

void Canvas::strokePath(const Path& path, float thickness, const Paint& p) {
  const auto& cs = path.contours();
  for (size_t i = 0; i < cs.size(); ++i) stroke(cs[i], thickness, p, path.closed()[i]);
}

// ---------------------------------------------------------------------------------------------
// Effects

void Canvas::glow(Vec2 c, float radius, Color color) {
  if (!(radius > 0) || !std::isfinite(c.x) || !std::isfinite(c.y)) return;
  // Gaussian falloff, shifted so it reaches exactly zero at the radius (no visible rim).
  const float k = 4.5f, tail = std::exp(-k);
  int x0 = std::max(0, static_cast<int>(std::floor(c.x - radius)));
  int y0 = std::max(0, static_cast<int>(std::floor(c.y - radius)));
  int x1 = std::min(w_, static_cast<int>(std::ceil(c.x + radius)));
  int y1 = std::min(h_, static_cast<int>(std::ceil(c.y + radius)));
  if (x1 <= x0) return;
  std::vector<float> cov(static_cast<size_t>(x1 - x0));
  const float inv2 = 1 / (radius * radius);
  const Paint solid(color);
  for (int y = y0; y < y1; ++y) {
    const float dy = y + 0.5f - c.y;
    bool any = false;
    for (int x = x0; x < x1; ++x) {
      const float dx = x + 0.5f - c.x;
      const float t2 = (dx * dx + dy * dy) * inv2;
      float v = 0;
      if (t2 < 1) {
        v = (std::exp(-k * t2) - tail) / (1 - tail);
        any = true;
      }
      cov[x - x0] = v;
    }
    if (any) span(y, x0, x1, cov.data(), 0, solid);
  }
}

void Canvas::outline(Color color, float thickness) {
  if (!(thickness > 0) || empty()) return;
  int r = static_cast<int>(std::ceil(thickness + 0.5f));
  // Each pixel takes the strongest of its neighbours' alpha weighted by a disc kernel that is
  // anti-aliased at the rim. Only the alpha is kept aside (a byte a pixel), the colours are
  // changed in place.
  std::vector<uint8_t> alpha(static_cast<size_t>(w_) * h_);
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = px_[i * 4 + 3];
  // Rows with anything on them, and where: whole rows and columns of nothing are skipped.
  std::vector<int> rowLo(h_, w_), rowHi(h_, -1);
  for (int y = 0; y < h_; ++y) {
    const uint8_t* a = &alpha[static_cast<size_t>(y) * w_];
    int lo = 0, hi = w_ - 1;
    while (lo < w_ && a[lo] == 0) ++lo;
    while (hi >= lo && a[hi] == 0) --hi;
    if (lo <= hi) rowLo[y] = lo, rowHi[y] = hi;
  }
  struct Tap {
    int dx, dy;
    float k;
  };
  std::vector<Tap> taps;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      float k = clampf(thickness + 0.5f - std::sqrt(static_cast<float>(dx * dx + dy * dy)), 0, 1);
      if (k > 0) taps.push_back({dx, dy, k});
    }
  // Strongest (nearest) taps first: once the best so far reaches the next tap's weight, no later
  // tap can beat it.
  std::stable_sort(taps.begin(), taps.end(), [](const Tap& a, const Tap& b) {
    return a.k > b.k || (a.k == b.k && a.dx * a.dx + a.dy * a.dy < b.dx * b.dx + b.dy * b.dy);
  });
  const float ca = clampf(color.a, 0, 1);
  if (ca <= 0) return;
  const float k255 = 1.0f / 255.0f;
  for (int y = 0; y < h_; ++y) {
    int lo = w_, hi = -1;
    for (int yy = std::max(0, y - r); yy <= std::min(h_ - 1, y + r); ++yy) {
      lo = std::min(lo, rowLo[yy]);
      hi = std::max(hi, rowHi[yy]);
    }
    if (hi < lo) continue;
    lo = std::max(0, lo - r);
    hi = std::min(w_ - 1, hi + r);
    for (int x = lo; x <= hi; ++x) {
      const size_t i = static_cast<size_t>(y) * w_ + x;
      if (alpha[i] == 255) continue;  // an opaque pixel hides the outline under it
      float grow = 0;
      const bool inner = x >= r && x < w_ - r && y >= r && y < h_ - r;
      for (const Tap& t : taps) {
        if (t.k <= grow) break;
        uint8_t a;
        if (inner) {
          a = alpha[i + static_cast<std::ptrdiff_t>(t.dy) * w_ + t.dx];
        } else {
          const int xx = x + t.dx, yy = y + t.dy;
          if (xx < 0 || yy < 0 || xx >= w_ || yy >= h_) continue;
          a = alpha[static_cast<size_t>(yy) * w_ + xx];
        }
        if (a == 0) continue;
        grow = std::max(grow, a * k255 * t.k);
      }
      float ua = grow * ca;  // the outline layer under the art
      if (ua <= 0) continue;
      uint8_t* o = &px_[i * 4];
      float sa = fromByte(o[3]);
      float outA = sa + ua * (1 - sa);
      float keep = ua * (1 - sa);
      o[0] = toByte((fromByte(o[0]) * sa + color.r * keep) / outA);
      o[1] = toByte((fromByte(o[1]) * sa + color.g * keep) / outA);
      o[2] = toByte((fromByte(o[2]) * sa + color.b * keep) / outA);
      o[3] = toByte(outA);
    }
  }
}

void Canvas::blur(float radius) {
  if (!(radius > 0) || empty()) return;
  // Three box passes of half width r have variance r(r+1); pick r so that is about radius².
  int r = std::max(1, static_cast<int>(std::lround(std::sqrt(radius * radius + 0.25f) - 0.5f)));
  size_t n = static_cast<size_t>(w_) * h_;
  std::vector<float> buf(n * 4), tmp(n * 4);
  for (size_t i = 0; i < n; ++i) {
    float a = fromByte(px_[i * 4 + 3]);
    buf[i * 4 + 0] = fromByte(px_[i * 4 + 0]) * a;
    buf[i * 4 + 1] = fromByte(px_[i * 4 + 1]) * a;
    buf[i * 4 + 2] = fromByte(px_[i * 4 + 2]) * a;
    buf[i * 4 + 3] = a;
  }
  const float inv = 1.0f / (2 * r + 1);
  // One box pass along a line of `count` pixels `stride` apart; outside the canvas is clear.
  auto pass = [&](const std::vector<float>& src, std::vector<float>& dst, size_t start,
                  size_t stride, int count) {
    for (int ch = 0; ch < 4; ++ch) {
      float sum = 0;
      for (int i = 0; i <= std::min(r, count - 1); ++i) sum += src[(start + i * stride) * 4 + ch];
      for (int i = 0; i < count; ++i) {
        dst[(start + i * stride) * 4 + ch] = sum * inv;
        int add = i + r + 1, sub = i - r;
        if (add < count) sum += src[(start + add * stride) * 4 + ch];
        if (sub >= 0) sum -= src[(start + sub * stride) * 4 + ch];
      }
    }
  };
  for (int k = 0; k < 3; ++k) {
    for (int y = 0; y < h_; ++y) pass(buf, tmp, static_cast<size_t>(y) * w_, 1, w_);
    for (int x = 0; x < w_; ++x) pass(tmp, buf, x, w_, h_);
  }
  for (size_t i = 0; i < n; ++i) {
    float a = buf[i * 4 + 3];
    float ia = a > 1e-6f ? 1 / a : 0;
    px_[i * 4 + 0] = toByte(buf[i * 4 + 0] * ia);
    px_[i * 4 + 1] = toByte(buf[i * 4 + 1] * ia);
    px_[i * 4 + 2] = toByte(buf[i * 4 + 2] * ia);
    px_[i * 4 + 3] = toByte(a);
  }
}

void Canvas::tint(Color c) {
  for (size_t i = 0; i < px_.size(); i += 4) {
    px_[i + 0] = toByte(fromByte(px_[i + 0]) * c.r);
    px_[i + 1] = toByte(fromByte(px_[i + 1]) * c.g);
    px_[i + 2] = toByte(fromByte(px_[i + 2]) * c.b);
    px_[i + 3] = toByte(fromByte(px_[i + 3]) * c.a);
  }
}

// ---------------------------------------------------------------------------------------------
// Blits

void Canvas::blit(const Canvas& src, float x, float y, float opacity) {
  if (src.empty() || !(opacity > 0) || !std::isfinite(x) || !std::isfinite(y)) return;
  int ox = static_cast<int>(std::lround(x)), oy = static_cast<int>(std::lround(y));
  int x0 = std::max(0, ox), y0 = std::max(0, oy);
  int x1 = std::min(w_, ox + src.w_), y1 = std::min(h_, oy + src.h_);
  const float op = std::min(opacity, 1.0f);
  for (int py = y0; py < y1; ++py) {
    const uint8_t* srow = &src.px_[(static_cast<size_t>(py - oy) * src.w_ + (x0 - ox)) * 4];
    uint8_t* drow = &px_[(static_cast<size_t>(py) * w_ + x0) * 4];
    for (int px = x0; px < x1; ++px, srow += 4, drow += 4) {
      if (srow[3] == 0) continue;
      const Color c{fromByte(srow[0]), fromByte(srow[1]), fromByte(srow[2]), fromByte(srow[3])};
      const float sa = c.a * op;
      if (blend_ == Blend::Erase) {
        drow[3] = toByte(fromByte(drow[3]) * (1 - sa));
        continue;
      }
      over(drow, c, sa);
    }
  }
}

void Canvas::blitTransformed(const Canvas& src, Vec2 center, float scale, float rotationDeg,
                             float opacity) {
  if (src.empty() || !(scale > 0) || !(opacity > 0) || !std::isfinite(center.x) ||
      !std::isfinite(center.y))
    return;
  float ca = std::cos(rotationDeg * kDeg2Rad), sa = std::sin(rotationDeg * kDeg2Rad);
  float hw = src.w_ * scale / 2, hh = src.h_ * scale / 2;
  float ext = std::sqrt(hw * hw + hh * hh);
  int x0 = std::max(0, static_cast<int>(std::floor(center.x - ext)));
  int y0 = std::max(0, static_cast<int>(std::floor(center.y - ext)));
  int x1 = std::min(w_, static_cast<int>(std::ceil(center.x + ext)));
  int y1 = std::min(h_, static_cast<int>(std::ceil(center.y + ext)));
  for (int py = y0; py < y1; ++py) {
    for (int px = x0; px < x1; ++px) {
      // Back to source pixel space, then sample the four neighbours premultiplied.
      float dx = px + 0.5f - center.x, dy = py + 0.5f - center.y;
      float u = (dx * ca + dy * sa) / scale + src.w_ / 2.0f - 0.5f;
      float v = (-dx * sa + dy * ca) / scale + src.h_ / 2.0f - 0.5f;
      if (u < -1 || v < -1 || u > src.w_ || v > src.h_) continue;
      int iu = static_cast<int>(std::floor(u)), iv = static_cast<int>(std::floor(v));
      float fu = u - iu, fv = v - iv;
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        int sx = iu + (k & 1), sy = iv + (k >> 1);
        float wgt = ((k & 1) ? fu : 1 - fu) * ((k >> 1) ? fv : 1 - fv);
        Color c = src.pixel(sx, sy);
        acc[0] += c.r * c.a * wgt;
        acc[1] += c.g * c.a * wgt;
        acc[2] += c.b * c.a * wgt;
        acc[3] += c.a * wgt;
      }
      if (acc[3] <= 1e-6f) continue;
      blendPixel(px, py, {acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], acc[3]}, opacity);
    }
  }
}

}  // namespace eng
