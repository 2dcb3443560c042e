#pragma once
// The screens' calls into the ad manager. Each one is a no-op when no manager is alive (a scene
// started on its own in a test), so a screen never depends on the ads being up.
#include <string>

namespace eng {
class Engine;
}

// Each calls the manager of that engine's game.
namespace game {
void adsShowBanner(eng::Engine& e, const std::string& position);
void adsHideBanner(eng::Engine& e);
void adsShowInterstitial(eng::Engine& e);
}  // namespace game
