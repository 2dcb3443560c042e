// The four attacks: costs and locks, release on the animation's completion, the return to
// running, the burst's spread, the beam's time scale and the dragon.
#include "core_play_fixture.h"
#include "state/world.h"

using namespace coretest;
using game::PlayerControl;

namespace {
// Mana kept where a test puts it: the saved maximum is the same amount, so nothing regenerates.
Maxima manaAt(float m) {
  // A spend brings mana below that maximum and lets it regenerate, hence the margin in the cost
  // table and the inequality in the cut-short test.
  return Maxima{100, m, 10};
}
}  // namespace

TEST(CoreSkills, NormalModeCostsAndThresholds) {
  struct Case {
    const char* button;
    float mana;
    bool starts;
    float left;
    Stt stt;
    const char* animation;
  };
  const Case cases[] = {
      {"Skill1Button", 7.9f, false, 7.9f, Stt::run, "norrun"},
      {"Skill1Button", 8, true, 5, Stt::skill1, "norskill1"},
      {"Skill2Button", 34.9f, false, 34.9f, Stt::run, "norrun"},
      {"Skill2Button", 35, true, 0, Stt::skill2, "norskill2"},
      {"SkillVexaButton", 59.9f, false, 59.9f, Stt::run, "norrun"},
      {"SkillVexaButton", 60, true, 0, Stt::skill3, "norskill3"},
      {"SkillUltimateButton", 99.9f, false, 99.9f, Stt::run, "norrun"},
      {"SkillUltimateButton", 100, true, 0, Stt::run, "norrun"},
  };
  for (const auto& c : cases) {
    PlayRun r(manaAt(c.mana));
    r.tap(c.button);
    // One frame of regeneration follows a spend.
    EXPECT_NEAR(game::world().run.mana, c.left, c.starts ? 0.06f : 0.0f)
        << c.button << " " << c.mana;
    EXPECT_EQ(r.pc()._stt, c.stt) << c.button << " " << c.mana;
    EXPECT_EQ(r.anim(), c.animation) << c.button << " " << c.mana;
    if (std::string(c.button) == "SkillUltimateButton") {
      EXPECT_EQ(r.countNamed("Naga"), c.starts ? 1 : 0);
    }
  }
}

TEST(CoreSkills, ShortOfManaTheShotWritesNoLogLines) {
  PlayRun r(manaAt(7.9f));
  r.engine().clearLog();
  r.cmd("key down Space");
  r.frames(1);
  EXPECT_FALSE(r.logged("Can Move = True"));
  EXPECT_EQ(r.pc()._stt, Stt::run);
  r.cmd("key up Space");
  game::world().run.mana = 8;
  r.cmd("key down Space");
  r.frames(1);
  EXPECT_TRUE(r.logged("Can Move = True"));
  EXPECT_TRUE(r.logged("Dari PlayerControl Script = False"));
  EXPECT_EQ(r.pc()._stt, Stt::skill1);
}

TEST(CoreSkills, PoweredModeAttacksAreFreeWithAnyMana) {
  for (const char* op : {"Skill1", "Skill2", "Skillvexa", "SkillUltimate"}) {
    PlayRun r(manaAt(0));
    r.pc()._kal = Mode::kaltor;
    r.cmd(std::string("call Hero ") + op);
    r.frames(1);
    EXPECT_EQ(game::world().run.mana, 0) << op;
    if (std::string(op) == "SkillUltimate")
      EXPECT_EQ(r.countNamed("Naga"), 1);
    else
      EXPECT_NE(r.pc()._stt, Stt::run) << op;
    if (std::string(op) == "Skill1") {
      EXPECT_EQ(r.anim(), "kaltorskill1");
    }
  }
}

