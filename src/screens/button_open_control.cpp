/*
 * Toggles the button group by whether it is active: closing goes through callAn and turns to 180
 * degrees, opening activates the group and turns back to 0.
 */
#include "screens/button_open_control.h"

#include "engine/animation/tween.h"
#include "engine/loop/engine.h"
#include "screens/button_grupucontrol.h"
#include "state/world.h"

namespace game {

ButtonOpenControl::ButtonOpenControl() {
  expose("Hien", [this] { Hien(); });
}

void ButtonOpenControl::Hien() {
  if (groupbt->activeInHierarchy()) {
    // Returning here also keeps the toggle from turning.
    if (world(engine()).OpenBut) return;
    groupbt->getComponent<ButtonGrupucontrol>()->callAn();
    eng::rotateTo(gameObject(), 180, 0.3f);
  } else {
    groupbt->setActive(true);
    eng::rotateTo(gameObject(), 0, 0.3f);
  }
}

}  // namespace game
