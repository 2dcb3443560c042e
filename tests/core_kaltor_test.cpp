// The powered mode (cost, gates, its end in game time) and what the hero picks up.
#include "core_play_fixture.h"
#include "opponents/spawm_boss.h"
#include "state/world.h"

using namespace coretest;
using game::PlayerControl;

namespace {
// The run's recharge overlay starts as a full cover; a test that transforms at once empties it.
void rechargeDone(PlayRun& r) {
  r.pc().KaltorButton->getComponent<eng::Image>()->setFillAmount(0);
}
}  // namespace

// The run starts with its mana at the saved maximum, so each case sets its mana through Maxima. At
// 90 the cost leaves exactly 0; at 89.9 the call is refused and the mana stays where it was.
TEST(CoreKaltor, NeedsNinetyManaAndLeavesTheRest) {
  struct Case {
    float mana;
    bool transforms;
  };
  for (const Case c : {Case{89.9f, false}, Case{90, true}}) {
    PlayRun r(Maxima{100, c.mana, 10});
    rechargeDone(r);
    r.cmd("call Hero KaltorBH");
    r.frames(1);
    EXPECT_EQ(r.pc()._kal == Mode::kaltor, c.transforms) << c.mana;
    EXPECT_EQ(game::world().run.countKaltor, c.transforms ? 1 : 0);
    EXPECT_EQ(r.countNamed("effS(Clone)"), c.transforms ? 1 : 0);
    if (c.transforms) {
      EXPECT_EQ(game::world().run.mana, 0);
      EXPECT_EQ(r.anim(), "kaltorrun");
      EXPECT_TRUE(r.pc().EffKaltor->activeSelf());
    } else {
      EXPECT_NEAR(game::world().run.mana, 89.9f, 1e-4);
    }
  }
}

// Each block builds its own run with 200 mana, well over the cost, so a refusal can only come from
// the one gate that block sets up.
TEST(CoreKaltor, RefusedDuringAnAttackInThePoweredModeOrWhileRecharging) {
  {
    PlayRun r(Maxima{100, 200, 10});
    rechargeDone(r);
    r.cmd("call Hero Skill1");
    r.frames(1);
    r.cmd("call Hero KaltorBH");
    r.frames(1);
    EXPECT_EQ(r.pc()._kal, Mode::nor);
  }
  {
    PlayRun r(Maxima{100, 200, 10});
    rechargeDone(r);
    // The mode is set directly, not through KaltorBH, so countKaltor is still 0 and a second
    // transformation would show both there and in the mana.
    r.pc()._kal = Mode::kaltor;
    const float before = game::world().run.mana;
    r.cmd("call Hero KaltorBH");
    r.frames(1);
    EXPECT_EQ(game::world().run.countKaltor, 0);
    EXPECT_EQ(game::world().run.mana, before);
  }
  {
    PlayRun r(Maxima{100, 200, 10});
    r.pc().KaltorButton->getComponent<eng::Image>()->setFillAmount(0.2f);
    r.cmd("call Hero KaltorBH");
    r.frames(1);
    EXPECT_EQ(r.pc()._kal, Mode::nor);
  }
}

// At half speed the 10 game seconds last 20 unscaled ones, or 1200 frames. The tap's frame plus
// 1194 more reach about 9.96 game seconds, still powered; another 12 frames reach about 10.06,
// past the end.
TEST(CoreKaltor, PoweredModeEndsAfterTimekalSecondsOfGameTime) {
  PlayRun r(Maxima{100, 200, 10});
  rechargeDone(r);
  eng::setTimeScale(0.5f);  // scheduled calls follow the game's clock
  r.tap("KaltorButton");
  ASSERT_EQ(r.pc()._kal, Mode::kaltor);
  r.seconds(19.9);
  EXPECT_EQ(r.pc()._kal, Mode::kaltor);
  EXPECT_EQ(r.anim(), "kaltorrun");
  r.seconds(0.2);
  EXPECT_EQ(r.pc()._kal, Mode::nor);
  EXPECT_EQ(r.anim(), "norrun");
  EXPECT_TRUE(r.pc().EffNor->activeSelf());
  EXPECT_FALSE(r.pc().EffKaltor->activeSelf());
}

TEST(CoreKaltor, AnAttackPlayingAtTheEndKeepsItsAnimation) {
  PlayRun r(Maxima{100, 200, 2});
  rechargeDone(r);
  r.cmd("call Hero KaltorBH");
  // 1.97 s rounds to 118 frames, so the two frames after the attack call bring the count to 120,
  // right at the 2 second limit, and the next two cross it while the punch is still playing.
  r.seconds(1.97);
  r.cmd("call Hero Skill1");
  r.frames(2);
  EXPECT_EQ(r.anim(), "kaltorskill1");
  r.frames(2);  // the mode runs out mid-punch
  EXPECT_EQ(r.pc()._kal, Mode::nor);
  EXPECT_EQ(r.anim(), "kaltorskill1");
  r.seconds(0.3);
  // The shot takes its name from the mode at the moment of release, not from the animation that
  // started it, so a punch begun in the powered mode lets go a normal shot.
  EXPECT_EQ(r.countNamed("norskill1"), 1);  // released under the normal-mode name
  r.seconds(0.3);
  EXPECT_EQ(r.anim(), "norrun");
}

