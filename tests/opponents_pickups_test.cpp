// Gold and bean spawners and the pickups' drift.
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
#include "engine/physics/physics2d.h"
#include "engine/ui/ui.h"
#include "opponents/pickups.h"
#include "scenes/parts.h"
#include "state/world.h"
#include "test_engines.h"

using namespace eng;

namespace {

// Copies of what watch() saw in an object's first frame, so they stay valid after the pickup has
// been destroyed.
struct Seen {
  long frame;
  std::string name;
  std::string tag;
  Vec3 pos;
};

// Each test gets its own engine with only SpawmGold and SpawmDau left running, and switches off
// whichever of the two it does not measure.
class Pickups : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = testing_engines::quietEngine();
    // The world is reached without the engine, so a fresh engine alone does not promise that this
    // flag is clear.
    game::world().run.die = false;
    game::registerOpponentTemplates(*engine);
    engine->registerScene("field", [](Scene& s) {
      testing_engines::opponentField(s);
      for (const char* sp : {"SpawmEnemy", "SpawmEnemy2", "UFOSpawm", "SpawmBoss"})
        s.findAny(sp)->setActive(false);
    });
    engine->loadSceneNow("field");
  }
  void TearDown() override { engine.reset(); }
  // Runs frames of dt and lists every new object whose name is in `names`.
  std::vector<Seen> watch(const std::set<std::string>& names, int nFrames, float dt = 1.0f / 60) {
    std::vector<Seen> out;
    std::set<int> seen;
    for (int f = 0; f < nFrames; ++f) {
      engine->frame(dt);
      for (auto& o : engine->scene().objects()) {
        if (o->isDestroyed() || seen.count(o->id())) continue;
        // Marked before the name check, so an object is judged once, in the first frame it is
        // seen. Frames count from 0 and are noted after they run: f = 180 is the 181st call.
        seen.insert(o->id());
        if (names.count(o->name)) out.push_back({f, o->name, o->tag, o->position()});
      }
    }
    return out;
  }
  std::unique_ptr<Engine> engine;
};

// Exact comparison holds only while the heights reach the pickups without any rounding.
bool onLane(float y) {
  return y == 1.5f || y == -0.3f || y == -2.1f;
}

TEST_F(Pickups, FirstCoinAfterThreeSecondsThenEveryPointSixToOnePointEight) {
  engine->scene().findAny("SpawmDau")->setActive(false);
  const float x = engine->scene().findAny("SpawmGold")->position().x;
  auto coins = watch({"coin"}, 60 * 40);
  // Even at the longest gap of 108 frames, coins at 180, 288 and so on up to 2340 make 21 within
  // the 2400 frames.
  ASSERT_GT(coins.size(), 20u);
  EXPECT_EQ(coins[0].frame, 180);
  std::set<float> heights;
  for (size_t i = 0; i < coins.size(); ++i) {
    EXPECT_EQ(coins[i].tag, "gold");
    EXPECT_EQ(coins[i].pos.x, x);
    EXPECT_TRUE(onLane(coins[i].pos.y)) << coins[i].pos.y;
    EXPECT_EQ(coins[i].pos.z, 0);
    heights.insert(coins[i].pos.y);
    if (i > 0) {
      long gap = coins[i].frame - coins[i - 1].frame;
      EXPECT_GE(gap, 36);
      EXPECT_LE(gap, 108);
    }
  }
  EXPECT_EQ(heights.size(), 3u);
}

TEST_F(Pickups, BeansComeInWholeSecondsFromFifteenToTwentyFour) {
  engine->scene().findAny("SpawmGold")->setActive(false);
  // Whole-second frames: every wait ends exactly on a frame.
  auto beans = watch({"daumau", "daumana", "dau"}, 1500, 1.0f);
  // Waits of 24 s throughout still give 62 beans in 1500 s. Stopping here on failure also keeps
  // the gap set from being empty when its ends are read below.
  ASSERT_GT(beans.size(), 50u);
  std::map<std::string, std::string> tags;
  std::set<long> gaps;
  EXPECT_GE(beans[0].frame, 15);
  EXPECT_LE(beans[0].frame, 24);
  for (size_t i = 0; i < beans.size(); ++i) {
    tags[beans[i].name] = beans[i].tag;
    EXPECT_TRUE(onLane(beans[i].pos.y));
    EXPECT_EQ(beans[i].pos.z, 0);
    if (i > 0) gaps.insert(beans[i].frame - beans[i - 1].frame);
  }
  EXPECT_EQ(tags, (std::map<std::string, std::string>{
                      {"daumau", "daumau"}, {"daumana", "daumana"}, {"dau", "dau"}}));
  EXPECT_GE(*gaps.begin(), 15);
  EXPECT_LE(*gaps.rbegin(), 24);
  EXPECT_EQ(gaps.size(), 10u);  // every whole second of the range turns up
}

TEST_F(Pickups, OnlyTheFirstThreeBeanTemplatesAreEverUsed) {
  auto& s = engine->scene();
  s.findAny("SpawmGold")->setActive(false);
  s.findAny("SpawmDau")->setActive(false);
  // With a real template under this name, picking it would put an object in the scene for watch()
  // to list.
  engine->registerTemplate("fourth", [](GameObject&) {});
  auto* sp = s.create("beans");
  sp->localPosition = {3, 0, 0};
  sp->addComponent<game::SpawmDau>(std::vector<std::string>{"daumau", "daumana", "dau", "fourth"});
  auto beans = watch({"daumau", "daumana", "dau", "fourth"}, 1500, 1.0f);
  ASSERT_GT(beans.size(), 50u);
  std::set<std::string> names;
  for (auto& b : beans) {
    names.insert(b.name);
    EXPECT_EQ(b.pos.x, 3);
  }
  EXPECT_EQ(names, (std::set<std::string>{"daumau", "daumana", "dau"}));
}

TEST_F(Pickups, AMissedPickupDriftsLeftAndGoesWithTheCameraArea) {
  auto& s = engine->scene();
  s.findAny("SpawmGold")->setActive(false);
  s.findAny("SpawmDau")->setActive(false);
  for (const char* name : {"coin", "daumau", "daumana", "dau", "coinsbig"}) {
    // The Ref turns false once its object is destroyed, which the last check relies on; a plain
    // pointer would dangle.
    Ref<GameObject> p(s.instantiate(name, {0, -0.3f, 0}));
    for (int i = 0; i < 60; ++i) engine->frame(1.0f / 60);
    ASSERT_TRUE(p) << name;
    EXPECT_NEAR(p->position().x, -3.5f, 1e-3) << name;
    // At 3.5 units a second, 2.5 s in all would take it to about x = -8.75; it must be gone by
    // then.
    for (int i = 0; i < 90; ++i) engine->frame(1.0f / 60);
    EXPECT_FALSE(p) << name;
  }
}

}  // namespace
