/*
 * Keeps one registered manager in the engine's world and runs its banner, interstitial and
 * rewarded video. awake() creates the interstitial, so it has to run before the calls that show or
 * load one. A failed interstitial or an earned reward leaves a flag or a count behind, and
 * update() turns these into a new request or a payment when it next runs. onDestroy() undoes the
 * registration.
 */
#include "ads/ads_manager.h"

#include <algorithm>

#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace game {

AdsManager::~AdsManager() = default;

namespace {
// A manager belongs to one engine; one left alive in another engine (a tool or test that keeps its
// own) must neither block nor serve this one.
bool ofThisEngine(eng::Engine& e, const AdsManager* m) {
  return m && &m->scene() == &e.scene();
}
}  // namespace

eng::Ref<AdsManager> AdsManager::Instance(eng::Engine& e) {
  const World& w = world(e);
  return ofThisEngine(e, w.adsManager.get()) ? w.adsManager : eng::Ref<AdsManager>();
}

eng::Ref<AdsManager> AdsManager::Instance() {
  return eng::Engine::exists() ? Instance(eng::E()) : eng::Ref<AdsManager>();
}

void AdsManager::awake() {
  // A duplicate leaves here with live_ still false, so its onDestroy() does not touch the first
  // manager's registration.
  if (ofThisEngine(engine(), world(engine()).adsManager.get())) {
    // Re-entering a scene that holds a manager: the first one stays with its ads and callback.
    scene().destroyImmediate(gameObject());
    return;
  }
  world(engine()).adsManager = eng::Ref<AdsManager>(this);
  live_ = true;
  obj().persistent = true;
  // Reachable from scripts by name ("call AdsManager ShowInterstitial").
  expose("ShowInterstitial", [this] { ShowInterstitial(); });
  expose("LoadInterstitial", [this] { LoadInterstitial(); });
  expose("HideBanner", [this] { HideBanner(); });
  expose("desBanner", [this] { desBanner(); });

  interstitial = std::make_unique<eng::InterstitialAd>(engine().ads(), interstitialID);
  auto* ad = interstitial.get();
  ad->onLoaded = [this] {
    retryDelay_ = kRetryFirstDelay;  // the network answers again
    retryPending_ = false;
    engine().log("HandleInterstitialLoaded event received.");
  };
  // Each failure waits the current pause and doubles the next: 1, 2, 4, 8, 16, 32, then 60
  // seconds, until a load succeeds and sets it back to 1.
  ad->onFailedToLoad = [this](const std::string& message) {
    retryPending_ = true;
    retryAt_ = engine().time.unscaledTime + retryDelay_;
    retryDelay_ = std::min(retryDelay_ * 2, kRetryMaxDelay);
    engine().log("HandleInterstitialFailedToLoad event received with message: " + message);
  };
  ad->onOpening = [this] { engine().log("HandleInterstitialOpened event received"); };
  ad->onClosed = [this] {
    RequestInterstitial();
    engine().log("HandleInterstitialClosed event received");
  };
  ad->onLeavingApplication = [this] {
    engine().log("HandleInterstitialLeftApplication event received");
  };

  RequestInterstitial();
  RequestRewardVideo();
}

void AdsManager::onDestroy() {
  if (!live_) return;
  live_ = false;
  // Clear the entry only while it is still ours; a manager of another engine may have registered
  // over it.
  if (world(engine()).adsManager.get() == this) world(engine()).adsManager.reset();
  if (rewardVideo) {
    // The shared video outlives us; it must not call into a dead manager.
    rewardVideo->onLoaded = nullptr;
    rewardVideo->onFailedToLoad = nullptr;
    rewardVideo->onRewarded = nullptr;
    rewardVideo->onClosed = nullptr;
  }
  if (bannerView) bannerView->destroy();
  if (interstitial) interstitial->destroy();
}

eng::AdRequest AdsManager::buildRequest() const {
  eng::AdRequest::Builder b;
  if (engine().settings().getInt(saved::gdprok) != 0) b.addExtra("npa", "1");
  return b.build();
}

void AdsManager::RequestInterstitial() {
  // Cleared before load(): the new request replaces the waiting retry, and a failure reported from
  // inside load() could still set the flag again.
  retryPending_ = false;
  interstitial->load(buildRequest());
}

