// The powered mode and what the hero picks up.
#include "core/outside.h"
#include "core/player_control.h"
#include "engine/animation/skeleton.h"
#include "engine/audio/audio.h"
#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_system.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "state/mana_costs.h"
#include "state/run_limits.h"
#include "state/world.h"

namespace game {

namespace {
using mana::kKaltorCost;
constexpr float kBigCoinPerBoss = 50;
}  // namespace

void PlayerControl::KaltorBH() {
  if (_stt != status::run || _kal != kaltor::nor) return;
  if (world(engine()).run.mana < kKaltorCost) return;
  // The button's overlay still covering it means the recharge is not over.
  if (auto* b = KaltorButton.get())
    if (auto* img = b->getComponent<eng::Image>(); img && img->fillAmount() > 0) return;
  world(engine()).run.mana -= kKaltorCost;
  world(engine()).run.countKaltor += 1;
  cancelInvoke("backToNor");
  scene().instantiate("effS", obj().position());
  _kal = kaltor::kaltor;
  BackToRun();
  invoke("backToNor", world(engine()).run.timekal);
  engine().audio().play("transform");
}

void PlayerControl::backToNor() {
  // Only a hero that is running gets the normal run animation back now; an attack in play
  // restores it with its own return to running.
  if (_ske && _ske->state.currentName(0) == mode() + "run") {
    _kal = kaltor::nor;
    BackToRun();
  }
  _kal = kaltor::nor;
}

void PlayerControl::onTriggerEnter2D(eng::Collider2D& other) {
  eng::GameObject* o = other.gameObject();
  auto& p = engine().settings();
  auto bean = [&] {
    scene().instantiate("effDau", obj().position());
    scene().destroy(o);
    engine().audio().play("bean");
  };
  auto coin = [&](float amount, const char* sound) {
    p.setFloat(saved::gold, p.getFloat(saved::gold) + amount);
    if (auto* l = lbGold.get()) l->text = eng::numText(p.getFloat(saved::gold));
    scene().instantiate("coinEff", o->position());
    scene().destroy(o);
    engine().audio().play(sound);
  };
  if (o->tag == "daumana") {
    world(engine()).run.mana = maxMana(engine());
    bean();
  } else if (o->tag == "daumau") {
    world(engine()).run.heart = maxHeart(engine());
    bean();
  } else if (o->tag == "dau") {
    world(engine()).run.mana = maxMana(engine());
    world(engine()).run.heart = maxHeart(engine());
    bean();
  } else if (o->tag == "gold") {
    coin(1, "coin");
  } else if (o->tag == "bigcoin") {
    coin(static_cast<float>(static_cast<int>(kBigCoinPerBoss) * outside::bossCount(engine())),
         "bigcoin");
  }
}

}  // namespace game
