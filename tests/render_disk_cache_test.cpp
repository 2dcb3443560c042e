// A start that finds its art in the disk cache draws exactly the picture a start that painted
// it drew (flat art kept as runs, busy art kept as pixels, resized copies of both, words),
// without running the art again; cache files cut short are painted again, never drawn.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/sprite_cache.h"
#include "temp_dir.h"

using namespace eng;

namespace {

// A 640x420 picture with no two neighbours alike, so a copy read from the wrong place shows.
void paintSky(Canvas& c) {
  for (int y = 0; y < 420; ++y)
    for (int x = 0; x < 640; ++x) {
      uint8_t* p = c.data() + (y * 640 + x) * 4;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y / 2);
      p[2] = static_cast<uint8_t>(x ^ y);
      p[3] = 255;
    }
}

class RenderDiskCache : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp.path.empty());
    SpriteCache::replaceShared(SpriteCache(tmp.path, "test-build"));
    Renderer::useDiskCache(true);
  }
  void TearDown() override {
    Renderer::useDiskCache(false);
    SpriteCache::replaceShared(SpriteCache("", ""));
  }

  // One start: register the art, draw a frame, give back its pixels.
  std::vector<uint8_t> start() {
    Renderer r;
    std::string why;
    EXPECT_TRUE(r.init(320, 180, &why)) << why;
    r.registerSprite("panelart", 160, 90, [this](Canvas& c) {
      ++painted;
      c.fillRoundRect(4, 4, 152, 82, 18, Color{0.2f, 0.5f, 0.9f, 0.85f});
      c.fillRect(20, 30, 120, 20, Color{1, 0.8f, 0.1f, 1});
    });
    r.registerSprite("busyart", 48, 48, [this](Canvas& c) {
      ++painted;
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
          uint8_t* p = c.data() + (y * 48 + x) * 4;
          p[0] = static_cast<uint8_t>(x * 5);
          p[1] = static_cast<uint8_t>(y * 5);
          p[2] = static_cast<uint8_t>((x * y) & 0xFF);
          p[3] = static_cast<uint8_t>(128 + x);
        }
    });
    r.beginFrame({0.1f, 0.1f, 0.15f, 1});
    DrawSprite d;
    d.sprite = "panelart";
    d.center = {100, 90};
    r.draw(d);  // 1:1
    d.center = {250, 60};
    d.size = {110, 70};
    d.tint = {1, 0.6f, 0.6f, 0.8f};
    r.draw(d);  // resized and tinted
    d = DrawSprite{};
    d.sprite = "busyart";
    d.center = {260, 140};
    r.draw(d);
    d.center = {40, 40};
    d.rotationDeg = 30;
    r.draw(d);  // turned
    r.drawText("Hero Run 42", {160, 160}, 24, {1, 1, 1, 1}, Align::Center, true);
    r.drawText("two\nlines", {60, 120}, 18, {1, 0.9f, 0.3f, 1}, Align::Left, false);
    return r.readRGB();
  }

  std::vector<std::filesystem::path> files() const {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.path))
      if (e.is_regular_file()) out.push_back(e.path());
    return out;
  }

  TempDir tmp;
  int painted = 0;
};

TEST_F(RenderDiskCache, CachedStartDrawsTheSamePictureWithoutPainting) {
  const std::vector<uint8_t> first = start();
  ASSERT_EQ(painted, 2);
  int runs = 0, pixels = 0, words = 0;
  for (const auto& f : files()) {
    const std::string n = f.filename().string();
    if (n.rfind("panelart-", 0) == 0)
      runs += n.find(std::to_string(0x534E5552u)) != std::string::npos;
    if (n.rfind("busyart-", 0) == 0) ++pixels;
    if (n.rfind("text-", 0) == 0) ++words;
  }
  EXPECT_EQ(runs, 1) << "flat art is kept as runs";
  EXPECT_EQ(pixels, 1);
  EXPECT_EQ(words, 3) << "one file per line drawn";

  const std::vector<uint8_t> second = start();
  EXPECT_EQ(painted, 2) << "nothing painted again";
  EXPECT_TRUE(second == first) << "the cached start draws another picture";
}

