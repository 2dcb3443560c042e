/*
 * Runs the staggered opening and closing of the five menu buttons as two routines. Enabling the
 * group shrinks the buttons to nothing, raises OpenBut in the shared world state and starts hien,
 * which pops them up in turn and lowers the flag. callAn starts an, which does nothing while
 * OpenBut is up, and otherwise shrinks them in the same order, clears status and deactivates the
 * group, so the next activation begins from onEnable again.
 */
#include "screens/button_grupucontrol.h"

#include "engine/animation/easing.h"
#include "engine/animation/tween.h"
#include "engine/loop/engine.h"
#include "presentation/slide_control.h"
#include "state/world.h"

namespace game {

namespace {
constexpr float kPop = 0.2f;       // one button's scale tween
constexpr float kStagger = 0.15f;  // between two buttons
}  // namespace

ButtonGrupucontrol::ButtonGrupucontrol() {
  expose("callAn", [this] { callAn(); });
  exposeRoutine("hien", [this] { return hien(); });
  exposeRoutine("an", [this] { return an(); });
}

void ButtonGrupucontrol::onEnable() {
  world(engine()).OpenBut = true;
  for (auto* b : {&kalButton, &leaderButton, &archeButton, &rateButton, &fbButton})
    (*b)->localScale = {0, 0, 1};
  startRoutine("hien");
}

void ButtonGrupucontrol::callAn() {
  startRoutine("an");
}

eng::Routine ButtonGrupucontrol::hien() {
  const eng::Vec3 one{1, 1, 1};
  co_await eng::WaitForSeconds(0.3);
  eng::scaleTo(kalButton.operator->(), one, kPop, eng::Ease::BackOut);
  co_await eng::WaitForSeconds(kStagger);
  eng::scaleTo(leaderButton.operator->(), one, kPop, eng::Ease::BackOut);
  co_await eng::WaitForSeconds(kStagger);
  eng::scaleTo(archeButton.operator->(), one, kPop, eng::Ease::BackOut);
  co_await eng::WaitForSeconds(kStagger);
  eng::scaleTo(rateButton.operator->(), one, kPop, eng::Ease::BackOut);
  co_await eng::WaitForSeconds(kStagger);
  eng::scaleTo(fbButton.operator->(), one, kPop, eng::Ease::BackOut);
  // Lowered as the last tween starts, 0.3 + 4 * 0.15 = 0.9 s after enabling, so a close is
  // accepted while fbButton is still growing.
  world(engine()).OpenBut = false;
}

eng::Routine ButtonGrupucontrol::an() {
  if (world(engine()).OpenBut) co_return;
  const eng::Vec3 zero{0, 0, 1};
  eng::scaleTo(kalButton.operator->(), zero, kPop, eng::Ease::BackIn);
  co_await eng::WaitForSeconds(kStagger);
  eng::scaleTo(leaderButton.operator->(), zero, kPop, eng::Ease::BackIn);
  co_await eng::WaitForSeconds(kStagger);
  eng::scaleTo(archeButton.operator->(), zero, kPop, eng::Ease::BackIn);
  co_await eng::WaitForSeconds(kStagger);
  eng::scaleTo(rateButton.operator->(), zero, kPop, eng::Ease::BackIn);
  co_await eng::WaitForSeconds(kStagger);
  eng::scaleTo(fbButton.operator->(), zero, kPop, eng::Ease::BackIn);
  // Longer than kPop, so fbButton has finished shrinking before status is cleared.
  co_await eng::WaitForSeconds(0.3);
  world(engine()).status = false;
  co_await eng::WaitForSeconds(0.3);
  // Comes last, 1.2 s after the close began, so the object stays active through both waits.
  gameObject()->setActive(false);
}

}  // namespace game
