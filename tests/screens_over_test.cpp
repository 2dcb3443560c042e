// The game-over panel: it drops in at the end of a run with score, best and gold, raises the
// saved best when beaten, and its buttons leave at once.
#include <gtest/gtest.h>

#include <memory>

#include "app/harness.h"
#include "core/player_control.h"
#include "engine/loop/engine.h"
#include "engine/objects/camera.h"
#include "engine/objects/number_text.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "state/world.h"

namespace {

struct OverRun {
  std::unique_ptr<app::Harness> h = std::make_unique<app::Harness>(app::Harness::testConfig());
  eng::Engine& e() { return h->engine(); }
  eng::SettingsStore& prefs() { return e().settings(); }
  eng::GameObject* obj(const std::string& n) { return e().scene().findAny(n); }
  std::string text(const std::string& n) { return obj(n)->getComponent<eng::Label>()->text; }
  // Starts a run and ends it with the given distance on the clock.
  bool endRunAt(float score) {
    prefs().setFloat("hp", 100);
    prefs().setFloat("mana", 200);
    prefs().setFloat("kaltor", 10);
    h->load("play");
    h->runFrames(3);
    if (!obj("PanelOver") || obj("PanelOver")->activeSelf()) return false;
    game::world().run.score = score;
    game::world().run.heart = 0;
    h->runFrames(1);
    return obj("PanelOver")->activeSelf();
  }
};

TEST(GameOver, BestScoreRule) {
  struct Case {
    float score;
    int storedBest;  // -1: none stored
    const char* scoreText;
    const char* bestText;
  } cases[] = {
      {57.8f, 40, "57.8", "57"},  // beaten: the truncated score is stored
      {57.9f, 57, "57.9", "57"},  // equal after truncation: stays
      {0.5f, -1, "0.5", "0"},     // below 1 with nothing stored: nothing written
      {0, -1, "0", "0"},         {212, 150, "212", "212"}, {212, 300, "212", "300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.score) + " over " + std::to_string(c.storedBest));
    OverRun r;
    if (c.storedBest >= 0) r.prefs().setInt("best", c.storedBest);
    ASSERT_TRUE(r.endRunAt(c.score));
    EXPECT_EQ(r.text("ScoreText"), c.scoreText);
    EXPECT_EQ(r.text("BestText"), c.bestText);
    EXPECT_EQ(r.prefs().hasKey("best"), c.storedBest >= 0 || std::string(c.bestText) != "0");
    EXPECT_EQ(std::to_string(r.prefs().getInt("best")), c.bestText);
  }
}

TEST(GameOver, GoldShowsTheSavedBalanceOrZero) {
  for (float gold : {-1.0f, 0.0f, 37.5f, 1200.0f}) {
    OverRun r;
    if (gold >= 0) r.prefs().setFloat("gold", gold);
    ASSERT_TRUE(r.endRunAt(10));
    EXPECT_EQ(r.text("GoldText"), gold > 0 ? eng::numText(gold) : "0") << gold;
  }
}

TEST(GameOver, PanelDropsFromAboveIntoTheMiddle) {
  OverRun r;
  ASSERT_TRUE(r.endRunAt(3));
  auto* cam = eng::Camera::main();
  eng::Vec3 top = cam->worldToScreenPoint({0, 10, 0});
  eng::Vec3 mid = cam->worldToScreenPoint({0, 0, 0});
  eng::Vec3 p0 = r.obj("PanelOver")->position();
  EXPECT_NEAR(p0.x, top.x, 1e-3);
  EXPECT_GT(p0.y, mid.y + 500);  // the tween has run one frame from far above
  r.h->runFrames(30);
  eng::Vec3 p = r.obj("PanelOver")->position();
  EXPECT_NEAR(p.x, mid.x, 1e-3);
  EXPECT_NEAR(p.y, mid.y, 1e-3);
}

TEST(GameOver, ButtonsLoadTheirScenesAtOnceEvenWhileDropping) {
  struct Case {
    const char* button;
    const char* scene;
  } cases[] = {{"ShopButton", "shop"}, {"HomeButton", "Menu"}, {"ReplayButton", "play"}};
  for (const auto& c : cases) {
    OverRun r;
    ASSERT_TRUE(r.endRunAt(5));
    r.h->runFrames(18);  // 0.3 s into the 0.5 s drop
    ASSERT_TRUE(r.h->command(std::string("tap ") + c.button));
    r.h->runFrames(1);
    EXPECT_EQ(r.e().pendingScene(), c.scene) << c.button;
    EXPECT_EQ(r.e().time.timeScale, 1);
    r.h->runFrames(1);
    EXPECT_EQ(r.e().scene().name(), c.scene) << c.button;
    EXPECT_TRUE(r.h->scriptErrors().empty());
  }
}

}  // namespace

namespace {

// A reward that lands after the run (a video watched on the game-over panel) counts up on the
// panel's gold and on the run's gold label; during the run a coin shows at once.
TEST(OverGold, ARewardAfterTheRunCountsUpWhereItLands) {
  app::Harness h(app::Harness::testConfig());
  auto& st = h.engine().settings();
  st.setFloat("hp", 1);
  st.setFloat("mana", 200);
  st.setFloat("gold", 40);
  h.load("play");
  h.runFrames(1);
  game::world().run.heart = 0;
  h.runFrames(3);
  auto text = [&](const char* name) {
    return h.engine().scene().findAny(name)->getComponent<eng::Label>()->text;
  };
  ASSERT_TRUE(h.engine().scene().findAny("PanelOver")->activeInHierarchy());
  EXPECT_EQ(text("GoldText"), "40");
  st.setFloat("gold", 140);  // what a watched video pays
  h.runFrames(12);
  for (const char* name : {"GoldText", "GoldLabel"}) {
    const int mid = std::stoi(text(name));
    EXPECT_GT(mid, 40) << name;
    EXPECT_LT(mid, 140) << name;
  }
  h.runFrames(60);
  EXPECT_EQ(text("GoldText"), "140");
  EXPECT_EQ(text("GoldLabel"), "140");
}

}  // namespace
