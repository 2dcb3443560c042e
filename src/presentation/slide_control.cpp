/*
 * Slides the image's fill at kSpeed in the direction given by the world's shared status flag.
 * Enabling empties the strip and sets the flag to opening.
 */
#include "presentation/slide_control.h"

#include "engine/loop/engine.h"
#include "state/world.h"

namespace game {

void slideControl::onEnable() {
  spr = getComponent<eng::Image>();
  spr->setFillAmount(0);
  world(engine()).status = true;
}

void slideControl::update() {
  float dt = engine().time.deltaTime;
  if (!world(engine()).status) spr->setFillAmount(spr->fillAmount() + dt * -kSpeed);
  if (world(engine()).status && spr->fillAmount() < 1)
    spr->setFillAmount(spr->fillAmount() + dt * kSpeed);
}

}  // namespace game
