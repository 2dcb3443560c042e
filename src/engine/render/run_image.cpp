#include "engine/render/run_image.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>

#include <atomic>
#define HERORUN_AVX2_BLEND 1
#endif

namespace eng {

#if defined(HERORUN_AVX2_BLEND)
namespace {
// Whether the processor and the system run AVX2, asked once a process (-1: not yet): the
// compiler's built-in for it would run a constructor of CPUID calls at every start, and CPUID
// is slow in a virtual machine.
std::atomic<int> avx2Known{-1};

bool haveAvx2() {
  int known = avx2Known.load(std::memory_order_relaxed);
  if (known < 0) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    bool yes = false;
    if (__get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_OSXSAVE) != 0 && (c & bit_AVX) != 0) {
      unsigned lo = 0, hi = 0;
      __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));  // the system saves the wide registers
      yes = (lo & 6) == 6 && __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
    }
    known = yes ? 1 : 0;
    avx2Known.store(known, std::memory_order_relaxed);
  }
  return known == 1;
}

// blendSpan's loop eight pixels at a time, on processors that have AVX2 (the same sums, lane
// for lane): a dim over the whole frame is a million pixels. Returns how many it did.
__attribute__((target("avx2"))) int blendEights(uint32_t* p, int n, uint32_t inv, uint32_t r,
                                                uint32_t g, uint32_t b) {
  const auto sr = static_cast<short>(r), sg = static_cast<short>(g), sb = static_cast<short>(b);
  const __m256i zero = _mm256_setzero_si256(), vinv = _mm256_set1_epi16(static_cast<short>(inv));
  const __m256i vsrc = _mm256_set_epi16(0, sr, sg, sb, 0, sr, sg, sb, 0, sr, sg, sb, 0, sr, sg, sb);
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
    __m256i lo = _mm256_unpacklo_epi8(d, zero), hi = _mm256_unpackhi_epi8(d, zero);
    lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(lo, vinv), vsrc), 8);
    hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(hi, vinv), vsrc), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + k), _mm256_packus_epi16(lo, hi));
  }
  return k;
}
}  // namespace
#endif

void blendSpan(uint32_t* p, int n, uint32_t rgb, uint32_t alpha) {
  if (n <= 0 || alpha == 0) return;
  if (alpha >= 255) {
    std::fill(p, p + n, rgb & 0x00FFFFFFu);
    return;
  }
  // 8.8 fixed point: out = (dst * (256 - a) + src * a) >> 8, with a = alpha scaled to 0..256.
  const uint32_t a = alpha + (alpha >> 7), inv = 256 - a;
  const uint32_t r = ((rgb >> 16) & 0xFF) * a, g = ((rgb >> 8) & 0xFF) * a, b = (rgb & 0xFF) * a;
  int k = 0;
#if defined(HERORUN_AVX2_BLEND)
  if (n >= 64 && haveAvx2()) k = blendEights(p, n, inv, r, g, b);
#endif
#if defined(__SSE2__)
  // Four pixels at a time, each channel in a 16-bit lane: the sum never passes 255 * 256.
  const __m128i zero = _mm_setzero_si128(), vinv = _mm_set1_epi16(static_cast<short>(inv));
  const __m128i vsrc =
      _mm_set_epi16(0, static_cast<short>(r), static_cast<short>(g), static_cast<short>(b), 0,
                    static_cast<short>(r), static_cast<short>(g), static_cast<short>(b));
  for (; k + 4 <= n; k += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    __m128i lo = _mm_unpacklo_epi8(d, zero), hi = _mm_unpackhi_epi8(d, zero);
    lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, vinv), vsrc), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, vinv), vsrc), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; k < n; ++k) {
    const uint32_t d = p[k];
    p[k] = (((((d >> 16) & 0xFF) * inv + r) >> 8) << 16) |
           (((((d >> 8) & 0xFF) * inv + g) >> 8) << 8) | (((d & 0xFF) * inv + b) >> 8);
  }
}

bool RunImage::encode(const uint32_t* argb, int w, int h, size_t maxRuns,
                      std::vector<uint8_t>* out) {
  // Run stores its start and length in 16 bits, hence the limit of 65535.
  if (!argb || !out || w <= 0 || h <= 0 || w > 65535 || h > 65535) return false;
  // Row y owns runs rows[y] up to rows[y + 1]; the extra entry gives the last row an end too.
  std::vector<uint32_t> rows(static_cast<size_t>(h) + 1);
  std::vector<Run> runs;
  for (int y = 0; y < h; ++y) {
    rows[y] = static_cast<uint32_t>(runs.size());
    const uint32_t* row = argb + static_cast<size_t>(y) * w;
    int x = 0;
    while (x < w) {
      const uint32_t c = row[x];
      if ((c >> 24) == 0) {  // clear: left out
        ++x;
        continue;
      }
      // Alpha is part of the comparison. A row of clear, A, A, B, clear becomes {1, 2, A} and {3,
      // 1, B}.
      int end = x + 1;
      while (end < w && row[end] == c) ++end;
      // Exactly maxRuns runs are still accepted, and giving up here leaves out untouched.
      if (runs.size() >= maxRuns) return false;
      runs.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(end - x), c});
      x = end;
    }
  }
  rows[h] = static_cast<uint32_t>(runs.size());
  const size_t rowBytes = rows.size() * sizeof(uint32_t);
  out->resize(rowBytes + runs.size() * sizeof(Run));
  std::memcpy(out->data(), rows.data(), rowBytes);
  if (!runs.empty()) std::memcpy(out->data() + rowBytes, runs.data(), runs.size() * sizeof(Run));
  return true;
}

