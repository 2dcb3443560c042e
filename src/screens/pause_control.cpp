#include "screens/pause_control.h"

#include <cmath>

#include "engine/loop/engine.h"
#include "state/world.h"

namespace game {

PauseControl::PauseControl() {
  expose("Pause", [this] { Pause(); });
  expose("Resume", [this] { Resume(); });
  expose("ToMenu", [this] { ToMenu(); });
}

void PauseControl::hold() {
  if (paused_) return;
  paused_ = true;
  world(engine()).paused = true;
  before_ = engine().time.timeScale;
  engine().time.timeScale = 0;
  if (auto* b = button.get()) b->setActive(false);
}

void PauseControl::Pause() {
  if (world(engine()).run.die || panelUp()) return;
  hold();
  left_ = 0;  // a count-in under way stops: the panel is back
  if (auto* c = count.get()) c->gameObject()->setActive(false);
  if (auto* p = panel.get()) p->setActive(true);
}

void PauseControl::Resume() {
  if (!panelUp()) return;
  if (auto* p = panel.get()) p->setActive(false);
  left_ = kCount * kCountStep;
  showCount();
}

void PauseControl::CountIn() {
  if (world(engine()).run.die || panelUp()) return;
  hold();
  left_ = kCount * kCountStep;
  showCount();
}

void PauseControl::Back() {
  if (panelUp() || world(engine()).run.die)
    ToMenu();
  else
    Pause();
}

void PauseControl::ToMenu() {
  paused_ = false;
  left_ = 0;
  world(engine()).paused = false;
  engine().loadScene("Menu");  // every scene starts with time scale 1
}

void PauseControl::showCount() {
  auto* c = count.get();
  if (!c) return;
  const int n = std::max(1, static_cast<int>(std::ceil(left_ / kCountStep - 1e-4f)));
  const std::string text = std::to_string(n);
  if (c->text != text) c->text = text;
  if (!c->gameObject()->activeSelf()) c->gameObject()->setActive(true);
}

void PauseControl::start() {
  world(engine()).paused = false;  // a new run is never paused
}

void PauseControl::update() {
  if (paused_) {
    // Something finishing under the panel (the boss announcement) gives time back; the
    // panel keeps it held, and hands on 1 when it is closed.
    if (engine().time.timeScale != 0) {
      before_ = engine().time.timeScale;
      engine().time.timeScale = 0;
    }
    if (counting()) {
      left_ -= engine().time.unscaledDeltaTime;
      if (left_ > 0) {
        showCount();
        return;
      }
      left_ = 0;
      paused_ = false;
      world(engine()).paused = false;
      engine().time.timeScale = before_;
      if (auto* c = count.get()) c->gameObject()->setActive(false);
      if (auto* b = button.get(); b && !world(engine()).run.die) b->setActive(true);
    }
  } else if (auto* b = button.get(); b && world(engine()).run.die && b->activeSelf()) {
    b->setActive(false);  // nothing to pause after the run
  }
}

}  // namespace game
