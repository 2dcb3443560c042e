// The art pack shipped beside the game: what it gives is byte for byte what painting gives, and
// a pack that is missing, cut short, damaged or from another build is refused with one line
// naming the file, the art painted instead; a damaged picture inside a sound pack costs only
// that picture.
#include "engine/render/art_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/render/sprite_cache.h"
#include "game_process.h"
#include "temp_dir.h"

using namespace eng;

namespace {

constexpr uint32_t kFormat = 0x534E5552u;  // any tag: the cache keeps bytes under it

// Three pictures stored the way the game stores them, then packed for build "build-a".
struct SmallPack {
  TempDir tmp;
  std::string path;
  std::map<std::string, std::vector<uint8_t>> bytes;  // picture name -> what was stored
  SmallPack() {
    const SpriteCache files(tmp.path + "/files", "b");
    for (int i = 0; i < 3; ++i) {
      std::vector<uint8_t> b(1000 + 333 * i);
      for (size_t k = 0; k < b.size(); ++k) b[k] = static_cast<uint8_t>(k % 13 + 20 * i);
      const std::string name = "pic" + std::to_string(i);
      files.store(name, 10 + i, 20, kFormat, b.data(), b.size());
      bytes[name] = b;
    }
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path + "/files/b")) {
      const std::string s = readFile(e.path());
      entries.emplace_back(e.path().filename(), std::vector<uint8_t>(s.begin(), s.end()));
    }
    path = tmp.path + "/herorun.art";
    std::string why;
    EXPECT_TRUE(ArtPack::write(path, "build-a", entries, &why)) << why;
  }
  int width(const std::string& name) const { return 10 + (name.back() - '0'); }
};

std::vector<uint8_t> mapped(const SpriteCache& c, const std::string& name, int w) {
  SpriteCache::Mapped m = c.map(name, w, 20, kFormat, 0);
  return m ? std::vector<uint8_t>(m.data(), m.data() + m.size()) : std::vector<uint8_t>();
}

TEST(ArtPack, GivesWhatWasStoredWithoutAnyCacheFolder) {
  SmallPack p;
  auto pack = ArtPack::open(p.path, "build-a");
  ASSERT_TRUE(pack->usable()) << pack->problem();
  EXPECT_EQ(pack->count(), 3u);
  const SpriteCache cache("", "", pack);
  for (const auto& [name, b] : p.bytes) EXPECT_EQ(mapped(cache, name, p.width(name)), b) << name;
  // Another size or format of a packed name is not in it.
  EXPECT_FALSE(cache.map("pic0", 11, 20, kFormat, 0));
  EXPECT_FALSE(cache.map("pic0", 10, 20, kFormat + 1, 0));
  EXPECT_FALSE(cache.map("pic9", 10, 20, kFormat, 0));
}

// Offsets into the written file: the header's fields, the index, a picture's bytes.
struct Damage {
  const char* what;
  std::function<void(std::string&)> spoil;
  const char* says;
};

TEST(ArtPack, RefusesABadPackWithOneLineAndTheArtIsPaintedInstead) {
  const std::vector<Damage> cases = {
      {"empty", [](std::string& s) { s.clear(); }, "cut short"},
      {"cut inside the header", [](std::string& s) { s.resize(50); }, "cut short"},
      {"cut in half", [](std::string& s) { s.resize(s.size() / 2); }, "cut short"},
      {"one byte short", [](std::string& s) { s.pop_back(); }, "cut short"},
      {"one byte more", [](std::string& s) { s.push_back('x'); }, "longer than made"},
      {"not a pack", [](std::string& s) { s[0] = 'X'; }, "not an art pack"},
      {"another version", [](std::string& s) { s[8] = 2; }, "version 2"},
      {"count changed", [](std::string& s) { s[12] = 2; }, "damaged"},
      {"index changed", [](std::string& s) { s[96 + 8] ^= 64; }, "damaged"},
      {"a name changed", [](std::string& s) { s[96 + 3 * 24] ^= 1; }, "damaged"},
      {"sum changed", [](std::string& s) { s[28] ^= 1; }, "damaged"},
      {"build id changed", [](std::string& s) { s[33] ^= 1; }, "damaged"},
  };
  for (const auto& c : cases) {
    SmallPack p;
    std::string s = readFile(p.path);
    c.spoil(s);
    writeFile(p.path, s);
    auto pack = ArtPack::open(p.path, "build-a");
    EXPECT_FALSE(pack->usable()) << c.what;
    EXPECT_NE(pack->problem().find(c.says), std::string::npos) << c.what << ": " << pack->problem();
    EXPECT_NE(pack->problem().find(p.path), std::string::npos) << c.what;
    EXPECT_EQ(pack->problem().find('\n'), std::string::npos) << c.what;
    EXPECT_EQ(pack->find("pic0-10x20-1397642578.px").first, nullptr) << c.what;
    // The cache goes on from its files: a miss first, then what was painted and stored.
    const SpriteCache cache(p.tmp.path + "/cache", "b", pack);
    EXPECT_TRUE(mapped(cache, "pic0", 10).empty()) << c.what;
    cache.store("pic0", 10, 20, kFormat, p.bytes["pic0"].data(), p.bytes["pic0"].size());
    EXPECT_EQ(mapped(cache, "pic0", 10), p.bytes["pic0"]) << c.what;
  }
}

