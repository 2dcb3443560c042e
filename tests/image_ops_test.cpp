// Resampling: the row-at-a-time column pass and the rounding without library calls make the
// very pixels the straightforward pass made (kept below as the reference), for every size,
// mirror and alpha, so copies already kept on disk stay right.
#include "engine/render/image_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Alpha runs from 0 to 1, the colours from 0 to 255 already multiplied by it: 0x80FF0000 gives a =
// 0.502 and r = 128.
struct Premul {
  float a, r, g, b;
};

// Averaging premultiplied colours keeps the hidden colour of a clear pixel from bleeding into its
// neighbours.
Premul premul(uint32_t p) {
  float a = static_cast<float>(p >> 24) * (1.0f / 255);
  return {a, ((p >> 16) & 0xFF) * a, ((p >> 8) & 0xFF) * a, (p & 0xFF) * a};
}

uint32_t straight(float a, float r, float g, float b) {
  // Below half a step of 8-bit alpha the pixel is fully clear; leaving here also keeps the
  // division below away from zero. Written with "not", the test catches NaN as well.
  if (!(a > 0.5f / 255)) return 0;
  float inv = 1.0f / a;
  auto ch = [&](float v) {
    // Float error can push a channel past 255, and without the clamp it would spill into the next
    // channel's bits.
    long c = std::lround(v * inv);
    return static_cast<uint32_t>(std::clamp(c, 0L, 255L));
  };
  uint32_t ab = static_cast<uint32_t>(std::clamp(std::lround(a * 255), 0L, 255L));
  return (ab << 24) | (ch(r) << 16) | (ch(g) << 8) | ch(b);
}

// The taps of all output pixels lie end to end in index and weight; those of pixel i are the
// count[i] entries from first[i].
struct Taps {
  std::vector<int> first, count, index;
  std::vector<float> weight;
};

// Tent filter from n source pixels to m output pixels. Enlarging has radius 1, shrinking n / m, so
// that every source pixel is covered. For 160 to 1280, output 0 has its centre c at -0.4375 and
// takes j = -1 with weight 0.4375 and j = 0 with 0.5625.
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
      // Positions outside the source repeat the edge pixel, so the same index can occur twice, as
      // for j = -1 and 0 in the example above.
      t.index.push_back(std::clamp(j, 0, n - 1));
      t.weight.push_back(static_cast<float>(w));
      sum += w;
    }
    if (t.weight.size() == start) {
      t.index.push_back(std::clamp(static_cast<int>(std::lround(c)), 0, n - 1));
      t.weight.push_back(1);
      sum = 1;
    }
    // Weights are scaled to add up to 1, so a flat area keeps its colour, also where shrinking
    // gives a larger sum.
    for (size_t k = start; k < t.weight.size(); ++k)
      t.weight[k] = static_cast<float>(t.weight[k] / sum);
    t.count[i] = static_cast<int>(t.weight.size() - start);
  }
  return t;
}

