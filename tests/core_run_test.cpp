// The run itself: start from the saved maxima, distance and its label, steering inside the
// view, mana regeneration, lane steps and the end of the run.
#include "core_play_fixture.h"
#include "engine/objects/number_text.h"
#include "state/world.h"

using namespace coretest;
using game::PlayerControl;

TEST(CoreRun, FirstFrameResetsTheRunFromTheSavedSettings) {
  app::Harness h(app::Harness::testConfig());
  game::RunState& left = game::world().run;  // what an earlier run left behind
  left.score = 55;
  left.countEnemy = left.countUFO = left.countBossdie = 4;
  left.countKaltor = 2;
  left.die = true;
  auto& s = h.engine().settings();
  s.setFloat("hp", 120);
  s.setFloat("mana", 230);
  s.setFloat("kaltor", 12);
  s.setFloat("gold", 300);
  h.load("play");
  h.runFrames(1);
  auto* hero = h.engine().scene().findAny("Hero");
  auto* pc = hero->getComponent<PlayerControl>();
  EXPECT_EQ(hero->tag, "Player");
  EXPECT_EQ(game::world().run.Player.get(), pc);
  EXPECT_EQ(game::world().run.instance.get(), pc);
  EXPECT_EQ(game::world().run.score, 0);
  EXPECT_EQ(game::world().run.countEnemy + game::world().run.countUFO +
                game::world().run.countBossdie + game::world().run.countKaltor,
            0);
  EXPECT_FALSE(game::world().run.die);
  EXPECT_EQ(game::world().run.heart, 120);
  EXPECT_NEAR(game::world().run.mana, 230, 1e-4);
  EXPECT_EQ(game::world().run.timekal, 12);
  EXPECT_EQ(pc->_stt, Stt::run);
  EXPECT_EQ(pc->_kal, Mode::nor);
  EXPECT_EQ(pc->_pos, PlayerControl::_position::top);
  EXPECT_EQ(h.engine().scene().findAny("GoldLabel")->getComponent<eng::Label>()->text, "300");
  EXPECT_TRUE(h.engine().logContains("Can Move In Start = True"));
  // The view the hero is kept in is the camera's.
  EXPECT_NEAR(pc->viewRect().x, -6.4f, 1e-4);
  EXPECT_NEAR(pc->viewRect().w, 12.8f, 1e-4);
  EXPECT_NEAR(pc->viewRect().h, 7.2f, 1e-4);
  auto run = game::runStateJson(game::world());
  for (const char* k : {"score", "heart", "mana", "timekal", "die", "countEnemy", "countUFO",
                        "countBossdie", "countKaltor", "countboss"})
    EXPECT_TRUE(run.contains(k)) << k;
  EXPECT_EQ(run["heart"], 120);
}

TEST(CoreRun, DistanceLabelShowsOneMetreAfterPointThreeSeconds) {
  PlayRun r;  // frame 0 has run
  auto* lb = r.scene().findAny("DistanceLabel")->getComponent<eng::Label>();
  r.frames(17);  // up to 17/60 s after the first frame
  EXPECT_EQ(game::world().run.score, 0);
  r.frames(1);  // 0.3 s
  EXPECT_EQ(game::world().run.score, 1);
  EXPECT_EQ(lb->text, "1 m");
  r.frames(18 * 9);
  EXPECT_EQ(lb->text, "10 m");
}

TEST(CoreRun, SecondWaveJoinsAt201NotAt200) {
  PlayRun r;
  auto* wave2 = r.scene().create("wave2");
  wave2->setActive(false);
  r.pc().spawmenemy2 = wave2;
  game::world().run.score = 199;
  r.frames(18);
  EXPECT_EQ(game::world().run.score, 200);
  EXPECT_FALSE(wave2->activeSelf());
  r.frames(18);
  EXPECT_EQ(game::world().run.score, 201);
  EXPECT_TRUE(wave2->activeSelf());
}

