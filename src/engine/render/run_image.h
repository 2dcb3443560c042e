#pragma once
// RunImage: a picture kept as runs of one colour per row, with fully clear pixels left out.
// Painted backdrops and panels are mostly flat colours and clear space, so this form is many
// times smaller than their pixels and is drawn with plain fills instead of per-pixel copies.
//
// The bytes are one block (so the sprite cache can keep it on disk and map it back):
//   uint32 rowStart[h + 1]   index of each row's first run; rowStart[h] = number of runs
//   Run    runs[n]           {uint16 x, uint16 len, uint32 argb}, left to right, not overlapping
// Colours are straight (not premultiplied) ARGB.
//
//   std::vector<uint8_t> bytes;
//   if (RunImage::encode(argb, w, h, w * h / 8, &bytes)) {      // false: it does not pay
//     RunImage img;
//     img.view(bytes.data(), bytes.size(), w, h);               // checks the block
//     img.draw(framePixels, framePitch, clip, x, y, tint);
//   }
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

// Blends one colour (0x00RRGGBB) with alpha 0..255 over n pixels of an RGB888 row.
void blendSpan(uint32_t* p, int n, uint32_t rgb, uint32_t alpha);

class RunImage {
 public:
  struct Run {
    uint16_t x, len;
    uint32_t argb;
  };
  struct Tint {
    uint8_t r = 255, g = 255, b = 255, a = 255;
  };
  struct Clip {
    int x0, y0, x1, y1;  // half-open, in frame pixels
  };

  RunImage() = default;
  RunImage(RunImage&&) noexcept = default;
  RunImage& operator=(RunImage&&) noexcept = default;
  RunImage(const RunImage&) = delete;  // a copy would point into the other one's bytes
  RunImage& operator=(const RunImage&) = delete;

  // Encodes w x h straight ARGB pixels (rows of w). False when it would take more than maxRuns
  // runs, or the size does not fit the format (sides up to 65535).
  static bool encode(const uint32_t* argb, int w, int h, size_t maxRuns, std::vector<uint8_t>* out);

  // Uses `bytes` (not copied: they must outlive this) after checking that they form a whole,
  // consistent picture of w x h. False, and empty, if not.
  bool view(const uint8_t* bytes, size_t size, int w, int h);
  // As view(), keeping its own copy of the bytes.
  bool adopt(std::vector<uint8_t> bytes, int w, int h);

  bool empty() const { return rows_ == nullptr; }
  int width() const { return w_; }
  int height() const { return h_; }
  size_t runCount() const { return runCount_; }
  bool opaque() const { return opaque_; }    // every pixel covered and fully opaque
  bool uniform() const { return uniform_; }  // every pixel the same colour
  uint32_t firstColour() const { return first_; }

  // Back to pixels (clear where no run is), rows of w.
  void decode(uint32_t* out) const;
  // Onto an RGB888 frame (0x00RRGGBB, pitch in pixels) with the top-left corner at (x, y),
  // inside `clip`; colours and alpha multiplied by `tint`, blended over what is there.
  // An opaque picture of short runs (a painted backdrop) drawn untinted a second time is
  // decoded once into the frame's own pixel format and from then on copied row by row: short
  // runs cost a store each, a row of pixels one memcpy. The first draw (a start's first frame)
  // takes no more memory than the runs.
  void draw(uint32_t* frame, int pitch, Clip clip, int x, int y, Tint tint) const;
  bool keepsRows() const { return !rgb_.empty(); }

 private:
  std::vector<uint8_t> own_;
  const uint32_t* rows_ = nullptr;
  const Run* runs_ = nullptr;
  size_t runCount_ = 0;
  int w_ = 0, h_ = 0;
  bool opaque_ = false, uniform_ = false;
  uint32_t first_ = 0;
  // Per row, where its runs end if they are all opaque and side by side from the first (0: not
  // so): such a row may be stored in blocks that spill into the runs after them.
  std::vector<uint16_t> solid_;
  // Rows of 0x00RRGGBB pixels, made by the second untinted draw of an opaque picture.
  mutable std::vector<uint32_t> rgb_;
  mutable int plainDraws_ = 0;
};

}  // namespace eng
