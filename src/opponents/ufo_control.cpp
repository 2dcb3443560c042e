/*
 * A spawner routine keeps a UFO coming back, and the UFO's own routine loops through hop, pause,
 * shot and rest. The spawner learns that the last one is gone only by looking for its name at
 * intervals, so nothing has to notify it.
 */
#include "opponents/ufo_control.h"

#include "engine/animation/tween.h"
#include "engine/loop/engine.h"

namespace game {

UFOSpawm::UFOSpawm() {
  exposeRoutine("spawm", [this] { return spawm(); });
}

void UFOSpawm::start() {
  startRoutine("spawm");
}

eng::Routine UFOSpawm::spawm() {
  auto& rnd = engine().random;
  co_await eng::WaitForSeconds(10);
  while (true) {
    if (!scene().hasActive(ufo)) {
      // The copy must carry this name, or the check above would miss it and add another.
      if (auto* u = copyTemplate(scene(), ufo, obj().position())) u->name = ufo;
      co_await eng::WaitForSeconds(rnd.range(6.5f, 8.0f));
    } else {
      co_await eng::WaitForSeconds(rnd.range(3.5f, 5.0f));
    }
  }
}

ufoControl::ufoControl() {
  exposeRoutine("move", [this] { return move(); });
  expose("getPos", [this] { getPos(); });
}

void ufoControl::start() {
  _pos = anyLane(engine());
  // Needs _pos, so the lane is drawn first.
  getPos();
  startRoutine("move");
}

namespace {
constexpr float kRoamFrom = 4.0f, kRoamTo = 6.3f;
}

void ufoControl::getPos() {
  nextpoint = roamPoint(engine(), _pos, kRoamFrom, kRoamTo);
}

eng::Routine ufoControl::move() {
  auto& rnd = engine().random;
  while (true) {
    roamStep(obj(), _pos, nextpoint, kRoamFrom, kRoamTo);
    co_await eng::WaitForSeconds(rnd.range(1.0f, 1.5f));
    const eng::Vec3 p = obj().position();
    if (auto* shot = copyTemplate(scene(), "skilufo", {p.x, p.y, 0})) shot->name = "skilufo";
    co_await eng::WaitForSeconds(5);
  }
}

}  // namespace game
