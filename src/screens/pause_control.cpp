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
  world().paused = true;
  before_ = eng::E().time.timeScale;
  eng::setTimeScale(0);
  if (auto* b = button.get()) b->setActive(false);
}

void PauseControl::Pause() {
  if (world().run.die || panelUp()) return;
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
  if (world().run.die || panelUp()) return;
  hold();
  left_ = kCount * kCountStep;
  showCount();
}

void PauseControl::Back() {
  if (panelUp() || world().run.die)
    ToMenu();
  else
    Pause();
}

void PauseControl::ToMenu() {
  paused_ = false;
  left_ = 0;
  world().paused = false;
  eng::E().loadScene("Menu");  // every scene starts with time scale 1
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
    if (counting()) {
      left_ -= eng::unscaledDeltaTime();
      if (left_ > 0) {
        showCount();
        return;
      }
      left_ = 0;
      paused_ = false;
      world().paused = false;
      eng::setTimeScale(before_);
      if (auto* c = count.get()) c->gameObject()->setActive(false);
      if (auto* b = button.get(); b && !world().run.die) b->setActive(true);
    }
  } else if (auto* b = button.get(); b && world().run.die && b->activeSelf()) {
    b->setActive(false);  // nothing to pause after the run
  }
}

}  // namespace game
