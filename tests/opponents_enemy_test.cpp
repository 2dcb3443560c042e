// Enemy waves, the enemy component (drift, hits, death, hero contact, leaving the view) and the
// hit areas of the hero's attacks, on a small scene with real trigger contacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/player_control.h"
#include "engine/loop/engine.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_system.h"
#include "opponents/enemy_control.h"
#include "opponents/hit_areas.h"
#include "opponents/spawm_boss.h"
#include "opponents/spawm_enemy.h"
#include "param_names.h"
#include "presentation/camera_effect.h"
#include "state/world.h"
#include "test_engines.h"

using namespace eng;
using game::enemyControl;
using game::PlayerControl;

namespace {

// All waits below are counted in frames of this step, so 60 frames are one second and a 0.3 s
// pause is 18 frames.
constexpr float kDt = 1.0f / 60;

// The counters are reached through game::world(), not through the engine the fixture rebuilds, so
// they are set by hand for each test. countboss lies outside run and needs its own line; the wave
// spawner's speed range depends on it.
void resetRun() {
  game::world().run.countEnemy = game::world().run.countUFO = game::world().run.countBossdie = 0;
  game::world().run.heart = 100;
  game::world().run.die = false;
  game::world().run.score = 0;
  game::world().countboss = 0;
}

// Fixture with a fresh engine per test and a scene that holds just the camera, so whatever a test
// counts was put there by the test itself. Raw object pointers are good only while the object
// lives; tests that expect a removal hold a Ref, which turns false.
class OpponentUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = testing_engines::quietEngine();
    resetRun();
    // OpponentUnits as the game's templates are: tagged "enemy", a trigger, the enemy component.
    auto foe = [](float speed, float dame, float hp) {
      // Captures by value because the engine runs this builder later, at instantiation, when the
      // parameters of foe() are gone.
      return [=](GameObject& o) {
        o.tag = "enemy";
        o.addComponent<CircleCollider2D>(0.3f);
        o.addComponent<enemyControl>(1, speed, dame, hp);
      };
    };
    // Arguments are speed, dame and heart. The speed of 4 is the middle of the 3 to 5 range that
    // the speed test expects.
    engine->registerTemplate("foe", foe(4, 10, 3));
    engine->registerTemplate("fast", foe(8, 10, 3));
    // Effects and coins are created by template name, so empty templates are enough: a test needs
    // just the copy's name, "<template>(Clone)", and its position.
    for (const char* fx : {"efffoe", "effboss1", "effufo1", "effng", "coinsbig", "effnorskill1"})
      engine->registerTemplate(fx, [](GameObject&) {});
    engine->registerScene("field", [](Scene& s) {
      auto* cam = s.create("Main Camera");
      cam->tag = "MainCamera";
      cam->localPosition = {0, 0, -10};
      // Centred on the origin, this area spans x -8 to 8 and y -4.8 to 4.8. Enemies and attack
      // objects are removed on leaving it, so test positions are chosen against these edges.
      cam->addComponent<BoxCollider2D>(Vec2{16, 9.6f});
      // The shot tests read game::world().cameraEffect, so the scene needs this component.
      cam->addComponent<game::CameraEffect>();
    });
    engine->loadSceneNow("field");
  }
  void TearDown() override { engine.reset(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->frame(kDt);
  }
  Scene& scene() { return engine->scene(); }
  // Builds from the "foe" template, then overrides its values. The name matters because the kill
  // counters and the death effect go by the object's name, which lets a plain foe stand in for
  // "boss1" or "ufo1". Speed is 0, so the enemy stays put unless the test sets it again.
  GameObject* enemyAt(const std::string& name, Vec3 at, float hp = 3, float dame = 10) {
    auto* o = scene().instantiate("foe", at);
    o->name = name;
    auto* ec = o->getComponent<enemyControl>();
    ec->heart = hp;
    ec->dame = dame;
    ec->Speed = 0;
    return o;
  }
  // Destroyed objects can stay in the list until the frame ends, so they are skipped here.
  int countNamed(const std::string& name) {
    int n = 0;
    for (auto& o : scene().objects())
      if (!o->isDestroyed() && o->name == name) ++n;
    return n;
  }
  std::unique_ptr<Engine> engine;
};

// A spawner with its three lane points, as the play scene has it.
GameObject* makeSpawner(Scene& s, std::vector<std::string> kinds) {
  auto* sp = s.create("waves");
  const float ys[] = {1.5f, -0.3f, -2.1f};
  // The points are children of a spawner left at the origin, so their local positions are also the
  // world positions at which enemies appear.
  for (float y : ys) s.create("point", sp)->localPosition = {7, y, 0};
  sp->addComponent<game::SpawmEnemy>(std::move(kinds));
  return sp;
}

