// The simulated ad network: timing of answers, fill, event delivery at frame boundaries, lifetime
// of ad objects, the trace the run report reads, and what is on screen.
#include "engine/services/ad_sdk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace eng {
namespace {

// Carries no extras, for tests that look only at timing, fill or events.
AdRequest plainRequest() {
  return AdRequest::Builder().build();
}

// Filters the trace by ad kind and keeps its order, so a test can compare one kind's whole history
// while lines of other kinds stay out of it.
std::vector<std::string> eventsOf(const AdNetwork& net, const std::string& kind) {
  std::vector<std::string> out;
  for (const AdTraceEntry& e : net.trace()) {
    if (e.kind == kind) out.push_back(e.event);
  }
  return out;
}

// Counts every event an interstitial can raise, so a test can see exactly when each one arrives.
struct InterstitialSpy {
  int loaded = 0, failed = 0, opening = 0, closed = 0, leaving = 0;
  std::string lastFailure;
  // The handlers capture this spy by pointer, so it has to stay in place for as long as an update
  // can still call them.
  void attach(InterstitialAd& ad) {
    ad.onLoaded = [this] { ++loaded; };
    ad.onFailedToLoad = [this](std::string m) {
      ++failed;
      lastFailure = std::move(m);
    };
    ad.onOpening = [this] { ++opening; };
    ad.onClosed = [this] { ++closed; };
    ad.onLeavingApplication = [this] { ++leaving; };
  }
  // Zero means that no event of any sort has arrived, which no single counter could show.
  int total() const { return loaded + failed + opening + closed + leaving; }
};

struct VideoSpy {
  // One list for all handlers, because the tests check the order between different events, such as
  // the reward before the close.
  std::vector<std::string> order;
  int rewards = 0;
  std::string rewardType;
  double rewardAmount = 0;
  void attach(RewardedVideo& v) {
    v.onLoaded = [this] { order.push_back("loaded"); };
    v.onFailedToLoad = [this](std::string) { order.push_back("failed"); };
    v.onOpening = [this] { order.push_back("opening"); };
    v.onStarted = [this] { order.push_back("started"); };
    v.onClosed = [this] { order.push_back("closed"); };
    v.onLeavingApplication = [this] { order.push_back("leaving"); };
    v.onRewarded = [this](std::string type, double amount) {
      order.push_back("rewarded");
      // The count tells one payment from two; type and amount keep only the latest.
      ++rewards;
      rewardType = std::move(type);
      rewardAmount = amount;
    };
  }
};

// Each case moves a new network's clock to requestAt first, because a load counts its latency from
// the time of the last update. With latency 0.3 at 7.25, nothing has come at 7.54 and the answer
// arrives at 7.55.
TEST(AdSdkLatency, AnswerArrivesOnFirstUpdateAtOrAfterLatency) {
  struct Case {
    float latency;
    double requestAt;
  };
  const Case cases[] = {{0.5f, 0.0}, {0.5f, 10.0}, {0.3f, 7.25}, {1.25f, 2.0}, {0.0f, 3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "latency " << c.latency << " at " << c.requestAt);
    AdNetwork net;
    net.configure(1.0f, c.latency, 1);
    net.update(c.requestAt, 1);
    InterstitialAd ad(net, "unit-a");
    InterstitialSpy spy;
    spy.attach(ad);
    ad.load(plainRequest());
    EXPECT_EQ(net.pendingLoads(), 1);
    // With zero latency, a time 0.01 earlier would lie before the request itself, so there is no
    // early moment to check.
    if (c.latency > 0) {
      net.update(c.requestAt + c.latency - 0.01, 2);
      EXPECT_EQ(spy.loaded, 0);
      EXPECT_FALSE(ad.isLoaded());
    }
    net.update(c.requestAt + c.latency, 3);
    EXPECT_EQ(spy.loaded, 1);
    EXPECT_TRUE(ad.isLoaded());
    EXPECT_EQ(net.trace().back().event, "loaded");
    // The line carries the frame of the update that delivered the answer, not frame 1, which was
    // current when the ad was requested.
    EXPECT_EQ(net.trace().back().frame, 3);
  }
}

// With no update yet the clock stands at 0, so a latency of 0.5 is still running at 0.49 and over
// at 0.5.
TEST(AdSdkLatency, RequestBeforeAnyUpdateCountsFromZero) {
  AdNetwork net;
  net.configure(1.0f, 0.5f, 1);
  InterstitialAd ad(net, "unit-a");
  ad.load(plainRequest());
  net.update(0.49, 1);
  EXPECT_FALSE(ad.isLoaded());
  net.update(0.5, 2);
  EXPECT_TRUE(ad.isLoaded());
}

TEST(AdSdkFill, NoFillFailsEveryKindWithAMessage) {
  AdNetwork net;
  net.configure(0.0f, 0.1f, 9);
  BannerView banner(net, "unit-b", AdSize::Standard, AdPosition::TopRight);
  InterstitialAd inter(net, "unit-i");
  RewardedVideo& video = RewardedVideo::shared(net);
  std::vector<std::string> messages;
  // One handler serves all three ads, so the count of three messages below covers banner,
  // interstitial and video together.
  auto keep = [&](std::string m) { messages.push_back(std::move(m)); };
  banner.onFailedToLoad = keep;
  inter.onFailedToLoad = keep;
  video.onFailedToLoad = keep;
  int loaded = 0;
  banner.onLoaded = inter.onLoaded = video.onLoaded = [&] { ++loaded; };
  banner.load(plainRequest());
  inter.load(plainRequest());
  video.load(plainRequest(), "unit-v");
  // The clock jumps from 0 to 1.0, well past the 0.1 latency, so this one update has to answer all
  // three loads.
  net.update(1.0, 1);
  EXPECT_EQ(loaded, 0);
  ASSERT_EQ(messages.size(), 3u);
  for (const std::string& m : messages) EXPECT_EQ(m, "No fill");
  EXPECT_FALSE(banner.isLoaded());
  EXPECT_FALSE(inter.isLoaded());
  EXPECT_FALSE(video.isLoaded());
  int failedLines = 0;
  for (const AdTraceEntry& e : net.trace()) {
    if (e.event == "failed") {
      ++failedLines;
      EXPECT_EQ(e.message, "No fill");
    }
  }
  EXPECT_EQ(failedLines, 3);
  // A failed ad can simply be asked again.
  net.configure(1.0f, 0.1f, 9);
  // Asked at 1.0 and due at 1.1 under the new fill rate, so the update at 2.0 delivers it.
  inter.load(plainRequest());
  net.update(2.0, 2);
  EXPECT_TRUE(inter.isLoaded());
}

TEST(AdSdkFill, FullFillLoadsEveryKind) {
  AdNetwork net;
  net.configure(1.0f, 0.2f, 3);
  BannerView banner(net, "unit-b", AdSize::SmartBanner, AdPosition::Bottom);
  InterstitialAd inter(net, "unit-i");
  RewardedVideo& video = RewardedVideo::shared(net);
  int loaded = 0, failed = 0;
  banner.onLoaded = inter.onLoaded = video.onLoaded = [&] { ++loaded; };
  banner.onFailedToLoad = inter.onFailedToLoad =
      video.onFailedToLoad = [&](std::string) { ++failed; };
  banner.load(plainRequest());
  inter.load(plainRequest());
  video.load(plainRequest(), "unit-v");
  // As a float, 0.2f lies a hair above the double 0.2 passed here, so the test also requires that
  // such rounding does not hold the answers back by a frame.
  net.update(0.2, 1);
  EXPECT_EQ(loaded, 3);
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(banner.isLoaded() && inter.isLoaded() && video.isLoaded());
}

// Loads `count` interstitials one after another and returns which were filled.
std::vector<bool> fillPattern(float fill, uint64_t seed, int count) {
  AdNetwork net;
  net.configure(fill, 0.0f, seed);
  InterstitialAd ad(net, "unit-i");
  std::vector<bool> filled;
  // Each answer appends one entry, so the result has count entries only if every load was answered
  // exactly once.
  ad.onLoaded = [&] { filled.push_back(true); };
  ad.onFailedToLoad = [&](std::string) { filled.push_back(false); };
  for (int i = 0; i < count; ++i) {
    ad.load(plainRequest());
    net.update(i + 1.0, i + 1);
    if (ad.isLoaded()) {  // spend it so the next load is accepted
      ad.show();
      // closeOverlay does not wait for the close control's countdown, so the ad can be spent
      // within the same step. The update at i + 1.5 then delivers its events and still comes
      // before the next load's answer at i + 2.0.
      net.closeOverlay();
      net.update(i + 1.5, i + 1);
    }
  }
  return filled;
}

// At half fill, 200 draws average 100 with a standard deviation of about 7, so the limits 70 and
// 130 lie more than four deviations out. They catch a broken draw without pinning the sequence;
// the two last checks tie the sequence to the seed.
TEST(AdSdkFill, HalfFillIsRoughlyHalfAndRepeatsForASeed) {
  const std::vector<bool> a = fillPattern(0.5f, 42, 200);
  ASSERT_EQ(a.size(), 200u);
  const long hits = std::count(a.begin(), a.end(), true);
  EXPECT_GT(hits, 70);
  EXPECT_LT(hits, 130);
  EXPECT_EQ(fillPattern(0.5f, 42, 200), a);
  EXPECT_NE(fillPattern(0.5f, 43, 200), a);
}

TEST(AdSdkEvents, NothingIsDeliveredOutsideUpdate) {
  AdNetwork net;
  net.configure(1.0f, 0.5f, 1);
  // The ad has to stay up until closeOverlay below, so that the closed event can come from that
  // call alone.
  net.setAutoCloseSeconds(-1);
  InterstitialAd ad(net, "unit-i");
  InterstitialSpy spy;
  spy.attach(ad);

  ad.load(plainRequest());
  EXPECT_EQ(spy.total(), 0);
  net.update(0.5, 1);
  EXPECT_EQ(spy.loaded, 1);

  ad.show();
  EXPECT_TRUE(net.overlayOpen());  // on screen at once, but the event waits for the frame
  EXPECT_EQ(spy.opening, 0);
  net.update(0.6, 2);
  EXPECT_EQ(spy.opening, 1);

  EXPECT_TRUE(net.closeOverlay());
  EXPECT_FALSE(net.overlayOpen());
  EXPECT_EQ(spy.closed, 0);
  net.update(0.7, 3);
  EXPECT_EQ(spy.closed, 1);
  EXPECT_FALSE(ad.isLoaded());  // good for one showing only
}

TEST(AdSdkEvents, EventsRaisedByHandlersWaitForTheNextUpdate) {
  AdNetwork net;
  net.configure(1.0f, 0.0f, 1);
  InterstitialAd ad(net, "unit-i");
  InterstitialSpy spy;
  spy.attach(ad);
  // Replaces the spy's own handler, so it has to count the event itself. The show made here queues
  // its opening while update is still delivering; that event must wait a frame, or handlers could
  // keep prolonging the same round of delivery.
  ad.onLoaded = [&] {
    ++spy.loaded;
    ad.show();
  };
  ad.load(plainRequest());
  net.update(1.0, 1);
  EXPECT_EQ(spy.loaded, 1);
  EXPECT_EQ(spy.opening, 0);
  net.update(1.1, 2);
  EXPECT_EQ(spy.opening, 1);
}

TEST(AdSdkLifetime, DestroyedBannerWithPendingLoadGetsNoCallback) {
  AdNetwork net;
  net.configure(1.0f, 0.5f, 1);
  bool called = false;
  auto banner = std::make_unique<BannerView>(net, "unit-b", AdSize::Standard, AdPosition::Bottom);
  banner->onLoaded = [&] { called = true; };
  banner->onFailedToLoad = [&](std::string) { called = true; };
  banner->load(plainRequest());
  banner->destroy();
  // destroy withdraws the request at once, without waiting for the next update.
  EXPECT_EQ(net.pendingLoads(), 0);
  // 1.0 lies past the due time of 0.5, so a request that had survived would answer here.
  net.update(1.0, 1);
  EXPECT_FALSE(called);
  EXPECT_TRUE(net.overlays().empty());
  EXPECT_EQ(eventsOf(net, "banner"), (std::vector<std::string>{"request", "destroy"}));

  // Same again, but the object itself goes away without destroy().
  auto second = std::make_unique<BannerView>(net, "unit-b2", AdSize::Standard, AdPosition::Bottom);
  second->onLoaded = [&] { called = true; };
  second->load(plainRequest());
  // The destructor has to withdraw the request as destroy() does. It was asked at 1.0 and due at
  // 1.5, so the update at 2.0 would bring out a survivor.
  second.reset();
  net.update(2.0, 2);
  EXPECT_FALSE(called);
}

TEST(AdSdkLifetime, HandlerDestroyingAnotherAdDropsItsQueuedEvents) {
  AdNetwork net;
  net.configure(1.0f, 0.5f, 1);
  auto first = std::make_unique<BannerView>(net, "unit-1", AdSize::Standard, AdPosition::Bottom);
  auto second = std::make_unique<BannerView>(net, "unit-2", AdSize::Standard, AdPosition::Bottom);
  bool secondCalled = false;
  // Deletes the second banner while its own answer is already queued. That event must be dropped,
  // or the network would call into a destroyed object. The test relies on answers arriving in the
  // order of the requests: with the second banner first, secondCalled would be true.
  first->onLoaded = [&] { second.reset(); };
  second->onLoaded = [&] { secondCalled = true; };
  first->load(plainRequest());
  second->load(plainRequest());
  net.update(0.5, 1);  // both answers are queued in this one update
  EXPECT_FALSE(secondCalled);
  EXPECT_EQ(second, nullptr);
}

TEST(AdSdkLifetime, HandlerMayDestroyItsOwnAd) {
  AdNetwork net;
  net.configure(1.0f, 0.0f, 1);
  auto ad = std::make_unique<InterstitialAd>(net, "unit-i");
  int calls = 0;
  // The count comes before the reset because deleting the ad may take this handler and its
  // captures with it. The network in turn must not touch the ad once the call returns.
  ad->onLoaded = [&] {
    ++calls;
    ad.reset();
  };
  ad->load(plainRequest());
  net.update(1.0, 1);
  // A further update would bring out anything still queued for the deleted ad.
  net.update(2.0, 2);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ad, nullptr);
}

