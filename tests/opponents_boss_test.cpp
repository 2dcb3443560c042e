// The boss encounter and the UFO attacker on the opponents' part of the play scene, as the
// scene file builds it (no hero: the run state is set by hand).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/player_control.h"
#include "engine/loop/engine.h"
#include "engine/objects/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"
#include "opponents/enemy_control.h"
#include "opponents/spawm_boss.h"
#include "opponents/ufo_control.h"
#include "param_names.h"
#include "scenes/parts.h"
#include "state/world.h"
#include "test_engines.h"

using namespace eng;
using game::BossControl;
using game::enemyControl;
using game::PlayerControl;
using game::SpawmBoss;

namespace {

// Tests count in frames of this fixed step, so 60 frames are one second of real time; game time
// can stand still meanwhile.
constexpr float kDt = 1.0f / 60;
// Whether y is one of the three lane heights (a tween's end value may differ in the last bit).
bool onLane(float y) {
  for (float l : {1.5f, -0.3f, -2.1f})
    if (std::fabs(y - l) < 1e-4f) return true;
  return false;
}

class BossField : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = testing_engines::quietEngine();
    game::world().run.countEnemy = game::world().run.countUFO = game::world().run.countBossdie = 0;
    game::world().run.heart = 100;
    game::world().run.die = false;
    game::world().run.score = 0;
    game::registerOpponentTemplates(*engine);
    engine->registerScene("field", testing_engines::opponentField);
    engine->loadSceneNow("field");
  }
  void TearDown() override { engine.reset(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->frame(kDt);
  }
  Scene& scene() { return engine->scene(); }
  // Only the spawners a test is about keep running.
  void only(std::initializer_list<const char*> keep) {
    for (const char* sp :
         {"SpawmEnemy", "SpawmEnemy2", "SpawmGold", "SpawmDau", "UFOSpawm", "SpawmBoss"}) {
      bool on = std::find_if(keep.begin(), keep.end(),
                             [&](const char* k) { return std::string(k) == sp; }) != keep.end();
      if (!on) scene().findAny(sp)->setActive(false);
    }
  }
  // Starts a boss after `earlier` bosses; returns it. Time stays frozen by the panel afterwards.
  GameObject* startBoss(int earlier) {
    only({"SpawmBoss"});
    frames(1);  // the spawner's first frame resets the count
    game::world().countboss = earlier;
    game::world().run.score = 99;
    frames(1);
    game::world().run.score = 100;
    return scene().find("boss1");
  }
  int countActive(const std::string& name) {
    int n = 0;
    for (auto& o : scene().objects())
      if (!o->isDestroyed() && o->name == name && o->activeInHierarchy()) ++n;
    return n;
  }
  std::unique_ptr<Engine> engine;
};

// New copies named `name`, each seen at the end of its creation frame, with the position of
// `owner` at that moment.
struct Shot {
  // Frames count from the start of the watch, not from the start of the scene.
  long frame;
  Vec3 pos;
  Vec3 ownerPos;
  float dame;
  int order;
};
// Runs the engine for nFrames and records each new shot once. The optional callback runs before
// each frame with its index, so whatever it does takes effect within the frame that is then
// examined.
std::vector<Shot> watchShots(Engine& e, const std::string& owner, int nFrames,
                             const std::function<void(int)>& each = {}) {
  std::vector<Shot> shots;
  std::set<int> seen;
  // Objects already present are marked as seen first, so shots from before the watch are not
  // reported as new.
  for (auto& o : e.scene().objects()) seen.insert(o->id());
  for (int f = 0; f < nFrames; ++f) {
    if (each) each(f);
    e.frame(kDt);
    // The owner is looked up again every frame since it may have been removed; a shot without a
    // living owner gets a zero owner position.
    GameObject* own = e.scene().find(owner);
    for (auto& o : e.scene().objects()) {
      if (o->isDestroyed() || seen.count(o->id())) continue;
      seen.insert(o->id());
      if (o->name != "skilufo") continue;
      shots.push_back({f, o->position(), own ? own->position() : Vec3{},
                       o->getComponent<enemyControl>()->dame,
                       o->getComponent<SpriteRenderer>()->sortingOrder});
    }
  }
  return shots;
}

