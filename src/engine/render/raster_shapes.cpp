// Shapes: rectangles, circles, rings, polygons and paths filled and stroked with coverage.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/render/raster.h"
#include "engine/render/raster_internal.h"

namespace eng {
using namespace raster_detail;

// Turns shapes into a coverage value of 0..1 per pixel and hands them a row at a time to span,
// which does the painting. Round shapes, whole rings and rounded boxes go through fillSdf, which
// reads coverage off a signed distance (negative inside) at each pixel centre. Plain rectangles
// use exact areas instead, while pies, partial rings and paths become contours for rasterize.
// Strokes first merge their segments into one mask. Bounds are clipped to the canvas before any
// row is painted, and rasterize keeps scratch buffers between calls that have to be all zero
// whenever it starts.
template <typename Sdf>
void Canvas::fillSdf(float x0, float y0, float x1, float y1, const Paint& p, Sdf sdf, bool exact) {
  // One pixel of margin on each side leaves room for the soft edge, which reaches half a pixel
  // beyond the shape.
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
      // The edge itself (d = 0) gives half coverage; half a pixel inside gives 1 and half a pixel
      // outside gives 0.
      float c = clampf(0.5f - d, 0, 1);
      cov[x - ix0] = c;
      any = any || c > 0;
      ++x;
      if (!exact) continue;
      // A distance bound: the next k pixels along the row stay wholly outside (or inside).
      if (d >= 1.5f) {
        // With d = 3.2, k is 2: the next two centres are at least 2.2 and 1.2 away, so both have
        // zero coverage. The threshold of 1.5 makes k at least 1 before clipping. An sdf that
        // changes faster than 1 per pixel would lose parts of the shape here.
        int k = std::min(static_cast<int>(d - 0.5f), ix1 - x);
        std::fill_n(cov.begin() + (x - ix0), k, 0.0f);
        x += k;
      } else if (d <= -1.5f) {
        int k = std::min(static_cast<int>(-0.5f - d), ix1 - x);
        std::fill_n(cov.begin() + (x - ix0), k, 1.0f);
        x += k;
      }
    }
    if (any) span(y, ix0, ix1, cov.data(), 0, p);
  }
}

// ---------------------------------------------------------------------------------------------
// Shapes

void Canvas::fillRect(float x, float y, float w, float h, const Paint& p) {
  // Written as a negated test so that NaN sizes are turned away too.
  if (!(w > 0 && h > 0)) return;
  int ix0 = std::max(0, static_cast<int>(std::floor(x)));
  int iy0 = std::max(0, static_cast<int>(std::floor(y)));
  int ix1 = std::min(w_, static_cast<int>(std::ceil(x + w)));
  int iy1 = std::min(h_, static_cast<int>(std::ceil(y + h)));
  // Needed before sizing cov, since a negative width would become a huge size_t. An empty row
  // range needs no test, as the loop then does not run.
  if (ix1 <= ix0) return;
  std::vector<float> cov(static_cast<size_t>(ix1 - ix0));
  // Coverage of an upright rectangle is column share times row share, so the columns are worked
  // out once. With x = 2.25 and w = 2, pixels 2, 3 and 4 get 0.75, 1 and 0.25.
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
  // Measures from the box shrunk by r, then takes r off again, which rounds the corners. With hs =
  // (10, 5), r = 2 and a point 11 right of the centre, qx = 3 and qy = -3, giving 3 + 0 - 2 = 1
  // pixel outside. At the centre it is 0 - 3 - 2 = -5, the distance to the nearest side. Expects r
  // no larger than either half size.
  float qx = std::fabs(px - c.x) - (hs.x - r);
  float qy = std::fabs(py - c.y) - (hs.y - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
}  // namespace

void Canvas::fillRoundRect(float x, float y, float w, float h, float radius, const Paint& p) {
  if (!(w > 0 && h > 0)) return;
  // A radius beyond half the shorter side becomes that half: a 40 x 10 box asked for 20 gets 5 and
  // ends in half circles.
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
        // Positive outside the box and also deeper inside than the thickness. For thickness 3, d =
        // -1 gives -1 (in the border) and d = -4 gives 1 (in the hollow). The larger of two
        // distance bounds is still one, so exact may stay true.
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
        // Holds coverage to the disc's area: with radius 0.4 a pixel centred on it gets about 0.5
        // instead of 0.9. The value never drops below -0.5, so fillSdf's jump over inside runs is
        // not used for circles, only the one over outside runs.
        return std::max(d, 0.5f - cap);
      },
      true);
}

void Canvas::fillEllipse(Vec2 c, float rx, float ry, const Paint& p, float rotationDeg) {
  if (!(rx > 0 && ry > 0)) return;
  // The angle is negated because pixels are turned back into the ellipse's own axes, rather than
  // the ellipse being turned.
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
        // At the centre the gradient below would divide by zero, so the shorter radius serves as
        // the depth.
        if (k < 1e-6f) return -std::min(rx, ry);
        // First-order distance: the implicit value over its gradient length.
        float gx = ux / (rx * k), gy = uy / (ry * k);
        // With rx = 20, ry = 5 and a point 22 along the long axis, k = 1.1 and the gradient is
        // 0.05, giving 2 pixels outside. It is only an estimate: near the centre it is about -20
        // along one axis and -5 along the other, so it can change by more than 1 per pixel and
        // exact must be false.
        return (k - 1) / std::sqrt(gx * gx + gy * gy);
      },
      false);
}

