#include "screens/shop_control.h"

#include "engine/loop/engine.h"
#include "screens/ad_calls.h"

namespace game {

void ShopControl::start() {
  adsHideBanner();
  adsShowInterstitial();
}

void ShopControl::update() {
  if (eng::input().getKeyDown(eng::KeyCode::Escape)) eng::E().loadScene("Menu");
}

}  // namespace game
