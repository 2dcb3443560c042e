/*
 * Two spawner routines loop without end, copying a template at the spawner's own x on a random
 * lane, while a mover carries the object it sits on to the left. Each constructor exposes its
 * routine under the name that start() then launches, so the two strings have to agree.
 */
#include "opponents/pickups.h"

#include "engine/loop/engine.h"
#include "engine/physics/physics2d.h"
#include "opponents/lanes.h"

namespace game {

spawmgold::spawmgold() : a{kLaneTop, kLaneMid, kLaneBot} {
  exposeRoutine("spawm", [this] { return spawm(); });
}

void spawmgold::start() {
  startRoutine("spawm");
}

eng::Routine spawmgold::spawm() {
  auto& rnd = engine().random;
  co_await eng::WaitForSeconds(3);
  while (true) {
    const int lane = rnd.range(0, 3);
    if (auto* c = copyTemplate(scene(), dau, {obj().position().x, a[lane], 0})) c->name = dau;
    co_await eng::WaitForSeconds(rnd.range(0.6f, 1.8f));
  }
}

SpawmDau::SpawmDau() : a{kLaneTop, kLaneMid, kLaneBot} {
  exposeRoutine("spawm", [this] { return spawm(); });
}

void SpawmDau::start() {
  startRoutine("spawm");
}

eng::Routine SpawmDau::spawm() {
  auto& rnd = engine().random;
  co_await eng::WaitForSeconds(rnd.range(15, 25));
  // The loop indexes dau up to 2, so a shorter list reports the problem and ends the routine
  // before it.
  if (dau.size() < 3) {
    engine().problem("bean spawner \"" + obj().name + "\" needs three bean templates");
    co_return;
  }
  while (true) {
    const int index = rnd.range(0, 3);
    const int lane = rnd.range(0, 3);
    if (auto* b = copyTemplate(scene(), dau[index], {obj().position().x, a[lane], 0}))
      b->name = dau[index];
    co_await eng::WaitForSeconds(rnd.range(15, 25));
  }
}

void daucontrol::update() {
  auto p = obj().position();
  // A frame of 0.02 s moves it 0.07 units.
  p.x -= kSpeed * engine().time.smoothDeltaTime;
  obj().setPosition(p);
}

void daucontrol::onTriggerExit2D(eng::Collider2D& other) {
  if (other.obj().tag == "MainCamera") scene().destroy(&obj());
}

}  // namespace game
