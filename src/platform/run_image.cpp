/*
 * Stores a picture as runs of equal pixels, leaving out clear ones, and draws it clipped and
 * tinted into a 32-bit frame. encode packs h + 1 row starts and then the runs into one block of
 * bytes; view checks such a block and points into it without copying, while adopt also takes
 * ownership. decode and draw index by the checked offsets alone, so the block must stay alive and
 * unchanged as long as the image uses it.
 */
#include "platform/run_image.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng {

void blendSpan(uint32_t* p, int n, uint32_t rgb, uint32_t alpha) {
  if (n <= 0 || alpha == 0) return;
  if (alpha >= 255) {
    std::fill(p, p + n, rgb & 0x00FFFFFFu);
    return;
  }
  // 8.8 fixed point: out = (dst * (256 - a) + src * a) >> 8, with a = alpha scaled to 0..256.
  const uint32_t a = alpha + (alpha >> 7), inv = 256 - a;
  // The source share is the same for the whole span, so it is worked out once. For source 200 over
  // 100 at alpha 128, a is 129 and the result is (100 * 127 + 200 * 129) >> 8 = 150.
  const uint32_t r = ((rgb >> 16) & 0xFF) * a, g = ((rgb >> 8) & 0xFF) * a, b = (rgb & 0xFF) * a;
  int k = 0;
#if defined(__SSE2__)
  // Four pixels at a time, each channel in a 16-bit lane: the sum never passes 255 * 256.
  const __m128i zero = _mm_setzero_si128(), vinv = _mm_set1_epi16(static_cast<short>(inv));
  const __m128i vsrc = _mm_set_epi16(0, static_cast<short>(r), static_cast<short>(g), static_cast<short>(b),
                                     0, static_cast<short>(r), static_cast<short>(g), static_cast<short>(b));
  for (; k + 4 <= n; k += 4) {
    // Unaligned load and store, because a span can start at any pixel.
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    __m128i lo = _mm_unpacklo_epi8(d, zero), hi = _mm_unpackhi_epi8(d, zero);
    lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, vinv), vsrc), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, vinv), vsrc), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k), _mm_packus_epi16(lo, hi));
  }
#endif
  // Finishes the last few pixels, or the whole span without SSE2, with the same colour arithmetic.
  for (; k < n; ++k) {
    const uint32_t d = p[k];
    p[k] = (((((d >> 16) & 0xFF) * inv + r) >> 8) << 16) | (((((d >> 8) & 0xFF) * inv + g) >> 8) << 8) |
           (((d & 0xFF) * inv + b) >> 8);
  }
}

// Returns false, leaving out untouched, on bad arguments or when the picture needs more than
// maxRuns runs. A row of A, A, clear, B becomes two runs: A at 0 with length 2, and B at 3 with
// length 1.
bool RunImage::encode(const uint32_t* argb, int w, int h, size_t maxRuns,
                      std::vector<uint8_t>* out) {
  if (!argb || !out || w <= 0 || h <= 0 || w > 65535 || h > 65535) return false;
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
      int end = x + 1;
      while (end < w && row[end] == c) ++end;
      if (runs.size() >= maxRuns) return false;
      runs.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(end - x), c});
      x = end;
    }
  }
  // The closing entry lets row y be read as rows[y] up to rows[y + 1], including the last row.
  rows[h] = static_cast<uint32_t>(runs.size());
  const size_t rowBytes = rows.size() * sizeof(uint32_t);
  out->resize(rowBytes + runs.size() * sizeof(Run));
  std::memcpy(out->data(), rows.data(), rowBytes);
  if (!runs.empty()) std::memcpy(out->data() + rowBytes, runs.data(), runs.size() * sizeof(Run));
  return true;
}

