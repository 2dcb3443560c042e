/*
 * Forwards banner and interstitial requests to AdsManager, looking the instance up afresh on each
 * call instead of keeping a pointer.
 */
#include "screens/ad_calls.h"

#include "ads/ads_manager.h"

namespace game {

void adsShowBanner(const std::string& position) {
  if (auto m = AdsManager::Instance()) m->ShowBanner(position);
}

void adsHideBanner() {
  if (auto m = AdsManager::Instance()) m->HideBanner();
}

void adsShowInterstitial() {
  if (auto m = AdsManager::Instance()) m->ShowInterstitial();
}

}  // namespace game
