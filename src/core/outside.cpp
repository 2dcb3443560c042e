#include "core/outside.h"

#include "ads/ads_manager.h"
#include "engine/loop/engine.h"
#include "opponents/spawm_boss.h"
#include "presentation/drag.h"
#include "presentation/dragging_script.h"
#include "state/world.h"

namespace game::outside {

bool dragCanMove() {
  return world().canMove;
}
void setDragCanMove(bool on) {
  world().canMove = on;
}
bool draggingMode() {
  return world().draggingMode;
}

// A scene without an ad manager (tests, tools) simply shows no ads.
void showBanner(const std::string& position) {
  if (AdsManager* ads = AdsManager::Instance().get()) ads->ShowBanner(position);
}

void showInterstitial() {
  if (AdsManager* ads = AdsManager::Instance().get()) ads->ShowInterstitial();
}

int bossCount() {
  return world().countboss;
}

void setBossCount(int n) {
  world().countboss = n;
}

}  // namespace game::outside
