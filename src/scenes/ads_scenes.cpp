#include "scenes/parts.h"

#include "platform/engine.h"

namespace game {
void registerAdsTemplates(eng::Engine&) {}
void buildAdsManager(eng::Scene& s) { s.create("AdsManager"); }
void buildShopAds(eng::Scene&) {}
void buildPlayAds(eng::Scene&) {}
}  // namespace game
