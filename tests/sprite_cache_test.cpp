// The on-disk cache of painted sprites: what is stored comes back byte for byte, and anything
// doubtful (other size, damaged file, no place to write) is a miss, never a wrong picture.
#include "engine/render/sprite_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

eng::Canvas picture(int w, int h) {
  eng::Canvas c(w, h);
  c.fillCircle({w / 2.0f, h / 2.0f}, w / 3.0f, eng::Color{1, 0.5f, 0.25f, 0.75f});
  return c;
}

TEST(SpriteCache, StoredPixelsComeBackExactly) {
  const TempDir tmp;
  const std::string& dir = tmp;
  eng::SpriteCache cache(dir, "build1");
  ASSERT_TRUE(cache.enabled());
  const eng::Canvas c = picture(40, 30);
  eng::Canvas miss(40, 30);
  EXPECT_FALSE(cache.load("coin", miss));
  cache.store("coin", c);
  eng::Canvas back(40, 30);
  ASSERT_TRUE(cache.load("coin", back));
  EXPECT_TRUE(std::equal(c.data(), c.data() + 40 * 30 * 4, back.data()));
  // Another build of the game does not see it.
  eng::SpriteCache other(dir, "build2");
  eng::Canvas none(40, 30);
  EXPECT_FALSE(other.load("coin", none));
}

TEST(SpriteCache, DoubtfulFilesAreMisses) {
  const TempDir tmp;
  const std::string& dir = tmp;
  eng::SpriteCache cache(dir, "b");
  cache.store("ball", picture(20, 20));
  eng::Canvas otherSize(21, 20);
  EXPECT_FALSE(cache.load("ball", otherSize));
  // Cut short, as by a crash while writing without the rename.
  const std::string file = dir + "/b/ball-20x20.px";
  ASSERT_EQ(truncate(file.c_str(), 100), 0);
  eng::Canvas c(20, 20);
  c.clear({1, 1, 1, 1});
  EXPECT_FALSE(cache.load("ball", c));
  EXPECT_EQ(c.pixel(0, 0).a, 0);  // nothing half-read is left behind
  // Same size but not ours.
  {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << std::string(24 + 20 * 20 * 4, 'x');
  }
  EXPECT_FALSE(cache.load("ball", c));
}

// Texture-ready bytes of another layout come back mapped, and only under their own format.
TEST(SpriteCache, BytesOfAnyFormatAreMapped) {
  const TempDir tmp;
  eng::SpriteCache cache(tmp, "b");
  std::vector<uint8_t> bytes(6 * 5 * 4);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  EXPECT_FALSE(cache.map("bgfar", 6, 5, 42, bytes.size()));
  cache.store("bgfar", 6, 5, 42, bytes.data(), bytes.size());
  auto m = cache.map("bgfar", 6, 5, 42, bytes.size());
  ASSERT_TRUE(m);
  ASSERT_EQ(m.size(), bytes.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), m.data()));
  EXPECT_FALSE(cache.map("bgfar", 6, 5, 43, bytes.size()));
  EXPECT_FALSE(cache.map("bgfar", 6, 5, 42, bytes.size() - 4));
  eng::Canvas asCanvas(6, 5);
  EXPECT_FALSE(cache.load("bgfar", asCanvas));
  auto moved = std::move(m);
  EXPECT_TRUE(moved);
  EXPECT_FALSE(m);  // NOLINT: checking the moved-from state on purpose
}

// A file spoiled after it was written (same size, same header) shows no wrong picture: it is a
// miss, the art is painted again, and the fresh copy replaces it.
TEST(SpriteCache, SpoiledPixelsAreMissesAndThePaintingReplacesThem) {
  const TempDir tmp;
  const std::string& dir = tmp;
  eng::SpriteCache cache(dir, "b");
  const eng::Canvas c = picture(32, 16);
  std::vector<uint8_t> bytes(8 * 4 * 4, 9);
  cache.store("coin", c);
  cache.store("bgfar", 8, 4, 42, bytes.data(), bytes.size());
  struct Case {
    const char* file;
    long at;  // offset of the byte changed, from the end of the 24-byte header
  } cases[] = {{"/b/coin-32x16.px", 0},
               {"/b/coin-32x16.px", 32 * 16 * 4 - 1},
               {"/b/coin-32x16.px", 777},
               {"/b/bgfar-8x4-42.px", 5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.file) + " byte " + std::to_string(k.at));
    {
      std::fstream f(dir + k.file, std::ios::in | std::ios::out | std::ios::binary);
      f.seekg(24 + k.at);
      const char was = static_cast<char>(f.get());
      f.seekp(24 + k.at);
      f.put(static_cast<char>(was ^ 0x10));
    }
    eng::Canvas back(32, 16);
    if (std::string(k.file).find("coin") != std::string::npos) {
      EXPECT_FALSE(cache.load("coin", back));
      cache.store("coin", c);  // what a miss leads to
      ASSERT_TRUE(cache.load("coin", back));
      EXPECT_TRUE(std::equal(c.data(), c.data() + 32 * 16 * 4, back.data()));
    } else {
      EXPECT_FALSE(cache.map("bgfar", 8, 4, 42, bytes.size()));
      EXPECT_FALSE(cache.map("bgfar", 8, 4, 42, 0));
      cache.store("bgfar", 8, 4, 42, bytes.data(), bytes.size());
      EXPECT_TRUE(cache.map("bgfar", 8, 4, 42, bytes.size()));
    }
  }
}

