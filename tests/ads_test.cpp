// The ad manager and the rewarded-video button, driven through the harness and read back from
// the ad trace, the log and the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "ads/video_button.h"
#include "app/harness.h"
#include "engine/objects/camera.h"
#include "engine/objects/number_text.h"
#include "engine/services/ad_sdk.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "scenes/parts.h"
#include "state/world.h"

namespace {

using game::AdReward;
using game::AdsManager;
using game::buttonshowvideo;
using game::UtcSeconds;

// 2026-12-23 12:00:00 UTC.
constexpr UtcSeconds kNoon = 1798027200;

// Builds the least a scene needs for ads: a tagged camera, a canvas and an ads manager. Both
// registered scenes start with it, so going from one to the other creates a second manager, which
// the tests on scene changes rely on.
void baseOf(eng::Scene& s) {
  auto* cam = s.create("Main Camera");
  cam->tag = "MainCamera";
  cam->localPosition = {0, 0, -10};
  cam->addComponent<eng::Camera>();
  s.create("Canvas")->addComponent<eng::UICanvas>(eng::CanvasSpace::Pixels, 0);
  game::buildAdsManager(s);
}

// Gives each test its own harness and a clock that moves only when the test assigns it. Running
// frames advances engine time but not UTC, so cooldown ends can be compared to the exact second.
struct AdsFixture : ::testing::Test {
  UtcSeconds clock = kNoon;
  std::unique_ptr<app::Harness> h;