// Frames (from the spawner's first frame) at which new copies named `name` appeared.
struct SpawnLog {
  // The three vectors run in parallel: index i describes the same spawn in each.
  std::vector<long> frames;
  std::vector<Vec3> positions;
  std::vector<float> speeds;
};
// Scans the scene after every frame and tells new copies by id, since they share one name.
// Position and speed are therefore those at the end of the creation frame. The seen set starts
// empty, so an object of that name already in the scene would be logged at frame 0.
SpawnLog watchSpawns(Engine& e, const std::string& name, int nFrames) {
  SpawnLog log;
  std::set<int> seen;
  for (int f = 0; f < nFrames; ++f) {
    e.frame(kDt);
    for (auto& o : e.scene().objects()) {
      if (o->isDestroyed() || o->name != name || seen.count(o->id())) continue;
      seen.insert(o->id());
      log.frames.push_back(f);
      log.positions.push_back(o->position());
      log.speeds.push_back(o->getComponent<enemyControl>()->Speed);
    }
  }
  return log;
}

TEST_F(OpponentUnits, FirstEnemyAfterThreeSecondsOnALanePointThenEveryHalfToOneSecond) {
  makeSpawner(scene(), {"foe"});
  SpawnLog log = watchSpawns(*engine, "foe", 60 * 20);
  // Frames run to 1199 and the first spawn is at 180. With gaps of at most 60 frames, at least 16
  // more follow, so 15 is always passed.
  ASSERT_GT(log.frames.size(), 15u);
  EXPECT_EQ(log.frames[0], 180);  // frame 0 is the spawner's first frame
  std::set<float> lanes;
  for (auto p : log.positions) {
    EXPECT_FLOAT_EQ(p.x, 7);
    lanes.insert(p.y);
  }
  EXPECT_EQ(lanes, (std::set<float>{1.5f, -0.3f, -2.1f}));
  for (size_t i = 1; i < log.frames.size(); ++i) {
    long gap = log.frames[i] - log.frames[i - 1];
    // Half a second to one second is 30 to 60 frames.
    EXPECT_GE(gap, 30);
    EXPECT_LE(gap, 60);
  }
}

TEST_F(OpponentUnits, ABossOnTheFieldSlowsTheWaves) {
  scene().create("boss1");  // any active object of that name counts
  makeSpawner(scene(), {"foe"});
  SpawnLog log = watchSpawns(*engine, "foe", 60 * 30);
  ASSERT_GT(log.frames.size(), 8u);
  for (size_t i = 1; i < log.frames.size(); ++i) {
    long gap = log.frames[i] - log.frames[i - 1];
    // With a boss present the gap is 1.3 to 2 seconds, or 78 to 120 frames.
    EXPECT_GE(gap, 78);
    EXPECT_LE(gap, 120);
  }
}

TEST_F(OpponentUnits, BadSpawnerDataIsOneLineAndTheRunGoesOn) {
  makeSpawner(scene(), {});
  auto* sp = makeSpawner(scene(), {"nosuchenemy", "foe"});
  // The second spawner is renamed so that the search for "waves" in quotes below matches just the
  // problem of the empty spawner.
  sp->name = "waves2";
  SpawnLog log = watchSpawns(*engine, "foe", 60 * 10);
  EXPECT_GT(log.frames.size(), 3u);  // the good template still comes
  int lines = 0;
  // Adds 1 for each problem line naming the template. The spawner has ten seconds in which to pick
  // it again, yet a single line is expected.
  for (auto& p : engine->problems()) lines += p.find("nosuchenemy") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(
      std::count_if(engine->problems().begin(), engine->problems().end(),
                    [](const std::string& p) { return p.find("\"waves\"") != std::string::npos; }),
      1);
}

// lo and hi bound the drawn speed: one below to one above the template's 4 for counts 0 and 3, and
// one higher at both ends for counts 4 and 7.
struct SpeedCase {
  int countboss;
  float lo, hi;
};
class SpeedDraw : public OpponentUnits, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedDraw, AroundTheTemplateSpeedByBossCount) {
  // Set before the first frame so that the first draw already sees it. No boss spawner is in this
  // scene to reset the count.
  game::world().countboss = GetParam().countboss;
  makeSpawner(scene(), {"foe"});  // template speed 4
  SpawnLog log = watchSpawns(*engine, "foe", 60 * 40);
  ASSERT_GT(log.speeds.size(), 30u);
  float mn = *std::min_element(log.speeds.begin(), log.speeds.end());
  float mx = *std::max_element(log.speeds.begin(), log.speeds.end());
  EXPECT_GE(mn, GetParam().lo);
  EXPECT_LE(mx, GetParam().hi);
  // The draws fill the range rather than sit at one value.
  EXPECT_LT(mn, GetParam().lo + 0.5f);
  EXPECT_GT(mx, GetParam().hi - 0.5f);
}

