// Bounded versions of the fuzz and random-input runs: garbage scripts, garbage settings files
// and random play through every scene must never crash the game.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "app/fuzz_targets.h"
#include "app/harness.h"
#include "app/monkey.h"
#include "app/replay.h"
#include "engine/storage/settings_store.h"
#include "temp_dir.h"

namespace {

std::vector<uint8_t> mutate(std::string seed, std::mt19937& rng) {
  std::vector<uint8_t> b(seed.begin(), seed.end());
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < edits; ++i) {
    const uint32_t r = rng();
    if (b.empty() || r % 3 == 0)
      b.insert(b.begin() + (b.empty() ? 0 : rng() % b.size()), static_cast<uint8_t>(rng()));
    else if (r % 3 == 1)
      b[rng() % b.size()] = static_cast<uint8_t>(rng());
    else
      b.erase(b.begin() + rng() % b.size());
  }
  return b;
}

TEST(Robustness, GarbageScriptsAreRefusedOrPlayed) {
  std::mt19937 rng(7);
  const std::string seeds[] = {"0 tap PlayButton\n1 key down Space\n",
                               "5 drag Joystick 100 -20 10\n",
                               "0 set gold float 1e38\n2 scene play\n", "3 touch down 0 1e30 -5\n",
                               "9 call AdsManager RequestInterstitial\n"};
  for (int i = 0; i < 300; ++i) {
    auto bytes = mutate(seeds[i % 5], rng);
    EXPECT_NO_THROW(app::fuzzScript(bytes.data(), bytes.size()));
  }
}

TEST(Robustness, GarbageReplaysAreRefusedOrPlayed) {
  std::mt19937 rng(5);
  const std::string seed =
      "herorun-replay 2\nversion 1.0.0\nseed 1\nfps 60\nsize 1280x720\nscene Menu\ndev 0\n"
      "autoplay 0\nads 1 0.5 2\nclock 1700000000\ndigests 60\nsetting hp float 100\n"
      "setting name text A%20b\nstart\n0 h 0123456789abcdef\n1 f d 0 640 360\n2 f m 0 650 "
      "370\n3 f u 0 650 370\n4 k d Escape\n5 k u Escape\n6 s set gold float 3\n7 f t 1 10 10\n"
      "8 a 100 100\n8 c 1700000001 3\n9 e 9 tap X: no control\n10 x\nend 12 application\n";
  app::Replay whole;
  std::string why;
  ASSERT_TRUE(app::parseReplay(seed, whole, &why)) << why;  // mutations start from a good one
  int played = 0;
  for (int i = 0; i < 300; ++i) {
    auto bytes = mutate(seed, rng);
    EXPECT_NO_THROW(app::fuzzReplay(bytes.data(), bytes.size()));
    app::Replay r;
    played += app::parseReplay(std::string(bytes.begin(), bytes.end()), r, nullptr);
  }
  EXPECT_GT(played, 0);  // some mutations stay readable and are played
}

TEST(Robustness, GarbageSettingsFilesStartFresh) {
  std::mt19937 rng(11);
  // A real settings file, written by the game, to damage in small ways; plus pure noise.
  const TempDir tmp;
  const std::string& dir = tmp;
  ASSERT_FALSE(dir.empty());
  {
    eng::SettingsStore store;
    ASSERT_TRUE(store.open(dir + "/settings.db"));
    store.setFloat("gold", 120.5f);
    store.setInt("countShophp", 2);
    store.setString("name", "Ada");
  }
  std::ifstream in(dir + "/settings.db", std::ios::binary);
  const std::string real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(real.size(), 100u);
  for (int i = 0; i < 60; ++i) {
    std::vector<uint8_t> bytes = i % 3 ? mutate(real, rng) : std::vector<uint8_t>(rng() % 600);
    if (i % 3 == 0)
      for (auto& c : bytes) c = static_cast<uint8_t>(rng());
    EXPECT_NO_THROW(app::fuzzSettingsFile(bytes.data(), bytes.size()));
  }
}

TEST(Robustness, RandomPlayThroughEveryScene) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    auto cfg = app::Harness::testConfig();
    cfg.seed = seed;
    app::Harness h(cfg);
    h.load(seed == 1 ? "Menu" : seed == 2 ? "play" : "shop");
    app::Monkey m(seed);
    h.perFrame = [&](app::Harness& hh) { m.step(hh); };
    h.runFrames(2500);
    EXPECT_GT(m.actions(), 50);
    SCOPED_TRACE(seed);
    // Escaping exceptions in behaviours are caught and logged; random play must cause none.
    int errors = 0;
    for (const auto& line : h.engine().logLines())
      if (line.rfind("error: ", 0) == 0) ++errors, ADD_FAILURE() << line;
    EXPECT_EQ(errors, 0);
  }
}

}  // namespace

namespace {

// The same seed and the same input give the same game, wherever its objects land in memory
// (the second run's objects sit at other addresses than the first's).
TEST(Determinism, SameSeedSameInputSameRun) {
  auto play = [](std::vector<std::unique_ptr<int>>* ballast) {
    for (int i = 0; i < 1000; ++i) ballast->push_back(std::make_unique<int>(i));  // shifts the heap
    auto cfg = app::Harness::testConfig();
    cfg.seed = 9;
    app::Harness h(cfg);
    h.command("set hp float 100");
    h.command("set mana float 200");
    h.command("set kaltor float 10");
    h.runFrames(1);
    h.load("play");
    app::Monkey m(4);
    h.perFrame = [&](app::Harness& hh) {
      if (hh.engine().scene().name() != "play") hh.engine().loadScene("play");
      m.step(hh);
    };
    h.runFrames(1500);
    auto j = h.report();
    return j["run"].dump() + j["objects"].dump() + j["settings"].dump();
  };
  std::vector<std::unique_ptr<int>> a, b;
  const std::string first = play(&a);
  const std::string second = play(&b);
  EXPECT_EQ(first, second);
}

}  // namespace