  void SetUp() override { start(app::Harness::testConfig()); }
  void TearDown() override { h.reset(); }
  // Replaces the harness, as a new launch would, but leaves the clock alone. The first reset
  // matters: without it the new harness would be constructed while the old one was still alive,
  // because the assignment destroys the old one last.
  void start(eng::EngineConfig cfg) {
    h.reset();
    h = std::make_unique<app::Harness>(cfg);
    // The lambda reads the fixture's field on each call, so a later assignment to the clock takes
    // effect without registering anything again.
    game::world(h->engine()).utcNow.set([this] { return clock; });
    h->engine().registerScene("ads", [](eng::Scene& s) { baseOf(s); });
    h->engine().registerScene("adshop", [](eng::Scene& s) {
      baseOf(s);
      game::buildShopAds(s);
    });
  }
  eng::Engine& e() { return h->engine(); }
  // Looks the instance up on each call instead of keeping it, because start() and scene loads can
  // change it. A missing manager becomes an exception that fails the test, not a null dereference.
  AdsManager& manager() {
    AdsManager* m = AdsManager::Instance().get();
    if (!m) throw std::runtime_error("no manager");
    return *m;
  }
  buttonshowvideo& button() {
    auto* o = e().scene().find("VideoButton");
    if (!o) throw std::runtime_error("no VideoButton");
    return *o->getComponent<buttonshowvideo>();
  }
  // Copies the matching entries, so a result stays valid after the trace is cleared or grows. It
  // covers what happened since the last clearTrace() or start().
  std::vector<eng::AdTraceEntry> traceOf(const std::string& event, const std::string& kind) {
    std::vector<eng::AdTraceEntry> out;
    for (const auto& t : e().ads().trace())
      if (t.event == event && t.kind == kind) out.push_back(t);
    return out;
  }
  int logCount(const std::string& line) {
    int n = 0;
    for (const auto& l : e().logLines())
      if (l == line) ++n;
    return n;
  }
  // Runs until the rewarded video is loaded (at most 5 s).
  void untilVideoLoaded() {
    for (int i = 0; i < 300 && !manager().isVideoReady(); ++i) h->runFrames(1);
    ASSERT_TRUE(manager().isVideoReady());
  }
  // A shown video plays 3 s, pays, and is closed by the player.
  void watchVideo() {
    // Four seconds at 60 frames each outlast the three-second video, so the reward is earned
    // before the overlay is closed. The two frames afterwards let the close and the reward
    // callback reach the game.
    h->runFrames(4 * 60);
    e().ads().closeOverlay();
    h->runFrames(2);
  }
};

TEST_F(AdsFixture, CreationRequestsCarryTheConsentExtraOnlyOnceConsentIsGiven) {
  for (int consent : {0, 1}) {
    SCOPED_TRACE(consent);
    start(app::Harness::testConfig());
    // Consent has to be stored before the load: the manager sends its first requests while the
    // scene is being built, and the trace is read without running a single frame.
    if (consent) e().settings().setInt("gdprok", 1);
    h->load("ads");
    auto inter = traceOf("request", "interstitial");
    auto video = traceOf("request", "rewarded");
    ASSERT_EQ(inter.size(), 1u);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(inter[0].adUnitId, "herorun-interstitial");
    EXPECT_EQ(video[0].adUnitId, "herorun-rewarded");
    const eng::AdExtras expected = consent ? eng::AdExtras{{"npa", "1"}} : eng::AdExtras{};
    EXPECT_EQ(inter[0].extras, expected);
    EXPECT_EQ(video[0].extras, expected);
  }
}

// Counts three requests after consent: the banner, the interstitial asked for when the shown one
// closes, and the video asked for by the last call. The first ShowVideoReward adds none, since it
// uses the video loaded before consent.
TEST_F(AdsFixture, ConsentGivenLaterReachesEveryKindOfRequest) {
  h->load("ads");
  h->runFrames(60);
  h->command("set gdprok int 1");
  h->runFrames(1);
  // Drops the two creation requests, which went out without the extra and would fail the check
  // below.
  e().ads().clearTrace();
  manager().ShowBanner("BOTTOM");
  manager().ShowInterstitial();  // loaded: shows, then its close asks for the next one
  h->runFrames(2);
  e().ads().closeOverlay();
  h->runFrames(2);
  manager().ShowVideoReward({});  // loaded: shown
  watchVideo();
  manager().ShowVideoReward({});  // none loaded since: requested
  int requests = 0;
  for (const auto& t : e().ads().trace())
    if (t.event == "request") {
      ++requests;
      EXPECT_EQ(t.extras, (eng::AdExtras{{"npa", "1"}})) << t.kind;
    }
  EXPECT_EQ(requests, 3);
}

TEST_F(AdsFixture, BannerPositionTextIsCaseSensitive) {
  struct Case {
    const char* text;
    const char* position;
    const char* size;
  };
  // Only the exact text "TOP" selects the top-right standard banner. Any other text tried here,
  // lower case and empty included, falls back to the bottom smart one.
  const Case cases[] = {{"TOP", "top-right", "standard"},
                        {"BOTTOM", "bottom", "smart"},
                        {"top", "bottom", "smart"},
                        {"", "bottom", "smart"}};
  h->load("ads");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Cleared for each case, so the single request found below belongs to this call and not to the
    // banner before it.
    e().ads().clearTrace();
    manager().ShowBanner(c.text);
    h->runFrames(60);
    auto req = traceOf("request", "banner");
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].position, c.position);
    EXPECT_EQ(req[0].size, c.size);
    EXPECT_EQ(req[0].adUnitId, "herorun-banner");
    ASSERT_TRUE(manager().bannerView);
    EXPECT_TRUE(manager().bannerView->isShown());
    EXPECT_TRUE(manager().bannerView->isLoaded());
  }
  // Only one banner on screen: each ShowBanner dropped the one before.
  int banners = 0;
  for (const auto& o : e().ads().overlays())
    if (o.kind == eng::AdKind::Banner) ++banners;
  EXPECT_EQ(banners, 1);
  EXPECT_TRUE(e().logContains("HandleAdLoaded event received."));
}

TEST_F(AdsFixture, HideBannerWithoutBannerDoesNothingAndDesBannerNeedsOne) {
  h->load("ads");
  h->runFrames(1);
  e().ads().clearTrace();
  // Taken after a frame has run, so lines logged at start-up are not counted against HideBanner.
  const long logs = e().logCount();
  manager().HideBanner();
  EXPECT_TRUE(e().ads().trace().empty());
  EXPECT_EQ(e().logCount(), logs);
  // Unlike HideBanner, desBanner requires a banner and throws without one; callers must have shown
  // a banner first.
  EXPECT_THROW(manager().desBanner(), eng::MissingReference);
  manager().ShowBanner("TOP");
  manager().desBanner();
  EXPECT_FALSE(manager().bannerView);
  EXPECT_EQ(traceOf("destroy", "banner").size(), 1u);
}