// The scene as built: the hero holds the scene's own second spawner, which waits until 201.
TEST(CoreRun, BuiltSceneSecondWaveStartsOffAndJoinsPast200) {
  PlayRun r(Maxima{}, false);
  auto* wave2 = r.scene().findAny("SpawmEnemy2");
  ASSERT_TRUE(wave2);
  EXPECT_EQ(r.pc().spawmenemy2.get(), wave2);
  EXPECT_EQ(r.pc().PanelEff.get(), r.scene().findAny("PanelEff"));
  EXPECT_FALSE(wave2->activeSelf());
  game::world().run.score = 200;
  game::world().run.heart = 1e6f;  // the first wave is running; stay alive through it
  r.frames(18);
  EXPECT_EQ(game::world().run.score, 201);
  EXPECT_TRUE(wave2->activeSelf());
}

TEST(CoreRun, JoystickAtRestLeavesTheHeroWhereItIs) {
  PlayRun r;
  r.pc().speed = 1000;
  eng::Vec3 before = r.hero()->position();
  r.frames(30);
  EXPECT_EQ(r.hero()->position(), before);
}

TEST(CoreRun, HeroIsKeptInsideTheView) {
  struct Case {
    eng::Vec3 pushedTo;
    eng::Vec3 expected;
  };
  // Collider 0.8 x 1.9 in a view of x -6.4..6.4, y -3.6..3.6 (its offset plays no part).
  const Case cases[] = {
      {{-20, 0.5f, 3}, {-6.0f, 0.5f, 0}}, {{20, -1, 0}, {6.0f, -1, 0}},
      {{1, -9, 2}, {1, -2.65f, 0}},       {{1, 9, 0}, {1, 2.65f, 0}},
      {{-30, 30, 0}, {-6.0f, 2.65f, 0}},
  };
  PlayRun r;
  for (const auto& c : cases) {
    r.hero()->setPosition(c.pushedTo);
    r.frames(1);
    eng::Vec3 p = r.hero()->position();
    EXPECT_NEAR(p.x, c.expected.x, 1e-4);
    EXPECT_NEAR(p.y, c.expected.y, 1e-4);
    EXPECT_EQ(p.z, 0);
  }
  // Inside the view nothing is corrected, not even z.
  r.hero()->setPosition({0, 0, 1});
  r.frames(1);
  EXPECT_EQ(r.hero()->position().z, 1);
}

TEST(CoreRun, HeroFollowsTheJoystickAtItsSpeed) {
  PlayRun r;
  const float x0 = r.hero()->position().x;
  r.cmd("drag Joystick 140 20 5");  // the knob ends 20 px left and below: (+120, 0)
  r.frames(6);
  EXPECT_NEAR(r.joy().H(), 120, 1e-3);
  EXPECT_NEAR(r.joy().V(), 0, 1e-3);
  const float x1 = r.hero()->position().x;
  r.frames(10);
  EXPECT_NEAR(r.hero()->position().x - x1, 120 * r.pc().speed * 10 / 60.0f, 1e-3);
  EXPECT_GT(x1, x0);
}

TEST(CoreRun, RunEndsAtZeroHeartButNotAtAHundredth) {
  struct Case {
    float heart;
    bool ends;
  };
  for (const Case c : {Case{0.01f, false}, Case{0, true}, Case{-5, true}}) {
    PlayRun r;
    auto* over = r.scene().findAny("PanelOver");
    auto* play = r.scene().findAny("PanelPlay");
    game::world().run.heart = c.heart;
    r.frames(1);
    EXPECT_EQ(game::world().run.die, c.ends) << c.heart;
    EXPECT_EQ(r.hero() == nullptr || r.hero()->isDestroyed(), c.ends) << c.heart;
    if (over) {
      EXPECT_EQ(over->activeSelf(), c.ends) << c.heart;
    }
    EXPECT_EQ(play->activeSelf(), !c.ends) << c.heart;
    if (c.ends) {
      // The distance stays for the game-over panel; it no longer grows.
      float final = game::world().run.score;
      r.frames(60);
      EXPECT_EQ(game::world().run.score, final);
    }
  }
}

