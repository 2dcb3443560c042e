#include "screens/eff_shop_control.h"

#include <algorithm>

#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "state/saved_settings.h"

namespace game {

float effShopControl::rateForLevels(eng::Engine& e) {
  auto& p = e.settings();
  // Levels run 0..5; a damaged store may hold anything, and three big ones would overflow.
  int levels = 0;
  for (const char* u : saved::upgrades) levels += std::clamp(p.getInt(saved::countShop(u)), 0, 5);
  return static_cast<float>(levels) + kBaseRate;
}

void effShopControl::start() {
  par = getComponent<eng::ParticleSystem>();
}

// The first enabling comes before the first frame and keeps the scene's rate.
void effShopControl::onEnable() {
  if (par) par->setEmissionRate(rateForLevels(engine()));
}

}  // namespace game
