#pragma once
// The one place that talks to the ad SDK. A single manager lives from the first scene that holds
// one until the game ends; every other object of that game reaches it through
// AdsManager::Instance(engine()):
//
//   game::AdsManager::Instance(engine())->ShowBanner("TOP");  // throws eng::MissingReference
//   game::AdsManager::Instance(engine())->ShowInterstitial(); // (logged by the engine) if there
//                                                             // is no manager
//
// SDK events arrive on the main thread, between frames (AdNetwork::update).
#include <functional>
#include <memory>
#include <string>

#include "engine/objects/game_object.h"
#include "engine/services/ad_sdk.h"

namespace game {

class AdsManager;

// What the SDK says a watched video paid; the game pays `rewardAmount` of the manager instead.
struct AdReward {
  std::string type;
  double amount = 0;
};
// Reward callback (sender, reward).
using RewardCallback = std::function<void(AdsManager& sender, const AdReward& reward)>;

class AdsManager : public eng::Behaviour {
 public:
  // Configuration, set on the scene object.
  std::string bannerID;
  std::string interstitialID;
  std::string videoRewardlID;
  float rewardAmount = 100;

  // State.
  std::unique_ptr<eng::BannerView> bannerView;
  std::unique_ptr<eng::InterstitialAd> interstitial;
  eng::RewardedVideo* rewardVideo = nullptr;

  // The live manager of that engine's game, or none.
  static eng::Ref<AdsManager> Instance(eng::Engine& e);
  static eng::Ref<AdsManager> Instance();  // of this thread's engine (eng::E())

  void ShowBanner(const std::string& position);
  void HideBanner();
  void desBanner();
  void ShowInterstitial();
  void LoadInterstitial();
  bool isVideoReady() const;
  // A rewarded video has been asked for and its answer has not come yet.
  bool isVideoLoading() const { return videoRequested_; }
  void ShowVideoReward(RewardCallback callback);

  // Failed interstitials are asked for again after a growing pause, not at once: with no network
  // an immediate retry is a request every frame.
  static constexpr double kRetryFirstDelay = 1.0;
  static constexpr double kRetryMaxDelay = 60.0;
  double retryDelay() const { return retryDelay_; }
  bool retryPending() const { return retryPending_; }

  ~AdsManager() override;
  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  eng::AdRequest buildRequest() const;
  void RequestInterstitial();
  void RequestRewardVideo();
  void attachBannerHandlers(eng::BannerView& banner);
  void attachVideoHandlers();
  void payRewards();

  RewardCallback rewardCallback_;
  AdReward lastReward_;
  int rewardsOwed_ = 0;        // rewards the SDK reported, paid on our next update
  bool videoShowing_ = false;  // one payment per video that we showed
  bool videoRequested_ = false;
  bool retryPending_ = false;
  double retryAt_ = 0;
  double retryDelay_ = kRetryFirstDelay;
  bool live_ = false;  // this copy is the registered manager
};

}  // namespace game
