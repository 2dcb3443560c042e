// The run's pause button holds the game under a panel until RESUME, or leaves for the menu.
#include <gtest/gtest.h>

#include "app/harness.h"
#include "engine/objects/engine.h"
#include "engine/storage/settings_store.h"
#include "screens/pause_control.h"
#include "state/world.h"

namespace {

eng::EngineConfig noAds() {
  auto c = app::Harness::testConfig();
  c.adFill = 0;
  return c;
}

TEST(Pause, TheButtonHoldsTheRunUntilResumeAndMenuLeavesIt) {
  app::Harness h(noAds());
  h.engine().settings().setFloat("hp", 100);
  h.engine().settings().setFloat("mana", 200);
  h.load("play");
  h.runFrames(60);
  auto& sc = h.engine().scene();
  ASSERT_TRUE(sc.findAny("PauseButton")->activeInHierarchy());
  h.command("tap PauseButton");
  h.runFrames(2);
  EXPECT_TRUE(sc.findAny("PausePanel")->activeInHierarchy());
  EXPECT_FALSE(sc.findAny("PauseButton")->activeInHierarchy());
  const float score = game::world().run.score;
  const double t = h.engine().time.time;
  h.runFrames(120);
  EXPECT_EQ(game::world().run.score, score);
  EXPECT_NEAR(h.engine().time.time, t, 1e-9);
  // The attack key does nothing under the panel: no mana spent on an attack that cannot play.
  const float mana = game::world().run.mana;
  h.command("key down Space");
  h.runFrames(2);
  h.command("key up Space");
  h.runFrames(2);
  EXPECT_EQ(game::world().run.mana, mana);
  // Something handing the time back under the panel does not start the run again.
  eng::setTimeScale(1);
  h.runFrames(30);
  EXPECT_EQ(game::world().run.score, score);
  h.command("tap PauseResume");
  h.runFrames(60);
  EXPECT_FALSE(sc.findAny("PausePanel")->activeInHierarchy());
  EXPECT_GT(game::world().run.score, score);
  h.command("tap PauseButton");
  h.runFrames(2);
  h.command("tap PauseMenu");
  h.runFrames(3);
  EXPECT_EQ(h.engine().scene().name(), "Menu");
  EXPECT_EQ(h.engine().time.timeScale, 1);
  EXPECT_TRUE(h.scriptErrors().empty()) << h.scriptErrors().front();
}

TEST(Pause, ThereIsNothingToPauseAfterTheRun) {
  app::Harness h(noAds());
  h.engine().settings().setFloat("hp", 100);
  h.load("play");
  h.runFrames(10);
  game::world().run.heart = 0;
  h.runFrames(5);
  EXPECT_FALSE(h.engine().scene().findAny("PauseButton")->activeInHierarchy());
}

}  // namespace