TEST(CoreSkills, SingleShotLeavesOnCompletionAndRunsAgainLater) {
  PlayRun r(manaAt(50));
  auto* hand = r.pc().skill1.get();
  r.tap("Skill1Button");
  EXPECT_TRUE(hand->activeSelf());
  r.seconds(0.1);  // the punch completes
  auto shots = r.named("norskill1");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_FALSE(hand->activeSelf());
  EXPECT_EQ(r.pc()._stt, Stt::run);
  EXPECT_EQ(r.anim(), "norskill1");  // the pose holds until the return to running
  auto v = shots[0]->getComponent<eng::Rigidbody2D>()->velocity();
  EXPECT_NEAR(v.x, 20, 1e-4);
  EXPECT_NEAR(v.y, 0, 1e-4);
  r.seconds(0.3);
  EXPECT_EQ(r.anim(), "norrun");
  // The shot is never removed by time, only by leaving the camera's area.
  r.seconds(0.2);
  EXPECT_EQ(r.countNamed("norskill1"), 1);
  r.seconds(0.6);
  EXPECT_EQ(r.countNamed("norskill1"), 0);
}

TEST(CoreSkills, SecondShotInTheReturnWindowStartsAtOnce) {
  PlayRun r(manaAt(50));
  r.cmd("call Hero Skill1");
  // 0.35 s lies between the release, done by 0.3 s, and the return to running, done by 0.6 s in
  // the single shot test.
  r.seconds(0.35);  // released, return pending
  ASSERT_EQ(r.countNamed("norskill1"), 1);
  ASSERT_TRUE(r.pc().isInvoking("BackToRun"));
  r.cmd("call Hero Skill1");
  r.frames(1);
  EXPECT_EQ(r.pc()._stt, Stt::skill1);
  EXPECT_EQ(r.anim(), "norskill1");
  // The new shot has to cancel the pending return; otherwise it would be cut off before its
  // release, as the burst and the beam are in the next test.
  EXPECT_FALSE(r.pc().isInvoking("BackToRun"));
  r.seconds(0.3);
  EXPECT_EQ(r.countNamed("norskill1"), 2);
}

TEST(CoreSkills, BurstOrBeamInTheReturnWindowIsCutShort) {
  for (const char* op : {"Skill2", "Skillvexa"}) {
    PlayRun r(manaAt(100));
    r.cmd("call Hero Skill1");
    r.seconds(0.35);
    ASSERT_EQ(r.countNamed("norskill1"), 1);
    const float before = game::world().run.mana;
    r.cmd(std::string("call Hero ") + op);
    r.frames(1);
    EXPECT_LT(game::world().run.mana, before) << op;  // spent
    const float spent = game::world().run.mana;
    r.seconds(2);
    EXPECT_EQ(r.anim(), "norrun") << op;
    EXPECT_EQ(r.pc()._stt, Stt::run) << op;
    EXPECT_EQ(r.countNamed("norskill1"), 0) << op;  // the first shot has left; nothing new
    EXPECT_EQ(r.countNamed("norskill3"), 0) << op;
    EXPECT_GE(game::world().run.mana, spent) << op;  // only regeneration since
  }
}

TEST(CoreSkills, HoldingTheShieldCutsAnAttackAndReleaseReturnsToRunning) {
  PlayRun r(manaAt(50));
  r.cmd("call Hero Skill1");
  r.frames(3);
  r.cmd("press DeffenceButton");
  r.frames(1);
  EXPECT_EQ(r.anim(), "kaltorrun");
  EXPECT_EQ(r.pc()._stt, Stt::skill1);
  r.seconds(1);
  EXPECT_EQ(r.countNamed("norskill1"), 0);
  // Blocked while held, though the shot still writes its log lines.
  r.engine().clearLog();
  const float before = game::world().run.mana;
  r.cmd("call Hero Skill2");
  r.cmd("call Hero Skill1");
  r.frames(1);
  EXPECT_TRUE(r.logged("Can Move = True"));
  EXPECT_EQ(game::world().run.mana, before);
  r.cmd("release DeffenceButton");
  r.frames(1);
  EXPECT_EQ(r.anim(), "norrun");
  EXPECT_EQ(r.pc()._stt, Stt::run);
  EXPECT_TRUE(r.pc().canHit());
}

