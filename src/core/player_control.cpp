// The hero's run: set-up, steering, mana, distance, lane steps and the end of the run.
#include "core/player_control.h"

#include "core/outside.h"
#include "engine/loop/engine.h"
#include "engine/objects/camera.h"
#include "engine/objects/number_text.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_system.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "opponents/hit_areas.h"
#include "presentation/joystick_move.h"
#include "state/run_limits.h"
#include "state/world.h"

namespace game {

using eng::E;

PlayerControl::PlayerControl() {
  // Reached by name: buttons, scheduled calls and routines.
  expose("Up", [this] { Up(); });
  expose("Down", [this] { Down(); });
  expose("Skill1", [this] { Skill1(); });
  expose("Skill2", [this] { Skill2(); });
  expose("Skillvexa", [this] { Skillvexa(); });
  expose("SkillUltimate", [this] { SkillUltimate(); });
  expose("KaltorBH", [this] { KaltorBH(); });
  expose("BackToRun", [this] { BackToRun(); });
  expose("stopani", [this] { stopani(); });
  expose("_skillVexa", [this] { _skillVexa(); });
  expose("backToNor", [this] { backToNor(); });
  // Unlike the plain calls above, this lambda hands back the routine it creates.
  exposeRoutine("skill2", [this] { return skill2Routine(); });
}

// Null when no hero is registered, or when the registered one is not a PlayerControl.
PlayerControl* PlayerControl::current(eng::Engine& e) {
  return dynamic_cast<PlayerControl*>(world(e).run.Player.get());
}

// Fills the slot only when it is empty, so a hero already registered keeps it; start() overwrites
// run.Player regardless. The shield button reaches the hero through this slot.
void PlayerControl::MakeSingleton() {
  if (!world(engine()).run.instance) world(engine()).run.instance = eng::Ref<PlayerControl>(this);
}

void PlayerControl::start() {
  MakeSingleton();
  RunState& run = world(engine()).run;
  run.Player = eng::Ref<PlayerControl>(this);
  run.score = 0;
  _pos = _position::top;
  _stt = status::run;
  _kal = kaltor::nor;
  run.countBossdie = run.countEnemy = run.countKaltor = run.countUFO = 0;
  _canmoveUp = _canmoveDown = _canMove = true;
  _rig = eng::Ref<eng::Rigidbody2D>(getComponent<eng::Rigidbody2D>());
  if (auto* ske = _ske.get()) {
    // The listeners capture a bare this, so they rely on the hero being there whenever the
    // skeleton raises an event.
    ske->state.onStart([this](eng::TrackEntry& e, int t) { MyStartListener(e, t); });
    ske->state.onEnd([this](eng::TrackEntry& e, int t) { MyEndListener(e, t); });
    ske->state.onComplete(
        [this](eng::TrackEntry& e, int t, int loops) { MyLoopListener(e, t, loops); });
  }
  auto& p = engine().settings();
  // Must be filled before the first update(), which ends the run as soon as heart is 0 or less.
  run.heart = maxHeart(engine());
  run.mana = maxMana(engine());
  run.timekal = kaltorSeconds(engine());
  if (auto* l = lbGold.get()) l->text = eng::numText(p.getFloat(saved::gold));
  // Cleared before PushScore starts: the routine tests it first, and a true left from the last run
  // would end the distance count at once.
  run.die = false;
  startRoutine(PushScore(), "PushScore");
  canHitOrSkill = true;
  if (auto* box = getComponent<eng::BoxCollider2D>()) {
    eng::Rect b = box->bounds();
    playerSize = {b.w, b.h, 0};
  }
  readView();
  outside::showBanner(engine(), "TOP");
  outside::showInterstitial(engine());
  engine().log(std::string("Can Move In Start = ") + eng::boolText(outside::dragCanMove(engine())));
}

// Turns two opposite screen corners into a world rectangle: corners at (-8, -4.5) and (8, 4.5)
// give x -8, y -4.5, width 16, height 9. With no main camera the previous rectangle stays.
void PlayerControl::readView() {
  if (eng::Camera* cam = eng::Camera::main(engine())) {
    eng::Vec3 a = cam->screenToWorldPoint({0, 0, 0});
    eng::Vec3 b = cam->screenToWorldPoint(
        {static_cast<float>(cam->pixelWidth()), static_cast<float>(cam->pixelHeight()), 0});
    cameraRect = {a.x, a.y, b.x - a.x, b.y - a.y};
  }
}

void PlayerControl::update() {
  auto& in = engine().input;
  // The flag lets Escape ask for the menu only once; the rest of this update still runs after the
  // request.
  if (in.getKeyDown(eng::KeyCode::Escape) && !isShowBackToMenu) {
    isShowBackToMenu = true;
    engine().loadScene("Menu");
  }

  const float dt = engine().time.deltaTime;
  // One aura is on at a time, and mana comes back only in the other branch, at 3 points a second:
  // a 0.02 s frame adds 0.06.
  if (_kal == kaltor::kaltor) {
    if (auto* o = EffKaltor.get()) o->setActive(true);
    if (auto* o = EffNor.get()) o->setActive(false);
  } else {
    if (auto* o = EffNor.get()) o->setActive(true);
    if (auto* o = EffKaltor.get()) o->setActive(false);
    // No clamp: the last step may overshoot the maximum a little, then regeneration stops.
    if (world(engine()).run.mana < maxMana(engine())) world(engine()).run.mana += dt * 3;
  }

  // Moves first and clamps afterwards, so a step past the edge is corrected within the same
  // update.
  if (JoystickMove* joy = world(engine()).joystickMove.get())
    obj().translate(eng::Vec3(joy->H(), joy->V(), 0) * speed * dt);

  // Keep the whole collider inside the view.
  const float w = playerSize.x, h = playerSize.y;
  // The limits are for the hero's centre, hence the half sizes below: with left at -8 and a width
  // of 1, x stops at -7.5.
  const float left = cameraRect.x, right = cameraRect.x + cameraRect.w;
  const float bottom = cameraRect.y, top = cameraRect.y + cameraRect.h;
  eng::Vec3 p = obj().position();
  // Assigning p inside the call matters: the vertical tests reuse p.x, and a stale value would
  // undo this correction in a corner.
  if (p.x < left + w * 0.5f) obj().setPosition(p = {left + w * 0.5f, p.y, 0});
  if (p.x > right - w * 0.5f) obj().setPosition(p = {right - w * 0.5f, p.y, 0});
  if (p.y < bottom + h * 0.5f) obj().setPosition(p = {p.x, bottom + h * 0.5f, 0});
  if (p.y > top - h * 0.5f) obj().setPosition(p = {p.x, top - h * 0.5f, 0});

  // Setting die also stops PushScore at its next check. The destroy call does not leave update(),
  // so the lines after this block still run.
  if (world(engine()).run.heart <= 0) {
    world(engine()).run.die = true;
    outside::showInterstitial(engine());
    if (auto* o = PanelOver.get(); o && !o->activeInHierarchy()) o->setActive(true);
    if (auto* o = PanelEff.get(); o && o->activeInHierarchy()) o->setActive(false);
    if (auto* o = PanelPlay.get(); o && o->activeInHierarchy()) o->setActive(false);
    scene().destroy(gameObject());
  }

  // Under the run's pause panel the attack key waits with everything else.
  if (in.getKeyDown(eng::KeyCode::Space) && !world(engine()).paused) Skill1();
  playQueuedSkill();
}

// Adds one metre every 0.3 s. The death test comes before the wait, so dying during a wait does
// not by itself cancel that step's metre.
eng::Routine PlayerControl::PushScore() {
  while (true) {
    if (world(engine()).run.die) co_return;
    co_await eng::WaitForSeconds(0.3);
    world(engine()).run.score += 1;
    if (auto* l = lb.get()) l->text = eng::numText(world(engine()).run.score) + " m";
    // First true at 201, after about 60 s (201 x 0.3). It is tested again on every later step, so
    // a spawner found inactive is switched on again.
    if (world(engine()).run.score > 200) {
      if (auto* s = spawmenemy2.get(); s && !s->activeInHierarchy()) s->setActive(true);
    }
  }
}

void PlayerControl::Up() {
  if (!_canMove || !_canmoveUp) return;
  lanePoint(+1);
}

void PlayerControl::Down() {
  if (!_canMove || !_canmoveDown) return;
  lanePoint(-1);
}

void PlayerControl::lanePoint(int step) {
  eng::GameObject* tele = scene().instantiate("tele", obj().position());
  // Passes the hero's mode to the swirl as a plain number; a swirl without that script is left as
  // it is.
  if (auto* t = tele->getComponentInChildren<telecontrol>()) t->a = static_cast<int>(_kal);
  scene().destroy(tele, 1);
  _pos = static_cast<_position>(static_cast<int>(_pos) + step);
  if (auto* a = audiS.get()) a->play();
}

void PlayerControl::setAnimation(const std::string& name, bool loop) {
  if (auto* ske = _ske.get()) ske->state.setAnimation(0, name, loop);
}

}  // namespace game
