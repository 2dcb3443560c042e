#include "core/deffence_controller.h"

#include "core/player_control.h"
#include "engine/audio/audio.h"
#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#include "engine/physics/physics2d.h"
#include "engine/ui/ui.h"
#include "state/world.h"

namespace game {

void DeffenceController::start() {
  if (!world(engine()).deffenceController)
    world(engine()).deffenceController = eng::Ref<DeffenceController>(this);
}

void DeffenceController::SetDeffence(bool on) {
  setDeffence = on;
  if (on) {
    Deffence->setActive(true);
    engine().log("SetDefence True");
    engine().audio().play("shield");
  } else {
    // Each release hides on its own clock; a new press does not cancel a waiting hide.
    startRoutine(DefenceBackTime(), "DefenceBackTime");
    engine().log("Not SetDefence False");
  }
}

eng::Routine DeffenceController::DefenceBackTime() {
  co_await eng::WaitForSeconds(1);
  if (auto* d = Deffence.get()) d->setActive(false);
}

// The button can outlive the hero: held while the hero dies, it is let go after the hero was
// removed (the lift still goes to the control that was pressed). There is no hero to tell then.
bool DeffenceButton::onPointerDown(const eng::PointerEvent&) {
  if (auto* hero = world(engine()).run.instance.get()) hero->CanHitOrSkillCondition(false);
  if (auto* c = world(engine()).deffenceController.get()) c->SetDeffence(true);
  return true;
}

bool DeffenceButton::onPointerUp(const eng::PointerEvent&) {
  if (auto* hero = world(engine()).run.instance.get()) hero->CanHitOrSkillCondition(true);
  if (auto* c = world(engine()).deffenceController.get()) c->SetDeffence(false);
  return true;
}

void DefenceCol::onTriggerEnter2D(eng::Collider2D& other) {
  eng::GameObject* o = other.gameObject();
  // An enemy already on its way out (killed earlier in this step) costs nothing more.
  if (o->tag != "enemy" || o->pendingRemoval()) return;
  scene().destroy(o);
  scene().instantiate("effng", o->position());
  world(engine()).run.heart -= dame;
  // What the block cost, where it happened.
  const eng::Vec3 at = o->position();
  if (auto* cost = scene().instantiate("blockcost", {at.x, at.y + 0.6f, 0}))
    if (auto* l = cost->getComponentInChildren<eng::Label>()) {
      // Appended, not "-" + text: g++ 12 misreads the prepend as an overlapping copy.
      std::string text = "-";
      text += eng::numText(dame);
      text += " HP";
      l->text = std::move(text);
    }
}

}  // namespace game