void AdsManager::RequestRewardVideo() {
  rewardVideo = &eng::RewardedVideo::shared(engine().ads());
  // Handlers and flag are in place before load(), so an answer that comes at once still finds
  // them.
  attachVideoHandlers();
  videoRequested_ = true;
  rewardVideo->load(buildRequest(), videoRewardlID);
}

void AdsManager::attachVideoHandlers() {
  auto* v = rewardVideo;
  v->onLoaded = [this] { videoRequested_ = false; };
  v->onFailedToLoad = [this](const std::string&) { videoRequested_ = false; };
  v->onClosed = [this] { videoShowing_ = false; };
  v->onRewarded = [this](std::string type, double amount) {
    // One payment per video we put on screen, made from our own update.
    if (!videoShowing_) return;
    // Cleared with the first reward, so a second event for the same video is ignored.
    videoShowing_ = false;
    ++rewardsOwed_;
    lastReward_ = AdReward{std::move(type), amount};
  };
}

void AdsManager::payRewards() {
  while (rewardsOwed_ > 0) {
    // Counted down before the callback runs, so one that throws is not paid again on the next
    // update.
    --rewardsOwed_;
    if (rewardCallback_) {
      auto cb = rewardCallback_;  // the callback may give a new one
      cb(*this, lastReward_);
    }
  }
}

void AdsManager::attachBannerHandlers(eng::BannerView& banner) {
  banner.onLoaded = [this] {
    if (bannerView) bannerView->show();
    engine().log("HandleAdLoaded event received.");
  };
  banner.onFailedToLoad = [this](const std::string& message) {
    engine().log("HandleFailedToReceiveAd event received with message: " + message);
  };
  banner.onOpening = [this] { engine().log("HandleAdOpened event received"); };
  banner.onClosed = [this] { engine().log("HandleAdClosed event received"); };
  banner.onLeavingApplication = [this] { engine().log("HandleAdLeftApplication event received"); };
}

void AdsManager::ShowBanner(const std::string& position) {
  // The old banner goes before the new one is made; the new one is shown from onLoaded.
  if (bannerView) {
    bannerView->destroy();
    bannerView.reset();
  }
  if (position == "TOP")
    bannerView = std::make_unique<eng::BannerView>(engine().ads(), bannerID, eng::AdSize::Standard,
                                                   eng::AdPosition::TopRight);
  else
    bannerView = std::make_unique<eng::BannerView>(
        engine().ads(), bannerID, eng::AdSize::SmartBanner, eng::AdPosition::Bottom);
  attachBannerHandlers(*bannerView);
  bannerView->load(buildRequest());
}

// Destroys the banner, so it takes ShowBanner() and a fresh load to get one back. With no banner
// this does nothing, where desBanner() throws.
void AdsManager::HideBanner() {
  if (!bannerView) return;
  bannerView->destroy();
  bannerView.reset();
}

void AdsManager::desBanner() {
  if (!bannerView) throw eng::MissingReference("desBanner: there is no banner");
  bannerView->destroy();
  bannerView.reset();
}

// Shows an interstitial that is ready. Otherwise nothing is shown, not even when the requested one
// arrives: the caller has to call again.
void AdsManager::ShowInterstitial() {
  if (interstitial->isLoaded()) {
    interstitial->show();
    return;
  }
  // While a failed load waits out its pause, the retry is the request.
  if (retryPending_) return;
  RequestInterstitial();
}

void AdsManager::LoadInterstitial() {
  RequestInterstitial();
}

bool AdsManager::isVideoReady() const {
  return rewardVideo && rewardVideo->isLoaded();
}

// The callback replaces the earlier one even when no video is loaded; the video requested then is
// not shown on arrival.
void AdsManager::ShowVideoReward(RewardCallback callback) {
  rewardCallback_ = std::move(callback);
  if (isVideoReady()) {
    rewardVideo->show();
    // Read back rather than set to true, so a show() that put nothing on screen cannot earn a
    // reward.
    videoShowing_ = rewardVideo->isShowing();
  } else {
    RequestRewardVideo();
  }
}

void AdsManager::update() {
  if (!live_) return;
  payRewards();
  // The small margin lets a frame that lands a rounding error short of retryAt_ count as on time.
  if (retryPending_ && engine().time.unscaledTime >= retryAt_ - 1e-6) RequestInterstitial();
}

}  // namespace game