TEST(ArtPack, RefusesAMissingPackAnotherBuildsAndAFolder) {
  SmallPack p;
  auto missing = ArtPack::open(p.tmp.path + "/nothing.art", "build-a");
  EXPECT_FALSE(missing->usable());
  EXPECT_NE(missing->problem().find("missing"), std::string::npos) << missing->problem();
  auto other = ArtPack::open(p.path, "build-b");
  EXPECT_FALSE(other->usable());
  EXPECT_NE(other->problem().find("another build"), std::string::npos) << other->problem();
  auto none = ArtPack::open(p.path, "");
  EXPECT_FALSE(none->usable());
  auto folder = ArtPack::open(p.tmp.path, "build-a");
  EXPECT_FALSE(folder->usable());
  EXPECT_NE(folder->problem().find("not a plain file"), std::string::npos) << folder->problem();
}

TEST(ArtPack, ADamagedPictureIsPaintedAndTheOthersStillComeFromThePack) {
  SmallPack p;
  std::string s = readFile(p.path);
  // pic1's bytes (values no other picture holds): find them by their first ones.
  const std::string head(p.bytes["pic1"].begin(), p.bytes["pic1"].begin() + 16);
  const size_t at = s.find(head);
  ASSERT_NE(at, std::string::npos);
  s[at + 500] ^= 0x10;
  writeFile(p.path, s);
  auto pack = ArtPack::open(p.path, "build-a");
  ASSERT_TRUE(pack->usable()) << pack->problem();
  const SpriteCache cache("", "", pack);
  EXPECT_TRUE(mapped(cache, "pic1", 11).empty());
  EXPECT_EQ(mapped(cache, "pic0", 10), p.bytes["pic0"]);
  EXPECT_EQ(mapped(cache, "pic2", 12), p.bytes["pic2"]);
  EXPECT_NE(pack->reportDamaged("x").find(p.path), std::string::npos);
}

TEST(ArtPack, ReadsTheBuildIdOfTheGameAndOfItself) {
  const std::string game = ArtPack::fileBuild(HERORUN_BINARY);
  EXPECT_EQ(game.size(), 40u) << "sha1 build id of " << HERORUN_BINARY;
  const std::string self = ArtPack::ownBuild();
  EXPECT_FALSE(self.empty());
  EXPECT_EQ(self, ArtPack::fileBuild("/proc/self/exe"));
  EXPECT_EQ(ArtPack::fileBuild("/nothing/here"), "");
}

// ---------------------------------------------------------------------------------------------
// The pack the build made beside the game.

std::string packOfGame() {
  return std::filesystem::path(HERORUN_BINARY).parent_path() / "herorun.art";
}

