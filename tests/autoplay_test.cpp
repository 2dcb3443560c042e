// The built-in player: from the menu into a run, attacks, the shield, dodging, and the next run
// after a game over, all through the same fingers a person uses.
#include "app/autoplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/harness.h"
#include "core/player_control.h"
#include "engine/storage/settings_store.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace {

using game::PlayerControl;

struct Bot {
  explicit Bot(float skill = 1) : player(1, skill) {
    h.perFrame = [this](app::Harness& hh) { player.step(hh); };
  }
  // Steps until `done` holds or `limit` frames have passed; true if it held.
  bool runUntil(long limit, const std::function<bool()>& done) {
    for (long i = 0; i < limit; ++i) {
      if (done()) return true;
      h.step();
    }
    return done();
  }
  bool inRun() { return h.engine().scene().name() == "play" && h.engine().scene().find("Hero"); }
  int used(const char* button) {
    auto run = player.currentRunJson(h);
    return run.contains("uses") && run["uses"].contains(button) ? run["uses"][button].get<int>()
                                                                : 0;
  }
  app::Harness h{app::Harness::testConfig()};
  app::AutoPlayer player;
};

TEST(AutoPlay, StartsFromTheMenuAttacksAndGoesAgainAfterAGameOver) {
  Bot b;
  b.h.load("Menu");
  // Fresh settings: the consent dialog first, then play.
  ASSERT_TRUE(b.runUntil(900, [&] { return b.player.runsStarted() == 1; }))
      << "still in " << b.h.engine().scene().name();
  EXPECT_TRUE(b.inRun());
  EXPECT_EQ(eng::prefs().getInt("gdprok"), 1);

  // Enemies come after three seconds and the player shoots them; the transformation's button
  // is ready half a minute into the run and the player takes it (the first interstitial holds
  // the run still for a few seconds before that).
  ASSERT_TRUE(b.runUntil(4800, [&] {
    return b.used("Skill1Button") >= 2 && game::world().run.countEnemy > 0 &&
           game::world().run.countKaltor > 0;
  })) << b.player.currentRunJson(b.h).dump();
  EXPECT_TRUE(b.h.scriptErrors().empty());

  // The run ends (worn down); the player looks at the panel, then taps the replay button.
  game::world().run.heart = 0;
  ASSERT_TRUE(b.runUntil(60, [&] { return !b.player.runsJson().empty(); }));
  ASSERT_TRUE(b.runUntil(600, [&] { return b.player.runsStarted() == 2 && b.inRun(); }));
  const auto& runs = b.player.runsJson();
  ASSERT_EQ(runs.size(), 1u);
  const auto& run = runs[0];
  for (const char* k :
       {"score", "countEnemy", "countBossdie", "countUFO", "countKaltor", "seconds"})
    EXPECT_TRUE(run.contains(k)) << k;
  EXPECT_GT(run["score"].get<float>(), 10);
  EXPECT_GE(run["uses"]["Skill1Button"].get<int>(), 2);
  for (const char* k :
       {"Skill2Button", "SkillVexaButton", "SkillUltimateButton", "KaltorButton", "DeffenceButton"})
    EXPECT_TRUE(run["uses"].contains(k)) << k;
  EXPECT_EQ(run["ended"], "death");
  // The new run starts from the run state's reset, not from where the last one ended.
  EXPECT_LT(game::world().run.score, 5);
  EXPECT_FLOAT_EQ(game::world().run.heart, eng::prefs().getFloat("hp"));
}

// It leaves the menu before the how-to comes by itself; should the panel be up all the same,
// it closes it as a person does and goes on to play.
TEST(AutoPlay, ClosesTheHowToPanelWhenItIsInTheWay) {
  Bot b;
  eng::prefs().setInt(game::saved::gdprok, 1);
  b.h.load("Menu");
  b.h.step();
  b.h.engine().scene().findAny("TutorialPanel")->setActive(true);
  ASSERT_TRUE(b.runUntil(600, [&] { return b.player.runsStarted() == 1; }))
      << "still in " << b.h.engine().scene().name();
  EXPECT_EQ(eng::prefs().getInt(game::saved::howtoSeen), 1);
  EXPECT_TRUE(b.h.scriptErrors().empty());
}

// One threat put straight in the hero's way before the waves begin: the player gets out of its
// way, shoots it down or takes it on the shield, and never lets it touch the hero.
TEST(AutoPlay, NothingPutInTheHerosWayTouchesIt) {
  struct Case {
    const char* kind;
    float x;
    bool blockOnly;  // attacks out of mana: only moving or the shield help
  };
  const Case cases[] = {
      {"enemy1", 3.0f, false},  {"enemy3", 0.5f, false}, {"skilufo", 3.0f, false},
      {"skilufo", -1.0f, true}, {"enemy2", 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " at " + std::to_string(c.x));
    Bot b;
    game::saved::applyDefaultMaxima(b.h.engine().settings());
    b.h.load("play");
    b.h.runFrames(2);
    ASSERT_TRUE(b.inRun());
    if (c.blockOnly) game::world().run.mana = 0;
    const eng::Vec3 hero = b.h.engine().scene().find("Hero")->position();
    auto* t = b.h.engine().scene().instantiate(c.kind, {c.x, hero.y, 0});
    ASSERT_NE(t, nullptr);
    t->name = c.kind;
    const float before = game::world().run.heart;
    b.h.runFrames(200);  // ends before the first wave reaches the hero
    // The shield's own price is all a touch may cost.
    EXPECT_GE(game::world().run.heart, before - 2);
    // Gone (shot down or stopped by the shield) or left behind.
    if (auto* left = b.h.engine().scene().find(c.kind)) {
      EXPECT_LT(left->position().x, b.h.engine().scene().find("Hero")->position().x - 0.3f);
    }
  }
}

// With mana to spare and a crowd in front, the player reaches for the stronger attacks and the
// transformation, not only the single shot.
TEST(AutoPlay, UsesTheStrongerAttacksOnACrowd) {
  Bot b;
  game::saved::applyDefaultMaxima(b.h.engine().settings());
  b.h.load("play");
  b.h.runFrames(2);
  ASSERT_TRUE(b.inRun());
  const eng::Vec3 hero = b.h.engine().scene().find("Hero")->position();
  for (int i = 0; i < 4; ++i) {
    auto* t = b.h.engine().scene().instantiate("enemy3", {2.5f + 1.2f * i, hero.y + 0.2f, 0});
    ASSERT_NE(t, nullptr);
    t->name = "enemy3";
  }
  b.h.runFrames(120);
  EXPECT_GT(b.used("Skill2Button") + b.used("SkillVexaButton") + b.used("SkillUltimateButton"), 0);
}

}  // namespace