TEST(SpriteCache, NowhereToWriteIsNoCache) {
  eng::SpriteCache off("", "b");
  EXPECT_FALSE(off.enabled());
  off.store("x", picture(8, 8));
  // A root that cannot be made: store quietly does nothing, load misses.
  eng::SpriteCache bad("/proc/herorun_no_such_dir", "b");
  bad.store("x", picture(8, 8));
  eng::Canvas c(8, 8);
  EXPECT_FALSE(bad.load("x", c));
}

TEST(SpriteCache, OddNamesStayInsideTheCache) {
  const TempDir tmp;
  const std::string& dir = tmp;
  eng::SpriteCache cache(dir, "b");
  cache.store("../escape/..", picture(8, 8));
  eng::Canvas c(8, 8);
  EXPECT_TRUE(cache.load("../escape/..", c));
  struct stat st {};
  EXPECT_NE(stat((dir + "/escape").c_str(), &st), 0);
}

// Something that is not a plain file under a cache file's name (a pipe nobody writes to) is a
// miss at once: the start must not wait on it.
TEST(SpriteCache, APipeInTheCacheIsAMissNotAWait) {
  const TempDir tmp;
  eng::SpriteCache cache(tmp, "b");
  cache.store("seed", picture(8, 8));  // makes the build's folder
  for (uint32_t format : {0u, 42u}) {
    const std::string file = std::string(tmp) + "/b/pipe-8x8" +
                             (format ? "-" + std::to_string(format) : std::string()) + ".px";
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0) << file;
    auto read = std::async(std::launch::async, [&] {
      eng::Canvas c(8, 8);
      return format == 0 ? cache.load("pipe", c)
                         : static_cast<bool>(cache.map("pipe", 8, 8, 42, 0));
    });
    const bool quick = read.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(quick) << "format " << format << ": still waiting on the pipe";
    if (!quick) {
      // Let the stuck reader go (a writer that comes and goes), so the test can end.
      const int w = ::open(file.c_str(), O_WRONLY);
      if (w >= 0) ::close(w);
    }
    EXPECT_FALSE(read.get()) << format;
  }
}

}  // namespace

// Held writes stay in memory (a miss until written) and reach their files when written, oldest
// first; turning holding off writes what is left.
TEST(SpriteCache, HeldPicturesAreWrittenLater) {
  const TempDir tmp;
  eng::SpriteCache cache(tmp, "b");
  const eng::Canvas c = picture(16, 16);
  cache.store("earlier", c);  // by an earlier start
  eng::SpriteCache::holdWrites(true);
  eng::Canvas earlier(16, 16);
  EXPECT_TRUE(cache.load("earlier", earlier));
  cache.store("first", c);
  cache.store("second", c);
  eng::Canvas back(16, 16);
  EXPECT_FALSE(cache.load("first", back));
  EXPECT_EQ(eng::SpriteCache::heldCount(), 2u);
  EXPECT_FALSE(eng::SpriteCache::writeHeld(0));  // one at least, and the time is up
  EXPECT_TRUE(cache.load("first", back));
  EXPECT_FALSE(cache.load("second", back));
  cache.store("third", c);
  eng::SpriteCache::holdWrites(false);
  EXPECT_EQ(eng::SpriteCache::heldCount(), 0u);
  EXPECT_TRUE(cache.load("second", back));
  EXPECT_TRUE(cache.load("third", back));
  EXPECT_TRUE(std::equal(c.data(), c.data() + 16 * 16 * 4, back.data()));
  cache.store("fourth", c);  // not held any more
  EXPECT_TRUE(cache.load("fourth", back));
}
