/*
 * Enabling empties the strip and sets the shared status; updates then fill it towards 1, or drain
 * it once status is false.
 */
#include "presentation/slide_control.h"

#include "engine/objects/engine.h"

namespace game {

bool slideControl::status = false;

void slideControl::onEnable() {
  spr = getComponent<eng::Image>();
  spr->setFillAmount(0);
  status = true;
}

void slideControl::update() {
  float dt = eng::deltaTime();
  if (!status) spr->setFillAmount(spr->fillAmount() + dt * -kSpeed);
  if (status && spr->fillAmount() < 1) spr->setFillAmount(spr->fillAmount() + dt * kSpeed);
}

}  // namespace game