TEST(CoreSkills, BurstSpreadsAndTiltsItsShots) {
  PlayRun r(manaAt(100));
  auto* hand = r.pc().skill1.get();
  r.cmd("call Hero Skill2");
  r.frames(1);
  std::vector<int> seen;  // ids: a freed shot's memory may hold a later one
  bool lockedDuring = false;
  for (int f = 0; f < 90; ++f) {
    const float handY = hand->position().y;
    r.frames(1);
    if (!r.pc().canMoveLanes()) lockedDuring = true;
    for (auto* o : r.named("norskill1")) {
      // Each shot is checked just once, in the frame it appears: later physics steps move it away
      // from handY + t.
      if (std::find(seen.begin(), seen.end(), o->id()) != seen.end()) continue;
      seen.push_back(o->id());
      auto v = o->getComponent<eng::Rigidbody2D>()->velocity();
      // The vertical speed is ten times the shot's offset from the hand, so this gives back t,
      // which then predicts both height and tilt.
      const float t = v.y / 10;
      EXPECT_NEAR(v.x, 20, 1e-4);
      EXPECT_LE(std::fabs(t), 0.4f + 1e-5);
      // Spawned this frame at the hand moved up by t; no physics step has moved it yet.
      EXPECT_NEAR(o->position().y, handY + t, 1e-4);
      const float s = t > 0 ? 1.0f : (t < 0 ? -1.0f : 0.0f);
      // The tilt is the angle between the velocity and the x axis in radians, times 20, with the
      // sign of t. For t = 0.4 the speed is sqrt(416) = 20.396, acos(20 / 20.396) is 0.197 and the
      // tilt 3.95, the limit in the next check.
      EXPECT_NEAR(o->rotation(), 20 * s * std::acos(20 / std::sqrt(400 + 100 * t * t)), 1e-3);
      EXPECT_LE(std::fabs(o->rotation()), 3.95f + 0.01f);
      EXPECT_NEAR(o->localScale.x, 0.7f, 1e-6);
    }
  }
  EXPECT_TRUE(lockedDuring);
  EXPECT_GE(seen.size(), 10u);
  EXPECT_LE(seen.size(), 11u);
  EXPECT_TRUE(r.pc().canMoveLanes());
  EXPECT_EQ(r.pc()._stt, Stt::run);
  EXPECT_EQ(r.anim(), "norrun");
  EXPECT_TRUE(r.logged("norskill2"));
}

TEST(CoreSkills, BeamLeavesTheSkeletonAtTimeScaleFour) {
  PlayRun r(manaAt(60));
  r.cmd("call Hero Skillvexa");
  r.frames(1);
  EXPECT_TRUE(r.pc().EffSkillVexa->activeSelf());
  EXPECT_EQ(r.pc().EffSkillVexa->getComponent<eng::AnimatorPlayer>()->player.currentState(),
            "vexa");
  EXPECT_TRUE(r.logged("Can Move = False"));
  // The pose is frozen at scale 0 by 0.25 s, runs on at 4 by 0.55 s and has released the beam by
  // 0.75 s, with the lanes still locked.
  r.seconds(0.25);
  EXPECT_EQ(r.ske().timeScale(), 0);
  r.seconds(0.3);
  EXPECT_EQ(r.ske().timeScale(), 4);
  r.seconds(0.2);  // the rest of the pose at four times the speed
  auto beams = r.named("norskill3");
  ASSERT_EQ(beams.size(), 1u);
  EXPECT_FALSE(r.pc().canMoveLanes());
  r.seconds(1.5);
  EXPECT_EQ(r.countNamed("norskill3"), 0);
  EXPECT_EQ(r.anim(), "norrun");
  EXPECT_TRUE(r.pc().canMoveLanes());
  EXPECT_FALSE(r.pc().EffSkillVexa->activeSelf());
  r.seconds(3);
  EXPECT_EQ(r.ske().timeScale(), 4);
}