TEST(AdSdkLifetime, AdsOutlivingTheirNetworkDoNothing) {
  auto net = std::make_unique<AdNetwork>();
  BannerView banner(*net, "unit-b", AdSize::Standard, AdPosition::Bottom);
  InterstitialAd inter(*net, "unit-i");
  banner.load(plainRequest());
  // The banner's request is still pending here and goes with the network. From now on each call on
  // the two ads must do nothing and the queries answer false; both destructors also run after
  // this, at the end of the test.
  net.reset();
  banner.load(plainRequest());
  banner.show();
  banner.hide();
  inter.load(plainRequest());
  inter.show();
  EXPECT_FALSE(banner.isShown());
  EXPECT_FALSE(inter.isLoaded());
  banner.destroy();
  inter.destroy();
}

TEST(AdSdkLifetime, DestroyedInterstitialShowingLeavesTheScreenSilently) {
  AdNetwork net;
  net.configure(1.0f, 0.0f, 1);
  auto ad = std::make_unique<InterstitialAd>(net, "unit-i");
  InterstitialSpy spy;
  spy.attach(*ad);
  ad->load(plainRequest());
  net.update(1.0, 1);
  ad->show();  // "opening" is queued...
  ad->destroy();
  EXPECT_FALSE(net.overlayOpen());
  net.update(2.0, 2);
  EXPECT_EQ(spy.opening, 0);  // ...and dropped
  // Destroying the ad takes it off the screen without a closed event, so code that resumes
  // something in onClosed cannot count on being called in this case.
  EXPECT_EQ(spy.closed, 0);
}

