/*
 * Thin pass-throughs from the hero's code to the world state and the ad manager, so a caller needs
 * neither the ad nor the drag headers. Nothing is cached: each call finds its target again from
 * the engine passed in.
 */
#include "core/outside.h"

#include "ads/ads_manager.h"
#include "engine/loop/engine.h"
#include "opponents/spawm_boss.h"
#include "presentation/drag.h"
#include "presentation/dragging_script.h"
#include "state/world.h"

namespace game::outside {

bool dragCanMove(eng::Engine& e) {
  return world(e).canMove;
}
void setDragCanMove(eng::Engine& e, bool on) {
  world(e).canMove = on;
}
bool draggingMode(eng::Engine& e) {
  return world(e).draggingMode;
}

// A scene without an ad manager (tests, tools) simply shows no ads.
void showBanner(eng::Engine& e, const std::string& position) {
  if (AdsManager* ads = AdsManager::Instance(e).get()) ads->ShowBanner(position);
}

void showInterstitial(eng::Engine& e) {
  if (AdsManager* ads = AdsManager::Instance(e).get()) ads->ShowInterstitial();
}

int bossCount(eng::Engine& e) {
  return world(e).countboss;
}

void setBossCount(eng::Engine& e, int n) {
  // PlayerControl::start() does not touch this count, though it zeroes countBossdie.
  world(e).countboss = n;
}

}  // namespace game::outside