TEST(CoreSkills, DragonHitsWhatItMeetsAndLeavesWithTheView) {
  PlayRun r(manaAt(100));
  eng::Vec3 hand = r.pc().skill1->position();
  // Weak references: a killed enemy is freed at the end of its frame.
  eng::Ref<eng::GameObject> enemy(r.enemyAt({hand.x + 4, hand.y, 0}, 10, 50));
  eng::Ref<game::enemyControl> ec(enemy->getComponent<game::enemyControl>());
  r.cmd("call Hero SkillUltimate");
  r.frames(1);
  auto dragons = r.named("Naga");
  ASSERT_EQ(dragons.size(), 1u);
  EXPECT_NEAR(dragons[0]->position().y, hand.y, 0.01f);
  EXPECT_TRUE(r.logged("Skilll Ultimate"));
  EXPECT_EQ(r.pc()._stt, Stt::run);
  r.seconds(1.5);
  // The order matters: a freed enemy makes the first test true, so neither enemy nor ec is
  // followed once the object is gone.
  EXPECT_TRUE(!enemy || enemy->pendingRemoval() || ec->heart < 50);
  r.seconds(3);
  EXPECT_EQ(r.countNamed("Naga"), 0);
}

// The finger landing on an attack button is the press: frames from that press to the first
// projectile in the scene. A shot must leave within 100 ms (6 frames at 60 fps); the beam's
// charge is part of the attack.
TEST(CoreSkills, PressToShotLatencyInFrames) {
  struct Case {
    const char* button;
    const char* projectile;
    int atMost;
  };
  const Case cases[] = {
      {"Skill1Button", "norskill1", 6},
      {"Skill2Button", "norskill1", 6},
      {"SkillVexaButton", "norskill3", 40},
  };
  for (const Case& c : cases) {
    PlayRun r(manaAt(100));
    r.cmd(std::string("press ") + c.button);  // down, and held: no lift
    int frames = 0;
    while (r.countNamed(c.projectile) == 0 && frames < 120) {
      r.frames(1);
      ++frames;
    }
    std::printf("press-to-shot %s: %d frames\n", c.button, frames);
    EXPECT_LE(frames, c.atMost) << c.button;
    EXPECT_GE(frames, 1) << c.button;
  }
}

// A press that comes in the last 150 ms of another attack is played as soon as that one ends;
// an earlier one is let go, as before.
TEST(CoreSkills, AnAttackPressedJustBeforeAnotherEndsIsPlayedWhenItEnds) {
  struct Case {
    const char* first;
    const char* second;
    int framesBeforeEnd;
    bool played;
  };
  const Case cases[] = {
      {"Skillvexa", "SkillUltimate", 6, true},   {"Skillvexa", "SkillUltimate", 8, true},
      {"Skillvexa", "SkillUltimate", 12, false}, {"Skill2", "Skill2", 3, true},
      {"Skill2", "Skillvexa", 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second + " " +
                 std::to_string(c.framesBeforeEnd) + " frames before its end");
    // How long the first attack lasts, from its press to the hero running again.
    int length = 0;
    {
      PlayRun r(manaAt(200));
      r.cmd(std::string("call Hero ") + c.first);
      r.frames(1);
      while (r.pc()._stt != Stt::run && length < 600) {
        r.frames(1);
        ++length;
      }
    }
    PlayRun r(manaAt(200));
    r.cmd(std::string("call Hero ") + c.first);
    r.frames(1 + length - c.framesBeforeEnd);
    ASSERT_NE(r.pc()._stt, Stt::run);
    const float mana = game::world().run.mana;
    r.cmd(std::string("call Hero ") + c.second);
    r.frames(1);
    r.frames(c.framesBeforeEnd + 1);
    const bool started = std::string(c.second) == "SkillUltimate" ? r.countNamed("Naga") == 1
                                                                  : r.pc()._stt != Stt::run;
    EXPECT_EQ(started, c.played);
    EXPECT_EQ(game::world().run.mana < mana - 30, c.played);  // paid only when played
    EXPECT_TRUE(r.pc().queuedSkill().empty());
  }
}