TEST(AdSdkTrace, RequestRecordsExtrasFrameAndBannerPlacement) {
  AdNetwork net;
  net.configure(1.0f, 0.5f, 1);
  // Time stays at 0; the call serves to set the frame number, which both requests below are
  // stamped with.
  net.update(0.0, 7);
  InterstitialAd inter(net, "unit-i");
  inter.load(AdRequest::Builder().addExtra("npa", "1").addExtra("color_bg", "000000").build());
  BannerView banner(net, "unit-b", AdSize::SmartBanner, AdPosition::Bottom);
  // The same key is added twice and the later value wins, so the trace shows a single npa of 1.
  banner.load(AdRequest::Builder().addExtra("npa", "0").addExtra("npa", "1").build());

  ASSERT_EQ(net.trace().size(), 2u);
  const AdTraceEntry& r = net.trace()[0];
  EXPECT_EQ(r.frame, 7);
  EXPECT_EQ(r.event, "request");
  EXPECT_EQ(r.kind, "interstitial");
  EXPECT_EQ(r.adUnitId, "unit-i");
  EXPECT_EQ(r.extras, (AdExtras{{"color_bg", "000000"}, {"npa", "1"}}));

  const nlohmann::json j = net.traceJson();
  ASSERT_TRUE(j.is_array());
  // JSON objects compare by key, so the order of fields in the literal does not matter, but an
  // extra or absent field does. The interstitial's line therefore must not carry the position and
  // size that the banner's line has.
  EXPECT_EQ(j[0], nlohmann::json::parse(R"({"frame":7,"event":"request","kind":"interstitial",
      "adUnitId":"unit-i","extras":{"npa":"1","color_bg":"000000"}})"));
  EXPECT_EQ(j[1], nlohmann::json::parse(R"({"frame":7,"event":"request","kind":"banner",
      "adUnitId":"unit-b","position":"bottom","size":"smart","extras":{"npa":"1"}})"));

  net.update(0.5, 8);
  const nlohmann::json after = net.traceJson();
  EXPECT_EQ(after[2]["event"], "loaded");
  EXPECT_EQ(after[2]["frame"], 8);
  // Extras stand on the line of the request that sent them and are left out of the answer's.
  EXPECT_FALSE(after[2].contains("extras"));
}