INSTANTIATE_TEST_SUITE_P(OpponentUnits, SpeedDraw,
                         ::testing::Values(SpeedCase{0, 3, 5}, SpeedCase{3, 3, 5},
                                           SpeedCase{4, 4, 6}, SpeedCase{7, 4, 6}),
                         [](const auto& info) {
                           return "Bosses" + std::to_string(info.param.countboss);
                         });

TEST_F(OpponentUnits, EnemiesDriftLeftAtTheirSpeedAndLeaveWithTheCameraArea) {
  auto* o = enemyAt("foe", {5, 0, 0});
  o->getComponent<enemyControl>()->Speed = 6;
  Ref<GameObject> weak(o);
  frames(60);
  ASSERT_TRUE(weak);
  // One second at speed 6 takes x from 5 to -1. A frame moves 0.1, so the 0.05 tolerance would
  // catch a single missed step.
  EXPECT_NEAR(o->position().x, 5 - 6.0f, 0.05f);
  // The enemy's radius is 0.3, so it is clear of the area at x -8.3, about 73 frames on; 90 leaves
  // a margin.
  frames(90);  // past x -8 and the trigger's own radius
  EXPECT_FALSE(weak);
  EXPECT_EQ(game::world().run.countEnemy, 0);
}

TEST_F(OpponentUnits, AHitThatLeavesHeartPausesTheEnemyForAThirdOfASecond) {
  auto* o = enemyAt("foe", {0, 0, 0}, 5);
  auto* ec = o->getComponent<enemyControl>();
  ec->Speed = 6;
  frames(10);
  ec->hit(2);
  EXPECT_FLOAT_EQ(ec->heart, 3);
  EXPECT_FALSE(ec->moving());
  float x = o->position().x;
  // The pause is 0.3 s, or 18 frames, so after 17 the enemy must not have moved at all.
  frames(17);
  EXPECT_FLOAT_EQ(o->position().x, x);
  frames(2);  // the resume lands on the 18th frame; it moves again from the next update
  EXPECT_TRUE(ec->moving());
  EXPECT_LT(o->position().x, x);
  EXPECT_EQ(game::world().run.countEnemy, 0);
  EXPECT_EQ(countNamed("efffoe(Clone)"), 0);
}

TEST_F(OpponentUnits, EachHitSchedulesItsOwnResume) {
  auto* ec = enemyAt("foe", {0, 0, 0}, 50)->getComponent<enemyControl>();
  ec->Speed = 6;
  frames(2);
  ec->hit(1);
  frames(10);
  ec->hit(1);  // the first resume still comes 0.3 s after the first hit
  // This is frame 18 after the first hit but only 8 after the second. If a new hit restarted the
  // pause, the enemy would still stand until frame 28.
  frames(8);
  EXPECT_TRUE(ec->moving());
  frames(3);
  EXPECT_TRUE(ec->moving());
}

struct KillCase {
  std::string name;
  int enemies, ufos, bosses, bigCoins;
};
class KillCounters : public OpponentUnits, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillCounters, ByNameOfTheKilledObject) {
  const auto& c = GetParam();
  auto* o = enemyAt(c.name, {1, 2, 0}, 3);
  Ref<GameObject> weak(o);
  o->getComponent<enemyControl>()->hit(3);  // equal to the heart left: kills
  EXPECT_EQ(game::world().run.countEnemy, c.enemies);
  EXPECT_EQ(game::world().run.countUFO, c.ufos);
  EXPECT_EQ(game::world().run.countBossdie, c.bosses);
  EXPECT_EQ(countNamed("coinsbig(Clone)"), c.bigCoins);
  // The death effect's template name is "eff" plus the killed object's name, so each name in the
  // cases needs such a template in SetUp.
  EXPECT_EQ(countNamed("eff" + c.name + "(Clone)"), 1);
  if (c.bigCoins) {
    EXPECT_EQ(scene().findAny("coinsbig(Clone)")->position(), (Vec3{1, 2, 0}));
  }
  EXPECT_EQ(scene().findAny("eff" + c.name + "(Clone)")->position(), (Vec3{1, 2, 0}));
  // The kill only marks the object; it is gone once the frame has ended.
  frames(1);
  EXPECT_FALSE(weak);
}

