#include "presentation/slide_control.h"

#include "engine/loop/engine.h"
#include "state/world.h"

namespace game {

void slideControl::onEnable() {
  spr = getComponent<eng::Image>();
  spr->setFillAmount(0);
  world().status = true;
}

void slideControl::update() {
  float dt = eng::deltaTime();
  if (!world().status) spr->setFillAmount(spr->fillAmount() + dt * -kSpeed);
  if (world().status && spr->fillAmount() < 1) spr->setFillAmount(spr->fillAmount() + dt * kSpeed);
}

}  // namespace game
