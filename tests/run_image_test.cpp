// Pictures kept as runs: they come back pixel for pixel, draw as SDL's blitter draws the same
// pixels (tint, alpha, clip), refuse to pay when runs would be many, and a damaged block is
// refused rather than drawn outside the picture.
#include "engine/render/run_image.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using eng::RunImage;

namespace {

// 60 x 30: clear left quarter, an opaque red band, a half-clear blue band, a green gradient
// column block (runs of one pixel) and a one-pixel clear hole.
std::vector<uint32_t> sample(int w = 60, int h = 30) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t& p = px[static_cast<size_t>(y) * w + x];
      if (x < w / 4)
        p = 0;
      else if (y < h / 3)
        p = 0xFFFF2010u;
      else if (y < 2 * h / 3)
        p = 0x802040FFu;
      else
        p = 0xFF000000u | (static_cast<uint32_t>(x * 4) << 8);
    }
  px[static_cast<size_t>(h / 2) * w + w / 2] = 0;
  return px;
}

std::vector<uint8_t> encoded(const std::vector<uint32_t>& px, int w, int h) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(RunImage::encode(px.data(), w, h, px.size(), &bytes));
  return bytes;
}

int channelGap(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s = 0; s < 24; s += 8)
    worst = std::max(
        worst, std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)));
  return worst;
}

TEST(RunImage, ComesBackPixelForPixelAndDescribesItself) {
  const int w = 60, h = 30;
  const auto px = sample(w, h);
  RunImage img;
  ASSERT_TRUE(img.adopt(encoded(px, w, h), w, h));
  std::vector<uint32_t> back(px.size(), 0xDEADBEEFu);
  img.decode(back.data());
  EXPECT_EQ(back, px);
  EXPECT_FALSE(img.opaque());
  EXPECT_FALSE(img.uniform());

  const std::vector<uint32_t> flat(static_cast<size_t>(w) * h, 0xFF336699u);
  RunImage one;
  ASSERT_TRUE(one.adopt(encoded(flat, w, h), w, h));
  EXPECT_TRUE(one.opaque());
  EXPECT_TRUE(one.uniform());
  EXPECT_EQ(one.firstColour(), 0xFF336699u);
  EXPECT_EQ(one.runCount(), static_cast<size_t>(h));
}

TEST(RunImage, RefusesWhenRunsWouldBeTooMany) {
  const int w = 64, h = 4;
  std::vector<uint32_t> noisy(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < noisy.size(); ++i)
    noisy[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u);
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(RunImage::encode(noisy.data(), w, h, noisy.size() / 8, &bytes));
  EXPECT_TRUE(RunImage::encode(noisy.data(), w, h, noisy.size(), &bytes));
  EXPECT_FALSE(
      RunImage::encode(noisy.data(), 70000, 1, 1u << 30, &bytes));  // wider than a run can say
}