void Canvas::ring(Vec2 c, float innerRadius, float outerRadius, const Paint& p, float startDeg,
                  float sweepDeg) {
  // The radii may come in either order, and a negative inner one counts as 0.
  float ri = std::max(0.0f, std::min(innerRadius, outerRadius));
  float ro = std::max(innerRadius, outerRadius);
  if (!(ro > 0) || sweepDeg == 0) return;
  if (std::fabs(sweepDeg) >= 360) {
    // Distance from the middle circle of the band, less half its width: radii 24 and 28 give mid
    // 26 and half 2, so a point at 27 is 1 pixel inside.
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
    // The inner arc is added backwards so the outline runs out along one arc and home along the
    // other without crossing itself.
    poly.insert(poly.end(), inner.rbegin(), inner.rend());
  } else {
    poly.push_back(c);
  }
  fillPolygon(poly, p);
}

void Canvas::fillPie(Vec2 c, float radius, float startDeg, float sweepDeg, const Paint& p) {
  if (!(radius > 0) || sweepDeg == 0) return;
  // A sweep past a full turn would overlap itself as a polygon, so it becomes a plain disc.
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
  // Stored top to bottom, so y0 < y1 and the slope division further down cannot be by zero. dir
  // keeps the original direction for the winding count: 1 for down, -1 for up.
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
      // Horizontal edges add no crossings; their neighbours already bound the area.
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
  // Sorted by top so that nextEdge only moves forward. active points into this vector, so it must
  // not change from here on.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

  int row0 = std::max(0, static_cast<int>(std::floor(minY)));
  int row1 = std::min(h_, static_cast<int>(std::ceil(maxY)));
  // Kept between calls: every row puts the entries it used back to zero, and art paints many
  // small shapes onto wide canvases. The browser build has one thread, and its linker takes no
  // thread-local storage once bulk memory instructions are on.
#ifdef __EMSCRIPTEN__
  static std::vector<float> partial, run, rowCov;
#else
  static thread_local std::vector<float> partial, run, rowCov;
#endif
  // The buffers only grow, and a narrower canvas uses the front part. The two extra entries take
  // the writes at index w_ and the clearing just after it.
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
      // An edge counts from its top up to but not including its bottom, so a vertex shared by two
      // edges is not counted twice on a line. Adding comes before removing, so edges that end
      // above the first visible line are dropped before they are used.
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
        // For two nested squares drawn the same way the winding runs 1, 2, 1: NonZero fills
        // everything, EvenOdd leaves the inner square open.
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
        // End pixels get their share in partial, while whole pixels between are marked in run by a
        // step up and a step down. A span from 2.25 to 5.5 adds 0.75 and 0.5 of the weight to
        // partial[2] and partial[5], and run[3] and run[5] make pixels 3 and 4 full. Long spans
        // thus cost no more than short ones.
        partial[ia] += (ia + 1 - xa) * weight;
        run[ia + 1] += weight;
        run[ib] -= weight;
        if (ib < w_) partial[ib] += (xb - ib) * weight;
      }
    }
    if (hi < lo) continue;
    float acc = 0;
    // Sums the steps and zeroes the entries in the same pass. It goes one past hi because a span
    // reaching the right border leaves its step down at run[w_]. Leaving the function between the
    // writes above and this loop would spoil the next shape.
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
    // One NaN or infinite point drops the whole stroke.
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
  // Within innerR coverage is already at its peak. For thickness 4, outer is 2.5 and innerR 1.5,
  // so a pixel at distance 2 gets 0.5. The -1 switches the shortcut off, since a squared distance
  // is never negative.
  const float innerR = outer - peak, inner2 = innerR > 0 ? innerR * innerR : -1;
  size_t n = points.size();
  // A single point still gives one segment, from the point to itself, which paints a round dot.
  // Closing takes effect only from three points up.
  size_t segs = closed && n > 2 ? n : std::max<size_t>(n - 1, 1);
  for (size_t i = 0; i < segs; ++i) {
    Vec2 a = points[i], b = points[std::min((i + 1) % n, n - 1)];
    int x0 = std::max(bx0, static_cast<int>(std::floor(std::min(a.x, b.x) - half)) - 1);
    int y0 = std::max(by0, static_cast<int>(std::floor(std::min(a.y, b.y) - half)) - 1);
    int x1 = std::min(bx1, static_cast<int>(std::ceil(std::max(a.x, b.x) + half)) + 1);
    int y1 = std::min(by1, static_cast<int>(std::ceil(std::max(a.y, b.y) + half)) + 1);
    for (int y = y0; y < y1; ++y) {
      float* row = cov.data() + static_cast<size_t>(y - by0) * bw;
      for (int x = x0; x < x1; ++x) {
        float& slot = row[x - bx0];
        if (slot >= peak) continue;
        // Squared distances first: only the anti-aliased rim needs the square root.
        float d2 = segmentDistance2({x + 0.5f, y + 0.5f}, a, b);
        if (d2 >= outer2) continue;
        float c = d2 <= inner2 ? peak : clampf(outer - std::sqrt(d2), 0, peak);
        slot = std::max(slot, c);
      }
    }
  }
  for (int y = by0; y < by1; ++y)
    span(y, bx0, bx1, cov.data() + static_cast<size_t>(y - by0) * bw, 0, p);
}

void Canvas::strokePath(const Path& path, float thickness, const Paint& p) {
  const auto& cs = path.contours();
  // Contours are stroked one by one, so where two of them cross a translucent paint is applied
  // twice.
  for (size_t i = 0; i < cs.size(); ++i) stroke(cs[i], thickness, p, path.closed()[i]);
}

}  // namespace eng