// Shots grouped into bursts (or single UFO shots) by the pause between them.
std::vector<std::vector<Shot>> bursts(const std::vector<Shot>& shots) {
  std::vector<std::vector<Shot>> out;
  for (const auto& s : shots) {
    // Shots within a burst are 3 frames apart and the pauses last over a second, so 20 frames
    // separates them clearly. Shots at frames 0, 3, 6, 9, 12 and 250 give one group of five and
    // one of one. The empty check must come first, as back() needs an element.
    if (out.empty() || s.frame - out.back().back().frame > 20) out.emplace_back();
    out.back().push_back(s);
  }
  return out;
}

// ---- trigger
// -------------------------------------------------------------------------------------------

struct TriggerCase {
  float score;
  bool boss;
};
class BossTrigger : public BossField, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(BossTrigger, OnlyAtScoresEndingIn99) {
  only({"SpawmBoss"});
  frames(1);
  game::world().run.score = GetParam().score;
  frames(1);
  EXPECT_EQ(scene().find("boss1") != nullptr, GetParam().boss);
  EXPECT_EQ(scene().find("PanelEff") != nullptr, GetParam().boss);
  EXPECT_EQ(game::world().countboss, GetParam().boss ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(BossField, BossTrigger,
                         ::testing::Values(TriggerCase{99, true}, TriggerCase{199, true},
                                           TriggerCase{999, true}, TriggerCase{98, false},
                                           TriggerCase{100, false}, TriggerCase{150, false}),
                         [](const auto& info) {
                           return "Score" + numberName(info.param.score) +
                                  (info.param.boss ? "_Boss" : "_NoBoss");
                         });

TEST_F(BossField, OneBossAtATimeAndTheNextOnTheFrameAfterOneIsRemoved) {
  GameObject* first = startBoss(0);
  ASSERT_TRUE(first);
  game::world().run.score = 99;  // the score still reads 99 for a while
  frames(5);
  EXPECT_EQ(countActive("boss1"), 1);
  EXPECT_EQ(game::world().countboss, 1);
  first->getComponent<enemyControl>()->hit(1000);
  frames(1);  // removed at the end of this frame
  EXPECT_EQ(countActive("boss1"), 0);
  frames(1);
  GameObject* second = scene().find("boss1");
  ASSERT_TRUE(second);
  EXPECT_EQ(game::world().countboss, 2);
  EXPECT_FLOAT_EQ(second->getComponent<enemyControl>()->heart, 24);
  frames(2);
  // The bar follows the new boss from full.
  auto* bar = scene().findAny("BossBar");
  EXPECT_TRUE(bar->activeSelf());
  EXPECT_FLOAT_EQ(scene().findAny("BossBarFill")->getComponent<Image>()->fillAmount(), 1);
}

// ---- strength and looks by ordinal
// ------------------------------------------------------------------------

struct OrdinalCase {
  // The boss's ordinal is one more than this. Hit points are 12 and damage 7 times the ordinal:
  // after 6 bosses comes the seventh, with 84 and 49.
  int earlier;
  float heart, dame;
  // Index of the one effect that is switched on. It stops at 2, so the seventh boss looks like the
  // third while its strength keeps growing.
  int look;
  const char* sprite;
  const char* picture;
  Vec2 pictureSize;
};
class BossOrdinal : public BossField, public ::testing::WithParamInterface<OrdinalCase> {};

TEST_P(BossOrdinal, HitPointsDamageAndLook) {
  const auto& c = GetParam();
  GameObject* boss = startBoss(c.earlier);
  ASSERT_TRUE(boss);
  EXPECT_EQ(game::world().countboss, c.earlier + 1);
  auto* ec = boss->getComponent<enemyControl>();
  EXPECT_FLOAT_EQ(ec->heart, c.heart);
  EXPECT_FLOAT_EQ(ec->dame, c.dame);
  EXPECT_EQ(boss->getComponent<SpriteRenderer>()->sprite, c.sprite);
  auto* bc = boss->getComponent<BossControl>();
  EXPECT_EQ(bc->countBullet, 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bc->eff[i]->activeSelf(), i == c.look) << i;
  auto* pic = scene().findAny("BossPicture")->getComponent<Image>();
  EXPECT_EQ(pic->sprite, c.picture);
  EXPECT_EQ(pic->size, c.pictureSize);
}

INSTANTIATE_TEST_SUITE_P(
    BossField, BossOrdinal,
    ::testing::Values(OrdinalCase{0, 12, 7, 0, "boss1a", "bosspic1a", {400, 300}},
                      OrdinalCase{1, 24, 14, 1, "boss1b", "bosspic1b", {420, 315}},
                      OrdinalCase{2, 36, 21, 2, "boss1c", "bosspic1c", {440, 330}},
                      OrdinalCase{6, 84, 49, 2, "boss1c", "bosspic1c", {440, 330}}),
    [](const auto& info) { return "After" + std::to_string(info.param.earlier) + "Bosses"; });

// ---- the boss in action
// -----------------------------------------------------------------------------------

TEST_F(BossField, BossBurstsAreFiveOrSixShotsAtItsPlaceCarryingItsDame) {
  GameObject* boss = startBoss(0);
  ASSERT_TRUE(boss);
  // The first 111 frames cover the panel's freeze, during which the boss does nothing; the other
  // 2700 are 45 seconds of play.
  auto shots = watchShots(*engine, "boss1", 111 + 60 * 45);
  auto groups = bursts(shots);
  // From one burst to the next this boss takes 255 or 258 frames: 15 or 18 for the shots, 180 of
  // rest and 60 after the hop. That makes about ten bursts, and asking for eight leaves room for
  // the start.
  ASSERT_GE(groups.size(), 8u);
  std::set<size_t> sizes;
  for (auto& g : groups) {
    sizes.insert(g.size());
    EXPECT_TRUE(g.size() == 5 || g.size() == 6) << g.size();
    for (size_t i = 0; i < g.size(); ++i) {
      // The drawing order equals the place in the burst, so each later shot lies over the ones
      // before it and the count starts again at 0 with the next burst.
      EXPECT_EQ(g[i].order, static_cast<int>(i));
      EXPECT_FLOAT_EQ(g[i].pos.x, g[i].ownerPos.x);
      EXPECT_LE(std::fabs(g[i].pos.y - g[i].ownerPos.y), 0.3f + 1e-5f);
      EXPECT_EQ(g[i].pos.z, 0);
      EXPECT_FLOAT_EQ(g[i].dame, 7);
    }
  }
  // Both sizes must turn up, or a boss that always fired five would pass the check above.
  EXPECT_EQ(sizes, (std::set<size_t>{5, 6}));
  // Each burst from a new lane, never the one it was on.
  for (size_t i = 0; i < groups.size(); ++i) {
    float y = groups[i][0].ownerPos.y;
    EXPECT_TRUE(onLane(y)) << y;
    if (i > 0) {
      EXPECT_NE(y, groups[i - 1][0].ownerPos.y);
    }
  }
}

struct PaceCase {
  int ordinal;
  float timemove;
};
class BossPace : public BossField, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(BossPace, RestAfterEachBurstByOrdinal) {
  GameObject* boss = startBoss(GetParam().ordinal - 1);
  ASSERT_TRUE(boss);
  frames(1);  // its first frame runs the first pass
  EXPECT_FLOAT_EQ(boss->getComponent<BossControl>()->timemove, GetParam().timemove);
  auto groups = bursts(watchShots(*engine, "boss1", 111 + 60 * 20));
  ASSERT_GE(groups.size(), 3u);
  for (size_t i = 1; i < groups.size(); ++i) {
    // Burst start to burst start: the previous burst's shots 0.04 s apart (3 frames each at
    // 60 fps), the rest, then 1 s after the hop.
    long expect =
        static_cast<long>(groups[i - 1].size()) * 3 + std::lround(GetParam().timemove * 60) + 60;
    // For the fourth boss after a burst of five the expected gap is 15 + 108 + 60 = 183 frames.
    // One frame either way is allowed because delays end on whole frames.
    long got = groups[i][0].frame - groups[i - 1][0].frame;
    EXPECT_NEAR(got, expect, 1) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(BossField, BossPace,
                         ::testing::Values(PaceCase{1, 3}, PaceCase{3, 3}, PaceCase{4, 1.8f},
                                           PaceCase{5, 1.8f}, PaceCase{6, 1.3f}, PaceCase{9, 1.3f}),
                         [](const auto& info) {
                           return "Boss" + std::to_string(info.param.ordinal);
                         });

TEST_F(BossField, HitsDoNotDelayTheBossesHopsOrBursts) {
  // Each run rebuilds the engine and the field. Burst sizes vary, so the two runs can match shot
  // for shot only if a new engine repeats the same random draws.
  auto run = [&](bool hitting) {
    engine.reset();
    SetUp();
    GameObject* boss = startBoss(2);  // 36 hit points: survives the taps below
    Ref<GameObject> b(boss);
    return watchShots(*engine, "boss1", 111 + 60 * 15, [&](int f) {
      // Hits begin once the panel's freeze is over and come every 0.2 seconds. That is shorter
      // than the 0.3-second pause a hit causes, so if the pause held up the boss's own timing, the
      // shots would soon fall behind the calm run.
      if (hitting && b && f > 111 && f % 12 == 0) b->getComponent<enemyControl>()->hit(0.5f);
    });
  };
  auto calm = run(false);
  auto hit = run(true);
  ASSERT_EQ(calm.size(), hit.size());
  for (size_t i = 0; i < calm.size(); ++i) EXPECT_EQ(calm[i].frame, hit[i].frame);
}

TEST_F(BossField, TheHealthBarFillsFullFollowsHitsAndHides) {
  GameObject* boss = startBoss(0);
  ASSERT_TRUE(boss);
  auto* bar = scene().findAny("BossBar");
  auto* fill = scene().findAny("BossBarFill")->getComponent<Image>();
  EXPECT_TRUE(bar->activeSelf());
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1);
  boss->getComponent<enemyControl>()->hit(6);
  // The bar reads the hit points during a frame, so one must pass before it shows 6 of 12 as a
  // half.
  frames(1);
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.5f);
  boss->getComponent<enemyControl>()->hit(6);
  // The boss is removed at the end of the first frame, and the bar can notice that only in the
  // second.
  frames(2);
  EXPECT_FALSE(bar->activeSelf());
}

TEST_F(BossField, TheBarAlsoHidesWhenTheBossLeavesWithoutDying) {
  GameObject* boss = startBoss(0);
  ASSERT_TRUE(boss);
  // Destroying the boss directly skips the death code in hit, so the bar has to watch the boss
  // itself and not wait for a kill.
  scene().destroy(boss);
  frames(2);
  EXPECT_FALSE(scene().findAny("BossBar")->activeSelf());
}

TEST_F(BossField, AKilledBossDropsABigCoinWhereItDied) {
  GameObject* boss = startBoss(0);
  ASSERT_TRUE(boss);
  Vec3 at = boss->position();
  boss->getComponent<enemyControl>()->hit(12);
  GameObject* coin = scene().findAny("coinsbig(Clone)");
  ASSERT_TRUE(coin);
  EXPECT_EQ(coin->tag, "bigcoin");
  EXPECT_EQ(coin->position(), at);
  EXPECT_EQ(game::world().run.countBossdie, 1);
  EXPECT_EQ(game::world().run.countEnemy, 1);
  EXPECT_TRUE(scene().findAny("effboss1(Clone)"));
}

TEST_F(BossField, ThePanelFreezesTheGameWhenTheBossArrivesAndResumes) {
  GameObject* boss = startBoss(0);
  ASSERT_TRUE(boss);
  EXPECT_EQ(engine->time.timeScale, 0);
  Vec3 at = boss->position();
  // The panel has to count real time, because game time stands at zero while it is up. These 60
  // frames and the next 51 add up to the 111 that other tests skip.
  frames(60);
  EXPECT_EQ(boss->position(), at);  // frozen: no tween, no burst
  frames(51);
  EXPECT_EQ(engine->time.timeScale, 1);
  EXPECT_FALSE(scene().findAny("PanelEff")->activeSelf());
  frames(20);
  EXPECT_NE(boss->position(), at);
}

// ---- UFO
// ---------------------------------------------------------------------------------------------------

TEST_F(BossField, NoUfoBeforeTenSecondsThenOneAtATime) {
  only({"UFOSpawm"});
  frames(600);  // frames 0..599
  EXPECT_EQ(countActive("ufo1"), 0);
  frames(1);
  EXPECT_EQ(countActive("ufo1"), 1);
  // Forty more seconds hold several of the spawner's checks, each of which must find the first UFO
  // still there and add none.
  for (int i = 0; i < 60 * 40; ++i) {
    frames(1);
    ASSERT_LE(countActive("ufo1"), 1);
  }
  EXPECT_EQ(countActive("ufo1"), 1);
}

TEST_F(BossField, AfterAUfoIsGoneTheNextComesAtTheNextCheck) {
  only({"UFOSpawm"});
  frames(601);
  GameObject* ufo = scene().find("ufo1");
  ASSERT_TRUE(ufo);
  ufo->getComponent<enemyControl>()->hit(1000);
  EXPECT_EQ(game::world().run.countUFO, 1);
  EXPECT_EQ(game::world().run.countEnemy, 1);
  frames(1);  // gone at the end of this frame
  int f = 1;
  while (!scene().find("ufo1") && f < 60 * 10) {
    frames(1);
    ++f;
  }
  // 6.5-8.0 s after the check that created the first one.
  EXPECT_GE(f, 6.5 * 60 - 1);
  EXPECT_LE(f, 8.0 * 60 + 1);
}

TEST_F(BossField, UfoShotsStartAtItsPlaceWithTheirOwnDamageAndItNeverHopsToItsOwnLane) {
  only({"UFOSpawm"});
  frames(600);
  // Counting starts just before the frame that creates the UFO. With gaps of at most 6.5 seconds,
  // a minute holds at least seven shots even after a slow start.
  auto shots = watchShots(*engine, "ufo1", 60 * 60);
  ASSERT_GE(shots.size(), 7u);
  // The damage is read from a fresh copy, so the test holds no number of its own. The copy is made
  // after the watch, where it can't be taken for a shot.
  float templateDame =
      scene().instantiate("skilufo", {0, 0, 0})->getComponent<enemyControl>()->dame;
  for (size_t i = 0; i < shots.size(); ++i) {
    EXPECT_EQ(shots[i].pos, (Vec3{shots[i].ownerPos.x, shots[i].ownerPos.y, 0}));
    EXPECT_FLOAT_EQ(shots[i].dame, templateDame);
    EXPECT_TRUE(onLane(shots[i].ownerPos.y));
    EXPECT_GE(shots[i].ownerPos.x, 4.0f - 0.3f * 1.5f);  // drawn in 4.0..6.3, then a slow drift
    if (i > 0) {
      EXPECT_NE(shots[i].ownerPos.y, shots[i - 1].ownerPos.y);
      double gap = (shots[i].frame - shots[i - 1].frame) / 60.0;
      // The gap may miss 6.0 to 6.5 seconds by a frame and a half, since both shots fall on whole
      // frames.
      EXPECT_GE(gap, 6.0 - 1.5 / 60);
      EXPECT_LE(gap, 6.5 + 1.5 / 60);
    }
  }
}

}  // namespace

namespace {

// The warning before a burst shows for its last half second and moves no shot: the same bursts
// come on the same frames with the warning's pieces taken away.
TEST_F(BossField, AWarningShowsBeforeEachBurstAndChangesNothingOfWhenItFires) {
  std::vector<long> warned;  // frames on which the lane warning was up, seen before the frame
  auto run = [&](bool tells) {
    engine.reset();
    SetUp();
    GameObject* boss = startBoss(0);
    Ref<GameObject> b(boss);
    auto* bc = boss->getComponent<BossControl>();
    if (!tells) bc->chargeTell = bc->laneTell = {};
    auto* lane = boss->findChild("LaneTell");
    return watchShots(*engine, "boss1", 111 + 60 * 15, [&](int f) {
      if (tells && b && lane->activeSelf()) warned.push_back(f);
    });
  };
  auto plain = run(false);
  warned.clear();
  auto told = run(true);
  ASSERT_EQ(plain.size(), told.size());
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(plain[i].frame, told[i].frame);
  auto groups = bursts(told);
  ASSERT_GE(groups.size(), 3u);
  auto up = [&](long f) { return std::find(warned.begin(), warned.end(), f) != warned.end(); };
  for (const auto& g : groups) {
    const long first = g.front().frame;
    EXPECT_TRUE(up(first - 2)) << first;   // just before it
    EXPECT_TRUE(up(first - 28)) << first;  // nearly half a second before
    EXPECT_FALSE(up(first - 40)) << first;
    EXPECT_FALSE(up(first + 1)) << first;  // gone once it fires
  }
}

}  // namespace