// Against SDL's own blit of the same pixels with the same colour and alpha modulation, the
// way sprites kept as pixels are drawn: the two forms of a sprite must look the same.
TEST(RunImage, DrawsAsTheBlitterDrawsTheSamePixels) {
  const int w = 60, h = 30, fw = 100, fh = 50;
  auto px = sample(w, h);
  RunImage img;
  ASSERT_TRUE(img.adopt(encoded(px, w, h), w, h));
  SDL_Surface* src =
      SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(src, nullptr);
  SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
  struct Case {
    RunImage::Tint tint;
    int x, y;
    SDL_Rect clip;
  } cases[] = {
      {{255, 255, 255, 255}, 10, 5, {0, 0, fw, fh}},  {{255, 128, 64, 200}, 10, 5, {0, 0, fw, fh}},
      {{255, 255, 255, 90}, -20, -8, {0, 0, fw, fh}},  // off the top-left corner
      {{200, 255, 255, 255}, 70, 35, {0, 0, fw, fh}},  // off the bottom-right corner
      {{255, 255, 255, 255}, 10, 5, {30, 12, 25, 9}},  // clipped inside
  };
  for (const auto& c : cases) {
    SDL_Surface* want = SDL_CreateRGBSurfaceWithFormat(0, fw, fh, 32, SDL_PIXELFORMAT_RGB888);
    std::vector<uint32_t> got(static_cast<size_t>(fw) * fh);
    for (int i = 0; i < fw * fh; ++i) got[i] = static_cast<uint32_t>(i * 7919) & 0xFFFFFF;
    for (int y = 0; y < fh; ++y)
      std::memcpy(static_cast<uint8_t*>(want->pixels) + y * want->pitch,
                  &got[static_cast<size_t>(y) * fw], fw * 4);
    SDL_SetSurfaceColorMod(src, c.tint.r, c.tint.g, c.tint.b);
    SDL_SetSurfaceAlphaMod(src, c.tint.a);
    SDL_SetClipRect(want, &c.clip);
    SDL_Rect dst{c.x, c.y, w, h};
    ASSERT_EQ(SDL_BlitSurface(src, nullptr, want, &dst), 0);
    img.draw(got.data(), fw, {c.clip.x, c.clip.y, c.clip.x + c.clip.w, c.clip.y + c.clip.h}, c.x,
             c.y, c.tint);
    int worst = 0;
    for (int y = 0; y < fh; ++y)
      for (int x = 0; x < fw; ++x) {
        const uint32_t a = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(want->pixels) +
                                                             y * want->pitch)[x];
        worst = std::max(worst, channelGap(a, got[static_cast<size_t>(y) * fw + x]));
      }
    EXPECT_LE(worst, 2) << "tint a=" << int(c.tint.a) << " at " << c.x << "," << c.y;
    SDL_FreeSurface(want);
  }
  SDL_FreeSurface(src);
}

TEST(RunImage, DamagedBlocksAreRefused) {
  const int w = 60, h = 30;
  const std::vector<uint8_t> good = encoded(sample(w, h), w, h);
  const size_t rowBytes = (h + 1) * 4;
  auto u32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
  };
  auto run = [&](std::vector<uint8_t>& b, size_t i, uint16_t x, uint16_t len) {
    std::memcpy(b.data() + rowBytes + i * 8, &x, 2);
    std::memcpy(b.data() + rowBytes + i * 8 + 2, &len, 2);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int w, h;
  };
  std::vector<Case> cases;
  cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.end() - 8), w, h});
  cases.push_back({"half a run", std::vector<uint8_t>(good.begin(), good.end() - 3), w, h});
  cases.push_back({"no rows", std::vector<uint8_t>(good.begin(), good.begin() + 8), w, h});
  cases.push_back({"other height", good, w, h + 1});
  cases.push_back({"first row not at 0", good, w, h});
  u32(cases.back().bytes, 0, 1);
  cases.push_back({"rows going back", good, w, h});
  u32(cases.back().bytes, 8, 0);
  u32(cases.back().bytes, 4, 5000);
  cases.push_back({"run past the edge", good, w, h});
  run(cases.back().bytes, 0, 50, 20);
  cases.push_back({"empty run", good, w, h});
  run(cases.back().bytes, 0, 15, 0);
  cases.push_back({"runs overlapping", good, w, h});
  uint32_t gradientRow;  // a row of one-pixel runs
  std::memcpy(&gradientRow, good.data() + 25 * 4, 4);
  run(cases.back().bytes, gradientRow + 1, 0, 1);
  for (auto& c : cases) {
    RunImage img;
    EXPECT_FALSE(img.view(c.bytes.data(), c.bytes.size(), c.w, c.h)) << c.what;
    EXPECT_TRUE(img.empty()) << c.what;
  }
  RunImage img;
  EXPECT_TRUE(img.view(good.data(), good.size(), w, h));
}

}  // namespace

namespace {

// An opaque backdrop of short runs: stripes one to three pixels wide in changing colours.
std::vector<uint32_t> backdrop(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<size_t>(y) * w + x] =
          0xFF000000u | (static_cast<uint32_t>((x / (1 + y % 3)) * 37 + y * 11) & 0xFFFFFFu);
  return px;
}

}  // namespace