// A call made while the ad is still loading is dropped, not remembered: once loading ends the
// screen stays clear until ShowInterstitial is called again.
TEST_F(AdsFixture, InterstitialIsShownOnlyWhenLoaded) {
  h->load("ads");
  manager().ShowInterstitial();  // still loading
  h->runFrames(1);
  EXPECT_TRUE(traceOf("show", "interstitial").empty());
  EXPECT_FALSE(e().ads().overlayOpen());
  h->runFrames(60);
  EXPECT_TRUE(e().logContains("HandleInterstitialLoaded event received."));
  // Loaded, but nothing appears by itself.
  EXPECT_FALSE(e().ads().overlayOpen());
  manager().ShowInterstitial();
  h->runFrames(1);
  EXPECT_EQ(traceOf("show", "interstitial").size(), 1u);
  EXPECT_TRUE(e().logContains("HandleInterstitialOpened event received"));
  e().ads().closeOverlay();
  h->runFrames(1);
  EXPECT_TRUE(e().logContains("HandleInterstitialClosed event received"));
  // One request from creation and one from the close.
  EXPECT_EQ(traceOf("request", "interstitial").size(), 2u);  // reloaded after closing
}

TEST_F(AdsFixture, FailedInterstitialsAreRetriedWithAGrowingPause) {
  auto cfg = app::Harness::testConfig();
  // No request is ever filled, so each one ends in a "No fill" failure. The config must be changed
  // before start(), which replaces the harness that SetUp made.
  cfg.adFill = 0;
  start(cfg);
  h->load("ads");
  h->runFrames(60 * 60);
  const auto requests = traceOf("request", "interstitial").size();
  // 0, 1.5, 4, 8.5, 17, 33.5 s: six in the first minute, not one per frame.
  EXPECT_GE(requests, 5u);
  EXPECT_LE(requests, 8u);
  // Equal counts mean no request is in flight at the end of the minute: the last one has failed
  // and its retry is waiting.
  EXPECT_EQ(logCount("HandleInterstitialFailedToLoad event received with message: No fill"),
            static_cast<int>(requests));
  EXPECT_TRUE(manager().retryPending());
  // The game's own moments do not add requests while a retry is waiting.
  manager().ShowInterstitial();
  manager().ShowInterstitial();
  EXPECT_EQ(traceOf("request", "interstitial").size(), requests);
  // The network comes back: the next retry loads and the pause starts from one second again.
  e().ads().configure(1, 0.5f, 1);
  h->runFrames(60 * 60);
  EXPECT_TRUE(manager().interstitial->isLoaded());
  // A successful load resets the pause, so a later failure starts the doubling afresh and not from
  // the long wait reached above.
  EXPECT_DOUBLE_EQ(manager().retryDelay(), AdsManager::kRetryFirstDelay);
}

// Changes scene while a banner and a video are up. The newcomer must go without requesting or
// destroying any ad, and the callback given to the first manager must still be paid once the video
// ends.
TEST_F(AdsFixture, SecondManagerRemovesItselfAndTheFirstKeepsItsAdsAndCallback) {
  h->load("ads");
  h->runFrames(60);
  AdsManager* first = &manager();
  first->ShowBanner("TOP");
  int paid = 0;
  first->ShowVideoReward([&](AdsManager&, const AdReward&) { ++paid; });  // shown
  // From here on, a request or a destroy in the trace can only come from the scene change.
  e().ads().clearTrace();
  h->command("scene ads");
  h->runFrames(2);
  EXPECT_EQ(&manager(), first);
  int managers = 0;
  for (const auto& o : e().scene().objects())
    if (!o->isDestroyed() && o->name == "AdsManager") ++managers;
  // Objects marked destroyed can still be in the list, hence the filter when counting.
  EXPECT_EQ(managers, 1);
  for (const auto& t : e().ads().trace())
    EXPECT_TRUE(t.event != "request" && t.event != "destroy") << t.event << " " << t.kind;
  ASSERT_TRUE(first->bannerView);
  EXPECT_FALSE(first->bannerView->isDestroyed());
  watchVideo();
  EXPECT_EQ(paid, 1);
}