INSTANTIATE_TEST_SUITE_P(OpponentUnits, KillCounters,
                         ::testing::Values(KillCase{"foe", 1, 0, 0, 0},
                                           KillCase{"boss1", 1, 0, 1, 1},
                                           KillCase{"ufo1", 1, 1, 0, 0}),
                         [](const auto& info) { return info.param.name; });

// The hits fall within one frame, while the dying object is still in the scene, as when several
// attacks touch it together. Counters, effect and coin must come once.
TEST_F(OpponentUnits, FurtherHitsOnAnEnemyAlreadyDyingRunNoSecondDeath) {
  auto* ec = enemyAt("boss1", {0, 0, 0}, 12)->getComponent<enemyControl>();
  ec->hit(100);
  ec->hit(100);
  ec->hit(5);
  EXPECT_EQ(game::world().run.countEnemy, 1);
  EXPECT_EQ(game::world().run.countBossdie, 1);
  EXPECT_EQ(countNamed("effboss1(Clone)"), 1);
  EXPECT_EQ(countNamed("coinsbig(Clone)"), 1);
}

TEST_F(OpponentUnits, AnEnemyAlreadyTakenThisFrameIsNoKill) {
  auto* o = enemyAt("foe", {0, 0, 0}, 3, 9);
  scene().destroy(o);  // the shield or the hero took it earlier in the frame
  o->getComponent<enemyControl>()->hit(100);
  EXPECT_EQ(game::world().run.countEnemy, 0);
  EXPECT_EQ(countNamed("efffoe(Clone)"), 0);
}

TEST_F(OpponentUnits, ReachingTheHeroCostsExactlyItsDameAndIsNoKill) {
  auto* hero = scene().create("Hero");
  hero->tag = "Player";
  hero->localPosition = {-2, 0, 0};
  hero->addComponent<BoxCollider2D>(Vec2{1, 1});
  // The fractional dame shows that the heart loses the exact value, without rounding.
  auto* o = enemyAt("foe", {0, 0, 0}, 3, 13.5f);
  o->getComponent<enemyControl>()->Speed = 3;
  Ref<GameObject> weak(o);
  // The hero's right edge is at -1.5 and the enemy's radius is 0.3, so they touch at x -1.2, after
  // about 24 frames at speed 3.
  frames(60);
  EXPECT_FALSE(weak);
  EXPECT_FLOAT_EQ(game::world().run.heart, 100 - 13.5f);
  EXPECT_EQ(game::world().run.countEnemy, 0);
  EXPECT_EQ(countNamed("effng(Clone)"), 1);
  EXPECT_EQ(countNamed("efffoe(Clone)"), 0);
}

TEST_F(OpponentUnits, OtherTagsTouchingAnEnemyChangeNothing) {
  auto* pickup = scene().create("coin");
  pickup->tag = "gold";
  pickup->addComponent<CircleCollider2D>(0.5f);
  Ref<GameObject> weak(enemyAt("foe", {0, 0, 0}));
  frames(3);
  EXPECT_TRUE(weak);
  EXPECT_FLOAT_EQ(game::world().run.heart, 100);
}

// ---- hit areas ----------------------------------------------------------------------------------

GameObject* shot(Scene& s, Vec3 at, float dame, float w = 0.6f) {
  // The name is part of the behaviour: a hit creates and logs "effnorskill1", built from it.
  auto* o = s.create("norskill1");
  o->localPosition = at;
  o->addComponent<BoxCollider2D>(Vec2{w, 0.3f});
  o->addComponent<game::skill1Control>(dame);
  return o;
}

TEST_F(OpponentUnits, AShotPassingTwoEnemiesHitsBothWithAnEffectAtEach) {
  auto* a = enemyAt("foe", {-1, 0, 0}, 5);
  auto* b = enemyAt("foe", {1, 0.2f, 0}, 5);
  Ref<GameObject> s(shot(scene(), {0, 0, 0}, 2, 3));  // wide enough to cover both
  // Drops earlier lines so that the counts below cover just this frame's hits.
  engine->clearLog();
  frames(1);
  EXPECT_FLOAT_EQ(a->getComponent<enemyControl>()->heart, 3);
  EXPECT_FLOAT_EQ(b->getComponent<enemyControl>()->heart, 3);
  std::vector<Vec3> fx;
  for (auto& o : scene().objects())
    if (!o->isDestroyed() && o->name == "effnorskill1(Clone)") fx.push_back(o->position());
  ASSERT_EQ(fx.size(), 2u);
  // The order in which the two contacts are handled is not fixed, so either order passes.
  EXPECT_TRUE((fx[0] == a->position() && fx[1] == b->position()) ||
              (fx[1] == a->position() && fx[0] == b->position()));
  EXPECT_TRUE(game::world().cameraEffect->isShaking);
  EXPECT_EQ(std::count(engine->logLines().begin(), engine->logLines().end(), "effnorskill1"), 2);
  EXPECT_EQ(std::count(engine->logLines().begin(), engine->logLines().end(), "enemy = 2"), 2);
  frames(5);
  EXPECT_TRUE(s);  // a hit never removes the attack object
}

