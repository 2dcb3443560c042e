#pragma once
// The screens' calls into the ad manager. Each one is a no-op when no manager is alive (a scene
// started on its own in a test), so a screen never depends on the ads being up.
#include <string>

namespace game {
void adsShowBanner(const std::string& position);
void adsHideBanner();
void adsShowInterstitial();
}  // namespace game
