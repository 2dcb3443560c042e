#include "engine/render/image_ops.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

struct Premul {
  float a, r, g, b;
};

inline Premul premul(uint32_t p) {
  float a = static_cast<float>(p >> 24) * (1.0f / 255);
  return {a, ((p >> 16) & 0xFF) * a, ((p >> 8) & 0xFF) * a, (p & 0xFF) * a};
}

// std::lround (halves away from zero) for the finite values of a channel, without a call into
// the maths library for each: a resampled full-screen copy rounds four million of them.
inline long roundAway(float x) {
  if (!(std::fabs(x) < 1e9f)) return std::lround(x);
  const long t = static_cast<long>(x);           // toward zero
  const float rest = x - static_cast<float>(t);  // exact: x and t share their leading bits
  return t + static_cast<long>(rest >= 0.5f) - static_cast<long>(rest <= -0.5f);
}

inline uint32_t straight(float a, float r, float g, float b) {
  if (!(a > 0.5f / 255)) return 0;
  float inv = 1.0f / a;
  auto ch = [&](float v) {
    long c = roundAway(v * inv);
    return static_cast<uint32_t>(std::clamp(c, 0L, 255L));
  };
  uint32_t ab = static_cast<uint32_t>(std::clamp(roundAway(a * 255), 0L, 255L));
  return (ab << 24) | (ch(r) << 16) | (ch(g) << 8) | ch(b);
}

// Filter taps along one axis from n source pixels to m: a tent widened when shrinking, so a
// smaller copy averages what it covers instead of skipping pixels. Edges are clamped.
struct Taps {
  std::vector<int> first, count;
  std::vector<int> index;
  std::vector<float> weight;
};

Taps makeTaps(int n, int m) {
  Taps t;
  t.first.resize(m);
  t.count.resize(m);
  const double scale = static_cast<double>(m) / n;
  const double radius = std::max(1.0, 1.0 / scale);
  for (int i = 0; i < m; ++i) {
    const double c = (i + 0.5) / scale - 0.5;
    const int lo = static_cast<int>(std::floor(c - radius)) + 1;
    const int hi = static_cast<int>(std::ceil(c + radius)) - 1;
    t.first[i] = static_cast<int>(t.index.size());
    double sum = 0;
    const size_t start = t.weight.size();
    for (int j = lo; j <= hi; ++j) {
      double w = 1.0 - std::fabs(j - c) / radius;
      if (w <= 0) continue;
      t.index.push_back(std::clamp(j, 0, n - 1));
      t.weight.push_back(static_cast<float>(w));
      sum += w;
    }
    if (t.weight.size() ==
        start) {  // c sits exactly between taps that both weigh 0: never, but safe
      t.index.push_back(std::clamp(static_cast<int>(std::lround(c)), 0, n - 1));
      t.weight.push_back(1);
      sum = 1;
    }
    for (size_t k = start; k < t.weight.size(); ++k)
      t.weight[k] = static_cast<float>(t.weight[k] / sum);
    t.count[i] = static_cast<int>(t.weight.size() - start);
  }
  return t;
}

// Output pixel x of a row: its taps over the row's premultiplied pixels, summed in tap order.
inline Premul tapSum(const Taps& tx, const Premul* line, int x) {
  Premul acc{0, 0, 0, 0};
  const int f = tx.first[x];
  for (int k = 0; k < tx.count[x]; ++k) {
    const Premul& p = line[tx.index[f + k]];
    const float wt = tx.weight[f + k];
    acc.a += p.a * wt;
    acc.r += p.r * wt;
    acc.g += p.g * wt;
    acc.b += p.b * wt;
  }
  return acc;
}

}  // namespace

void stretchRowsArgb(const uint32_t* src, int pitch, int sw, int w, int h, bool fx, bool fy,
                     uint32_t orMask, int y0, int y1, uint32_t* out) {
  const Taps tx = makeTaps(sw, w);
  std::vector<Premul> line(sw);
  for (int y = std::max(0, y0); y < std::min(h, y1); ++y) {
    const uint32_t* row = src + static_cast<size_t>(y) * pitch;
    for (int x = 0; x < sw; ++x) line[x] = premul(row[x] | orMask);
    uint32_t* o = out + static_cast<size_t>(fy ? h - 1 - y : y) * w;
    for (int x = 0; x < w; ++x) {
      const Premul acc = tapSum(tx, line.data(), x);
      o[fx ? w - 1 - x : x] = straight(acc.a, acc.r, acc.g, acc.b);
    }
  }
}

