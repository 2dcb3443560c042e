/*
 * Trigger handlers and small behaviours for attack objects, where touched objects are told apart
 * by tag and damage goes through enemyControl::hit(), which ignores enemies already dead.
 */
#include "opponents/hit_areas.h"

#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_system.h"
#include "opponents/enemy_control.h"
#include "opponents/lanes.h"
#include "presentation/camera_effect.h"
#include "state/world.h"

namespace game {

namespace {
// Throws for an object tagged enemy without the component, so callers can use the reference
// unchecked.
enemyControl& enemyOf(eng::Collider2D& other) {
  auto* ec = other.obj().getComponent<enemyControl>();
  if (!ec)
    throw eng::MissingReference("\"" + other.obj().name +
                                "\" is tagged enemy but has no enemyControl");
  return *ec;
}
}  // namespace

void skill1Control::onTriggerEnter2D(eng::Collider2D& other) {
  if (other.obj().tag != "enemy") return;
  if (auto* cam = world(engine()).cameraEffect.get()) cam->ShakeCam(0.125f, 0.1f);
  const std::string effName = "eff" + obj().name;
  engine().log(effName);
  // A missing template gives null: no effect appears, but the damage below still lands. The copy
  // starts at the attack and is then moved onto the enemy.
  if (auto* fx = copyTemplate(scene(), effName, obj().position()))
    fx->setPosition(other.obj().position());
  enemyOf(other).hit(dame);
  engine().log("enemy = " + eng::numText(dame));
}

void skill1Control::onTriggerExit2D(eng::Collider2D& other) {
  if (other.obj().tag == "MainCamera") scene().destroy(&obj());
}

void effSControl::start() {
  scene().destroy(&obj(), 1.5f);
}

void effSControl::onTriggerEnter2D(eng::Collider2D& other) {
  if (other.obj().tag != "enemy") return;
  enemyOf(other).hit(100);
}

void skillufoControl::onTriggerEnter2D(eng::Collider2D& other) {
  if (other.obj().tag == "bulletskill") scene().destroy(&other.obj());
}

void NagaMove::update() {
  obj().translate({speedMove * engine().time.deltaTime, 0, 0});
}

void telecontrol::start() {
  // With two sprites, 0 and 1 pass; 2 or -1 is reported and the sprite stays as it was.
  if (a < 0 || a >= static_cast<int>(spr.size())) {
    engine().problem("teleport effect: no sprite at index " + std::to_string(a));
    return;
  }
  if (auto* sr = getComponent<eng::SpriteRenderer>()) sr->sprite = spr[a];
}

}  // namespace game
