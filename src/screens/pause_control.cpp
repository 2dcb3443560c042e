#include "screens/pause_control.h"

#include "engine/objects/engine.h"
#include "state/world.h"

namespace game {

PauseControl::PauseControl() {
  expose("Pause", [this] { Pause(); });
  expose("Resume", [this] { Resume(); });
  expose("ToMenu", [this] { ToMenu(); });
}

void PauseControl::Pause() {
  if (paused_ || world().run.die) return;
  paused_ = true;
  world().paused = true;
  before_ = eng::E().time.timeScale;
  eng::setTimeScale(0);
  if (auto* p = panel.get()) p->setActive(true);
  if (auto* b = button.get()) b->setActive(false);
}

void PauseControl::Resume() {
  if (!paused_) return;
  paused_ = false;
  world().paused = false;
  eng::setTimeScale(before_);
  if (auto* p = panel.get()) p->setActive(false);
  if (auto* b = button.get()) b->setActive(true);
}

void PauseControl::ToMenu() {
  paused_ = false;
  world().paused = false;
  eng::E().loadScene("Menu");  // every scene starts with time scale 1
}

void PauseControl::start() {
  world().paused = false;  // a new run is never paused
}

void PauseControl::update() {
  if (paused_) {
    // Something finishing under the panel (the boss announcement) gives time back; the
    // panel keeps it held, and hands on 1 when it is closed.
    if (eng::E().time.timeScale != 0) {
      before_ = eng::E().time.timeScale;
      eng::setTimeScale(0);
    }
  } else if (auto* b = button.get(); b && world().run.die && b->activeSelf()) {
    b->setActive(false);  // nothing to pause after the run
  }
}

}  // namespace game