TEST(AdSdkTrace, FailureAndRewardDetailsAppearInJson) {
  AdNetwork net;
  net.configure(0.0f, 0.0f, 1);
  InterstitialAd inter(net, "unit-i");
  inter.load(plainRequest());
  net.update(1.0, 1);
  nlohmann::json j = net.traceJson();
  EXPECT_EQ(j[0]["extras"], nlohmann::json::object());  // requests always list their extras
  EXPECT_EQ(j[1]["event"], "failed");
  EXPECT_EQ(j[1]["message"], "No fill");

  net.configure(1.0f, 0.0f, 1);
  net.setReward("gems", 5);
  // Loaded and shown at 2.0 with one second to play, the video ends at 3.0, and its reward has to
  // be traced in that same update.
  net.setVideoSeconds(1);
  RewardedVideo& v = RewardedVideo::shared(net);
  v.load(plainRequest(), "unit-v");
  net.update(2.0, 2);
  v.show();
  net.update(3.0, 3);
  j = net.traceJson();
  // The checks inside the loop prove nothing if no line matches, so the flag makes sure that a
  // reward was found.
  bool sawReward = false;
  for (const auto& e : j) {
    if (e["event"] == "rewarded") {
      sawReward = true;
      EXPECT_EQ(e["reward"], nlohmann::json::parse(R"({"type":"gems","amount":5.0})"));
      EXPECT_EQ(e["adUnitId"], "unit-v");
    }
  }
  EXPECT_TRUE(sawReward);
}

