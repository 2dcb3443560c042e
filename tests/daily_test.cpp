// The daily challenge: DAILY in the menu makes every run until the menu a run of the UTC day,
// with the day's seed and a first start's maxima whatever the shop sold, so every player starts
// it alike; its end in the report names the day and the seed.
#include "state/daily.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ads/video_button.h"
#include "app/harness.h"
#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "state/world.h"

namespace {

using game::buttonshowvideo;

constexpr int64_t kNoon = 1798977600;  // 2027-01-03 12:00 UTC

class Daily : public testing::Test {};

// A returning player who has bought upgrades, in the menu.
std::unique_ptr<app::Harness> menu(uint64_t seed, float hp, float mana, float kaltor) {
  eng::EngineConfig cfg = app::Harness::testConfig();
  cfg.seed = seed;
  auto h = std::make_unique<app::Harness>(cfg);
  game::world(h->engine()).utcNow.set([] { return kNoon; });
  auto& s = h->engine().settings();
  s.setInt("gdprok", 1);
  s.setInt("howtoSeen", 1);
  s.setFloat("hp", hp);
  s.setFloat("mana", mana);
  s.setFloat("kaltor", kaltor);
  h->engine().ads().setAutoCloseSeconds(2);
  h->load("Menu");
  h->runFrames(5);
  return h;
}

// Runs frames until the hero of a new run has had its first frame.
void untilRunStarts(app::Harness& h) {
  for (int i = 0; i < 200; ++i) {
    h.runFrames(1);
    if (h.engine().scene().name() == "play" && game::world(h.engine()).run.Player) return;
  }
  FAIL() << "no run started";
}

struct StartCase {
  const char* name;
  const char* op;  // what the menu is asked for
  float heart, mana, timekal;
  bool daily;
};

class DailyStart : public Daily, public testing::WithParamInterface<StartCase> {};

TEST_P(DailyStart, EveryoneStartsTheDayAlike) {
  const StartCase& k = GetParam();
  auto h = menu(1, 300, 450, 16);
  ASSERT_TRUE(h->command(std::string("call MenuActions ") + k.op));
  untilRunStarts(*h);
  const game::World& w = game::world(h->engine());
  EXPECT_EQ(w.run.heart, k.heart) << k.name;
  EXPECT_EQ(w.run.mana, k.mana) << k.name;
  EXPECT_EQ(w.run.timekal, k.timekal) << k.name;
  EXPECT_EQ(w.daily.day, k.daily ? game::dailyDay(kNoon) : "") << k.name;
  EXPECT_EQ(w.daily.seed, k.daily ? game::dailySeed(game::dailyDay(kNoon)) : 0u) << k.name;
  // The run ends: its entry in the report says whose board it is for.
  ASSERT_TRUE(h->command("run heart float 0"));
  // (The run's first interstitial holds the game for its two seconds.)
  for (int i = 0; i < 400 && !w.run.die; ++i) h->runFrames(1);
  h->runFrames(1);
  const nlohmann::json ends = h->report()["runEnds"];
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].contains("daily"), k.daily) << ends.dump();
  if (k.daily) {
    EXPECT_EQ(ends[0]["daily"], "2027-01-03");
    EXPECT_EQ(ends[0]["seed"], game::dailySeed("2027-01-03"));
  }
  // The shop's upgrades are still the player's: a daily run only sets them aside.
  EXPECT_EQ(h->engine().settings().getFloat("hp"), 300);
}

INSTANTIATE_TEST_SUITE_P(Cases, DailyStart,
                         testing::Values(StartCase{"Ordinary", "PlayButton", 300, 450, 16, false},
                                         StartCase{"Daily", "Daily", 100, 200, 10, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Daily, AnotherRunFromGameOverIsTheDaysTooUntilTheMenu) {
  auto h = menu(1, 100, 200, 10);
  ASSERT_TRUE(h->command("call MenuActions Daily"));
  untilRunStarts(*h);
  ASSERT_TRUE(h->command("run heart float 0"));
  h->runFrames(120);
  ASSERT_TRUE(h->command("tap ReplayButton"));
  h->runFrames(2);
  untilRunStarts(*h);
  EXPECT_EQ(game::world(h->engine()).daily.day, "2027-01-03");
  ASSERT_TRUE(h->command("scene Menu"));
  h->runFrames(5);
  EXPECT_FALSE(game::world(h->engine()).daily.chosen);
  ASSERT_TRUE(h->command("call MenuActions PlayButton"));
  untilRunStarts(*h);
  EXPECT_EQ(game::world(h->engine()).daily.day, "");
  EXPECT_TRUE(h->scriptErrors().empty()) << h->scriptErrors().front();
}

// Where an idle hero's run ends, counted from its start: the enemies' draws decide it.
struct End {
  long frames;
  float score;
  bool operator==(const End& o) const { return frames == o.frames && score == o.score; }
};

End idleRun(uint64_t seed, float hp, const char* op) {
  auto h = menu(seed, hp, 200 + hp, 10);
  h->command(std::string("call MenuActions ") + op);
  untilRunStarts(*h);
  const long start = h->engine().time.frameCount;
  for (int i = 0; i < 60 * 600 && !game::world(h->engine()).run.die; ++i) h->runFrames(1);
  return {h->engine().time.frameCount - start, game::world(h->engine()).run.score};
}

TEST_F(Daily, TwoPlayersWithOtherSeedsAndUpgradesPlayTheSameDailyRun) {
  const End a = idleRun(1, 100, "Daily"), b = idleRun(77, 300, "Daily");
  EXPECT_GT(a.frames, 60);
  EXPECT_EQ(a, b) << a.frames << " " << b.frames;
  // Their ordinary runs are their own.
  const End c = idleRun(1, 100, "PlayButton"), d = idleRun(77, 300, "PlayButton");
  EXPECT_FALSE(c == d) << c.frames;
}

}  // namespace
