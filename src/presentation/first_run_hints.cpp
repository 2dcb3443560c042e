/*
 * Shows the first step not yet learned and animates its pointer. Each frame update marks steps
 * from what the player does, picks the next one and hands it to show, which switches the hint
 * objects. Once all are learned or the hero dies, done hides everything, saves the flag and stops
 * further work.
 */
#include "presentation/first_run_hints.h"

#include <cmath>

#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "presentation/joystick_move.h"
#include "state/run_state.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace game {

int FirstRunHints::showing() const {
  return showing_ < 0 ? kSteps : showing_;
}

void FirstRunHints::show(int step) {
  // A step of kSteps matches no index, so it hides every hint.
  for (int i = 0; i < kSteps; ++i)
    if (auto* h = hints[i].get(); h && h->activeSelf() != (i == step)) h->setActive(i == step);
  // A new step starts its wave from zero; the same step keeps its phase.
  if (step != showing_) t_ = 0;
  showing_ = step;
}

void FirstRunHints::start() {
  for (int i = 0; i < kSteps; ++i)
    if (auto* p = pointers[i].get()) {
      rest_[i] = p->localPosition;
      restScale_[i] = p->localScale;
    }
  if (engine().settings().getInt(saved::hintsDone) == 1) {
    show(kSteps);
    finished_ = true;
    return;
  }
  show(Stick);
}

void FirstRunHints::done() {
  show(kSteps);
  finished_ = true;
  engine().settings().setInt(saved::hintsDone, 1);
}

void FirstRunHints::update() {
  if (finished_) return;
  if (auto* js = world(engine()).joystickMove.get(); js && (js->H() != 0 || js->V() != 0))
    learned_[Stick] = true;
  for (const auto& b : attacks)
    if (b && b->clicks() > 0) learned_[Attack] = true;
  if (shield && shield->activeInHierarchy()) learned_[Shield] = true;
  // If the attack is used first, the stick hint stays; once the stick is used too, this skips to
  // the shield.
  int next = 0;
  while (next < kSteps && learned_[next]) ++next;
  if (world(engine()).run.die || next == kSteps) {
    done();
    return;
  }
  show(next);
  // The pointer moves so the eye finds it: an arrow bobs towards its control, a ring breathes.
  t_ += engine().time.deltaTime;
  if (auto* p = pointers[next].get()) {
    // Over -1 to 1 a ring scales from 0.94 to 1.06 of its rest size, and an arrow sits 10 to 0
    // pixels below its place.
    const float wave = std::sin(t_ * 6.0f);
    if (next == Stick)
      p->localScale = restScale_[next] * (1 + kPulse * wave);
    else
      p->localPosition = rest_[next] + eng::Vec3{0, -kBob * (0.5f + 0.5f * wave), 0};
  }
}

}  // namespace game