TEST(AdSdkInterstitial, ShowIsIgnoredUnlessLoaded) {
  AdNetwork net;
  net.configure(1.0f, 0.5f, 1);
  InterstitialAd ad(net, "unit-i");
  InterstitialSpy spy;
  spy.attach(ad);

  ad.show();  // never loaded
  ad.load(plainRequest());
  ad.show();  // still loading
  EXPECT_FALSE(net.overlayOpen());
  EXPECT_TRUE(net.overlays().empty());
  net.update(0.5, 1);
  EXPECT_EQ(spy.opening, 0);

  std::vector<std::string> reasons;
  // The trace is read before the successful show further down, so a show line at this point could
  // only come from one of the refused calls.
  for (const AdTraceEntry& e : net.trace()) {
    EXPECT_NE(e.event, "show");
    if (e.event == "show-ignored") reasons.push_back(e.message);
  }
  EXPECT_EQ(reasons, (std::vector<std::string>{"not loaded", "not loaded"}));

  ad.show();
  EXPECT_TRUE(net.overlayOpen());
  ad.show();  // already up: no second opening
  net.update(0.6, 2);
  // The repeated show was made before this update, so a second queued opening would have raised
  // the count to 2.
  EXPECT_EQ(spy.opening, 1);
  EXPECT_EQ(net.trace().back().event, "opening");
}

TEST(AdSdkInterstitial, OnlyOneFullScreenAdAtATime) {
  AdNetwork net;
  net.configure(1.0f, 0.0f, 1);
  InterstitialAd a(net, "unit-a"), b(net, "unit-b");
  a.load(plainRequest());
  b.load(plainRequest());
  net.update(1.0, 1);
  a.show();
  // The screen is taken, so this is refused although the ad is loaded. The trace gives a reason of
  // its own, which tells it apart from a show without a loaded ad.
  b.show();
  EXPECT_TRUE(a.isShowing());
  EXPECT_FALSE(b.isShowing());
  EXPECT_TRUE(b.isLoaded());  // still there for later
  EXPECT_EQ(net.trace().back().event, "show-ignored");
  EXPECT_EQ(net.trace().back().message, "another ad is on screen");
}

TEST(AdSdkInterstitial, LoadIsIgnoredWhileBusy) {
  AdNetwork net;
  net.configure(1.0f, 0.5f, 1);
  InterstitialAd ad(net, "unit-i");
  InterstitialSpy spy;
  spy.attach(ad);
  ad.load(plainRequest());
  ad.load(plainRequest());  // already loading
  net.update(0.5, 1);
  ad.load(plainRequest());  // already loaded
  // The third load, had it been accepted at 0.5, would be due at 1.0 and answered here, making the
  // count 2.
  net.update(1.5, 2);
  EXPECT_EQ(spy.loaded, 1);
  std::vector<std::string> reasons;
  for (const AdTraceEntry& e : net.trace()) {
    if (e.event == "request-ignored") reasons.push_back(e.message);
  }
  EXPECT_EQ(reasons, (std::vector<std::string>{"already loading", "already loaded"}));
}

TEST(AdSdkInterstitial, AutoCloseClosesAfterItsTime) {
  AdNetwork net;
  net.configure(1.0f, 0.0f, 1);
  // Shown at 1.0, the ad has until 3.0: it is still up at 2.9, and the update at 3.0 both removes
  // it and delivers the closed event, with no further frame in between.
  net.setAutoCloseSeconds(2.0);
  InterstitialAd ad(net, "unit-i");
  InterstitialSpy spy;
  spy.attach(ad);
  ad.load(plainRequest());
  net.update(1.0, 1);
  ad.show();
  net.update(1.5, 2);
  net.update(2.9, 3);
  EXPECT_TRUE(net.overlayOpen());
  EXPECT_EQ(spy.closed, 0);
  net.update(3.0, 4);
  EXPECT_FALSE(net.overlayOpen());
  EXPECT_EQ(spy.closed, 1);
}

TEST(AdSdkInterstitial, EmptyAdUnitFailsWithAClearMessage) {
  AdNetwork net;
  net.configure(1.0f, 0.0f, 1);
  InterstitialAd ad(net, "");
  InterstitialSpy spy;
  spy.attach(ad);
  ad.load(plainRequest());
  net.update(1.0, 1);
  EXPECT_EQ(spy.failed, 1);
  // Matches only a fragment, so the rest of the message may be reworded.
  EXPECT_NE(spy.lastFailure.find("ad unit"), std::string::npos);
}

class AdSdkRewarded : public testing::Test {
 protected:
  // Hands each test a three second video shown at 10.0 and therefore ending at 13.0. Its opening
  // is still queued at this point and arrives with the test's first update.
  void SetUp() override {
    net.configure(1.0f, 0.0f, 1);
    net.setVideoSeconds(3.0);
    spy.attach(video());
    video().load(plainRequest(), "unit-v");
    net.update(10.0, 1);
    // Stops the setup on failure, since showing a video that is not loaded would leave the later
    // checks without meaning.
    ASSERT_TRUE(video().isLoaded());
    video().show();
  }
  // The video belongs to the network, so each call returns the same object that the spy is
  // attached to, and a new fixture starts with a new one.
  RewardedVideo& video() { return RewardedVideo::shared(net); }
  AdNetwork net;
  VideoSpy spy;
};

