/*
 * Both ad calls run once in start, while update polls the Escape key on every frame.
 */
#include "screens/shop_control.h"

#include "engine/loop/engine.h"
#include "screens/ad_calls.h"

namespace game {

void ShopControl::start() {
  adsHideBanner(engine());
  adsShowInterstitial(engine());
}

void ShopControl::update() {
  if (engine().input.getKeyDown(eng::KeyCode::Escape)) engine().loadScene("Menu");
}

}  // namespace game
