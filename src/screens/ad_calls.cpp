/*
 * Forwards banner and interstitial requests to the AdsManager instance, looked up afresh on each
 * call so that no pointer is kept.
 */
#include "screens/ad_calls.h"

#include "ads/ads_manager.h"

namespace game {

void adsShowBanner(eng::Engine& e, const std::string& position) {
  if (auto m = AdsManager::Instance(e)) m->ShowBanner(position);
}

void adsHideBanner(eng::Engine& e) {
  if (auto m = AdsManager::Instance(e)) m->HideBanner();
}

void adsShowInterstitial(eng::Engine& e) {
  if (auto m = AdsManager::Instance(e)) m->ShowInterstitial();
}

}  // namespace game
