// The HUD behaviours against the run state: gauges, skill-button dimming, the transformation
// button's overlay, the sliding strip and the gold label; then the same on the real play scene.
#include <gtest/gtest.h>

#include <memory>

#include "app/harness.h"
#include "core/player_control.h"
#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "presentation/buttonsprcontrol.h"
#include "presentation/goldtext_control.h"
#include "presentation/heart_control.h"
#include "presentation/heartbar_control.h"
#include "presentation/kaltor_button_control.h"
#include "presentation/manacontrol.h"
#include "presentation/mokaltorcontrol.h"
#include "presentation/slide_control.h"
#include "state/world.h"
#include "test_engines.h"

using game::PlayerControl;

namespace {

// Drives HUD components frame by frame and reads back what they left in their Image or Label.
// Their inputs are the stored settings (hp, mana, kaltor, gold) and the global game::world(), so a
// test writes there, steps a frame and compares fill amounts, colours or text. The fixture gives
// them an empty scene and a hidden hero that supplies the mode, and the world's pointer to that
// hero has to be cleared before the engine goes. The later tests load the real play scene through
// the harness and find their widgets by name.
class Hud : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = testing_engines::quietEngine();
    engine->registerScene("hud", [](eng::Scene&) {});
    engine->loadSceneNow("hud");
    auto& p = engine->settings();
    p.setFloat("hp", 100);
    p.setFloat("mana", 200);
    p.setFloat("kaltor", 10);
    // A hero that takes no part in the frame: only its mode is read.
    auto* holder = engine->scene().create("HeroStandIn");
    holder->setActive(false);
    hero = holder->addComponent<PlayerControl>();
    game::world().run.Player = hero;
    game::world().run.heart = 100;
    game::world().run.mana = 200;
  }
  void TearDown() override {
    // The world outlives each test while the hero belongs to the engine's scene, so the pointer is
    // cleared first; otherwise the global would dangle once the engine is reset.
    game::world().run.Player = nullptr;
    engine.reset();
  }
  eng::Image* image(const std::string& name) {
    auto* o = engine->scene().create(name);
    return o->addComponent<eng::Image>("white", eng::Vec2{10, 10});
  }
  // A fixed step makes frame counts exact times: 60 frames are one second, whatever the speed of
  // the machine.
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->frame(1.0f / 60);
  }
  std::unique_ptr<eng::Engine> engine;
  PlayerControl* hero = nullptr;
};

TEST_F(Hud, GaugesClampAtTheirEnds) {
  auto* heart = image("heart");
  heart->gameObject()->addComponent<game::heartbarControl>();
  auto* mana = image("mana");
  mana->gameObject()->addComponent<game::Manacontrol>();
  // The fills are the current value over the maximum stored by SetUp: mana 50 of 200 gives 0.25
  // and heart 0.5 of 100 gives 0.005. Heart 150 and mana 230 stop at 1, and heart -7 stops at 0.
  struct Case {
    float heart, mana, heartFill, manaFill;
  } cases[] = {{100, 200, 1, 1},
               {150, 230, 1, 1},
               {50, 50, 0.5f, 0.25f},
               {-7, 0, 0, 0},
               {0.5f, 199, 0.005f, 0.995f}};
  // The same two gauges serve all the cases, so each frame must recompute the fill from the run
  // state, up as well as down.
  for (const auto& c : cases) {
    game::world().run.heart = c.heart;
    game::world().run.mana = c.mana;
    frames(1);
    EXPECT_FLOAT_EQ(heart->fillAmount(), c.heartFill) << c.heart;
    EXPECT_FLOAT_EQ(mana->fillAmount(), c.manaFill) << c.mana;
  }
}

TEST_F(Hud, SkillButtonsDimOnlyWhenManaIsShortInTheNormalMode) {
  auto* spr = image("Skill2Button");
  // The argument is the mana price. Button and dim get the same 35, so the two must switch at the
  // same value: at 34.99 the button drops to 0.7 while the dim rises to 0.3.
  spr->gameObject()->addComponent<game::buttonsprcontrol>(35.0f);
  auto* dim = image("Skill2Dim");
  dim->gameObject()->addComponent<game::mokaltorcontrol>(35.0f);
  struct Case {
    float mana;
    bool powered;
    float buttonAlpha, dimAlpha;
  } cases[] = {{35, false, 1, 0},  // equal is enough (the test is strictly greater)
               {34.99f, false, 0.7f, 0.3f},
               {200, false, 1, 0},
               {0, true, 1, 0},  // powered: every attack is free
               {34, true, 1, 0}};
  for (const auto& c : cases) {
    game::world().run.mana = c.mana;
    hero->_kal = c.powered ? PlayerControl::kaltor::kaltor : PlayerControl::kaltor::nor;
    frames(1);
    EXPECT_EQ(spr->color, (eng::Color{1, 1, 1, c.buttonAlpha})) << c.mana << " " << c.powered;
    EXPECT_EQ(dim->color, (eng::Color{1, 1, 1, c.dimAlpha})) << c.mana << " " << c.powered;
  }
}

