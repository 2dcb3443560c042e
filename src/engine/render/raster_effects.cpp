// Whole-canvas effects (glow, outline, blur, tint) and compositing one canvas onto another.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/render/raster.h"
#include "engine/render/raster_internal.h"

namespace eng {
using namespace raster_detail;

// ---------------------------------------------------------------------------------------------
// Effects

void Canvas::glow(Vec2 c, float radius, Color color) {
  // Written as !(radius > 0) so that NaN is refused too. A centre that is not finite could not be
  // converted to int below.
  if (!(radius > 0) || !std::isfinite(c.x) || !std::isfinite(c.y)) return;
  // Gaussian falloff, shifted so it reaches exactly zero at the radius (no visible rim).
  const float k = 4.5f, tail = std::exp(-k);
  int x0 = std::max(0, static_cast<int>(std::floor(c.x - radius)));
  int y0 = std::max(0, static_cast<int>(std::floor(c.y - radius)));
  int x1 = std::min(w_, static_cast<int>(std::ceil(c.x + radius)));
  int y1 = std::min(h_, static_cast<int>(std::ceil(c.y + radius)));
  // Without this return a negative width would turn into a huge size_t in the vector's
  // constructor.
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
        // Rescaled to give 1 at the centre and 0 at the radius. Halfway out t2 is 0.25, so v is
        // about (0.325 - 0.011) / 0.989 = 0.32.
        v = (std::exp(-k * t2) - tail) / (1 - tail);
        any = true;
      }
      cov[x - x0] = v;
    }
    // The falloff travels as coverage, so span applies the colour's own alpha and the blend mode.
    // Corner rows of the box that miss the disc are skipped.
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
  // The search below must see the alpha from before the outline: px_ changes as the loop runs, and
  // reading it would let the outline grow from itself.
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
      // For thickness 2, a tap at distance 1 weighs 1, one at distance 2 weighs 0.5 and one at
      // distance 3 weighs 0, which is why r = 3 reaches far enough.
      float k = clampf(thickness + 0.5f - std::sqrt(static_cast<float>(dx * dx + dy * dy)), 0, 1);
      if (k > 0) taps.push_back({dx, dy, k});
    }
  // Strongest (nearest) taps first: once the best so far reaches the next tap's weight, no later
  // tap can beat it.
  std::stable_sort(taps.begin(), taps.end(), [](const Tap& a, const Tap& b) {
    // Among equal weights the nearer tap goes first. This does not alter the maximum, only how
    // soon the search can stop.
    return a.k > b.k || (a.k == b.k && a.dx * a.dx + a.dy * a.dy < b.dx * b.dx + b.dy * b.dy);
  });
  const float ca = clampf(color.a, 0, 1);
  if (ca <= 0) return;
  const float k255 = 1.0f / 255.0f;
  for (int y = 0; y < h_; ++y) {
    int lo = w_, hi = -1;
    // Joins the extents of all rows a tap can reach; widening the result by r then covers every
    // pixel the outline can touch in this row.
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
      // At least r pixels from each edge, no tap can leave the canvas, so the bounds test is
      // needed only near the border.
      const bool inner = x >= r && x < w_ - r && y >= r && y < h_ - r;
      for (const Tap& t : taps) {
        // A neighbour with alpha 128 and weight 1 gives grow of about 0.502, so taps weighing 0.5
        // or less are not looked at.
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
      // Source over with the roles swapped: the existing pixel is on top and the outline fills
      // what it lets through. With sa = 0.5 and ua = 1, outA is 1 and each colour counts for half.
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
  // Colours are weighted by alpha before averaging, so the hidden colour of transparent pixels
  // does not bleed into their neighbours.
  for (size_t i = 0; i < n; ++i) {
    float a = fromByte(px_[i * 4 + 3]);
    buf[i * 4 + 0] = fromByte(px_[i * 4 + 0]) * a;
    buf[i * 4 + 1] = fromByte(px_[i * 4 + 1]) * a;
    buf[i * 4 + 2] = fromByte(px_[i * 4 + 2]) * a;
    buf[i * 4 + 3] = a;
  }
  // Always the full window, even at the border. With r = 1 the first pixel of an opaque row sums
  // two of three and drops to about 0.67 after one pass.
  const float inv = 1.0f / (2 * r + 1);
  // One box pass along a line of `count` pixels `stride` apart; outside the canvas is clear.
  auto pass = [&](const std::vector<float>& src, std::vector<float>& dst, size_t start,
                  size_t stride, int count) {
    for (int ch = 0; ch < 4; ++ch) {
      float sum = 0;
      // Primes the sum with the window of pixel 0, whose left half lies outside. Each step below
      // then adds one pixel and drops one, so the cost does not depend on r.
      for (int i = 0; i <= std::min(r, count - 1); ++i) sum += src[(start + i * stride) * 4 + ch];
      for (int i = 0; i < count; ++i) {
        dst[(start + i * stride) * 4 + ch] = sum * inv;
        int add = i + r + 1, sub = i - r;
        if (add < count) sum += src[(start + add * stride) * 4 + ch];
        if (sub >= 0) sum -= src[(start + sub * stride) * 4 + ch];
      }
    }
  };
  // Each round goes across into tmp and down back into buf, so the result is in buf when the loop
  // ends.
  for (int k = 0; k < 3; ++k) {
    for (int y = 0; y < h_; ++y) pass(buf, tmp, static_cast<size_t>(y) * w_, 1, w_);
    for (int x = 0; x < w_; ++x) pass(tmp, buf, x, w_, h_);
  }
  for (size_t i = 0; i < n; ++i) {
    float a = buf[i * 4 + 3];
    // The running sums can leave a tiny rounding remainder where nothing is visible; dividing by
    // it would produce wild colours, so these pixels become zero.
    float ia = a > 1e-6f ? 1 / a : 0;
    px_[i * 4 + 0] = toByte(buf[i * 4 + 0] * ia);
    px_[i * 4 + 1] = toByte(buf[i * 4 + 1] * ia);
    px_[i * 4 + 2] = toByte(buf[i * 4 + 2] * ia);
    px_[i * 4 + 3] = toByte(a);
  }
}

void Canvas::tint(Color c) {
  for (size_t i = 0; i < px_.size(); i += 4) {
    // toByte clamps, so factors above 1 brighten until the channel saturates at 255. The blend
    // mode plays no part.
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
    // Skips the source columns and rows cut off by the canvas edge: with ox = -5, painting starts
    // at column 0 and reading at source column 5.
    const uint8_t* srow = &src.px_[(static_cast<size_t>(py - oy) * src.w_ + (x0 - ox)) * 4];
    uint8_t* drow = &px_[(static_cast<size_t>(py) * w_ + x0) * 4];
    for (int px = x0; px < x1; ++px, srow += 4, drow += 4) {
      // over() requires a source alpha above 0. The cap on op keeps it from exceeding 1 as well.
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
  // Half the diagonal bounds the image at any rotation: a 30x40 source at scale 1 has half sides
  // 15 and 20 and reaches 25 pixels from the centre.
  float ext = std::sqrt(hw * hw + hh * hh);
  int x0 = std::max(0, static_cast<int>(std::floor(center.x - ext)));
  int y0 = std::max(0, static_cast<int>(std::floor(center.y - ext)));
  int x1 = std::min(w_, static_cast<int>(std::ceil(center.x + ext)));
  int y1 = std::min(h_, static_cast<int>(std::ceil(center.y + ext)));
  for (int py = y0; py < y1; ++py) {
    for (int px = x0; px < x1; ++px) {
      // Back to source pixel space, then sample the four neighbours premultiplied.
      float dx = px + 0.5f - center.x, dy = py + 0.5f - center.y;
      // Undoes the rotation, then the scale. The final -0.5 puts whole numbers on source pixel
      // centres: for a source 4 wide, unrotated at scale 1, dx = 0.5 gives u = 2, exactly pixel 2.
      float u = (dx * ca + dy * sa) / scale + src.w_ / 2.0f - 0.5f;
      float v = (-dx * sa + dy * ca) / scale + src.h_ / 2.0f - 0.5f;
      // Beyond this range none of the four neighbours lies in the source. Up to one pixel outside
      // is kept, because there the edge pixels mix with transparent ones and give a soft border.
      if (u < -1 || v < -1 || u > src.w_ || v > src.h_) continue;
      int iu = static_cast<int>(std::floor(u)), iv = static_cast<int>(std::floor(v));
      float fu = u - iu, fv = v - iv;
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        // Bit 0 of k picks the left or right neighbour, bit 1 the upper or lower one. The four
        // weights add up to 1, so acc[3] is the sampled alpha.
        int sx = iu + (k & 1), sy = iv + (k >> 1);
        float wgt = ((k & 1) ? fu : 1 - fu) * ((k >> 1) ? fv : 1 - fv);
        Color c = src.pixel(sx, sy);
        acc[0] += c.r * c.a * wgt;
        acc[1] += c.g * c.a * wgt;
        acc[2] += c.b * c.a * wgt;
        acc[3] += c.a * wgt;
      }
      if (acc[3] <= 1e-6f) continue;
      // Divides the alpha back out, since blendPixel expects straight colour. Opacity goes in as
      // coverage, where it is clamped to 1 and follows the blend mode.
      blendPixel(px, py, {acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], acc[3]}, opacity);
    }
  }
}

}  // namespace eng