// Drops the earlier contents first, so a failed call leaves the image empty.
bool RunImage::view(const uint8_t* bytes, size_t size, int w, int h) {
  *this = RunImage();
  if (!bytes || w <= 0 || h <= 0 || w > 65535 || h > 65535) return false;
  // The table is read in place as 32-bit words, which needs this alignment.
  if (reinterpret_cast<uintptr_t>(bytes) % alignof(uint32_t) != 0) return false;
  const size_t rowBytes = (static_cast<size_t>(h) + 1) * sizeof(uint32_t);
  if (size < rowBytes || (size - rowBytes) % sizeof(Run) != 0) return false;
  const auto* rows = reinterpret_cast<const uint32_t*>(bytes);
  const auto* runs = reinterpret_cast<const Run*>(bytes + rowBytes);
  const size_t n = (size - rowBytes) / sizeof(Run);
  // A damaged block must never send a draw outside the picture.
  if (rows[0] != 0 || rows[h] != n) return false;
  for (int y = 0; y < h; ++y) {
    // Starts that never fall, with the ends checked above, keep every run index within the table.
    if (rows[y + 1] < rows[y]) return false;
    int edge = 0;
    for (uint32_t i = rows[y]; i < rows[y + 1]; ++i) {
      const Run& r = runs[i];
      // Runs must be in order, not overlap and end within the width.
      if (r.len == 0 || r.x < edge || r.x + r.len > w) return false;
      edge = r.x + r.len;
    }
  }
  rows_ = rows;
  runs_ = runs;
  runCount_ = n;
  w_ = w;
  h_ = h;
  describe();
  return true;
}

bool RunImage::adopt(std::vector<uint8_t> bytes, int w, int h) {
  // Held in a local because view resets the whole object, own_ included.
  std::vector<uint8_t> keep = std::move(bytes);
  if (!view(keep.data(), keep.size(), w, h)) return false;
  own_ = std::move(keep);  // moving a vector keeps its buffer, so the view stays valid
  return true;
}

void RunImage::describe() {
  opaque_ = true;
  uniform_ = true;
  first_ = runCount_ ? runs_[0].argb : 0;
  // Runs in a row do not overlap, so their lengths add up to w_ exactly when no pixel is clear.
  // Any gap makes the picture neither opaque nor uniform.
  for (int y = 0; y < h_; ++y) {
    int covered = 0;
    for (uint32_t i = rows_[y]; i < rows_[y + 1]; ++i) {
      const Run& r = runs_[i];
      covered += r.len;
      if ((r.argb >> 24) != 0xFF) opaque_ = false;
      if (r.argb != first_) uniform_ = false;
    }
    if (covered != w_) opaque_ = uniform_ = false;
  }
}

// out must have room for w_ * h_ pixels; those outside the runs become 0.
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

// The clip must lie inside the frame, since nothing here knows the frame's size. pitch is counted
// in pixels, not bytes.
void RunImage::draw(uint32_t* frame, int pitch, Clip clip, int x, int y, Tint tint) const {
  if (empty() || !frame || tint.a == 0) return;
  const int y0 = std::max(clip.y0, y), y1 = std::min(clip.y1, y + h_);
  const int cx0 = std::max(clip.x0, x), cx1 = std::min(clip.x1, x + w_);
  if (y0 >= y1 || cx0 >= cx1) return;
  const bool plain = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
  for (int fy = y0; fy < y1; ++fy) {
    const int sy = fy - y;
    uint32_t* row = frame + static_cast<size_t>(fy) * pitch;
    for (uint32_t i = rows_[sy]; i < rows_[sy + 1]; ++i) {
      const Run& r = runs_[i];
      // Cuts the run to the visible columns; a0 >= a1 means nothing of it is left.
      const int a0 = std::max(cx0, x + r.x), a1 = std::min(cx1, x + r.x + r.len);
      if (a0 >= a1) continue;
      uint32_t c = r.argb, ca = c >> 24;
      if (!plain) {
        // Colour and alpha modulation, rounded as the blitters round them.
        const uint32_t cr = ((c >> 16) & 0xFF) * tint.r / 255, cg = ((c >> 8) & 0xFF) * tint.g / 255,
                       cb = (c & 0xFF) * tint.b / 255;
        // Adding 127 rounds to nearest: 128 at tint 128 gives 16511 / 255 = 64.
        ca = (ca * tint.a + 127) / 255;
        c = (cr << 16) | (cg << 8) | cb;
      }
      blendSpan(row + a0, a1 - a0, c, ca);
    }
  }
}

}  // namespace eng
