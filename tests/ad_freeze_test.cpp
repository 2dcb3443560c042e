// A full screen ad is a screen of its own: the run under it stands still until the player closes
// it with its close control (after the countdown) or the back key, through the same input the
// game gets.
#include <gtest/gtest.h>

#include <string>

#include "app/harness.h"
#include "core/player_control.h"
#include "engine/audio/audio.h"
#include "engine/loop/engine.h"
#include "engine/services/ad_sdk.h"
#include "state/world.h"

namespace {

using game::PlayerControl;

struct Frozen {
  double time;
  float score, heart, mana;
  eng::Vec3 hero;
};

class AdFreeze : public ::testing::Test {
 protected:
  void SetUp() override {
    // Consent given and the interstitial loaded in the menu, so the run's first frame shows it.
    h.load("Menu");
    h.command("set gdprok int 1");
    h.runFrames(60);
    h.command("scene play");
    h.runFrames(2);
    ASSERT_TRUE(e().ads().overlayOpen());
  }
  eng::Engine& e() { return h.engine(); }
  Frozen now() {
    eng::GameObject* hero = e().scene().find("Hero");
    return {e().time.time, game::world().run.score, game::world().run.heart, game::world().run.mana,
            hero ? hero->position() : eng::Vec3{}};
  }
  static void expectSame(const Frozen& a, const Frozen& b) {
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.heart, b.heart);
    EXPECT_EQ(a.mana, b.mana);
    EXPECT_EQ(a.hero.x, b.hero.x);
    EXPECT_EQ(a.hero.y, b.hero.y);
  }
  app::Harness h{app::Harness::testConfig()};
};

TEST_F(AdFreeze, TheRunStandsStillUnderTheAdAndGoesOnWhenItsControlIsPressed) {
  const Frozen at = now();
  EXPECT_TRUE(e().standingStill());
  EXPECT_TRUE(e().audio().paused());
  // The attack key does not reach the game under the ad.
  h.command("key down Space");
  h.runFrames(60);
  expectSame(at, now());
  EXPECT_EQ(e().scene().name(), "play");
  // The close control is not there during its countdown.
  h.command("tap AdClose");
  h.runFrames(1);
  EXPECT_EQ(h.scriptErrors().size(), 1u);
  h.runFrames(130);
  expectSame(at, now());
  ASSERT_TRUE(e().ads().closeControlShown());
  const size_t errorsBefore = h.scriptErrors().size();
  h.command("tap AdClose");
  h.runFrames(2);
  EXPECT_EQ(h.scriptErrors().size(), errorsBefore);
  EXPECT_FALSE(e().ads().overlayOpen());
  EXPECT_FALSE(e().standingStill());
  EXPECT_FALSE(e().audio().paused());
  // The run goes on from where it stood; what was held before the ad was let go.
  h.runFrames(60);
  const Frozen later = now();
  EXPECT_NEAR(later.time - at.time, 61.0 / 60, 0.02);
  EXPECT_GT(later.score, at.score);
  EXPECT_NEAR(later.hero.y, at.hero.y, 1e-4);
}

TEST_F(AdFreeze, OnlyTheAdsOwnButtonSendsTheFingerToTheAdvertiserAndNotToTheGame) {
  const Frozen at = now();
  auto left = [&] {
    int n = 0;
    for (const auto& t : e().ads().trace()) n += t.event == "leaving" ? 1 : 0;
    return n;
  };
  // A finger on the stick's place under the ad: neither the ad's nor the game's.
  h.command("drag Joystick 0 80 5");
  h.runFrames(10);
  EXPECT_TRUE(e().ads().overlayOpen());
  EXPECT_EQ(left(), 0);
  h.runFrames(30);
  EXPECT_NEAR(now().hero.y, at.hero.y, 1e-4);
  // The ad's own button, once it takes taps, goes to the advertiser.
  ASSERT_TRUE(h.controlCenter(app::Harness::kAdActionControl).has_value());
  h.command("tap AdAction");
  h.runFrames(3);
  EXPECT_FALSE(e().ads().overlayOpen());
  EXPECT_EQ(left(), 1);
}

TEST_F(AdFreeze, TheBackKeyClosesTheAdOnlyOnceItCanBeClosedAndNeverLeavesTheRun) {
  h.command("key down Escape");
  h.runFrames(1);
  h.command("key up Escape");
  h.runFrames(30);
  EXPECT_TRUE(e().ads().overlayOpen());  // counting down: Back is refused, as on a phone
  EXPECT_EQ(e().scene().name(), "play");
  EXPECT_TRUE(e().pendingScene().empty());
  h.runFrames(160);
  h.command("key down Escape");
  h.runFrames(1);
  h.command("key up Escape");
  h.runFrames(5);
  EXPECT_FALSE(e().ads().overlayOpen());
  EXPECT_EQ(e().scene().name(), "play");  // the key closed the ad; the run is still on
  EXPECT_NE(e().scene().find("Hero"), nullptr);
  // A later Back is the game's again: it leaves for the menu.
  h.command("key down Escape");
  h.runFrames(1);
  h.command("key up Escape");
  h.runFrames(2);
  EXPECT_EQ(e().scene().name(), "Menu");
}

}  // namespace
