#include "presentation/first_run_hints.h"

#include <cmath>

#include "engine/objects/engine.h"
#include "engine/storage/settings_store.h"
#include "presentation/joystick_move.h"
#include "state/run_state.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace game {

namespace {
void hide(eng::Ref<eng::GameObject>& o) {
  if (auto* g = o.get(); g && g->activeSelf()) g->setActive(false);
}
bool shown(const eng::Ref<eng::GameObject>& o) {
  return o && o->activeSelf();
}
}  // namespace

void FirstRunHints::start() {
  if (eng::prefs().getInt(saved::hintsDone) == 1) {
    hide(stickHint);
    hide(attackHint);
    hide(shieldHint);
    finished_ = true;
  }
}

void FirstRunHints::done() {
  finished_ = true;
  eng::prefs().setInt(saved::hintsDone, 1);
}

void FirstRunHints::update() {
  if (finished_) return;
  if (auto* js = world().joystickMove.get(); js && (js->H() != 0 || js->V() != 0)) hide(stickHint);
  for (const auto& b : attacks)
    if (b && b->clicks() > 0) hide(attackHint);
  if (shield && shield->activeInHierarchy()) hide(shieldHint);
  if (world().run.die || (!shown(stickHint) && !shown(attackHint) && !shown(shieldHint))) {
    hide(stickHint);
    hide(attackHint);
    hide(shieldHint);
    done();
  }
}

}  // namespace game
