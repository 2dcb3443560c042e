#include "opponents/enemy_control.h"

#include <nlohmann/json.hpp>

#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#include "engine/physics/physics2d.h"
#include "opponents/lanes.h"
#include "state/run_state.h"
#include "state/world.h"

namespace game {

void enemyControl::reportState(nlohmann::json& out) const {
  out["heart"] = eng::reportNumber(heart);
  out["dame"] = eng::reportNumber(dame);
}

enemyControl::enemyControl() {
  exposeOps();
}

enemyControl::enemyControl(int type, float speed, float damage, float hp)
    : TypeEnemy(type), Speed(speed), dame(damage), heart(hp) {
  exposeOps();
}

void enemyControl::exposeOps() {
  expose("backmove", [this] { backmove(); });
}

void enemyControl::update() {
  if (!move) return;
  auto p = obj().position();
  p.x -= Speed * engine().time.smoothDeltaTime;
  obj().setPosition(p);
}

void enemyControl::hit(float damehit) {
  // The object is already on its way out (killed, or taken by the hero or the shield earlier
  // this frame): no second death effect, kill count or big coin.
  if (dead_ || obj().pendingRemoval()) return;
  heart -= damehit;
  move = false;
  invoke("backmove", 0.3f);
  if (heart > 0) return;

  dead_ = true;
  auto& o = obj();
  auto& s = scene();
  const eng::Vec3 at = o.position();
  s.destroy(&o);
  copyTemplate(s, "eff" + o.name, at);
  if (o.name == "boss1") {
    copyTemplate(s, "coinsbig", at);
    world(engine()).run.countBossdie += 1;
  } else if (o.name == "ufo1") {
    world(engine()).run.countUFO += 1;
  }
  world(engine()).run.countEnemy += 1;
}

void enemyControl::backmove() {
  move = true;
}

void enemyControl::onTriggerEnter2D(eng::Collider2D& other) {
  if (other.obj().tag != "Player") return;
  if (dead_ || obj().pendingRemoval()) return;  // already gone; it cannot reach the hero too
  auto& s = scene();
  const eng::Vec3 at = obj().position();
  s.destroy(&obj());
  copyTemplate(s, "effng", at);
  world(engine()).run.heart -= dame;
}

void enemyControl::onTriggerExit2D(eng::Collider2D& other) {
  if (other.obj().tag == "MainCamera") scene().destroy(&obj());
}

}  // namespace game
