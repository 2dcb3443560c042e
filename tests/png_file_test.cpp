// Screenshots read back with libpng itself: the size asked for, 8-bit RGB without alpha, and
// exactly the frame's pixels; and a path that cannot be written is one clear problem.
#include "engine/render/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "temp_dir.h"

using namespace eng;

namespace {

struct Decoded {
  png_uint_32 w = 0, h = 0;
  int depth = 0, colourType = 0, interlace = 0;
  std::vector<uint8_t> rgb;
  bool ok = false;
};

// Reads a PNG with libpng without asking it to convert anything, so what the file says is what
// is checked.
Decoded decode(const std::string& path) {
  Decoded d;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return d;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_bytep> rows;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    d.ok = false;
    return d;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  png_get_IHDR(png, info, &d.w, &d.h, &d.depth, &d.colourType, &d.interlace, nullptr, nullptr);
  const size_t stride = png_get_rowbytes(png, info);
  d.rgb.resize(stride * d.h);
  rows.resize(d.h);
  for (png_uint_32 y = 0; y < d.h; ++y) rows[y] = d.rgb.data() + y * stride;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  d.ok = true;
  return d;
}

TEST(PngFile, ScreenshotDecodesToTheFrameAtItsSize) {
  TempDir dir;
  // Odd sizes catch row strides and filters that only work on even widths.
  for (auto [w, h] : {std::pair{1, 1}, std::pair{333, 77}, std::pair{1280, 720}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Renderer r;
    std::string why;
    ASSERT_TRUE(r.init(w, h, &why)) << why;
    r.beginFrame({0.1f, 0.2f, 0.3f, 1});
    // Flat areas, translucent blends and a ramp, so every filter type has work to do.
    r.drawRect({0, 0, w / 2.0f, h / 2.0f}, {1, 0, 0, 1});
    r.drawRect({w / 4.0f, h / 4.0f, w / 2.0f, h / 2.0f}, {0, 1, 0.5f, 0.5f});
    for (int x = 0; x < w; x += 3)
      r.drawRect({static_cast<float>(x), 0, 1, static_cast<float>(h)},
                 {x / static_cast<float>(w), 0.5f, 1 - x / static_cast<float>(w), 1});
    r.finishFrame();
    const std::string path = dir.path + "/shot.png";
    ASSERT_TRUE(r.savePNG(path, &why)) << why;
    const Decoded d = decode(path);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.w, static_cast<png_uint_32>(w));
    EXPECT_EQ(d.h, static_cast<png_uint_32>(h));
    EXPECT_EQ(d.depth, 8);
    EXPECT_EQ(d.colourType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(d.interlace, PNG_INTERLACE_NONE);
    EXPECT_TRUE(d.rgb == r.readRGB()) << "decoded pixels differ from the frame";
  }
}

TEST(PngFile, BadSizesAndUnwritablePathsAreRefused) {
  EXPECT_TRUE(encodePNG(std::vector<uint8_t>(12), 2, 2).size() > 8);
  EXPECT_TRUE(encodePNG(std::vector<uint8_t>(11), 2, 2).empty());  // too few bytes
  EXPECT_TRUE(encodePNG({}, 0, 0).empty());
  EXPECT_TRUE(encodePNG(std::vector<uint8_t>(3), 1, 1).size() > 8);

  TempDir dir;
  std::string why;
  EXPECT_FALSE(
      writePNG(dir.path + "/no/such/folder/shot.png", std::vector<uint8_t>(3), 1, 1, &why));
  EXPECT_NE(why.find("cannot write screenshot"), std::string::npos) << why;
  EXPECT_EQ(why.find('\n'), std::string::npos);
  Renderer stopped;
  EXPECT_FALSE(stopped.savePNG(dir.path + "/shot.png", &why));
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/shot.png"));
}

}  // namespace
