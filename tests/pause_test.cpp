// The run's pause (its button, the back key) holds the game under one panel until RESUME and its
// count-in, or leaves for the menu.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/harness.h"
#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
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
  // RESUME: the panel goes, a 3-2-1 count-in holds the run a moment longer, then it goes on.
  h.command("tap PauseResume");
  const double held = h.engine().time.time;
  std::string seen;
  for (int i = 0; i < 90 && !sc.findAny("PauseButton")->activeInHierarchy(); ++i) {
    h.runFrames(1);
    EXPECT_FALSE(sc.findAny("PausePanel")->activeInHierarchy());
    auto* count = sc.findAny("PauseCount");
    if (count->activeInHierarchy()) {
      EXPECT_EQ(game::world().run.score, score);
      EXPECT_NEAR(h.engine().time.time, held, 1e-9);
      const std::string n = count->getComponent<eng::Label>()->text;
      if (seen.empty() || seen.back() != n[0]) seen += n;
    }
  }
  EXPECT_EQ(seen, "321");
  EXPECT_FALSE(sc.findAny("PauseCount")->activeInHierarchy());
  EXPECT_EQ(h.engine().time.timeScale, 1);
  h.runFrames(30);
  EXPECT_GT(game::world().run.score, score);
  h.command("tap PauseButton");
  h.runFrames(2);
  h.command("tap PauseMenu");
  h.runFrames(3);
  EXPECT_EQ(h.engine().scene().name(), "Menu");
  EXPECT_EQ(h.engine().time.timeScale, 1);
  EXPECT_TRUE(h.scriptErrors().empty()) << h.scriptErrors().front();
}

game::PauseControl* pauseOf(app::Harness& h) {
  return h.engine().scene().findAny("Pause")->getComponent<game::PauseControl>();
}
bool shown(app::Harness& h, const char* name) {
  auto* o = h.engine().scene().findAny(name);
  return o && o->activeInHierarchy();
}

// The back key of a run (the browser's Back and Escape) opens the button's own panel; pressed
// again, the menu. A run the page held comes back through the same count-in as RESUME.
TEST(Pause, TheBackKeyOpensTheSamePanelAndTheCountInHoldsTheRun) {
  app::Harness h(noAds());
  h.engine().settings().setFloat("hp", 100);
  h.load("play");
  h.runFrames(60);
  game::PauseControl* p = pauseOf(h);
  p->Back();
  h.runFrames(1);
  EXPECT_TRUE(shown(h, "PausePanel"));
  EXPECT_FALSE(shown(h, "PauseButton"));
  // Held by the page while the panel is up: the panel stays, no count-in of its own.
  p->CountIn();
  h.runFrames(1);
  EXPECT_TRUE(shown(h, "PausePanel"));
  EXPECT_FALSE(shown(h, "PauseCount"));
  // Back during a count-in brings the panel back; Back over the panel leaves for the menu.
  h.command("tap PauseResume");
  h.runFrames(10);
  EXPECT_TRUE(shown(h, "PauseCount"));
  EXPECT_TRUE(game::world().paused);
  p->Back();
  h.runFrames(1);
  EXPECT_TRUE(shown(h, "PausePanel"));
  EXPECT_FALSE(shown(h, "PauseCount"));
  p->Back();
  h.runFrames(3);
  EXPECT_EQ(h.engine().scene().name(), "Menu");
  EXPECT_EQ(h.engine().time.timeScale, 1);
  EXPECT_FALSE(game::world().paused);

  // A run coming back from the page's hold: 1.2 s of count-in at a held clock, then play.
  h.load("play");
  h.runFrames(60);
  p = pauseOf(h);
  const double t = h.engine().time.time;
  p->CountIn();
  const int countFrames = static_cast<int>(
      std::lround(game::PauseControl::kCount * game::PauseControl::kCountStep * 60));
  h.runFrames(countFrames - 2);
  EXPECT_TRUE(shown(h, "PauseCount"));
  EXPECT_FALSE(shown(h, "PausePanel"));
  EXPECT_NEAR(h.engine().time.time, t, 1e-9);
  h.runFrames(4);
  EXPECT_FALSE(shown(h, "PauseCount"));
  EXPECT_TRUE(shown(h, "PauseButton"));
  h.runFrames(2);
  EXPECT_GT(h.engine().time.time, t);
}

TEST(Pause, ThereIsNothingToPauseAfterTheRun) {
  app::Harness h(noAds());
  h.engine().settings().setFloat("hp", 100);
  h.load("play");
  h.runFrames(10);
  game::world().run.heart = 0;
  h.runFrames(5);
  EXPECT_FALSE(h.engine().scene().findAny("PauseButton")->activeInHierarchy());
  // The back key over the game-over panel goes to the menu; nothing holds the time.
  pauseOf(h)->CountIn();
  h.runFrames(1);
  EXPECT_FALSE(shown(h, "PauseCount"));
  pauseOf(h)->Back();
  h.runFrames(3);
  EXPECT_EQ(h.engine().scene().name(), "Menu");
}

}  // namespace