TEST_F(AdSdkRewarded, PaysOnceAfterPlayingToTheEndThenCloses) {
  net.setAutoCloseSeconds(2.0);  // interstitials would go at 2 s; the video must still finish
  net.update(10.0, 2);
  net.update(12.0, 3);
  net.update(12.99, 4);
  EXPECT_EQ(spy.rewards, 0);
  EXPECT_TRUE(net.overlayOpen());
  net.update(13.0, 5);
  net.update(14.0, 6);
  // The updates after the end would bring out a second payment or a second close, which the exact
  // list below would show.
  net.update(20.0, 7);
  EXPECT_EQ(spy.rewards, 1);
  EXPECT_EQ(spy.rewardType, "coins");
  EXPECT_DOUBLE_EQ(spy.rewardAmount, 1.0);
  EXPECT_EQ(spy.order,
            (std::vector<std::string>{"loaded", "opening", "started", "rewarded", "closed"}));
  EXPECT_FALSE(net.overlayOpen());
  // Playing spends the video as showing spends an interstitial: it needs another load first.
  EXPECT_FALSE(video().isLoaded());
}

TEST_F(AdSdkRewarded, WithoutAutoCloseTheEndCardWaitsForThePlayer) {
  net.update(13.0, 2);
  EXPECT_EQ(spy.rewards, 1);
  net.update(30.0, 3);
  ASSERT_TRUE(net.overlayOpen());
  // Twenty seconds into a three second video the plain ratio would be about 6.7, so progress has
  // to be capped at 1.
  EXPECT_EQ(net.overlays().back().progress, 1.0f);
  EXPECT_EQ(spy.order.back(), "rewarded");
  EXPECT_TRUE(net.closeOverlay());
  net.update(31.0, 4);
  EXPECT_EQ(spy.order.back(), "closed");
  EXPECT_EQ(spy.rewards, 1);
}

TEST_F(AdSdkRewarded, ClosingEarlyGivesNoReward) {
  net.update(11.0, 2);
  EXPECT_TRUE(net.closeOverlay());
  net.update(12.0, 3);
  // Closed at 11.0, one second in. This update lies past 13.0, where the reward would have been
  // due, so a timer left running after the close would show up here.
  net.update(20.0, 4);
  EXPECT_EQ(spy.rewards, 0);
  EXPECT_EQ(spy.order.back(), "closed");
  EXPECT_FALSE(net.closeOverlay());  // nothing left to close
}