TEST(CoreKaltor, TransformingWhileShieldedKeepsTheAttackLock) {
  PlayRun r(Maxima{100, 200, 10});
  rechargeDone(r);
  r.cmd("press DeffenceButton");
  r.frames(1);
  // The shield pose plays under the same name as the powered run, even in normal mode. The name
  // therefore can't tell them apart, and the check after the transformation looks at the loop flag
  // instead.
  ASSERT_EQ(r.anim(), "kaltorrun");
  r.cmd("call Hero KaltorBH");
  r.frames(1);
  EXPECT_EQ(r.pc()._kal, Mode::kaltor);
  EXPECT_TRUE(r.ske().state.entry(0)->loop);  // the powered run, not the shield pose
  EXPECT_FALSE(r.pc().canHit());
  r.cmd("release DeffenceButton");
  r.frames(1);
}

TEST(CoreKaltor, ContactTable) {
  struct Case {
    const char* tag;
    float heart, mana;            // before
    float heartAfter, manaAfter;  // max heart 100, max mana 200
    float goldAdded;
    const char* effect;  // "" for none
    bool removed;
  };
  const Case cases[] = {
      {"daumana", 40, 30, 40, 200, 0, "effDau(Clone)", true},
      {"daumau", 40, 30, 100, 30, 0, "effDau(Clone)", true},
      {"dau", 40, 30, 100, 200, 0, "effDau(Clone)", true},
      {"dau", 150, 250, 100, 200, 0, "effDau(Clone)", true},  // above the maxima: set back
      {"gold", 40, 30, 40, 30, 1, "coinEff(Clone)", true},
      {"bigcoin", 40, 30, 40, 30, 150, "coinEff(Clone)", true},  // after the third boss
      {"enemyshot", 40, 30, 40, 30, 0, "", false},
      {"Untagged", 40, 30, 40, 30, 0, "", false},
  };
  for (const auto& c : cases) {
    PlayRun r(Maxima{100, 200, 10});
    r.engine().settings().setFloat("gold", 7);
    game::world().countboss = 3;
    // Heart and mana are written after the run has started, which lets a row begin above the
    // maxima, such as 150 of 100.
    game::world().run.heart = c.heart;
    game::world().run.mana = c.mana;
    r.pc()._kal = Mode::kaltor;  // no regeneration to blur the figures
    // A weak reference: a collected thing is freed at the end of the frame.
    eng::Ref<eng::GameObject> thing(r.tagged(c.tag, r.hero()->position() + eng::Vec3{0.2f, 0, 0}));
    r.frames(1);
    EXPECT_EQ(game::world().run.heart, c.heartAfter) << c.tag;
    EXPECT_EQ(game::world().run.mana, c.manaAfter) << c.tag;
    EXPECT_EQ(r.engine().settings().getFloat("gold"), 7 + c.goldAdded) << c.tag;
    if (*c.effect) {
      EXPECT_EQ(r.countNamed(c.effect), 1) << c.tag;
    }
    // By now the object may already be freed, which empties the reference, so that is tested
    // before pendingRemoval is asked.
    EXPECT_EQ(!thing || thing->pendingRemoval(), c.removed) << c.tag;
    if (c.goldAdded > 0) {
      // The label has to show the new total as a whole number: 8 after a gold, 157 after a
      // bigcoin.
      EXPECT_EQ(r.scene().findAny("GoldLabel")->getComponent<eng::Label>()->text,
                std::to_string(7 + static_cast<int>(c.goldAdded)));
    }
  }
}

TEST(CoreKaltor, BigCoinBeforeAnyBossAddsNothing) {
  PlayRun r;
  r.engine().settings().setFloat("gold", 12);
  game::world().countboss = 0;
  r.tagged("bigcoin", r.hero()->position());
  r.frames(1);
  EXPECT_EQ(r.engine().settings().getFloat("gold"), 12);
  // The 12 was stored after the run's first frame, so the label must have picked it up since, even
  // though the coin added nothing.
  EXPECT_EQ(r.scene().findAny("GoldLabel")->getComponent<eng::Label>()->text, "12");
}

TEST(CoreKaltor, CoinEffectAppearsWhereTheCoinWas) {
  PlayRun r;
  // The coin is set off from the hero's centre so that an effect created at the hero's own
  // position would fail the checks below.
  eng::Vec3 at = r.hero()->position() + eng::Vec3{0.3f, 0.2f, 0};
  r.tagged("gold", at);
  r.frames(1);
  auto fx = r.named("coinEff(Clone)");
  ASSERT_EQ(fx.size(), 1u);
  EXPECT_NEAR(fx[0]->position().x, at.x, 1e-4);
  EXPECT_NEAR(fx[0]->position().y, at.y, 1e-4);
  // The pointers in fx are not to be used after this, since the effect is removed while these
  // frames run.
  r.seconds(1);
  EXPECT_EQ(r.countNamed("coinEff(Clone)"), 0);  // effects end by themselves
}