// The second and later untinted draws of an opaque backdrop copy rows; whatever the clip and
// place, they leave exactly the pixels the runs leave, and tints still take the runs.
TEST(RunImage, OpaqueBackdropCopiedAsRowsDrawsTheSamePixels) {
  const int w = 90, h = 40, fw = 120, fh = 70;
  const std::vector<uint32_t> px = backdrop(w, h);
  const std::vector<uint8_t> bytes = encoded(px, w, h);
  RunImage rows, runs;
  ASSERT_TRUE(rows.view(bytes.data(), bytes.size(), w, h));
  ASSERT_TRUE(runs.view(bytes.data(), bytes.size(), w, h));
  ASSERT_TRUE(rows.opaque());
  struct Case {
    RunImage::Clip clip;
    int x, y;
    RunImage::Tint tint;
  };
  const RunImage::Tint plain{}, tinted{200, 120, 255, 160};
  const Case cases[] = {
      {{0, 0, fw, fh}, 10, 12, plain},   // whole
      {{0, 0, fw, fh}, -30, -5, plain},  // cut left and top by the frame
      {{0, 0, fw, fh}, 70, 50, plain},   // cut right and bottom
      {{15, 20, 60, 33}, 5, 8, plain},   // cut by a clip on every side
      {{0, 0, fw, fh}, 10, 12, tinted},  // tinted: from the runs, blended
      {{15, 20, 60, 33}, 5, 8, tinted},
  };
  // The first draw only counts; the rest are measured against a picture that never keeps rows.
  std::vector<uint32_t> scratch(static_cast<size_t>(fw) * fh, 0x123456);
  rows.draw(scratch.data(), fw, {0, 0, fw, fh}, 0, 0, plain);
  EXPECT_FALSE(rows.keepsRows());
  for (const Case& c : cases) {
    std::vector<uint32_t> a(static_cast<size_t>(fw) * fh), b;
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    b = a;
    rows.draw(a.data(), fw, c.clip, c.x, c.y, c.tint);
    RunImage fresh;  // a first draw every time: always the runs
    ASSERT_TRUE(fresh.view(bytes.data(), bytes.size(), w, h));
    fresh.draw(b.data(), fw, c.clip, c.x, c.y, c.tint);
    EXPECT_FALSE(fresh.keepsRows());
    EXPECT_EQ(a, b) << "place " << c.x << "," << c.y << " clip " << c.clip.x0 << "," << c.clip.y0;
  }
  EXPECT_TRUE(rows.keepsRows());
}

// Rows only where they pay: not for pictures with clear or part-clear pixels, nor for long runs.
TEST(RunImage, KeepsRowsOnlyForOpaquePicturesOfShortRuns) {
  const int fw = 80, fh = 40;
  std::vector<uint32_t> frame(static_cast<size_t>(fw) * fh);
  const std::vector<uint32_t> clear = sample();  // clear and half-clear parts
  const std::vector<uint32_t> flat(static_cast<size_t>(60) * 30, 0xFF336699u);  // one run a row
  for (const auto* px : {&clear, &flat}) {
    const std::vector<uint8_t> bytes = encoded(*px, 60, 30);
    RunImage img;
    ASSERT_TRUE(img.view(bytes.data(), bytes.size(), 60, 30));
    for (int i = 0; i < 3; ++i) img.draw(frame.data(), fw, {0, 0, fw, fh}, 0, 0, {});
    EXPECT_FALSE(img.keepsRows());
  }
}