TEST(AdSdkBanner, OverlayRectsFollowSizeAndPosition) {
  struct Case {
    AdSize size;
    AdPosition position;
    Rect rect;
  };
  // Rectangles are x, y, width and height from the bottom left corner of a 1280 by 720 screen. At
  // the top, y is 720 - 50 = 670. A standard banner is 320 wide, so its x is 1280 - 320 = 960 at
  // the right and 960 / 2 = 480 in the middle; a smart banner takes the full width, so TopRight
  // moves it only up.
  const Case cases[] = {
      {AdSize::Standard, AdPosition::TopRight, {960, 670, 320, 50}},
      {AdSize::SmartBanner, AdPosition::Bottom, {0, 0, 1280, 50}},
      {AdSize::SmartBanner, AdPosition::TopRight, {0, 670, 1280, 50}},
      {AdSize::Standard, AdPosition::Bottom, {480, 0, 320, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << adSizeName(c.size) << " " << adPositionName(c.position));
    AdNetwork net;
    net.configure(1.0f, 0.5f, 1);
    BannerView banner(net, "unit-b", c.size, c.position);
    banner.load(plainRequest());
    EXPECT_TRUE(net.overlays().empty());  // nothing until the ad arrives
    net.update(0.5, 1);
    // Has to be fatal, because the next line indexes the list.
    ASSERT_EQ(net.overlays().size(), 1u);
    const Overlay o = net.overlays()[0];
    EXPECT_EQ(o.kind, AdKind::Banner);
    EXPECT_FALSE(o.modal);
    EXPECT_FALSE(o.label.empty());
    EXPECT_EQ(o.rect.x, c.rect.x);
    EXPECT_EQ(o.rect.y, c.rect.y);
    EXPECT_EQ(o.rect.w, c.rect.w);
    EXPECT_EQ(o.rect.h, c.rect.h);
    EXPECT_FALSE(net.overlayOpen());  // banners don't block the game
  }
}

TEST(AdSdkBanner, HideShowAndDestroyControlTheOverlay) {
  AdNetwork net;
  net.configure(1.0f, 0.0f, 1);
  BannerView banner(net, "unit-b", AdSize::Standard, AdPosition::TopRight);
  banner.hide();  // hidden before it even loads
  banner.load(plainRequest());
  net.update(1.0, 1);
  EXPECT_TRUE(banner.isLoaded());
  // The hide made before the load still holds: the ad arrives and counts as loaded, but has no
  // overlay until show.
  EXPECT_TRUE(net.overlays().empty());
  banner.show();
  EXPECT_EQ(net.overlays().size(), 1u);
  banner.destroy();
  EXPECT_TRUE(net.overlays().empty());
  EXPECT_TRUE(banner.isDestroyed());
  banner.load(plainRequest());
  EXPECT_EQ(net.trace().back().event, "request-ignored");
  // The load after destroy leaves a request-ignored line and no request, so nothing is pending for
  // a destroyed banner.
  EXPECT_EQ(eventsOf(net, "banner"), (std::vector<std::string>{"hide", "request", "loaded", "show",
                                                               "destroy", "request-ignored"}));
}

TEST(AdSdkBanner, RefreshKeepsTheOldAdUp) {
  AdNetwork net;
  net.configure(1.0f, 0.5f, 1);
  BannerView banner(net, "unit-b", AdSize::Standard, AdPosition::TopRight);
  banner.load(plainRequest());
  net.update(0.5, 1);
  net.configure(0.0f, 0.5f, 1);
  // Unlike an interstitial, a loaded banner accepts another load. This one is asked at 0.5 and
  // fails at 1.0, so the update at 0.7 looks at the old ad while the refresh is pending and the
  // next one after it has failed.
  banner.load(plainRequest());
  net.update(0.7, 2);
  EXPECT_EQ(net.overlays().size(), 1u);
  net.update(1.0, 3);  // the refresh failed: keep showing what we had
  EXPECT_EQ(net.trace().back().event, "failed");
  EXPECT_EQ(net.overlays().size(), 1u);
}

TEST(AdSdkOverlay, TapsCloseOrOpenTheAdvertiser) {
  AdNetwork net;
  net.configure(1.0f, 0.0f, 1);
  BannerView banner(net, "unit-b", AdSize::Standard, AdPosition::TopRight);
  InterstitialAd inter(net, "unit-i");
  std::vector<std::string> seen;
  banner.onOpening = [&] { seen.push_back("banner-opening"); };
  banner.onLeavingApplication = [&] { seen.push_back("banner-leaving"); };
  banner.onClosed = [&] { seen.push_back("banner-closed"); };
  inter.onClosed = [&] { seen.push_back("inter-closed"); };
  inter.onLeavingApplication = [&] { seen.push_back("inter-leaving"); };
  banner.load(plainRequest());
  inter.load(plainRequest());
  net.update(1.0, 1);

  // The result tells whether an ad took the tap; it is true even where the ad then does nothing
  // with it.
  EXPECT_FALSE(net.tap({100, 300}));  // empty game area
  // The banner covers x from 960 to 1280 and y from 670 to 720, which holds this point.
  EXPECT_TRUE(net.tap({1000, 690}));  // on the banner
  net.update(1.1, 2);
  // One tap on a banner gives all three events in a single update, with no overlay left to close.
  EXPECT_EQ(seen, (std::vector<std::string>{"banner-opening", "banner-leaving", "banner-closed"}));

  seen.clear();
  inter.show();
  ASSERT_EQ(net.overlays().size(), 2u);
  // The list runs from bottom to top, so the full screen ad comes after the banner it covers.
  const Overlay top = net.overlays().back();
  EXPECT_TRUE(top.modal);
  EXPECT_EQ(top.kind, AdKind::Interstitial);
  // Both points are worked out from the reported overlay, not written as numbers, so they follow
  // the layout. They are used again for the next showing, which must put its buttons in the same
  // place.
  const Vec2 onClose{top.closeButton.x + top.closeButton.w / 2,
                     top.closeButton.y + top.closeButton.h / 2};
  const Vec2 onAction{top.actionButton.x + top.actionButton.w / 2,
                      top.actionButton.y + top.actionButton.h / 2};
  EXPECT_FALSE(top.actionArmed);      // shown at 1.1
  EXPECT_TRUE(net.tap({1000, 690}));  // the full screen ad covers the banner
  EXPECT_TRUE(net.tap(onAction));     // too soon: the finger meant the game
  EXPECT_FALSE(net.actionControl().has_value());
  // Shown at 1.1, the action button is still dead here after 0.49 seconds and takes taps from 1.6
  // on, after half a second.
  net.update(1.59, 3);
  EXPECT_TRUE(net.tap(onAction));
  net.update(1.6, 3);
  // Three taps have been swallowed by now, one over the banner and two on the button before it was
  // armed. None may have raised an event, not even for the banner underneath.
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(net.overlayOpen());
  ASSERT_TRUE(net.actionControl().has_value());
  EXPECT_TRUE(net.overlays().back().actionArmed);
  EXPECT_TRUE(net.tap({1000, 690}));  // anywhere but its button: nothing
  EXPECT_TRUE(net.tap({100, 100}));
  net.update(1.7, 3);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(net.tap(onAction));
  net.update(1.8, 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"inter-leaving", "inter-closed"}));

  // The close control counts down first: a tap on its place or the back key does nothing yet.
  seen.clear();
  inter.load(plainRequest());
  net.update(2.3, 4);
  inter.show();
  EXPECT_FALSE(net.closeControlShown());
  EXPECT_FALSE(net.overlays().back().closeShown);
  // closeIn gives the seconds left, rounded up. Shown at 2.3, the ad reads 3 at once and still 1
  // at 5.2 with a tenth of a second to go; the control appears at 5.3.
  EXPECT_EQ(net.overlays().back().closeIn, 3);
  EXPECT_TRUE(net.tap(onClose));
  // True although nothing closes: the ad takes the key, so the caller must not pass it on to the
  // game.
  EXPECT_TRUE(net.back());
  net.update(5.2, 5);
  EXPECT_TRUE(net.overlayOpen());
  EXPECT_EQ(net.overlays().back().closeIn, 1);
  EXPECT_TRUE(seen.empty());
  net.update(5.3, 6);
  ASSERT_TRUE(net.closeControlShown());
  ASSERT_TRUE(net.closeControl().has_value());
  EXPECT_TRUE(net.tap(onClose));
  net.update(5.4, 7);
  EXPECT_EQ(seen, (std::vector<std::string>{"inter-closed"}));

  // Once it is up, the back key closes the ad as its control would; with none up it is not ours.
  seen.clear();
  inter.load(plainRequest());
  net.update(5.5, 8);
  inter.show();
  // Shown at 5.5, the ad can be closed from 8.5 on.
  net.update(8.6, 9);
  EXPECT_TRUE(net.back());
  EXPECT_FALSE(net.overlayOpen());
  net.update(8.7, 10);
  EXPECT_EQ(seen, (std::vector<std::string>{"inter-closed"}));
  EXPECT_FALSE(net.back());
}