TEST_F(RenderDiskCache, FilesCutShortArePaintedAgain) {
  const std::vector<uint8_t> first = start();
  for (const auto& f : files()) std::filesystem::resize_file(f, std::filesystem::file_size(f) - 1);
  const std::vector<uint8_t> again = start();
  EXPECT_EQ(painted, 4);
  EXPECT_TRUE(again == first);
}

// A backdrop stretched a little past the screen takes long to resample; its copy is kept on
// disk with the art, so later starts use it from there. Small copies are not kept; a spoiled
// file is made again.
TEST_F(RenderDiskCache, LargeCopiesAreKeptOnDiskAndUsedFromThere) {
  auto frame = [this] {
    Renderer r;
    std::string why;
    EXPECT_TRUE(r.init(800, 480, &why)) << why;
    r.registerSprite("skyart", 640, 420, [this](Canvas& c) {
      ++painted;
      paintSky(c);
    });
    r.beginFrame({0, 0, 0, 1});
    DrawSprite d;
    d.sprite = "skyart";
    d.center = {400, 240};
    d.size = {642, 420};  // two pixels wider
    r.draw(d);
    d.center = {100, 100};
    d.size = {110, 70};
    r.draw(d);
    return r.readRGB();
  };
  auto copies = [this] {
    std::vector<std::filesystem::path> out;
    for (const auto& f : files())
      if (f.filename().string().find("--copy-") != std::string::npos) out.push_back(f);
    return out;
  };
  const std::vector<uint8_t> first = frame();
  ASSERT_EQ(copies().size(), 1u) << "only the large copy is kept";
  const auto path = copies()[0];
  const auto stored = std::filesystem::last_write_time(path);
  EXPECT_TRUE(frame() == first);
  EXPECT_EQ(painted, 1);
  // Used from the file, not made and stored again.
  EXPECT_EQ(std::filesystem::last_write_time(path), stored);

  // A spoiled file is no picture: the copy is made again, right, and stored again.
  const size_t payload = 642u * 420u * 4u;
  const auto size = std::filesystem::file_size(path);
  ASSERT_GE(size, payload);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(size - payload));
    const char green[4] = {0, static_cast<char>(255), 0, static_cast<char>(255)};
    for (size_t i = 0; i < payload / 4; ++i) f.write(green, 4);
  }
  std::filesystem::last_write_time(path, stored - std::chrono::hours(1));
  EXPECT_TRUE(frame() == first);
  EXPECT_NE(std::filesystem::last_write_time(path), stored - std::chrono::hours(1));
}

// A tint held long enough gets its own copy, made from the plain copy's pixels (kept on disk
// for a large picture, or in memory): the frames drawn from it show what SDL's tinted draw of
// the plain copy showed before it, in the start that made the copies and in one that maps them.
TEST_F(RenderDiskCache, ATintedCopyMadeFromThePlainCopyLooksAsTheTintedDrawBeforeIt) {
  auto frames = [] {
    Renderer r;
    std::string why;
    EXPECT_TRUE(r.init(800, 480, &why)) << why;
    r.registerSprite("skyart", 640, 420, paintSky);
    DrawSprite d;
    d.sprite = "skyart";
    d.center = {400, 240};
    d.size = {642, 420};  // large enough to be kept on disk
    d.tint = {0.9f, 0.5f, 0.7f, 0.55f};
    std::vector<std::vector<uint8_t>> shown;
    const size_t before = r.variantCount();
    for (int i = 0; i < 12; ++i) {
      r.beginFrame({0.2f, 0.3f, 0.4f, 1});
      r.draw(d);
      shown.push_back(r.readRGB());
    }
    EXPECT_EQ(r.variantCount(), before + 2) << "the plain copy and the tinted one";
    return shown;
  };
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "copies made" : "plain copy mapped from disk");
    const auto shown = frames();
    int worst = 0;
    for (size_t i = 0; i < shown[0].size(); ++i)
      worst = std::max(worst, std::abs(shown.back()[i] - shown[0][i]));
    EXPECT_LE(worst, 1) << "the tinted copy draws another picture";
  }
}

}  // namespace