bool RunImage::view(const uint8_t* bytes, size_t size, int w, int h) {
  *this = RunImage();
  if (!bytes || w <= 0 || h <= 0 || w > 65535 || h > 65535) return false;
  if (reinterpret_cast<uintptr_t>(bytes) % alignof(uint32_t) != 0) return false;
  const size_t rowBytes = (static_cast<size_t>(h) + 1) * sizeof(uint32_t);
  if (size < rowBytes || (size - rowBytes) % sizeof(Run) != 0) return false;
  const auto* rows = reinterpret_cast<const uint32_t*>(bytes);
  const auto* runs = reinterpret_cast<const Run*>(bytes + rowBytes);
  const size_t n = (size - rowBytes) / sizeof(Run);
  // A damaged block must never send a draw outside the picture. The same pass tells whether
  // the picture is opaque or one colour.
  if (rows[0] != 0 || rows[h] != n) return false;
  const uint32_t first = n ? runs[0].argb : 0;
  bool opaque = true, uniform = true;
  std::vector<uint16_t> solid(static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    if (rows[y + 1] < rows[y]) return false;
    int edge = 0, covered = 0;
    bool rowSolid = rows[y + 1] > rows[y];
    for (uint32_t i = rows[y]; i < rows[y + 1]; ++i) {
      const Run& r = runs[i];
      if (r.len == 0 || r.x < edge || r.x + r.len > w) return false;
      rowSolid = rowSolid && (r.argb >> 24) == 0xFF && (i == rows[y] || r.x == edge);
      edge = r.x + r.len;
      covered += r.len;
      opaque = opaque && (r.argb >> 24) == 0xFF;
      uniform = uniform && r.argb == first;
    }
    if (covered != w) opaque = uniform = false;
    if (rowSolid) solid[y] = static_cast<uint16_t>(edge);
  }
  rows_ = rows;
  runs_ = runs;
  runCount_ = n;
  w_ = w;
  h_ = h;
  opaque_ = opaque;
  uniform_ = uniform;
  first_ = first;
  solid_ = std::move(solid);
  return true;
}

bool RunImage::adopt(std::vector<uint8_t> bytes, int w, int h) {
  std::vector<uint8_t> keep = std::move(bytes);
  // view resets the whole object, own_ included, so the buffer stays in a local until it returns.
  if (!view(keep.data(), keep.size(), w, h)) return false;
  own_ = std::move(keep);  // moving a vector keeps its buffer, so the view stays valid
  return true;
}

// out needs room for w_ * h_ pixels. Clear pixels come back as 0, whatever colour bits they had
// before encoding.
void RunImage::decode(uint32_t* out) const {
  if (empty()) return;
  for (int y = 0; y < h_; ++y) {
    uint32_t* row = out + static_cast<size_t>(y) * w_;
    std::fill(row, row + w_, 0u);
    for (uint32_t i = rows_[y]; i < rows_[y + 1]; ++i) {
      const Run& r = runs_[i];
      std::fill(row + r.x, row + r.x + r.len, r.argb);
    }
  }
}

namespace {
// One colour over a span too short for blendSpan's set-up to pay.
inline void blendShort(uint32_t* p, int n, uint32_t rgb, uint32_t alpha) {
  const uint32_t a = alpha + (alpha >> 7), inv = 256 - a;
  // Red and blue share one multiply: blue's sum stays at or below 0xFF00 and cannot carry into
  // red. The masks then drop the fraction bits, giving the same channel values as blendSpan.
  const uint32_t srb = (rgb & 0xFF00FF) * a, sg = (rgb & 0x00FF00) * a;
  for (int k = 0; k < n; ++k) {
    const uint32_t d = p[k];
    p[k] = ((((d & 0xFF00FF) * inv + srb) >> 8) & 0xFF00FF) |
           ((((d & 0x00FF00) * inv + sg) >> 8) & 0x00FF00);
  }
}

// Opaque pixels are stored as given, so callers must clear the top byte of rgb first.
inline void put(uint32_t* p, int n, uint32_t rgb, uint32_t alpha) {
  if (alpha >= 255) {
    if (n < 8) {
      for (int k = 0; k < n; ++k) p[k] = rgb;
    } else {
      std::fill(p, p + n, rgb);
    }
  } else if (alpha != 0) {
    if (n < 8)
      blendShort(p, n, rgb, alpha);
    else
      blendSpan(p, n, rgb, alpha);
  }
}
}  // namespace