TEST(ShippedArtPack, HoldsExactlyWhatTheGamePaintsForItsFirstStarts) {
  auto pack = ArtPack::open(packOfGame(), ArtPack::fileBuild(HERORUN_BINARY));
  ASSERT_TRUE(pack->usable()) << pack->problem();
  // Paint as the build did: pack off, an empty cache, a first and a returning start, then a
  // new player's first seconds (the consent given, the menu come in).
  TempDir tmp;
  const std::string env = "HERORUN_ART_PACK=0 XDG_CACHE_HOME=" + tmp.path + "/cache";
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(runGame("--headless --frames 1 --data-dir " + tmp.path + "/data", env).status, 0);
  const std::string script = tmp.path + "/entrance.txt";
  std::ofstream(script) << "60 tap GDPROkButton\n200 screenshot " << tmp.path << "/entrance.png\n";
  ASSERT_EQ(runGame("--headless --frames 201 --data-dir " + tmp.path + "/new --script " + script +
                        " --ads fill=0",
                    env)
                .status,
            0);
  std::map<std::string, std::string> painted;
  for (const auto& b : std::filesystem::directory_iterator(tmp.path + "/cache/herorun"))
    for (const auto& f : std::filesystem::directory_iterator(b.path()))
      painted[f.path().filename()] = readFile(f.path());
  ASSERT_EQ(painted.size(), pack->count());
  for (size_t i = 0; i < pack->count(); ++i) {
    const std::string name = pack->name(i);
    ASSERT_TRUE(painted.count(name)) << name << " is packed but not painted";
    const auto [data, size] = pack->find(name);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(data), size) == painted[name])
        << name << " differs from what the game paints";
  }
  // Art that waits off the first frame and comes in with the menu's entrance is packed too.
  EXPECT_TRUE(std::any_of(painted.begin(), painted.end(),
                          [](const auto& kv) { return kv.first.rfind("logo-", 0) == 0; }));
}

// A first start with the pack paints nothing into its cache and draws the frame a start that
// painted everything draws; a spoiled pack says so in one line and draws the same.
TEST(ShippedArtPack, AFirstStartDrawsThePaintedFrameWithAnySpoiltPack) {
  TempDir tmp;
  const std::string script = tmp.path + "/script";
  auto start = [&](const std::string& name, const std::string& packEnv) {
    const std::string dir = tmp.path + "/" + name;
    std::filesystem::create_directories(dir);
    writeFile(script, "2 screenshot " + dir + "/shot.png\n");
    GameRun r = runGame("--headless --frames 3 --data-dir " + dir + "/data --script " + script,
                        packEnv + " XDG_CACHE_HOME=" + dir + "/cache");
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    return std::make_pair(r, readFile(dir + "/shot.png"));
  };
  const auto [painting, painted] = start("painting", "HERORUN_ART_PACK=0");
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painting.err, "");

  const auto [packed, shot] = start("packed", "");
  EXPECT_EQ(packed.err, "");
  EXPECT_TRUE(shot == painted) << "the frame drawn from the pack differs";
  std::vector<std::string> stored;
  std::error_code none;
  for (const auto& b :
       std::filesystem::recursive_directory_iterator(tmp.path + "/packed/cache", none))
    if (b.is_regular_file()) stored.push_back(b.path().filename());
  EXPECT_TRUE(stored.empty()) << stored.size() << " pictures painted, first " << stored[0];

  const std::string good = readFile(packOfGame());
  ASSERT_GT(good.size(), 4096u);
  // The middle of the largest picture, found in the file by its own first bytes.
  auto pack = ArtPack::open(packOfGame(), ArtPack::fileBuild(HERORUN_BINARY));
  std::pair<const uint8_t*, size_t> largest{nullptr, 0};
  for (size_t i = 0; i < pack->count(); ++i)
    if (auto e = pack->find(pack->name(i)); e.second > largest.second) largest = e;
  ASSERT_GT(largest.second, 64u);
  const size_t at =
      good.find(std::string(reinterpret_cast<const char*>(largest.first), 64)) + largest.second / 2;
  ASSERT_LT(at, good.size());
  const std::vector<std::pair<std::string, std::string>> spoilt = {
      {"cut", good.substr(0, good.size() / 3)},
      {"header", std::string("X") + good.substr(1)},
      {"picture", good.substr(0, at) + static_cast<char>(good[at] ^ 0x55) + good.substr(at + 1)},
  };
  for (const auto& [what, bytes] : spoilt) {
    const std::string path = tmp.path + "/" + what + ".art";
    writeFile(path, bytes);
    const auto [r, s] = start(what, "HERORUN_ART_PACK=" + path);
    EXPECT_TRUE(s == painted) << what;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
    EXPECT_EQ(r.err.rfind("art pack " + path + ": ", 0), 0u) << what << ": " << r.err;
  }
  const auto [gone, goneShot] = start("gone", "HERORUN_ART_PACK=" + tmp.path + "/gone.art");
  EXPECT_TRUE(goneShot == painted);
  EXPECT_NE(gone.err.find("missing"), std::string::npos) << gone.err;
}

}  // namespace