// Untinted, unclipped at the sides, as backdrops are drawn: rows of opaque runs side by side are
// stored in blocks that spill into the runs after them. Every pixel must still be its own run's,
// and nothing right of a row's last run, below the picture or past the end of the frame changes,
// whatever the lengths of the runs and wherever the picture lies.
TEST(RunImage, UntintedRowsOfEveryRunLengthLeaveExactlyTheirPixels) {
  const int w = 150, h = 9, fw = 200, fh = 20, guard = 64;
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0);
  auto at = [&](int x, int y) -> uint32_t& { return px[static_cast<size_t>(y) * w + x]; };
  for (int y = 0; y < h; ++y) {
    // Runs of 1, 2, ... 40 pixels, then again, each a colour of its own.
    int x = 0, len = 1 + y, n = 0;
    while (x < w) {
      for (int k = 0; k < len && x < w; ++k, ++x)
        at(x, y) = 0xFF000000u | ((n * 0x10F0B + y) & 0xFFFFFF);
      ++n;
      len = len % 40 + 1;
    }
  }
  for (int x = 0; x < 7; ++x) at(x, 1) = 0;              // clear, then side by side
  for (int x = 60; x < 63; ++x) at(x, 2) = 0;            // a gap: not side by side
  for (int x = 80; x < 97; ++x) at(x, 3) = 0x80FF8000u;  // half clear in the middle
  for (int x = 140; x < w; ++x) at(x, 4) = 0;            // ends before the edge
  at(w - 1, 5) = 0xFF123456u;                            // a last run of one pixel
  for (int x = 0; x < w; ++x) at(x, 6) = 0xFF00AA00u;    // one run across
  for (int x = 0; x < w; ++x) at(x, 7) = x < 3 ? 0xFF0000FFu : 0xFF00FFFFu;  // short, then long
  const std::vector<uint8_t> bytes = encoded(px, w, h);
  const int places[][2] = {{0, 0}, {13, 4}, {fw - w, 3}, {fw - w, fh - h}, {25, fh - h}};
  for (const auto& place : places) {
    const int ox = place[0], oy = place[1];
    std::vector<uint32_t> frame(static_cast<size_t>(fw) * fh + guard);
    for (size_t i = 0; i < frame.size(); ++i)
      frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    std::vector<uint32_t> want = frame;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t c = at(x, y), a = c >> 24;
        uint32_t& d = want[static_cast<size_t>(oy + y) * fw + ox + x];
        if (a == 255) {
          d = c & 0xFFFFFF;
        } else if (a != 0) {  // the blend's own rounding: 8.8 fixed point per channel
          const uint32_t k = a + (a >> 7), inv = 256 - k;
          uint32_t out = 0;
          for (int s = 0; s < 24; s += 8)
            out |= (((((d >> s) & 0xFF) * inv + ((c >> s) & 0xFF) * k) >> 8) & 0xFF) << s;
          d = out;
        }
      }
    RunImage img;
    ASSERT_TRUE(img.view(bytes.data(), bytes.size(), w, h));
    img.draw(frame.data(), fw, {0, 0, fw, fh}, ox, oy, {});
    for (size_t i = 0; i < frame.size(); ++i)
      ASSERT_EQ(frame[i], want[i])
          << "at " << ox << "," << oy << ": pixel " << i % fw << "," << i / fw;
  }
}

// One colour blended over a row: whatever the length (the wide loops take whole blocks, the rest
// goes a pixel at a time) every pixel is the 8.8 fixed-point blend of its own channels, the
// pixels past the span are untouched, and alpha 0 or 255 leaves the frame as it was or the
// colour.
TEST(RunImage, BlendSpanBlendsEveryPixelOfEveryLengthAlike) {
  const uint32_t colours[] = {0x000000u, 0xFFFFFFu, 0x12A4F0u};
  const uint32_t alphas[] = {0, 1, 127, 128, 140, 254, 255};
  const int lengths[] = {1, 3, 4, 7, 8, 9, 63, 64, 65, 71, 1000, 1283};
  for (uint32_t rgb : colours)
    for (uint32_t alpha : alphas)
      for (int n : lengths) {
        std::vector<uint32_t> row(static_cast<size_t>(n) + 16);
        for (size_t i = 0; i < row.size(); ++i)
          row[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
        const std::vector<uint32_t> was = row;
        eng::blendSpan(row.data(), n, rgb, alpha);
        const uint32_t k = alpha + (alpha >> 7), inv = 256 - k;
        for (size_t i = 0; i < row.size(); ++i) {
          uint32_t want = was[i];
          if (static_cast<int>(i) < n && alpha >= 255) {
            want = rgb;
          } else if (static_cast<int>(i) < n && alpha != 0) {
            want = 0;
            for (int s = 0; s < 24; s += 8)
              want |= (((((was[i] >> s) & 0xFF) * inv + ((rgb >> s) & 0xFF) * k) >> 8) & 0xFF) << s;
          }
          ASSERT_EQ(row[i], want) << "colour " << std::hex << rgb << std::dec << " alpha " << alpha
                                  << " length " << n << " pixel " << i;
        }
      }
}