TEST_F(OpponentUnits, NonEnemiesInAnAttackAreaCauseNothing) {
  auto* hero = scene().create("Hero");
  hero->tag = "Player";
  hero->addComponent<BoxCollider2D>(Vec2{1, 1});
  shot(scene(), {0, 0, 0}, 2);
  frames(2);
  EXPECT_FALSE(game::world().cameraEffect->isShaking);
  EXPECT_EQ(countNamed("effnorskill1(Clone)"), 0);
}

TEST_F(OpponentUnits, AnAttackObjectGoesOnlyWhenItLeavesTheCameraArea) {
  Ref<GameObject> s(shot(scene(), {0, 0, 0}, 2));
  frames(2);
  ASSERT_TRUE(s);
  // The box is 0.6 wide, so at x 12 its left edge is 11.7, well past the area's edge at 8.
  s->localPosition = {12, 0, 0};
  frames(2);
  EXPECT_FALSE(s);
}

TEST_F(OpponentUnits, TheBlastKillsAnythingOfAHundredOrLessAndLeavesAfterOneAndAHalfSeconds) {
  auto* weak = enemyAt("foe", {0.5f, 0, 0}, 100);
  auto* tough = enemyAt("foe", {-0.5f, 0, 0}, 100.5f);
  Ref<GameObject> w(weak), t(tough);
  auto* blast = scene().create("effS");
  blast->addComponent<CircleCollider2D>(2.0f);
  blast->addComponent<game::effSControl>();
  Ref<GameObject> b(blast);
  frames(2);
  EXPECT_FALSE(w);
  ASSERT_TRUE(t);
  // The blast takes 100 and takes it once: two frames of overlap still leave 0.5 of 100.5.
  EXPECT_FLOAT_EQ(tough->getComponent<enemyControl>()->heart, 0.5f);
  EXPECT_EQ(game::world().run.countEnemy, 1);
  // Brings the total to 89 frames, one short of 1.5 s; the two after it pass the 90th.
  frames(60 + 30 - 3);
  EXPECT_TRUE(b);
  frames(2);
  EXPECT_FALSE(b);
}

TEST_F(OpponentUnits, ABlockerRemovesBulletSkillsOnly) {
  auto* blocker = scene().create("skilufo");
  blocker->addComponent<CircleCollider2D>(0.5f);
  blocker->addComponent<game::skillufoControl>();
  auto* bullet = scene().create("bullet");
  bullet->tag = "bulletskill";
  bullet->addComponent<CircleCollider2D>(0.2f);
  auto* other = scene().create("other");
  other->tag = "gold";
  other->addComponent<CircleCollider2D>(0.2f);
  // All three objects overlap at the origin, so the tag alone decides which one is removed.
  Ref<GameObject> bl(blocker), bu(bullet), ot(other);
  frames(2);
  EXPECT_TRUE(bl);
  EXPECT_FALSE(bu);
  EXPECT_TRUE(ot);
}

TEST_F(OpponentUnits, TheDragonFliesRightAtItsSpeedInGameTime) {
  auto* naga = scene().create("Naga");
  naga->addComponent<game::NagaMove>(6.0f);
  frames(30);
  EXPECT_NEAR(naga->position().x, 3.0f, 1e-3);
  // Frames still run at time scale 0 but game time stands still, so the position must hold at 3.
  engine->time.timeScale = 0;
  frames(10);
  EXPECT_NEAR(naga->position().x, 3.0f, 1e-3);
}

TEST_F(OpponentUnits, TheTeleportSwirlShowsTheSpriteOfTheHerosMode) {
  for (int mode : {0, 1}) {
    auto* tele = scene().create("tele");
    auto* sr = tele->addComponent<SpriteRenderer>();
    // The mode is set before the first frame and picks from the list by index: 0 gives "tele", 1
    // gives "telekal".
    tele->addComponent<game::telecontrol>(std::vector<std::string>{"tele", "telekal"})->a = mode;
    frames(1);
    EXPECT_EQ(sr->sprite, mode ? "telekal" : "tele");
  }
}

}  // namespace
