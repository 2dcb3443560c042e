#pragma once
// A skill button's picture tinted by whether the hero has the mana for the button's skill, in the
// normal mode only (powered, every skill is free): one alpha while the mana is short, another
// once it is enough. The button's sprite and its dark cover differ only in that pair.
#include "engine/objects/game_object.h"
#include "engine/ui/ui.h"

namespace game {

class ManaTint : public eng::Behaviour {
 public:
  eng::Ref<eng::Image> spr;
  float ss = 0;  // mana the button's skill needs

  void start() override;
  void update() override;

 protected:
  ManaTint(float threshold, float shortAlpha, float enoughAlpha)
      : ss(threshold), short_(shortAlpha), enough_(enoughAlpha) {}

 private:
  float short_, enough_;
};

}  // namespace game