TEST(CoreRun, RunWithoutAGameOverPanelStillEndsCleanly) {
  PlayRun r;
  if (auto* over = r.scene().findAny("PanelOver")) r.scene().destroyImmediate(over);
  r.pc().PanelOver.reset();
  game::world().run.heart = 0;
  r.frames(3);
  EXPECT_TRUE(game::world().run.die);
  EXPECT_EQ(r.scene().findAny("Hero"), nullptr);
}

TEST(CoreRun, ZeroSavedHeartEndsTheRunOnItsFirstFrame) {
  PlayRun r(Maxima{0, 200, 10});
  EXPECT_TRUE(game::world().run.die);
}

TEST(CoreRun, EscapeAsksForTheMenuOnce) {
  PlayRun r;
  r.cmd("key down Escape");
  r.frames(1);
  EXPECT_TRUE(r.pc().backToMenuRequested());
  EXPECT_EQ(r.engine().pendingScene(), "Menu");
  r.frames(1);
  EXPECT_EQ(r.scene().name(), "Menu");
}

TEST(CoreRun, ManaRegeneratesUpToTheMaximumWithoutAClamp) {
  PlayRun r;
  game::world().run.mana = 199.99f;
  r.engine().frame(0.02f);
  EXPECT_NEAR(game::world().run.mana, 200.05f, 1e-3);
  const float after = game::world().run.mana;
  r.engine().frame(0.02f);
  EXPECT_EQ(game::world().run.mana, after);
}

TEST(CoreRun, ManaDoesNotRegenerateInThePoweredMode) {
  PlayRun r;
  game::world().run.mana = 50;
  r.pc()._kal = Mode::kaltor;
  r.frames(60);
  EXPECT_EQ(game::world().run.mana, 50);
  EXPECT_TRUE(r.pc().EffKaltor->activeSelf());
  EXPECT_FALSE(r.pc().EffNor->activeSelf());
  r.pc()._kal = Mode::nor;
  r.frames(60);
  EXPECT_NEAR(game::world().run.mana, 53, 1e-3);
  EXPECT_TRUE(r.pc().EffNor->activeSelf());
}

TEST(CoreRun, LaneStepsCountWithoutBoundsAndShowTheSwirl) {
  PlayRun r;
  eng::Vec3 at = r.hero()->position();
  for (int i = 0; i < 5; ++i) r.cmd("call Hero Up");
  r.frames(1);
  EXPECT_EQ(static_cast<int>(r.pc()._pos), 8);
  EXPECT_EQ(r.hero()->position(), at);
  EXPECT_EQ(r.countNamed("tele(Clone)"), 5);
  EXPECT_EQ(r.pc().audiS->plays(), 5);
  r.seconds(1);
  EXPECT_EQ(r.countNamed("tele(Clone)"), 0);
  r.pc()._kal = Mode::kaltor;
  r.cmd("call Hero Down");
  r.frames(1);
  auto swirls = r.named("tele(Clone)");
  ASSERT_EQ(swirls.size(), 1u);
  EXPECT_EQ(swirls[0]->getComponent<game::telecontrol>()->a, 1);
  EXPECT_EQ(static_cast<int>(r.pc()._pos), 7);
}

// A minute of the real scene, opponents and all, driven only by the player's input.
TEST(CoreRun, AMinuteHoldingTheJoystickCostsHeartAndShootingKills) {
  struct Case {
    bool shoot;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    PlayRun r(Maxima{}, /*quiet=*/false);
    r.cmd("press Joystick");  // held still: the hero stays in the middle lane
    if (c.shoot)
      for (long f = 60; f < 3600; f += 60) r.h.commandAt(f, "tap Skill1Button");
    r.frames(3599);
    auto run = r.h.report()["run"];
    EXPECT_TRUE(r.h.scriptErrors().empty()) << (c.shoot ? "shooting" : "holding");
    // Standing in the middle lane, the enemies there reach the hero unless shot first.
    if (!c.shoot) {
      EXPECT_LT(run["heart"].get<float>(), 100.0f);
    }
    EXPECT_GT(run["heart"].get<float>(), 0.0f);  // a minute is not the end of a run
    EXPECT_GE(run["score"].get<float>(), 150.0f);
    if (c.shoot) {
      EXPECT_GT(run["countEnemy"].get<int>(), 5);
    }
  }
}
