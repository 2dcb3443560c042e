/*
 * Forwards small requests from the hero's code to the drag helpers, the ad manager and the boss
 * spawner, so callers need none of those headers. No state is kept here.
 */
#include "core/outside.h"

#include "ads/ads_manager.h"
#include "engine/objects/engine.h"
#include "opponents/spawm_boss.h"
#include "presentation/drag.h"
#include "presentation/dragging_script.h"

namespace game::outside {

bool dragCanMove() {
  return DraggingScript::canMove;
}
void setDragCanMove(bool on) {
  DraggingScript::canMove = on;
}
bool draggingMode() {
  return Drag::draggingMode;
}

// A scene without an ad manager (tests, tools) simply shows no ads.
void showBanner(const std::string& position) {
  if (AdsManager* ads = AdsManager::Instance().get()) ads->ShowBanner(position);
}

void showInterstitial() {
  if (AdsManager* ads = AdsManager::Instance().get()) ads->ShowInterstitial();
}

int bossCount() {
  return SpawmBoss::countboss;
}

// Overwrites the spawner's shared count as given, without a range check.
void setBossCount(int n) {
  SpawmBoss::countboss = n;
}

}  // namespace game::outside
