// The opponents in the real "play" scene, driven through the harness: the boss's arrival with
// the announcement, the hero's attacks on it, the big coin it drops, and a scene change while
// the announcement holds the game frozen.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/harness.h"
#include "core/player_control.h"
#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "opponents/enemy_control.h"
#include "opponents/spawm_boss.h"
#include "param_names.h"
#include "presentation/camera_effect.h"
#include "state/world.h"

using game::PlayerControl;
using game::SpawmBoss;

namespace {

// Loads the real scene once per test, with the settings written before the load so that the run
// starts with them. One frame is run before a test looks at anything.
class PlayOpponents : public ::testing::Test {
 protected:
  void SetUp() override {
    h = std::make_unique<app::Harness>(app::Harness::testConfig());
    auto& s = h->engine().settings();
    s.setFloat("hp", 1e6f);  // the hero outlives whatever reaches it
    s.setFloat("mana", 200);
    s.setFloat("kaltor", 10);
    h->load("play");
    h->runFrames(1);
  }
  eng::Scene& scene() { return h->engine().scene(); }
  eng::GameObject* hero() { return scene().find("Hero"); }
  // Runs until the boss has arrived (the score reaches 99 after 29.7 s).
  eng::GameObject* untilBoss() {
    // Stops on the very frame the boss is first found, so the frame counts in the tests start from
    // its arrival. The limit is 2400 frames, 40 s; past it the result is null, which is why
    // callers assert on it.
    for (int i = 0; i < 60 * 40 && !scene().find("boss1"); ++i) h->runFrames(1);
    return scene().find("boss1");
  }
  std::unique_ptr<app::Harness> h;
};

TEST_F(PlayOpponents, AtNinetyNineTheAnnouncementFreezesTheRunThenTheBossFights) {
  scene().findAny("UFOSpawm")->setActive(false);  // its shots keep their own damage
  eng::GameObject* boss = untilBoss();
  ASSERT_TRUE(boss);
  EXPECT_FLOAT_EQ(game::world().run.score, 99);
  EXPECT_EQ(game::world().countboss, 1);
  EXPECT_TRUE(scene().find("PanelEff"));
  EXPECT_TRUE(scene().find("BossBar"));
  EXPECT_EQ(h->engine().time.timeScale, 0);
  const double frozen = h->engine().time.time;
  // The hold is pinned to the frame: still frozen 110 frames after the arrival, released by the
  // 111th.
  h->runFrames(110);
  EXPECT_EQ(h->engine().time.time, frozen);
  EXPECT_FLOAT_EQ(game::world().run.score, 99);  // the score routine waits too
  h->runFrames(1);
  EXPECT_EQ(h->engine().time.timeScale, 1);
  EXPECT_FALSE(scene().find("PanelEff"));
  // Its first burst comes a second after it has glided to its lane.
  std::set<int> shots;
  for (int i = 0; i < 90; ++i) {
    h->runFrames(1);
    for (auto& o : scene().objects())
      if (!o->isDestroyed() && o->name == "skilufo") {
        // A shot stays in the scene for many frames; collecting ids counts it once.
        shots.insert(o->id());
        EXPECT_FLOAT_EQ(o->getComponent<game::enemyControl>()->dame, 7);
      }
  }
  EXPECT_GE(shots.size(), 5u);
  auto report = h->report();
  EXPECT_EQ(report["run"]["countboss"], 1);
  EXPECT_TRUE(h->scriptErrors().empty());
}

TEST_F(PlayOpponents, TheHerosShotsBringTheBossDownForABigCoinAndTheBarHides) {
  eng::GameObject* boss = untilBoss();
  ASSERT_TRUE(boss);
  // 111 frames see the announcement out, then half a second of live play follows.
  h->runFrames(111 + 30);
  // Turns false when the boss is destroyed, which ends the loop below before its position is read
  // again.
  eng::Ref<eng::GameObject> b(boss);
  // A single shot deals 10 of the first boss's 12: two shots through it.
  for (int i = 0; i < 2 && b; ++i) {
    // Instantiated objects carry a "(Clone)" ending, as the finds below show, so the shot is given
    // its plain name by hand. The first hit leaves 2 of 12, the second finishes it.
    scene().instantiate("norskill1", b->position())->name = "norskill1";
    h->runFrames(2);
  }
  EXPECT_FALSE(b);
  EXPECT_EQ(game::world().run.countBossdie, 1);
  // Not an exact count, since the enemy spawners are still on and other kills may be included.
  EXPECT_GE(game::world().run.countEnemy, 1);
  EXPECT_TRUE(scene().find("coinsbig(Clone)"));
  EXPECT_TRUE(scene().find("effboss1(Clone)"));
  h->runFrames(1);
  EXPECT_FALSE(scene().find("BossBar"));
}

struct CoinCase {
  int bosses;
  float gold;
};
// The fixture is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class BigCoin : public PlayOpponents, public ::testing::WithParamInterface<CoinCase> {};

TEST_P(BigCoin, PaysFiftyTimesTheBossesSoFar) {
  // With every spawner off, no other pickup can change the gold and no arriving boss can raise
  // countboss.
  for (const char* sp :
       {"SpawmEnemy", "SpawmEnemy2", "SpawmGold", "SpawmDau", "UFOSpawm", "SpawmBoss"})
    scene().findAny(sp)->setActive(false);
  game::world().countboss = GetParam().bosses;
  auto& s = h->engine().settings();
  // Starting from 5 tells adding apart from overwriting: three bosses must give 155, not 150.
  s.setFloat("gold", 5);
  scene().instantiate("coinsbig", hero()->position());
  h->runFrames(2);
  EXPECT_FLOAT_EQ(s.getFloat("gold"), 5 + GetParam().gold);
  EXPECT_FALSE(scene().find("coinsbig(Clone)"));
}

INSTANTIATE_TEST_SUITE_P(PlayOpponents, BigCoin,
                         ::testing::Values(CoinCase{0, 0}, CoinCase{1, 50}, CoinCase{3, 150}),
                         [](const auto& info) {
                           return "Bosses" + std::to_string(info.param.bosses);
                         });

TEST_F(PlayOpponents, LeavingDuringTheAnnouncementStartsTheMenuUnfrozen) {
  ASSERT_TRUE(untilBoss());
  // Well inside the 110 frames of the hold, so the key arrives while time is stopped.
  h->runFrames(20);
  ASSERT_EQ(h->engine().time.timeScale, 0);
  h->command("key down Escape");
  h->runFrames(2);
  h->command("key up Escape");
  h->runFrames(2);
  EXPECT_EQ(h->engine().scene().name(), "Menu");
  EXPECT_EQ(h->engine().time.timeScale, 1);
  // A scale of 1 is not taken as proof by itself; the clock must also be seen to advance.
  const double t = h->engine().time.time;
  h->runFrames(5);
  EXPECT_GT(h->engine().time.time, t);
}

TEST_F(PlayOpponents, ARunEndingDuringTheAnnouncementDoesNotLeaveTheGameFrozen) {
  ASSERT_TRUE(untilBoss());
  h->runFrames(20);
  ASSERT_EQ(h->engine().time.timeScale, 0);
  game::world().run.heart = 0;  // as a shot landing on the last heart point
  // One frame has to end the run, drop the announcement and restore the time scale, though the
  // clock is still stopped when it begins.
  h->runFrames(1);
  EXPECT_TRUE(game::world().run.die);
  EXPECT_FALSE(scene().find("PanelEff"));
  EXPECT_EQ(h->engine().time.timeScale, 1);
  EXPECT_TRUE(scene().find("PanelOver"));
}

TEST_F(PlayOpponents, HitsOnEnemiesShakeTheCameraAroundItsPlace) {
  for (const char* sp : {"SpawmEnemy2", "SpawmGold", "SpawmDau", "UFOSpawm", "SpawmBoss"})
    scene().findAny(sp)->setActive(false);
  auto* cam = scene().find("Main Camera");
  // A copy taken before the hit, so the final check compares against the place the camera had
  // before shaking.
  const eng::Vec3 rest = cam->position();
  auto* foe = scene().instantiate("enemy3", {2, -0.3f, 0});
  foe->name = "enemy3";
  // Placed right on the enemy so that the two overlap from the first frame.
  scene().instantiate("norskill1", {2, -0.3f, 0})->name = "norskill1";
  h->runFrames(1);
  EXPECT_TRUE(game::world().cameraEffect->isShaking);
  EXPECT_TRUE(scene().find("effnorskill1(Clone)"));
  h->runFrames(10);
  EXPECT_FALSE(game::world().cameraEffect->isShaking);
  // Exact equality means the camera is put back on its old place, with no leftover from the
  // shake's offsets.
  EXPECT_EQ(cam->position(), rest);
}

}  // namespace