// The resampling as it was: one pixel at a time, every tap, then back to straight alpha.
std::vector<uint32_t> reference(const std::vector<uint32_t>& src, int sw, int sh, int w, int h,
                                bool fx, bool fy, uint32_t orMask) {
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  // An unchanged size is a plain copy with no trip through floats, so a clear pixel keeps its
  // hidden colour here, while straight() would make it 0.
  if (w == sw && h == sh) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        out[static_cast<size_t>(y) * w + x] =
            src[static_cast<size_t>(fy ? h - 1 - y : y) * sw + (fx ? w - 1 - x : x)] | orMask;
    return out;
  }
  // The horizontal pass runs even when only the height changes; at equal widths each pixel then
  // gets a single tap of weight 1.
  const Taps tx = makeTaps(sw, w), ty = h == sh ? Taps{} : makeTaps(sh, h);
  std::vector<Premul> rows(static_cast<size_t>(w) * sh);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < w; ++x) {
      Premul acc{0, 0, 0, 0};
      for (int k = 0; k < tx.count[x]; ++k) {
        // The mask goes in before premultiplying: with 0xFF000000 the pixel counts as opaque and
        // its colour has full weight.
        const Premul p =
            premul(src[static_cast<size_t>(y) * sw + tx.index[tx.first[x] + k]] | orMask);
        const float wt = tx.weight[tx.first[x] + k];
        acc.a += p.a * wt;
        acc.r += p.r * wt;
        acc.g += p.g * wt;
        acc.b += p.b * wt;
      }
      rows[static_cast<size_t>(y) * w + x] = acc;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Premul acc{0, 0, 0, 0};
      if (h == sh) {
        acc = rows[static_cast<size_t>(y) * w + x];
      } else {
        for (int k = 0; k < ty.count[y]; ++k) {
          const Premul& p = rows[static_cast<size_t>(ty.index[ty.first[y] + k]) * w + x];
          const float wt = ty.weight[ty.first[y] + k];
          acc.a += p.a * wt;
          acc.r += p.r * wt;
          acc.g += p.g * wt;
          acc.b += p.b * wt;
        }
      }
      // Mirroring only changes where the pixel is written; the taps are worked out for the
      // unmirrored picture.
      out[static_cast<size_t>(fy ? h - 1 - y : y) * w + (fx ? w - 1 - x : x)] =
          straight(acc.a, acc.r, acc.g, acc.b);
    }
  return out;
}

TEST(ImageOps, ResizeMakesTheSamePixelsAsThePlainPass) {
  struct Case {
    int sw, sh, w, h;
  };
  // Up, down, one axis only, odd ratios, and the hurt vignette's 8x.
  const Case cases[] = {{160, 90, 1280, 720}, {96, 96, 40, 40}, {64, 30, 64, 77},
                        {50, 50, 17, 50},     {33, 21, 100, 9}, {7, 5, 640, 470},
                        {640, 470, 600, 420}, {1, 1, 3, 300},   {300, 2, 1, 1},
                        {128, 72, 156, 72}};
  // A fixed seed gives the same pixels in every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    std::vector<uint32_t> src(static_cast<size_t>(c.sw) * c.sh);
    for (uint32_t& p : src) {
      const uint32_t pick = rng() % 4;  // clear, opaque, or any alpha (1 and 254 included)
      const uint32_t a = pick == 0   ? 0
                         : pick == 1 ? 255
                                     : (pick == 2 ? 1 + rng() % 2 * 253 : rng() % 256);
      p = (a << 24) | (rng() & 0xFFFFFF);
    }
    // The three bits of m go through all combinations: m = 5 mirrors x and forces full alpha.
    for (int m = 0; m < 8; ++m) {
      const bool fx = m & 1, fy = m & 2;
      const uint32_t orMask = m & 4 ? 0xFF000000u : 0;
      EXPECT_EQ(eng::resizeArgb(src.data(), c.sw, c.sw, c.sh, c.w, c.h, fx, fy, orMask),
                reference(src, c.sw, c.sh, c.w, c.h, fx, fy, orMask))
          << c.sw << "x" << c.sh << " -> " << c.w << "x" << c.h << " mirror " << m;
      if (c.h != c.sh) continue;
      // Only widened or narrowed: made in bands of uneven height (a large copy made a band a
      // pass), the same pixels.
      std::vector<uint32_t> banded(static_cast<size_t>(c.w) * c.h, 0x12345678u);
      // Bands are 1, 3, 5, 7, 2, 4, 6, 8 rows high, then 3 again. The last one may reach past the
      // picture: with 50 rows it is asked for 44 to 51. A row left out would keep the fill value
      // and fail the comparison.
      for (int y = 0, band = 1; y < c.h; y += band, band = band % 7 + 2)
        eng::stretchRowsArgb(src.data(), c.sw, c.sw, c.w, c.h, fx, fy, orMask, y, y + band,
                             banded.data());
      EXPECT_EQ(banded, reference(src, c.sw, c.sh, c.w, c.h, fx, fy, orMask))
          << "in bands: " << c.sw << "x" << c.sh << " -> " << c.w << "x" << c.h << " mirror " << m;
    }
  }
}

}  // namespace
