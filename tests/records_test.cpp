// Records and achievements: the bests of one run and the totals of all runs are saved when a
// run ends, achievements unlock once with a toast, the game-over panel marks a new best and
// the gold the run brought, and the menu's panels show all of it.
#include "screens/records.h"

#include <gtest/gtest.h>

#include <string>

#include "core_play_fixture.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace {

using coretest::PlayRun;
using game::PlayerControl;
namespace records = game::records;
namespace saved = game::saved;

int get(const char* key) {
  return eng::prefs().getInt(key);
}

TEST(Records, BestsKeepTheMostOfOneRunAndTotalsAddEveryRun) {
  app::Harness h(app::Harness::testConfig());
  struct Step {
    records::Run run;
    int bestEnemy, bestBoss, totalEnemy, totalBoss, totalDistance, runs;
  };
  const Step steps[] = {
      {{120.9f, 30, 0, 1, 2}, 30, 1, 30, 1, 120, 1},
      {{80, 12, 1, 0, 0}, 30, 1, 42, 1, 200, 2},  // a weaker run raises no best
      {{300, 45, 2, 3, 1}, 45, 3, 87, 4, 500, 3},
      {{-5, 0, 0, 0, 0}, 45, 3, 87, 4, 500, 4},  // nothing to add but the run itself
  };
  for (const Step& s : steps) {
    records::saveRun(h.engine().settings(), s.run);
    EXPECT_EQ(get(saved::bestEnemy), s.bestEnemy);
    EXPECT_EQ(get(saved::bestBossdie), s.bestBoss);
    EXPECT_EQ(get(saved::totalEnemy), s.totalEnemy);
    EXPECT_EQ(get(saved::totalBossdie), s.totalBoss);
    EXPECT_EQ(get(saved::totalDistance), s.totalDistance);
    EXPECT_EQ(get(saved::runs), s.runs);
  }
  EXPECT_EQ(get(saved::bestUFO), 2);
  EXPECT_EQ(get(saved::totalKaltor), 3);
}

TEST(Records, AnAchievementUnlocksOnceAndOnlyWhenItsGoalIsReached) {
  app::Harness h(app::Harness::testConfig());
  records::Figures f;
  f.totalBossdie = 0;
  std::string title;
  EXPECT_EQ(records::unlockReached(h.engine().settings(), f, &title), 0);
  f.totalBossdie = 1;
  f.best = 1000;  // also 500 m and 1,000 m
  EXPECT_EQ(records::unlockReached(h.engine().settings(), f, &title), 3);
  EXPECT_EQ(title, "First boss down");
  EXPECT_EQ(get("achFirstBoss"), 1);
  EXPECT_EQ(get("achRun1000"), 1);
  EXPECT_EQ(get("achRun2000"), 0);
  EXPECT_EQ(records::unlockReached(h.engine().settings(), f, &title), 0);  // already had
  // The panel's lines: done, or how far along.
  records::AchievementLine first(0), tenBosses(1);
  EXPECT_EQ(first.text(), "First boss down   DONE");
  EXPECT_EQ(tenBosses.text(), "Ten bosses down   0 / 10");
}

TEST(Records, ARunEndsWithItsRecordsSavedANewBestMarkedAndItsGoldShown) {
  PlayRun run;
  auto& p = run.engine().settings();
  p.setInt(saved::best, 50);
  p.setFloat(saved::gold, 10);
  // A run that starts with these (the records take the start's gold and best then).
  run.h.load("play");
  run.silenceOpponents();
  run.frames(1);
  auto* over = run.scene().findAny("PanelOver");
  auto* toast = run.scene().findAny("AchievementToast");
  ASSERT_TRUE(over && toast);
  run.frames(2);
  EXPECT_FALSE(toast->activeSelf());
  // A boss falls: the first achievement shows during the run.
  game::world().run.countBossdie = 1;
  run.frames(31);
  EXPECT_TRUE(toast->activeSelf());
  EXPECT_NE(toast->getComponent<eng::Label>()->text.find("First boss down"), std::string::npos);
  EXPECT_EQ(get("achFirstBoss"), 1);
  run.seconds(3);
  EXPECT_FALSE(toast->activeSelf());  // gone after a moment
  run.scene().findAny("BossBar")->setActive(true);
  game::world().run.countEnemy = 7;
  game::world().run.score = 60;
  p.setFloat(saved::gold, 25);
  game::world().run.heart = 0;
  run.frames(2);
  ASSERT_TRUE(over->activeInHierarchy());
  EXPECT_TRUE(run.scene().findAny("NewBest")->activeSelf());
  EXPECT_EQ(run.scene().findAny("GoldEarned")->getComponent<eng::Label>()->text, "+15");
  EXPECT_FALSE(run.scene().findAny("BossBar")->activeSelf());
  EXPECT_EQ(get(saved::bestEnemy), 7);
  EXPECT_EQ(get(saved::totalBossdie), 1);
  EXPECT_EQ(get(saved::runs), 1);
  EXPECT_EQ(get(saved::best), 60);
}