// The first call shows the loaded video; the two after it show nothing more but replace the
// waiting callback. One video therefore pays one reward, to the caller that asked last.
TEST_F(AdsFixture, ThreeVideoRequestsBeforeWatchingPayOnceToTheLast) {
  h->load("ads");
  untilVideoLoaded();
  std::vector<int> paid(3, 0);
  for (int i = 0; i < 3; ++i)
    manager().ShowVideoReward([&paid, i](AdsManager&, const AdReward&) { ++paid[i]; });
  EXPECT_EQ(traceOf("show", "rewarded").size(), 1u);
  watchVideo();
  EXPECT_EQ(paid, (std::vector<int>{0, 0, 1}));
  // Another second of frames catches a reward that is delivered twice.
  h->runFrames(60);
  EXPECT_EQ(paid[2], 1);
  // Nothing reloads a shown video: the next call asks for one and shows nothing.
  EXPECT_FALSE(manager().isVideoReady());
  manager().ShowVideoReward({});
  EXPECT_TRUE(manager().isVideoLoading());
}

TEST(UtcText, FixedFormatAndTolerantParse) {
  EXPECT_EQ(game::formatUtc(kNoon), "2026-12-23 12:00:00");
  EXPECT_EQ(game::formatUtc(kNoon + 300), "2026-12-23 12:05:00");
  EXPECT_EQ(game::formatUtc(0), "1970-01-01 00:00:00");
  // A leap day in a century year: 2000 is divisible by 400, so 29 February exists.
  EXPECT_EQ(game::formatUtc(951782400), "2000-02-29 00:00:00");
  struct Case {
    const char* text;
    std::optional<UtcSeconds> value;
  };
  // Parsing accepts a T between date and time, a closing Z and surrounding white space. Other
  // layouts, missing seconds and impossible values such as 30 February or hour 24 give nullopt,
  // with no rolling over to the next valid date.
  const Case cases[] = {
      {"2026-12-23 12:05:00", kNoon + 300},
      {"2026-12-23T12:05:00Z", kNoon + 300},
      {"  2026-12-23 12:05:00 \n", kNoon + 300},
      {"2000-02-29 00:00:00", 951782400},
      {"12/23/2026 12:05:00 PM", std::nullopt},
      {"23.12.2026 12:05:00", std::nullopt},
      {"2026-02-30 00:00:00", std::nullopt},
      {"2026-12-23 24:00:00", std::nullopt},
      {"", std::nullopt},
      {"2026-12-23 12:05", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(game::parseUtc(c.text), c.value) << c.text;
}

TEST_F(AdsFixture, RewardPaysGoldAndStoresTheCooldownEnd) {
  e().settings().setFloat("gold", 20);
  h->load("adshop");
  h->runFrames(1);
  // The key is a fixed prefix plus the object's id, so the order in which a scene creates its
  // objects can affect which stored cooldown a button finds.
  const std::string key =
      "CooldownTimeVideoButton" + std::to_string(e().scene().find("VideoButton")->id());
  EXPECT_EQ(button()._keyCooldownTime, key);
  // Nothing stored: the end is the moment of creation, and nothing is written.
  EXPECT_EQ(button()._rewardCooldownTime, kNoon);
  EXPECT_FALSE(e().settings().hasKey(key));
  untilVideoLoaded();
  EXPECT_EQ(button().state(), buttonshowvideo::State::Ready);
  h->command("tap VideoButton");
  h->runFrames(2);
  EXPECT_EQ(traceOf("show", "rewarded").size(), 1u);
  watchVideo();
  // 20 gold at the start plus the reward of 100. The clock has stood still at noon, so the stored
  // end is exactly 300 seconds later, 12:05:00.
  EXPECT_FLOAT_EQ(e().settings().getFloat("gold"), 120);
  EXPECT_EQ(e().settings().getString(key), "2026-12-23 12:05:00");
  EXPECT_EQ(logCount("The player has earned a reward!"), 1);
  EXPECT_EQ(logCount("Next ad is available in 300 seconds."), 1);
  EXPECT_TRUE(h->scriptErrors().empty());
  // During the cooldown a press is refused and the label says how long.
  clock = kNoon + 61;
  // State and label follow the clock only when a frame runs.
  h->runFrames(1);
  EXPECT_EQ(button().state(), buttonshowvideo::State::Cooldown);
  // 300 - 61 = 239 seconds left, shown as 3:59.
  EXPECT_EQ(button().label->text, "3:59");
  h->command("tap VideoButton");
  h->runFrames(2);
  // The one request is the manager's own from creation; neither the finished video nor the refused
  // press has added another.
  EXPECT_TRUE(traceOf("request", "rewarded").size() == 1u) << "no new request during cooldown";
  EXPECT_FLOAT_EQ(e().settings().getFloat("gold"), 120);
  // Over: no video is loaded since the last one, so a press asks for one.
  clock = kNoon + 301;
  h->runFrames(1);
  EXPECT_EQ(button().state(), buttonshowvideo::State::NoVideo);
  EXPECT_EQ(button().label->text, "No video yet");
  h->command("tap VideoButton");
  h->runFrames(2);
  EXPECT_EQ(button().state(), buttonshowvideo::State::Loading);
  EXPECT_EQ(button().label->text, "Loading...");
  h->runFrames(60);
  // Once loaded, the label offers the amount the button will pay.
  EXPECT_EQ(button().label->text, "+100");
}

// Calls OnRewarded directly, without a video. Gold and cooldown are independent: a zero reward
// still stores a cooldown, and a zero cooldown still pays but stores nothing.
TEST_F(AdsFixture, ZeroRewardOrZeroCooldown) {
  struct Case {
    float reward, cooldown;
    float gold;
    bool stored;
  };
  const Case cases[] = {{0, 300, 0, true}, {100, 0, 100, false}, {50, 10.5f, 50, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reward << " " << c.cooldown);
    start(app::Harness::testConfig());
    h->load("adshop");
    h->runFrames(1);
    manager().rewardAmount = c.reward;
    button().cooldownTime = c.cooldown;
    // The ad's own amount of 1 is not what gets paid; the gold comes from the manager's
    // rewardAmount.
    button().OnRewarded(manager(), AdReward{"coins", 1});
    EXPECT_FLOAT_EQ(e().settings().getFloat("gold"), c.gold);
    EXPECT_EQ(e().settings().hasKey(button()._keyCooldownTime), c.stored);
    EXPECT_EQ(e().logContains("The player has earned a reward!"), c.reward > 0);
    EXPECT_EQ(e().logContains("Next ad is available in " + eng::numText(c.cooldown) + " seconds."),
              c.cooldown > 0);
  }
  // These two checks read the harness left by the last case, so the 10.5 second case must stay
  // last. Its end is rounded up: 10.5 becomes 11 seconds after noon.
  EXPECT_TRUE(e().logContains("Next ad is available in 10.5 seconds."));
  EXPECT_EQ(button()._rewardCooldownTime, kNoon + 11);  // whole seconds, never early
}

// A development build drops a cooldown whose reward was earned strictly before the launch; other
// builds keep it. With 200 seconds left the reward was at 200 - 300 = -100, before the launch;
// with 300 left it was at 0, the launch itself, and stays.
TEST_F(AdsFixture, DevelopmentBuildResetsACooldownFromBeforeTheLaunch) {
  struct Case {
    bool dev;
    UtcSeconds storedEnd;  // relative to now
    bool reset;
  };
  // Reward moment = end - 300: 100 s ago (before this launch), or now (not strictly before).
  const Case cases[] = {{true, 200, true}, {false, 200, false}, {true, 300, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dev << " " << c.storedEnd);
    auto cfg = app::Harness::testConfig();
    cfg.dev = c.dev;
    start(cfg);
    // The first load only serves to learn the key. The second builds a new button that finds the
    // text written in between.
    h->load("adshop");
    const std::string key = button()._keyCooldownTime;
    e().settings().setString(key, game::formatUtc(kNoon + c.storedEnd));
    h->load("adshop");  // the next launch, as far as the button can tell
    EXPECT_EQ(e().logContains("Cooldown time reset for: VideoButton"), c.reset);
    EXPECT_EQ(button()._rewardCooldownTime, c.reset ? kNoon : kNoon + c.storedEnd);
    // A reset also rewrites the stored end to the present moment, so the old cooldown does not
    // return at the next load.
    EXPECT_EQ(e().settings().getString(key),
              game::formatUtc(c.reset ? kNoon : kNoon + c.storedEnd));
  }
}

TEST_F(AdsFixture, CooldownSurvivesARestart) {
  const auto dir = std::filesystem::temp_directory_path() / "herorun-ads-restart";
  // Leftovers of an interrupted run would start the test with gold and a cooldown already stored.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto cfg = app::Harness::testConfig();
  cfg.dataDir = dir.string();
  start(cfg);
  h->load("adshop");
  untilVideoLoaded();
  h->command("tap VideoButton");
  h->runFrames(2);
  watchVideo();
  ASSERT_FLOAT_EQ(e().settings().getFloat("gold"), 100);

  clock = kNoon + 120;  // two minutes later, a new launch
  // Only the data directory carries over to this harness. The test needs a config that is not a
  // development build, since the reward now lies before the launch and would be reset.
  start(cfg);
  h->load("adshop");
  // With a video ready, the cooldown is the only thing left that can refuse the press below.
  untilVideoLoaded();
  EXPECT_EQ(button()._rewardCooldownTime, kNoon + 300);
  h->runFrames(1);
  // 300 - 120 = 180 seconds left.
  EXPECT_EQ(button().label->text, "3:00");
  h->command("tap VideoButton");
  h->runFrames(2);
  EXPECT_TRUE(traceOf("show", "rewarded").empty());
  std::filesystem::remove_all(dir);
}

// Text that cannot be parsed is logged and treated as no cooldown, so the button stays usable, and
// the next reward replaces it with the fixed format.
TEST_F(AdsFixture, UnreadableStoredCooldownCountsAsNoneUntilTheNextReward) {
  h->load("adshop");
  const std::string key = button()._keyCooldownTime;
  e().settings().setString(key, "12/23/2026 12:05:00 PM");
  h->load("adshop");
  EXPECT_TRUE(e().logContains(
      "Cooldown time of VideoButton cannot be read (\"12/23/2026 12:05:00 PM\"); no cooldown"));
  EXPECT_EQ(button()._rewardCooldownTime, kNoon);
  untilVideoLoaded();
  h->command("tap VideoButton");
  h->runFrames(2);
  watchVideo();
  EXPECT_EQ(e().settings().getString(key), "2026-12-23 12:05:00");
}

TEST_F(AdsFixture, RewardOfARemovedButtonIsStillPaid) {
  h->load("adshop");
  untilVideoLoaded();
  // Copied while the button exists: the scene loaded next has none, and button() would throw
  // there.
  const std::string key = button()._keyCooldownTime;
  h->command("tap VideoButton");
  h->runFrames(2);
  h->command("scene ads");  // leaves the shop while the video plays
  watchVideo();
  EXPECT_FLOAT_EQ(e().settings().getFloat("gold"), 100);
  EXPECT_EQ(e().settings().getString(key), "2026-12-23 12:05:00");
}

}  // namespace

namespace {

// Menu, consent, a run, the shop and its video button, back to the menu: under a network that
// never fills and one that answers after ten seconds.
TEST(AdsFlow, WholeFlowPlaysUnderABadNetwork) {
  struct Case {
    float fill, latency;
  };
  // The first network refuses each request after half a second; the second fills them all, but
  // only after ten seconds.
  for (const Case& c : {Case{0, 0.5f}, Case{1, 10}}) {
    SCOPED_TRACE(testing::Message() << "fill " << c.fill << " latency " << c.latency);
    auto cfg = app::Harness::testConfig();
    cfg.render = false;
    cfg.adFill = c.fill;
    cfg.adLatency = c.latency;
    app::Harness h(cfg);
    auto& e = h.engine();
    // A player closes a full screen ad with its control before touching the game again.
    auto closeAd = [&] {
      // The close control may not be there from the ad's first frame, so each frame looks for it
      // again. The limit of 600 frames keeps a stuck ad from hanging the test.
      for (int i = 0; i < 600 && e.ads().overlayOpen(); ++i) {
        if (h.controlCenter("AdClose")) h.command("tap AdClose");
        h.runFrames(1);
      }
      h.runFrames(2);
    };
    h.load("Menu");
    h.runFrames(60);
    // Each step taps the real button if it is on screen; where a fallback exists, it switches
    // scene by command so the rest of the flow is still tested.
    if (h.controlCenter("GDPROkButton")) h.command("tap GDPROkButton");
    h.runFrames(60);
    if (h.controlCenter("PlayButton"))
      h.command("tap PlayButton");
    else
      h.command("scene play");
    h.runFrames(120);
    EXPECT_EQ(e.scene().name(), "play");
    h.runFrames(45 * 60);
    closeAd();
    if (h.controlCenter("ShopButton"))
      h.command("tap ShopButton");
    else
      h.command("scene shop");
    h.runFrames(60);
    EXPECT_EQ(e.scene().name(), "shop");
    closeAd();
    h.command("tap VideoButton");
    // Fifteen seconds outlast the ten-second latency, so an answer to this press arrives while the
    // shop is still open.
    h.runFrames(15 * 60);
    closeAd();
    h.command("key down Escape");
    // The key stays down for one frame so that the game sees the press before the release.
    h.runFrames(1);
    h.command("key up Escape");
    h.runFrames(60);
    EXPECT_EQ(e.scene().name(), "Menu");
    EXPECT_FALSE(h.ended());
    EXPECT_TRUE(h.scriptErrors().empty()) << h.scriptErrors().front();
    // The clock ran on: nothing left the game frozen.
    EXPECT_NEAR(e.time.time, e.time.unscaledTime, 5.0);
    EXPECT_EQ(e.time.timeScale, 1);
    int requests = 0;
    for (const auto& t : e.ads().trace()) requests += t.event == "request";
    const double minutes = e.time.unscaledTime / 60;
    // The flow lasts a little over a minute, which allows about 19 requests. Asking again on each
    // frame would make thousands.
    EXPECT_LT(requests, 12 * minutes + 6) << "requests in " << minutes << " minutes";
    // After all the scene changes, the manager found in the current scene must be the instance the
    // game uses.
    EXPECT_EQ(AdsManager::Instance().get(),
              e.scene().find("AdsManager")->getComponent<AdsManager>());
  }
}

}  // namespace

namespace {

// The cooldown key holds the button's per-scene id, which does not depend on how the player got
// to the scene, so a stored cooldown is found again whatever the path of the next launch.
TEST(AdsScenes, VideoButtonsSitWherePlayersLookAndKeepTheirKey) {
  // Walks the scenes in a fresh harness and returns the key of the button in the last one. It uses
  // EXPECT because a gtest ASSERT cannot be used in a function that returns a value; a missing
  // button gives an empty key.
  auto keyAfter = [](const std::vector<std::string>& scenes) {
    auto cfg = app::Harness::testConfig();
    cfg.render = false;
    app::Harness h(cfg);
    for (const auto& s : scenes) {
      h.command("scene " + s);
      h.runFrames(3);
    }
    auto* b = h.engine().scene().find("VideoButton");
    EXPECT_TRUE(b);
    if (!b) return std::string();
    EXPECT_EQ(b->parent(), h.engine().scene().find("Canvas"));
    EXPECT_TRUE(b->getComponent<eng::Button>());
    return b->getComponent<buttonshowvideo>()->_keyCooldownTime;
  };
  const std::string direct = keyAfter({"shop"});
  // Checks the prefix first, so that two empty keys cannot pass as equal below.
  EXPECT_EQ(direct.rfind("CooldownTimeVideoButton", 0), 0u) << direct;
  EXPECT_EQ(keyAfter({"Menu", "shop"}), direct);
  // Includes a second visit to the shop in the same run, which must not give the button a new id.
  EXPECT_EQ(keyAfter({"play", "shop", "Menu", "shop"}), direct);

  auto cfg = app::Harness::testConfig();
  cfg.render = false;
  app::Harness h(cfg);
  h.load("play");
  h.runFrames(1);
  // The play scene's video button has to be a child of the game-over panel, where the shop's sits
  // directly on the canvas.
  auto* over = h.engine().scene().findAny("VideoButtonOver");
  ASSERT_TRUE(over);
  EXPECT_EQ(over->parent(), h.engine().scene().findAny("PanelOver"));
}

}  // namespace
