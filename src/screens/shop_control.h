#pragma once
// The shop's controller: the banner goes, an interstitial comes, Escape leads back to the menu.
#include "engine/objects/game_object.h"

namespace game {

class ShopControl : public eng::Behaviour {
 public:
  void start() override;
  void update() override;
};

}  // namespace game