TEST_F(Hud, KaltorOverlayCoversAtStartEmptiesIn30SecondsAndGrowsThroughThePoweredMode) {
  auto* cover = image("KaltorButton");
  cover->fillMethod =
      eng::FillMethod::Vertical;  // not radial: the first frame makes it a full cover
  cover->setFillAmount(0);
  auto* k = cover->gameObject()->addComponent<game::KaltorButtonControl>();
  // This frame makes the cover full without draining it, so the 30 seconds are counted from the
  // next frame.
  frames(1);
  EXPECT_EQ(cover->fillMethod, eng::FillMethod::Radial360);
  EXPECT_EQ(cover->fillAmount(), 1);
  frames(15 * 60);
  EXPECT_NEAR(cover->fillAmount(), 0.5f, 1e-3);
  EXPECT_FALSE(k->ready());
  frames(15 * 60);
  // The fill is the sum of 1800 small float steps, so the end is tested as zero or below, and
  // ready() has to agree with it.
  EXPECT_LE(cover->fillAmount(), 0);
  EXPECT_TRUE(k->ready());

  // The stored kaltor value is the length of the powered mode in seconds. With 12, six seconds of
  // frames fill half the cover and twelve fill it.
  engine->settings().setFloat("kaltor", 12);
  hero->_kal = PlayerControl::kaltor::kaltor;
  frames(1);  // switches to the vertical fill, empty, without growing yet
  EXPECT_EQ(cover->fillMethod, eng::FillMethod::Vertical);
  EXPECT_EQ(cover->fillAmount(), 0);
  frames(6 * 60);
  EXPECT_NEAR(cover->fillAmount(), 0.5f, 1e-3);
  frames(6 * 60);
  EXPECT_NEAR(cover->fillAmount(), 1, 1e-3);

  hero->_kal = PlayerControl::kaltor::nor;
  frames(1);  // the mode is over: a full cover again
  EXPECT_EQ(cover->fillMethod, eng::FillMethod::Radial360);
  EXPECT_EQ(cover->fillAmount(), 1);
  frames(1);
  // One frame of draining takes 1/60 s out of 30 s, about 0.00056, which shows that the countdown
  // has begun again from the top.
  EXPECT_NEAR(cover->fillAmount(), 1 - 1.0f / 60 / 30, 1e-5);
}

TEST_F(Hud, SlidingStripOpensClosesAndRestartsWhenReEnabled) {
  auto* strip = image("strip");
  strip->fillMethod = eng::FillMethod::Vertical;
  auto* o = strip->gameObject();
  // Inactive while the component is added, so that the activation below is what sets the flag and
  // empties the strip. Both are checked before a frame has run.
  o->setActive(false);
  o->addComponent<game::slideControl>();
  o->setActive(true);
  EXPECT_TRUE(game::world().status);
  EXPECT_EQ(strip->fillAmount(), 0);
  // Six frames are 0.1 s and move the strip by 0.4, so it travels 4 per second and needs 15 frames
  // for its full length. The 20 frames after that would overshoot, and the fill must stop at 1.
  frames(6);
  EXPECT_NEAR(strip->fillAmount(), 0.4f, 1e-5);
  frames(20);
  EXPECT_EQ(strip->fillAmount(), 1);
  // The direction comes from the shared world flag: cleared, the strip runs back at the same
  // speed, from 1 to 0.6 in six frames.
  game::world().status = false;
  frames(6);
  EXPECT_NEAR(strip->fillAmount(), 0.6f, 1e-5);
  // Enabled again while closing: from empty, opening.
  o->setActive(false);
  o->setActive(true);
  EXPECT_TRUE(game::world().status);
  EXPECT_EQ(strip->fillAmount(), 0);
  frames(3);
  EXPECT_NEAR(strip->fillAmount(), 0.2f, 1e-5);
}