// src (straight ARGB, pitch in pixels) resized to w x h, mirrored as asked; straight ARGB out.
std::vector<uint32_t> resizeArgb(const uint32_t* src, int pitch, int sw, int sh, int w, int h,
                                 bool fx, bool fy, uint32_t orMask) {
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  if (w == sw && h == sh) {  // only mirrored
    for (int y = 0; y < h; ++y) {
      const uint32_t* row = src + static_cast<size_t>(fy ? h - 1 - y : y) * pitch;
      uint32_t* o = &out[static_cast<size_t>(y) * w];
      for (int x = 0; x < w; ++x) o[x] = row[fx ? w - 1 - x : x] | orMask;
    }
    return out;
  }
  if (h == sh) {  // the columns keep their size: row by row
    stretchRowsArgb(src, pitch, sw, w, h, fx, fy, orMask, 0, h, out.data());
    return out;
  }
  const Taps tx = makeTaps(sw, w), ty = makeTaps(sh, h);
  // Rows first (premultiplied, so clear pixels lend no colour), then columns.
  std::vector<float> rows(static_cast<size_t>(w) * sh * 4);  // a, r, g, b of each pixel
  std::vector<Premul> line(sw);
  for (int y = 0; y < sh; ++y) {
    const uint32_t* row = src + static_cast<size_t>(y) * pitch;
    for (int x = 0; x < sw; ++x) line[x] = premul(row[x] | orMask);
    float* o = &rows[static_cast<size_t>(y) * w * 4];
    for (int x = 0; x < w; ++x) {
      const Premul acc = tapSum(tx, line.data(), x);
      o[4 * x] = acc.a;
      o[4 * x + 1] = acc.r;
      o[4 * x + 2] = acc.g;
      o[4 * x + 3] = acc.b;
    }
  }
  // Tap by tap over a whole row (the same sums, in the same order, for every pixel), so the
  // inner loop runs along memory.
  std::vector<float> acc(static_cast<size_t>(w) * 4);
  for (int y = 0; y < h; ++y) {
    uint32_t* o = &out[static_cast<size_t>(fy ? h - 1 - y : y) * w];
    const int f = ty.first[y];
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (int k = 0; k < ty.count[y]; ++k) {
      const float* p = &rows[static_cast<size_t>(ty.index[f + k]) * w * 4];
      const float wt = ty.weight[f + k];
      float* a = acc.data();
      for (size_t i = 0; i < acc.size(); ++i) a[i] += p[i] * wt;
    }
    for (int x = 0; x < w; ++x) {
      const float* a = &acc[static_cast<size_t>(x) * 4];
      o[fx ? w - 1 - x : x] = straight(a[0], a[1], a[2], a[3]);
    }
  }
  return out;
}

int turnIndex(float deg) {
  double a = std::fmod(static_cast<double>(deg), 360.0);
  if (a < 0) a += 360;
  return static_cast<int>(std::lround(a / kTurnStep)) % kTurns;
}

// The bounding box of a w x h image turned by deg.
void turnedSize(int w, int h, float deg, int* tw, int* th) {
  const double r = deg * 3.14159265358979323846 / 180;
  const double c = std::fabs(std::cos(r)), s = std::fabs(std::sin(r));
  *tw = std::max(1, static_cast<int>(std::ceil(w * c + h * s - 1e-3)));
  *th = std::max(1, static_cast<int>(std::ceil(w * s + h * c - 1e-3)));
}

// src (straight ARGB, w x h) turned counter-clockwise (as seen) about its centre into tw x th,
// bilinear, clear outside the image so the edges come out smooth.
std::vector<uint32_t> turnArgb(const std::vector<uint32_t>& src, int w, int h, float deg, int tw,
                               int th) {
  std::vector<uint32_t> out(static_cast<size_t>(tw) * th, 0);
  const double r = deg * 3.14159265358979323846 / 180;
  const float c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
  auto at = [&](int x, int y) -> Premul {
    if (x < 0 || y < 0 || x >= w || y >= h) return {0, 0, 0, 0};
    return premul(src[static_cast<size_t>(y) * w + x]);
  };
  for (int y = 0; y < th; ++y) {
    const float py = y + 0.5f - th * 0.5f;
    for (int x = 0; x < tw; ++x) {
      const float px = x + 0.5f - tw * 0.5f;
      // Where this pixel was before the turn (y down, so a visual counter-clockwise turn).
      const float sx = px * c - py * s + w * 0.5f - 0.5f;
      const float sy = px * s + py * c + h * 0.5f - 0.5f;
      if (sx <= -1 || sy <= -1 || sx >= w || sy >= h) continue;
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const float ax = sx - x0, ay = sy - y0;
      const Premul p00 = at(x0, y0), p10 = at(x0 + 1, y0), p01 = at(x0, y0 + 1),
                   p11 = at(x0 + 1, y0 + 1);
      const float w00 = (1 - ax) * (1 - ay), w10 = ax * (1 - ay), w01 = (1 - ax) * ay,
                  w11 = ax * ay;
      out[static_cast<size_t>(y) * tw + x] =
          straight(p00.a * w00 + p10.a * w10 + p01.a * w01 + p11.a * w11,
                   p00.r * w00 + p10.r * w10 + p01.r * w01 + p11.r * w11,
                   p00.g * w00 + p10.g * w10 + p01.g * w01 + p11.g * w11,
                   p00.b * w00 + p10.b * w10 + p01.b * w01 + p11.b * w11);
    }
  }
  return out;
}

}  // namespace eng