void RunImage::draw(uint32_t* frame, int pitch, Clip clip, int x, int y, Tint tint) const {
  if (empty() || !frame || tint.a == 0) return;
  const int y0 = std::max(clip.y0, y), y1 = std::min(clip.y1, y + h_);
  const int cx0 = std::max(clip.x0, x), cx1 = std::min(clip.x1, x + w_);
  if (y0 >= y1 || cx0 >= cx1) return;
  const bool plain = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
  const bool whole = cx0 == x && cx1 == x + w_;
  // Rows pay where runs are short: under 32 pixels on average.
  if (plain && opaque_ && rgb_.empty() && ++plainDraws_ >= 2 &&
      runCount_ * 32 > static_cast<size_t>(w_) * h_) {
    rgb_.resize(static_cast<size_t>(w_) * h_);
    decode(rgb_.data());
    for (uint32_t& px : rgb_) px &= 0x00FFFFFFu;
  }
  if (plain && !rgb_.empty()) {
    const size_t n = static_cast<size_t>(cx1 - cx0) * sizeof(uint32_t);
    for (int fy = y0; fy < y1; ++fy)
      std::memcpy(frame + static_cast<size_t>(fy) * pitch + cx0,
                  rgb_.data() + static_cast<size_t>(fy - y) * w_ + (cx0 - x), n);
    return;
  }
  if (plain && whole) {
    // Untinted and not cut at the sides, as backdrops are: most runs are a pixel or two.
    for (int fy = y0; fy < y1; ++fy) {
      uint32_t* row = frame + static_cast<size_t>(fy) * pitch + x;
      const Run* r = runs_ + rows_[fy - y];
      const Run* end = runs_ + rows_[fy - y + 1];
#if defined(__SSE2__)
      if (const int solidEnd = solid_[fy - y]) {
        // Opaque runs side by side up to solidEnd: each is stored in whole blocks of 16 pixels,
        // the last block spilling into the runs after it, which store their own colour over the
        // spill in turn. A length-dependent loop per run costs more than the spilt stores. Only
        // runs whose blocks would pass solidEnd are stored exactly.
        for (; r < end; ++r) {
          const uint32_t rgb = r->argb & 0x00FFFFFFu;
          uint32_t* p = row + r->x;
          const int len = r->len;
          if (r->x + ((len + 15) & ~15) <= solidEnd) {
            const __m128i v = _mm_set1_epi32(static_cast<int>(rgb));
            int k = 0;
            do {
              _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k), v);
              _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k + 4), v);
              _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k + 8), v);
              _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k + 12), v);
              k += 16;
            } while (k < len);
          } else {
            std::fill(p, p + len, rgb);
          }
        }
        continue;
      }
#endif
      for (; r < end; ++r) {
        const uint32_t c = r->argb, ca = c >> 24;
        uint32_t* p = row + r->x;
        if (ca == 255) {
          const uint32_t rgb = c & 0x00FFFFFFu;
          if (r->len < 8) {
            for (int k = 0; k < r->len; ++k) p[k] = rgb;
          } else {
            std::fill(p, p + r->len, rgb);
          }
        } else {
          put(p, r->len, c & 0x00FFFFFFu, ca);
        }
      }
    }
    return;
  }
  // Colour modulation, rounded as the blitters round it; runs of a picture share few colours
  // (words are one colour at many alphas), so the last one is remembered.
  uint32_t lastIn = 0, lastOut = 0;
  bool known = false;
  for (int fy = y0; fy < y1; ++fy) {
    uint32_t* row = frame + static_cast<size_t>(fy) * pitch;
    const Run* r = runs_ + rows_[fy - y];
    const Run* end = runs_ + rows_[fy - y + 1];
    for (; r < end; ++r) {
      int a0 = x + r->x, a1 = a0 + r->len;
      if (!whole) {
        a0 = std::max(a0, cx0);
        a1 = std::min(a1, cx1);
        if (a0 >= a1) continue;
      }
      uint32_t rgb = r->argb & 0x00FFFFFFu, ca = r->argb >> 24;
      if (!plain) {
        if (!known || rgb != lastIn) {
          lastIn = rgb;
          lastOut = ((((rgb >> 16) & 0xFF) * tint.r / 255) << 16) |
                    ((((rgb >> 8) & 0xFF) * tint.g / 255) << 8) | ((rgb & 0xFF) * tint.b / 255);
          known = true;
        }
        rgb = lastOut;
        ca = (ca * tint.a + 127) / 255;
      }
      put(row + a0, a1 - a0, rgb, ca);
    }
  }
}

}  // namespace eng
