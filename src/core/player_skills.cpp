// The hero's four attacks. The first three are driven by the skeleton: a button starts a
// one-shot attack animation and its completion releases the attack.
#include <cmath>

#include "core/outside.h"
#include "core/player_control.h"
#include "engine/animation/skeleton.h"
#include "engine/audio/audio.h"
#include "engine/loop/engine.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_system.h"
#include "state/mana_costs.h"
#include "state/world.h"

namespace game {

namespace {
using mana::kBeamCost, mana::kBurstCost, mana::kDragonCost, mana::kShotCost, mana::kShotNeed;
constexpr float kShotSpeed = 20;

void flyAt(eng::GameObject* o, eng::Vec2 v) {
  if (auto* rb = o->getComponent<eng::Rigidbody2D>()) rb->setVelocity(v);
}
}  // namespace

// A press while another attack plays (the shield is not held) is kept for a moment.
void PlayerControl::queueSkill(const char* operation) {
  // A press is stored only when some attack is in play. While running, the skill that called this
  // goes on to start at once, and while canHitOrSkill is false the press is dropped, so one press
  // never both queues and starts.
  if (!canHitOrSkill || _stt == status::run) return;
  // There is one slot, so a later press replaces the earlier one and renews the deadline.
  queuedSkill_ = operation;
  queuedUntil_ = engine().time.time + kSkillQueueSeconds;
}

void PlayerControl::playQueuedSkill() {
  if (queuedSkill_.empty()) return;
  // The small tolerance keeps float rounding from dropping a press that is due exactly at the
  // deadline.
  if (engine().time.time > queuedUntil_ + 1e-4f) {
    queuedSkill_.clear();
    return;
  }
  // Not ready yet: the press stays queued, to be tried again until it expires.
  if (!canHitOrSkill || _stt != status::run) return;
  // The slot is emptied before the skill runs, so a press plays once even if the skill then
  // refuses for lack of mana. The explicit clear is needed because a moved-from string has no
  // guaranteed content.
  const std::string op = std::move(queuedSkill_);
  queuedSkill_.clear();
  if (op == "Skill1")
    Skill1();
  else if (op == "Skill2")
    Skill2();
  else if (op == "Skillvexa")
    Skillvexa();
  else if (op == "SkillUltimate")
    SkillUltimate();
}

void PlayerControl::Skill1() {
  queueSkill("Skill1");
  if (canHitOrSkill && _stt == status::run) {
    // Mana is checked and spent only in the normal mode; the powered mode attacks for free. The
    // amount required and the amount taken are separate constants here.
    if (_kal == kaltor::nor) {
      if (world(engine()).run.mana < kShotNeed) return;
      world(engine()).run.mana -= kShotCost;
    }
    // The previous shot may have left a BackToRun pending for up to 0.3 s. If it fired now, it
    // would replace this attack's animation and reset the status before the shot is released.
    cancelInvoke("BackToRun");
    // Not looped: the shot itself is released by MyLoopListener when this animation completes.
    setAnimation(mode() + "skill1", false);
    _stt = status::skill1;
    if (auto* hand = skill1.get()) hand->setActive(true);
  }
  engine().log(std::string("Can Move = ") + eng::boolText(outside::dragCanMove(engine())));
  engine().log(std::string("Dari PlayerControl Script = ") +
               eng::boolText(outside::draggingMode(engine())));
}

void PlayerControl::Skill2() {
  queueSkill("Skill2");
  if (!canHitOrSkill || _stt != status::run) return;
  if (_kal == kaltor::nor) {
    if (world(engine()).run.mana < kBurstCost) return;
    world(engine()).run.mana -= kBurstCost;
  }
  // Mana is already paid here, but the burst starts only once this animation completes, in
  // MyLoopListener.
  setAnimation(mode() + "skill2", false);
  _stt = status::skill2;
  engine().log(mode() + "skill2");
}

void PlayerControl::Skillvexa() {
  queueSkill("Skillvexa");
  if (canHitOrSkill && _stt == status::run) {
    if (_kal == kaltor::nor) {
      if (world(engine()).run.mana < kBeamCost) return;
      world(engine()).run.mana -= kBeamCost;
    }
    // Dragging stays blocked until DelayCanMove allows it again 3 seconds later, on its own timer
    // and not with the end of the attack.
    outside::setDragCanMove(engine(), false);
    _stt = status::skill3;
    if (auto* fx = EffSkillVexa.get()) {
      fx->setActive(true);
      if (auto* anim = fx->getComponent<eng::AnimatorPlayer>()) anim->play("vexa");
    }
    setAnimation(mode() + "skill3", false);
    // The charge pose is held by freezing the skeleton at 0.2 s and releasing it at 0.5 s, so the
    // completion that fires the beam cannot arrive in between.
    invoke("stopani", 0.2f);
    invoke("_skillVexa", 0.5f);
    startRoutine(DelayCanMove(), "DelayCanMove");
  }
  engine().log(std::string("Can Move = ") + eng::boolText(outside::dragCanMove(engine())));
}

void PlayerControl::stopani() {
  if (auto* ske = _ske.get()) ske->setTimeScale(0);
}

void PlayerControl::_skillVexa() {
  // The charge is over: the beam pose plays out fast. Nothing sets it back.
  if (auto* ske = _ske.get()) ske->setTimeScale(4);
}

eng::Routine PlayerControl::DelayCanMove() {
  co_await eng::WaitForSeconds(3);
  outside::setDragCanMove(engine(), true);
}

void PlayerControl::SkillUltimate() {
  queueSkill("SkillUltimate");
  if (!canHitOrSkill || _stt != status::run) return;
  if (_kal == kaltor::nor) {
    if (world(engine()).run.mana < kDragonCost) return;
    world(engine()).run.mana -= kDragonCost;
  }
  engine().log("Skilll Ultimate");
  // The status stays at run, so this attack needs no completion event and does not hold up the
  // other skills.
  SkillUltimateRun();
}

void PlayerControl::SkillUltimateRun() {
  eng::Vec3 at = skill1 ? skill1->position() : obj().position();
  scene().instantiate("Naga", at);
  engine().audio().play("dragon");
}

void PlayerControl::MyStartListener(eng::TrackEntry&, int) {}
void PlayerControl::MyEndListener(eng::TrackEntry&, int) {}

void PlayerControl::MyLoopListener(eng::TrackEntry&, int trackIndex, int) {
  // Only track 0 carries the hero's attacks. Looping animations such as the run complete too, so
  // the branches below go by the animation's name.
  if (trackIndex != 0 || !_ske) return;
  auto current = [this] { return _ske->state.currentName(0); };
  std::string name = current();
  if (name == "norskill1" || name == "kaltorskill1") {
    if (_stt != status::skill1) return;
    cancelInvoke("BackToRun");
    // The status returns to run at once, so the next shot may start right away, while the run
    // animation comes back only after 0.3 s unless Skill1 cancels it.
    invoke("BackToRun", 0.3f);
    skill1->setActive(false);
    _stt = status::run;
    // The mode is read again at release: if the powered mode ended during the animation, the
    // normal shot comes out.
    const std::string shot = mode() + "skill1";
    eng::GameObject* o = scene().instantiate(shot, skill1->position());
    flyAt(o, {kShotSpeed, 0});
    o->name = shot;
    engine().audio().play("shot");
    return;
  }
  name = current();
  if (name == "norskill2" || name == "kaltorskill2") {
    if (_stt != status::skill2) return;
    _canMove = false;
    // BackToRun also stops the "skill2" routine, so this delay sets the length of the burst: one
    // second at a shot every 0.1 s, or about ten shots.
    invoke("BackToRun", 1);
    startRoutine("skill2");
    return;
  }
  name = current();
  if ((name == "norskill3" || name == "kaltorskill3") && _stt == status::skill3) {
    _canMove = false;
    const std::string beam = mode() + "skill3";
    eng::GameObject* o = scene().instantiate(beam, skill1->position());
    o->name = beam;
    // The beam lives exactly as long as the hero is held in place, since BackToRun is due after
    // the same 1.5 s.
    scene().destroy(o, 1.5f);
    invoke("BackToRun", 1.5f);
    engine().audio().play("beam");
  }
}

eng::Routine PlayerControl::skill2Routine() {
  while (true) {
    if (_stt != status::skill2) co_return;
    // Flicker the hand marker so its flash restarts with each shot.
    skill1->setActive(false);
    skill1->setActive(true);
    // One random number sets both the height at which the shot starts and its vertical speed, so
    // shots fan outwards. With t = 0.4 the shot starts 0.4 higher and flies at (20, 4).
    const float t = engine().random.range(-0.4f, 0.4f);
    eng::Vec3 p = skill1->position();
    const std::string shot = mode() + "skill1";
    eng::GameObject* o = scene().instantiate(shot, {p.x, p.y + t, p.z});
    // The shot becomes a sibling of the hero, not a child, so it does not follow the hero's
    // movement.
    o->setParent(obj().parent());
    o->localScale = {0.7f, 0.7f, 1};
    flyAt(o, {kShotSpeed, 10 * t});
    float r = 0;
    if (t != 0) {
      float s = t > 0 ? 1.0f : -1.0f;
      // acos gives only the size of the angle, so s restores the direction. For t = 0.4, acos(20 /
      // sqrt(416)) is about 0.197, and r is about 3.95; for t = -0.4 it is -3.95.
      r = 20 * s * std::acos(20 / std::sqrt(400 + 100 * t * t));
    }
    o->setRotation(r);
    o->name = shot;
    engine().audio().play("burst", 0.6f);
    co_await eng::WaitForSeconds(0.1);
  }
}

// The common way out of an attack: it frees movement, hides the effect objects and ends a burst
// still firing. It also picks up a changed mode, because the animation name is built anew.
void PlayerControl::BackToRun() {
  _canMove = true;
  setAnimation(mode() + "run", true);
  if (auto* o = skill1.get()) o->setActive(false);
  if (auto* o = EffSkillVexa.get()) o->setActive(false);
  if (auto* o = EffSkillNagaUltimate.get()) o->setActive(false);
  _stt = status::run;
  stopRoutine("skill2");
}

// Raising the shield changes only the pose and blocks new skills, leaving the status as it was.
// Lowering it goes through BackToRun, which also cuts short an attack in play.
void PlayerControl::CanHitOrSkillCondition(bool canHitOrSkill_) {
  canHitOrSkill = canHitOrSkill_;
  if (canHitOrSkill_)
    BackToRun();
  else
    setAnimation("kaltorrun", false);  // the shield pose, in either mode
}

}  // namespace game