TEST(AdSdkNetwork, BadConfigurationIsClampedWithOneLine) {
  struct Case {
    float fill, latency;
    bool complaint;
  };
  // Only the first case is valid. NAN has cases of its own because it compares false with
  // everything and slips through plain range checks. The last case has both values wrong and must
  // still give a single line.
  const Case cases[] = {{0.5f, 0.5f, false}, {1.5f, 0.5f, true},  {-1.0f, 0.5f, true},
                        {NAN, 0.5f, true},   {1.0f, -2.0f, true}, {1.0f, NAN, true},
                        {2.0f, -1.0f, true}};
  for (const Case& c : cases) {
    AdNetwork net;
    const std::string line = net.configure(c.fill, c.latency, 1);
    EXPECT_EQ(!line.empty(), c.complaint) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
  AdNetwork net;
  net.configure(7.0f, -3.0f, 1);  // clamped to always fill, immediately
  InterstitialAd ad(net, "unit-i");
  ad.load(plainRequest());
  // An answer at time 0 is possible only if the latency was raised to 0 and the fill lowered to a
  // certain one.
  net.update(0.0, 1);
  EXPECT_TRUE(ad.isLoaded());
}

TEST(AdSdkNetwork, NewestNetworkIsCurrent) {
  AdNetwork first;
  EXPECT_EQ(&AdNetwork::current(), &first);
  {
    // Construction alone makes a network current. What current() gives after this one is destroyed
    // is left open: the test calls makeCurrent before it asks again.
    AdNetwork second;
    EXPECT_EQ(&AdNetwork::current(), &second);
    EXPECT_EQ(&RewardedVideo::shared(), &second.rewardedVideo());
    // Built without naming a network, so it joins the current one, and its request must be counted
    // there and not in the first.
    BannerView banner("unit-b", AdSize::Standard, AdPosition::Bottom);
    banner.load(plainRequest());
    EXPECT_EQ(second.pendingLoads(), 1);
    EXPECT_EQ(first.pendingLoads(), 0);
  }
  first.makeCurrent();
  EXPECT_EQ(&AdNetwork::current(), &first);
}

TEST(AdSdkNetwork, ClockNeverRunsBackwards) {
  AdNetwork net;
  net.configure(1.0f, 1.0f, 1);
  net.update(5.0, 1);
  InterstitialAd ad(net, "unit-i");
  ad.load(plainRequest());
  net.update(1.0, 2);  // a bogus earlier time must not delay or hurry the answer
  // The clock holds at 5.0 instead of following, so the load asked then stays due at 6.0.
  EXPECT_DOUBLE_EQ(net.now(), 5.0);
  net.update(6.0, 3);
  EXPECT_TRUE(ad.isLoaded());
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

// A game left running for hours loads ads all along; the trace keeps only the latest events.
TEST(AdSdkTrace, KeepsTheMostRecentEventsOnly) {
  AdNetwork net;
  net.configure(1.0f, 0.0f, 1);
  // Each turn writes at least a request and a loaded line, so as many turns as there are kept
  // entries write at least twice what fits.
  const int loads = static_cast<int>(kKeptTraceEntries);  // a few trace lines each
  long seen = 0;
  for (int i = 1; i <= loads; ++i) {
    InterstitialAd ad(net, "unit-a");
    ad.load(plainRequest());
    net.update(i, i);
    // Taken before the ad's destructor runs at the end of the turn, so the sum checked after the
    // loop also requires that an ad going away without destroy() writes no line.
    seen = std::max<long>(seen, static_cast<long>(net.trace().size()) + net.traceDropped());
    // A single load stays far below the limit, so nothing may have been dropped yet.
    if (i == 1) {
      EXPECT_EQ(net.traceDropped(), 0);
    }
  }
  EXPECT_EQ(net.trace().size(), kKeptTraceEntries);
  // The report says how many went: kept and dropped add up to every line written.
  EXPECT_GT(net.traceDropped(), 0);
  EXPECT_EQ(static_cast<long>(net.trace().size()) + net.traceDropped(), seen);
  EXPECT_EQ(net.trace().back().frame, loads);  // the newest is kept, the oldest went
  EXPECT_GT(net.trace().front().frame, 1);
}

}  // namespace
}  // namespace eng