TEST_F(Hud, GoldLabelKeepsItsFirstTextAndValueBarFollowsItsKey) {
  engine->settings().setFloat("gold", 42.5f);
  auto* gold = engine->scene().create("gold");
  auto* lb = gold->addComponent<eng::Label>("", 20.0f);
  gold->addComponent<game::goldtextControl>();
  auto* bar = image("bar");
  // The bar divides the stored setting by the given 250: hp 100 fills 0.4. With hp 300 the
  // component's value is 1.2, unclamped, while the image stops at 1.
  auto* hc = bar->gameObject()->addComponent<game::heartControl>("hp", 250.0f);
  frames(1);
  EXPECT_EQ(lb->text, "42.5");
  EXPECT_FLOAT_EQ(bar->fillAmount(), 0.4f);
  engine->settings().setFloat("gold", 100);
  engine->settings().setFloat("hp", 300);
  frames(1);
  EXPECT_EQ(lb->text, "42.5");
  EXPECT_EQ(bar->fillAmount(), 1);
  EXPECT_FLOAT_EQ(hc->value, 1.2f);
}

// ---- the real play scene ----

struct Play {
  app::Harness h{app::Harness::testConfig()};
  eng::GameObject* obj(const std::string& n) { return h.engine().scene().findAny(n); }
  eng::Image* image(const std::string& n) {
    auto* o = obj(n);
    return o ? o->getComponent<eng::Image>() : nullptr;
  }
  // The settings are written before the load so that the scene starts with them, and the two
  // frames let its objects come up before a test touches them.
  void start(float hp) {
    auto& p = h.engine().settings();
    p.setFloat("hp", hp);
    p.setFloat("mana", 200);
    p.setFloat("kaltor", 10);
    h.load("play");
    h.runFrames(2);
  }
};

TEST(PlayHud, GaugesAndButtonTintsFollowTheRun) {
  Play p;
  p.start(100);
  ASSERT_NE(p.image("HeartGauge"), nullptr);
  game::world().run.heart = 40;
  p.h.runFrames(1);
  EXPECT_FLOAT_EQ(p.image("HeartGauge")->fillAmount(), 0.4f);
  // Compared with the mana as it stands after the frame, since regeneration has already changed
  // it.
  EXPECT_NEAR(p.image("ManaGauge")->fillAmount(), game::world().run.mana / 200, 1e-6);
  // Mana regenerates during the frame, so stay clear of the exact threshold here.
  game::world().run.mana = 20;
  p.h.runFrames(1);
  ASSERT_NE(p.image("Skill2Button"), nullptr);
  // Twenty mana still covers the first skill, which stays at full alpha, but neither the second
  // nor the ultimate.
  EXPECT_EQ(p.image("Skill1Button")->color.a, 1);
  EXPECT_EQ(p.image("Skill2Button")->color.a, 0.7f);
  EXPECT_EQ(p.image("Skill2ButtonDim")->color.a, 0.3f);
  EXPECT_EQ(p.image("SkillUltimateButtonDim")->color.a, 0.3f);
}

TEST(PlayHud, FirstTransformationBecomesPossible30SecondsIntoTheRun) {
  Play p;
  p.start(1e7f);  // nothing ends this run early
  double runStart = p.h.engine().time.time;
  auto* kb = p.image("KaltorButton");
  ASSERT_NE(kb, nullptr);
  ASSERT_NE(p.obj("KaltorButtonBase"), nullptr);
  EXPECT_EQ(kb->fillMethod, eng::FillMethod::Radial360);
  // One second short of the wait the cover is not empty yet, so this tap must leave the hero in
  // the normal mode.
  p.h.runFrames(29 * 60);
  p.h.command("tap KaltorButton");
  p.h.runFrames(2);
  ASSERT_TRUE(game::world().run.Player);
  EXPECT_EQ(game::world().run.Player->_kal, PlayerControl::kaltor::nor);
  // The boss announcement may freeze the game near 30 s; the cover follows game time.
  for (int i = 0; i < 600 && kb->fillAmount() > 0; ++i) p.h.runFrames(1);
  EXPECT_NEAR(p.h.engine().time.time - runStart, 30, 0.05);
  while (p.h.engine().time.timeScale == 0) p.h.runFrames(1);
  game::world().run.mana = 200;
  p.h.command("tap KaltorButton");
  p.h.runFrames(2);
  EXPECT_EQ(game::world().run.Player->_kal, PlayerControl::kaltor::kaltor);
  EXPECT_EQ(kb->fillMethod, eng::FillMethod::Vertical);
  double t0 = p.h.engine().time.time;
  p.h.runFrames(5 * 60);
  // The expected fill is game time since t0 over the stored 10 seconds, about 0.5 after five.
  // Measuring the time keeps this right if a freeze falls inside those frames; the tolerance
  // equals 0.2 s.
  EXPECT_NEAR(kb->fillAmount(), (p.h.engine().time.time - t0) / 10, 0.02);
}

}  // namespace
