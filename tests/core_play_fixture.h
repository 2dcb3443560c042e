#pragma once
// A "play" scene run through the harness, with the hero's saved maxima set and, on request,
// the opponents and pickups switched off so a test sees only what it does itself.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/harness.h"
#include "core/deffence_controller.h"
#include "core/outside.h"
#include "core/player_control.h"
#include "core/run_state_json.h"
#include "engine/animation/skeleton.h"
#include "engine/loop/engine.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_system.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "opponents/enemy_control.h"
#include "opponents/hit_areas.h"
#include "presentation/joystick_move.h"
#include "state/world.h"

namespace coretest {

using game::PlayerControl;
using Mode = PlayerControl::kaltor;
using Stt = PlayerControl::status;

struct Maxima {
  float hp = 100, mana = 200, kaltor = 10;
};

class PlayRun {
 public:
  explicit PlayRun(Maxima m = {}, bool quiet = true,
                   eng::EngineConfig cfg = app::Harness::testConfig())
      : h(cfg) {
    auto& s = h.engine().settings();
    s.setFloat("hp", m.hp);
    s.setFloat("mana", m.mana);
    s.setFloat("kaltor", m.kaltor);
    h.load("play");
    if (quiet) silenceOpponents();
    h.runFrames(1);  // first frame: the run starts
  }

  // Everything that would send enemies, shots or pickups at the hero stops.
  void silenceOpponents() {
    for (const char* name :
         {"SpawmEnemy", "SpawmEnemy2", "SpawmGold", "SpawmDau", "UFOSpawm", "SpawmBoss"})
      if (auto* o = scene().findAny(name)) o->setActive(false);
  }

  eng::Engine& engine() { return h.engine(); }
  eng::Scene& scene() { return h.engine().scene(); }
  eng::GameObject* hero() { return scene().findAny("Hero"); }
  PlayerControl& pc() { return *hero()->getComponent<PlayerControl>(); }
  eng::SkeletonAnimation& ske() { return *hero()->getComponent<eng::SkeletonAnimation>(); }
  std::string anim() { return ske().state.currentName(0); }
  game::JoystickMove& joy() { return *game::world().joystickMove; }

  void frames(long n) { h.runFrames(n); }
  // Runs whole frames covering `seconds` of unscaled time at the harness's 60 fps.
  void seconds(double s) { h.runFrames(static_cast<long>(std::lround(s * 60))); }
  void cmd(const std::string& c) { ASSERT_TRUE(h.command(c)) << c; }
  // A tap lands on the frame after the press (the click comes with the lift).
  void tap(const std::string& control) {
    cmd("tap " + control);
    frames(1);  // the click lands in the tap's own frame
  }

  int countNamed(const std::string& name) {
    int n = 0;
    for (auto& o : scene().objects())
      if (!o->isDestroyed() && !o->pendingRemoval() && o->name == name) ++n;
    return n;
  }
  std::vector<eng::GameObject*> named(const std::string& name) {
    std::vector<eng::GameObject*> out;
    for (auto& o : scene().objects())
      if (!o->isDestroyed() && !o->pendingRemoval() && o->name == name) out.push_back(o.get());
    return out;
  }
  bool logged(const std::string& line) { return engine().logContains(line); }

  // An enemy standing still at a point, the way the opponents' templates make them.
  eng::GameObject* enemyAt(eng::Vec3 at, float damage, float hp = 10, float radius = 0.3f) {
    auto* o = scene().create("enemy1");
    o->tag = "enemy";
    o->localPosition = at;
    o->addComponent<eng::CircleCollider2D>(radius);
    o->addComponent<game::enemyControl>(1, 0.0f, damage, hp);
    return o;
  }
  // A pickup (or any tagged object) at a point.
  eng::GameObject* tagged(const std::string& tag, eng::Vec3 at, float radius = 0.25f) {
    auto* o = scene().create("thing" + tag);
    o->tag = tag;
    o->localPosition = at;
    o->addComponent<eng::CircleCollider2D>(radius);
    return o;
  }

  app::Harness h;
};

}  // namespace coretest