// An achievement is earned in the frame its figure gets there, and a run that ends then or a
// moment later keeps it.
TEST(Records, AnAchievementIsEarnedInTheFrameItsGoalIsPassed) {
  for (int framesBeforeDeath : {-1, 0, 2}) {  // -1: the run goes on
    SCOPED_TRACE(framesBeforeDeath);
    PlayRun run;
    run.h.load("play");
    run.silenceOpponents();
    run.frames(3);
    game::world().run.score = 499;
    run.frames(1);
    EXPECT_EQ(get("achRun500"), 0);
    game::world().run.score = 523;
    if (framesBeforeDeath == 0) game::world().run.heart = 0;
    run.frames(1);
    EXPECT_EQ(get("achRun500"), 1) << "in the frame 500 was passed";
    if (framesBeforeDeath > 0) {
      run.frames(framesBeforeDeath - 1);
      game::world().run.heart = 0;
    }
    run.frames(2);
    EXPECT_EQ(get("achRun500"), 1);
  }
}

// The run's figures standing still do not make the saved ones: an achievement taken back from
// the settings during a run that has reached it is earned again.
TEST(Records, AnAchievementTakenBackMidRunIsEarnedAgain) {
  PlayRun run;
  run.h.load("play");
  run.silenceOpponents();
  run.frames(3);
  game::world().run.score = 523;
  run.frames(1);
  ASSERT_EQ(get("achRun500"), 1);
  run.frames(5);
  eng::prefs().setInt("achRun500", 0);
  run.frames(1);
  EXPECT_EQ(get("achRun500"), 1);
}

TEST(Records, NoNewBestWhenTheRunFallsShort) {
  PlayRun run;
  run.engine().settings().setInt(saved::best, 500);
  run.h.load("play");
  run.silenceOpponents();
  run.frames(1);
  game::world().run.score = 120;
  game::world().run.heart = 0;
  run.frames(2);
  EXPECT_FALSE(run.scene().findAny("NewBest")->activeSelf());
  EXPECT_EQ(get(saved::best), 500);
}

TEST(Records, TheMenuShowsTheBestAndThePanelsTheFigures) {
  app::Harness h(app::Harness::testConfig());
  auto& p = h.engine().settings();
  p.setInt(saved::gdprok, 1);
  p.setInt(saved::howtoSeen, 1);
  p.setInt(saved::best, 812);
  p.setInt(saved::bestEnemy, 41);
  p.setInt(saved::totalEnemy, 900);
  p.setInt(saved::runs, 12);
  h.load("Menu");
  h.runFrames(120);
  auto text = [&](const char* name) {
    auto* o = h.engine().scene().findAny(name);
    return o ? o->getComponent<eng::Label>()->text : std::string("(none)");
  };
  EXPECT_EQ(text("MenuBest"), "BEST 812 m");
  h.command("tap ButtonOpen");
  h.runFrames(90);
  h.command("tap leaderButton");
  h.runFrames(30);
  EXPECT_EQ(text("RecordBest"), "812 m");
  EXPECT_EQ(text("RecordKills"), "41");
  EXPECT_EQ(text("RecordKillsTotal"), "900");
  EXPECT_EQ(text("RecordRuns"), "12");
  h.command("tap AchievementsButton");
  h.runFrames(30);
  EXPECT_TRUE(h.engine().scene().find("AchievementsPanel"));
  EXPECT_FALSE(h.engine().scene().find("RecordsPanel"));
  EXPECT_EQ(text("Achievement11"), "10 runs played   DONE");  // unlocked by a run's end only
  EXPECT_TRUE(h.scriptErrors().empty()) << h.scriptErrors().front();
}

}  // namespace
