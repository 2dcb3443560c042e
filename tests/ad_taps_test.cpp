// A full screen ad opens on the frame the hero dies, while both thumbs are still hammering the
// attack buttons. Those taps mean the game: only the ad's own button, pressed once the ad has
// been up for a moment, may send the player to the advertiser.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/harness.h"
#include "core/player_control.h"
#include "engine/loop/engine.h"
#include "engine/services/ad_sdk.h"
#include "state/world.h"

namespace {

// Taps the attack buttons' places (and the game-over panel's AGAIN) with two thumbs, ten taps a
// second each, never looking at what is on screen; closes an ad with its control once it is up.
// Each run ends two seconds in (a heart set to 0), so every run shows two interstitials: one on
// its first frame and one at its death.
struct FranticPlayer {
  app::Harness& h;
  std::map<std::string, eng::Vec2> places;
  int frame = 0;
  int adsShown = 0;
  int adClicks = 0;
  int tapsOnAds = 0;
  bool adWasOpen = false;
  int runFrames = 0;

  void remember(const char* name) {
    if (auto c = h.controlCenter(name)) places[name] = *c;
  }
  void thumb(int finger, const eng::Vec2& at) {
    auto& in = h.engine().input;
    if (in.fingerIsDown(finger)) return;
    in.fingerDown(finger, at);
    h.engine().input.fingerUp(finger, at);  // a quick tap: down and up between two frames
  }
  void step() {
    auto& e = h.engine();
    for (const char* n : {"Skill1Button", "Skill2Button", "SkillVexaButton", "SkillUltimateButton",
                          "KaltorButton", "DeffenceButton", "ReplayButton"})
      remember(n);
    const bool adOpen = e.ads().overlayOpen();
    if (adOpen && !adWasOpen) ++adsShown;
    adWasOpen = adOpen;
    if (adOpen && h.controlCenter(app::Harness::kAdCloseControl) && frame % 20 == 0) {
      h.command("tap AdClose");
    } else if (frame % 6 == 0 || frame % 6 == 3) {
      static const char* const kLeft[] = {"Skill1Button", "SkillVexaButton", "KaltorButton",
                                          "ReplayButton"};
      static const char* const kRight[] = {"Skill2Button", "SkillUltimateButton", "DeffenceButton",
                                           "ReplayButton"};
      const int k = (frame / 6) % 4;
      const char* name = frame % 6 == 0 ? kLeft[k] : kRight[k];
      auto it = places.find(name);
      if (it != places.end()) {
        thumb(frame % 6 == 0 ? 1 : 2, it->second);
        tapsOnAds += adOpen ? 1 : 0;
      }
    }
    if (!adOpen && e.scene().name() == "play" && e.scene().find("Hero")) {
      if (++runFrames == 120) game::world().run.heart = 0;
    } else if (!e.scene().find("Hero")) {
      runFrames = 0;
    }
    h.runFrames(1);
    for (const auto& t : e.ads().trace()) adClicks += t.event == "leaving" ? 1 : 0;
    e.ads().clearTrace();
    ++frame;
  }
};

TEST(AdTaps, AFranticPlayerHammeringTheButtonsThroughThirtyInterstitialsClicksNone) {
  auto cfg = app::Harness::testConfig();
  cfg.render = false;
  app::Harness h(cfg);
  h.load("Menu");
  h.command("set gdprok int 1");
  h.runFrames(60);
  h.command("scene play");
  FranticPlayer p{h, {}};
  while (p.adsShown < 30 && p.frame < 60 * 60 * 10) p.step();
  EXPECT_GE(p.adsShown, 30) << "frames " << p.frame;
  EXPECT_GT(p.tapsOnAds, 30 * 10);  // the thumbs did land on the ads, many times each
  EXPECT_EQ(p.adClicks, 0) << p.adsShown << " ads, " << p.tapsOnAds << " taps on ads, frames "
                           << p.frame;
  EXPECT_TRUE(h.scriptErrors().empty()) << h.scriptErrors().front();
}

// A finger that was down before the ad opened, and any touch in its first half second, does not
// reach the advertiser even on the ad's own button; the same button a moment later does.
TEST(AdTaps, OnlyTheAdsButtonCountsAndOnlyAfterTheFirstHalfSecond) {
  struct Case {
    const char* what;
    int heldFromBefore;  // 1: the finger went down before the ad and stays down
    int tapAfterFrames;  // frames after the ad opened when a new finger lands on its button
    int clicks;
  };
  const Case cases[] = {
      {"held from before the ad, moved over its button", 1, -1, 0},
      {"a tap on the button 2 frames in", 0, 2, 0},
      {"a tap on the button 28 frames in", 0, 28, 0},
      {"a tap on the button 32 frames in", 0, 32, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app::Harness h(app::Harness::testConfig());
    auto& e = h.engine();
    h.load("Menu");
    h.command("set gdprok int 1");
    h.runFrames(60);
    h.command("scene play");
    h.runFrames(2);
    ASSERT_TRUE(e.ads().overlayOpen());
    for (int i = 0; i < 300 && e.ads().overlayOpen(); ++i) {
      if (h.controlCenter("AdClose")) h.command("tap AdClose");
      h.runFrames(1);
    }
    h.runFrames(60);
    ASSERT_FALSE(e.ads().overlayOpen());
    e.ads().clearTrace();
    const float k = static_cast<float>(e.config().height) / 720.0f;
    if (c.heldFromBefore) e.input.fingerDown(5, {600 * k, 400 * k});
    h.runFrames(1);
    h.command("call AdsManager ShowInterstitial");
    h.runFrames(1);
    ASSERT_TRUE(e.ads().overlayOpen());
    const eng::Rect b = e.ads().overlays().back().actionButton;
    const eng::Vec2 button{(b.x + b.w / 2) * k, (b.y + b.h / 2) * k};
    for (int f = 0; f < 40; ++f) {
      if (c.heldFromBefore) e.input.fingerMove(5, button + eng::Vec2{0, static_cast<float>(f % 2)});
      if (f == c.tapAfterFrames) {
        e.input.fingerDown(6, button);
        e.input.fingerUp(6, button);
      }
      h.runFrames(1);
    }
    int clicks = 0;
    for (const auto& t : e.ads().trace()) clicks += t.event == "leaving" ? 1 : 0;
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(e.ads().overlayOpen(), c.clicks == 0);
  }
}

}  // namespace
