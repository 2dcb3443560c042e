#include "screens/first_visit_howto.h"

#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "state/saved_settings.h"

namespace game {

namespace {
// A value of another type (a damaged store) reads 0: the panel comes once more and its
// dismissal writes the flag over it, so it never comes on every visit.
bool seen(eng::Engine& e) {
  return e.settings().getInt(saved::howtoSeen) != 0;
}
}  // namespace

void FirstVisitHowTo::start() {
  done_ = seen(engine()) || !panel;
}

void FirstVisitHowTo::update() {
  if (done_) return;
  if (!shown_ && seen(engine())) {  // set while the menu was up (a script, another launch's write)
    done_ = true;
    return;
  }
  if (panel->activeSelf()) {  // by itself, or the player found its button first
    shown_ = true;
    return;
  }
  if (shown_) {
    // Written in memory even when the file cannot take it, so this launch never asks again.
    engine().settings().setInt(saved::howtoSeen, 1);
    done_ = true;
    return;
  }
  if (engine().settings().getInt(saved::gdprok) == 0) return;  // the consent dialog is still up
  if (sinceConsent_ < 0) {
    sinceConsent_ = 0;
    return;
  }
  sinceConsent_ += engine().time.deltaTime;
  if (sinceConsent_ < kDelay) return;
  if (menu && !menu->activeSelf()) return;  // another panel is up: after it
  panel->setActive(true);
  shown_ = true;
}

}  // namespace game
