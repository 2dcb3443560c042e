// What the player hears, sees and feels: every fall of the heart gives the hurt sound, the red
// vignette, a camera shake and a buzz; the boss's announcement, the end of the run and the
// buttons have their sounds; the sound switch silences all of it, the buzz included.
#include <gtest/gtest.h>

#include "core_play_fixture.h"
#include "engine/audio/audio.h"
#include "engine/services/ad_sdk.h"
#include "engine/services/vibration.h"
#include "presentation/camera_effect.h"
#include "presentation/hit_feedback.h"
#include "state/world.h"

namespace {

using coretest::PlayRun;
using game::PlayerControl;

struct HitFeedbackRun : PlayRun {
  int hurt() { return engine().audio().playCount("hurt"); }
  int buzzes() { return engine().vibration().count(); }
  eng::GameObject* vignette() { return scene().findAny("HurtVignette"); }
};

TEST(HitFeedback, EveryWayTheHeartFallsIsFeltOnceAndABeanIsNot) {
  struct Case {
    const char* what;
    float damage;  // of the enemy put on the hero; 0: a heart bean instead
    bool muted;
    int hurt, buzz;
  };
  const Case cases[] = {
      {"an enemy reaches the hero", 10, false, 1, 1},
      {"a last blow ends the run", 150, false, 1, 1},
      {"the sound is off: no buzz either", 10, true, 1, 0},
      {"a heart bean raises the heart", 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HitFeedbackRun r;
    r.engine().audio().setMuted(c.muted);
    r.frames(5);
    ASSERT_FALSE(r.vignette()->activeSelf());
    const eng::Vec3 at = r.hero()->position();
    if (c.damage <= 0) {  // a heart down (felt), then back by a bean (not felt)
      game::world().run.heart = 40;
      r.seconds(1);
    }
    const int hurt0 = r.hurt(), buzz0 = r.buzzes();
    if (c.damage > 0)
      r.enemyAt(at, c.damage);
    else
      r.tagged("daumau", at);
    r.frames(1);
    EXPECT_EQ(r.hurt() - hurt0, c.hurt);
    EXPECT_EQ(r.buzzes() - buzz0, c.buzz);
    EXPECT_EQ(r.vignette()->activeSelf(), c.hurt > 0);
    if (c.hurt > 0) {
      // The view shakes, except under the game-over panel; the camera the game reads does not.
      const bool alive = game::world().run.heart > 0;
      EXPECT_EQ(r.scene().findAny("HurtFeedback")->getComponent<game::HitFeedback>()->shaking(),
                alive);
      EXPECT_FALSE(game::world().cameraEffect->isShaking);
      EXPECT_GT(r.vignette()->getComponent<eng::Image>()->color.a, 0.4f);
    }
    // Short: gone within half a second, and no second one without a second blow.
    r.seconds(0.5);
    EXPECT_FALSE(r.vignette()->activeSelf());
    EXPECT_EQ(r.hurt() - hurt0, c.hurt);
  }
}

TEST(HitFeedback, TheBossStingTheGameOverSoundAndTheButtonClick) {
  PlayRun r;
  auto& a = r.engine().audio();
  EXPECT_EQ(a.playCount("boss"), 0);
  r.scene().findAny("PanelEff")->setActive(true);  // as the boss spawner announces a boss
  r.frames(1);
  EXPECT_EQ(a.playCount("boss"), 1);
  r.frames(120);
  EXPECT_EQ(a.playCount("gameover"), 0);
  game::world().run.heart = 0;
  r.frames(2);
  EXPECT_EQ(a.playCount("gameover"), 1);
  EXPECT_EQ(a.playCount("button"), 0);
  // The death's interstitial first; its close control is the ad's, not a button of ours.
  ASSERT_TRUE(r.engine().ads().overlayOpen());
  r.seconds(3.5);
  r.tap("AdClose");
  EXPECT_EQ(a.playCount("button"), 0);
  r.frames(30);
  r.tap("HomeButton");
  EXPECT_EQ(a.playCount("button"), 1);
}

TEST(Vibration, BuzzesAreClampedCountedAndSilencedWhenDisabled) {
  eng::Vibration v;
  int lastSent = 0;
  v.device = [&](int ms) { lastSent = ms; };
  v.vibrate(40);
  EXPECT_EQ(lastSent, 40);
  v.vibrate(0);
  EXPECT_EQ(lastSent, 1);
  v.vibrate(100000);
  EXPECT_EQ(lastSent, 1000);
  v.enabled = false;
  v.vibrate(40);
  EXPECT_EQ(v.count(), 3);
  EXPECT_EQ(lastSent, 1000);
}

}  // namespace
