/*
 * Runs a boss fight from the score to the health bar. The spawner's update() waits for the score,
 * shows the announcement, copies a boss, sets its look and strength, and points the bar at it; the
 * boss then repeats a hop, a warned wait and a burst in its own routine. countboss in the shared
 * world ties these together: it picks the look and the picture and sets the strength and the rest
 * between bursts.
 */
#include "opponents/spawm_boss.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/tween.h"
#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"
#include "opponents/enemy_control.h"
#include "state/run_state.h"
#include "state/world.h"

namespace game {

SpawmBoss::SpawmBoss() {
  expose("HienBoss", [this] { HienBoss(); });
}

void SpawmBoss::start() {
  world(engine()).countboss = 0;
}

void SpawmBoss::HienBoss() {
  PanelEff->setActive(true);
}

void SpawmBoss::update() {
  // Scores of 99 and 199 pass; 100 gives 0 and does not.
  if (std::fmod(world(engine()).run.score, 100.0f) != 99.0f) return;
  if (scene().hasActive("boss1")) return;
  // Comes before countboss goes up: the picture reads it on enabling and needs the number of
  // earlier bosses.
  HienBoss();
  auto* boss = copyTemplate(scene(), Boss, obj().position());
  if (!boss) return;
  const int look = bossLook(world(engine()).countboss);
  if (look < static_cast<int>(spr.size()))
    if (auto* sr = boss->getComponent<eng::SpriteRenderer>()) sr->sprite = spr[look];
  auto* bc = boss->getComponent<BossControl>();
  if (bc && look < static_cast<int>(bc->eff.size()) && bc->eff[look])
    bc->eff[look]->setActive(true);
  boss->name = Boss;
  // From here the count includes this boss: the second one gets n = 2, so dame 14 and heart 24.
  world(engine()).countboss += 1;
  const int n = world(engine()).countboss;
  if (bc) bc->countBullet = 4;
  if (auto* ec = boss->getComponent<enemyControl>()) {
    ec->dame = 7.0f * n;
    ec->heart = 12.0f * n;
  }
  // The target and its heart must be set before the bar is enabled, since onEnable() takes that
  // heart as the full bar.
  sprchil->getComponent<bossbarcontrol>()->par = boss;
  // A bar still up from a boss removed this very frame starts over for the new one.
  if (sprpar->activeSelf()) sprpar->setActive(false);
  sprpar->setActive(true);
}

// ---- the boss ---------------------------------------------------------------------------------

BossControl::BossControl() {
  exposeRoutine("move", [this] { return move(); });
  expose("getPos", [this] { getPos(); });
}

void BossControl::start() {
  _pos = anyLane(engine());
  getPos();
  startRoutine("move");
}

void BossControl::update() {
  const double now = engine().time.time;
  const double left = burstAt_ - now;
  // For a burst at 10 s the warning starts at 9.5; at 9.75 k is 0.5, giving a glow scale of 1.1
  // and alpha 0.75.
  const bool on = burstAt_ >= 0 && left <= kTellSeconds;
  // 0 when the warning begins, 1 at the burst.
  const float k = on ? std::clamp(1.0f - static_cast<float>(left) / kTellSeconds, 0.0f, 1.0f) : 0;
  if (auto* c = chargeTell.get()) {
    c->gameObject()->setActive(on);
    const float g = 0.7f + 0.8f * k;
    c->gameObject()->localScale = {g, g, 1};
    c->color.a = 0.5f + 0.5f * k;
  }
  if (auto* l = laneTell.get()) {
    l->gameObject()->setActive(on);
    // Blinks faster as the burst nears.
    const float blink = 0.5f + 0.5f * std::cos(static_cast<float>(now) * (10 + 30 * k));
    l->color.a = (0.25f + 0.25f * k) * (0.55f + 0.45f * blink);
  }
}

namespace {
constexpr float kRoamFrom = 3.9f, kRoamTo = 6.0f;
}

void BossControl::getPos() {
  nextpoint = roamPoint(engine(), _pos, kRoamFrom, kRoamTo);
}

eng::Routine BossControl::move() {
  auto& rnd = engine().random;
  while (true) {
    // countboss includes this boss, so the fourth and fifth rest 1.8 s, later ones 1.3 s, and
    // earlier ones keep timemove as set.
    if (world(engine()).countboss >= 6)
      timemove = 1.3f;
    else if (world(engine()).countboss >= 4)
      timemove = 1.8f;
    roamStep(obj(), _pos, nextpoint, kRoamFrom, kRoamTo);
    // Must match the wait below, or the warning would peak at the wrong moment.
    burstAt_ = engine().time.time + 1;
    co_await eng::WaitForSeconds(1);
    burstAt_ = -1;
    update();  // the warning goes as the shots leave
    const int b = rnd.range(countBullet, countBullet + 2);
    // The bound is inclusive: b = 4 fires five shots, each from where the boss is at that moment.
    for (int i = 0; i <= b; ++i) {
      const eng::Vec3 p = obj().position();
      auto* shot = copyTemplate(scene(), "skilufo", {p.x, p.y + rnd.range(-0.3f, 0.3f), 0});
      if (shot) {
        if (auto* sr = shot->getComponent<eng::SpriteRenderer>()) sr->sortingOrder = i;
        shot->name = "skilufo";
        auto* mine = getComponent<enemyControl>();
        auto* theirs = shot->getComponent<enemyControl>();
        if (mine && theirs) theirs->dame = mine->dame;
      }
      co_await eng::WaitForSeconds(0.04);
    }
    co_await eng::WaitForSeconds(timemove);
  }
}

// ---- health bar and picture -------------------------------------------------------------------

void bossbarcontrol::onEnable() {
  lb = getComponent<eng::Image>();
  if (lb) lb->setFillAmount(1);
  auto* ec = par->getComponent<enemyControl>();
  if (!ec) throw eng::MissingReference("boss bar target has no enemyControl");
  maxvlue = vlue = ec->heart;
}

void bossbarcontrol::update() {
  auto* boss = par.get();
  // Tests the value stored by the last update, so a bar that has just reached zero is hidden one
  // update later.
  if (vlue <= 0 || !boss) {
    if (auto* p = obj().parent()) p->setActive(false);
    return;
  }
  auto* ec = boss->getComponent<enemyControl>();
  if (ec && vlue != ec->heart) {
    vlue = ec->heart;
    if (lb) lb->setFillAmount(ec->heart / maxvlue);
  }
}

void imgBossControl::onEnable() {
  SPr = getComponent<eng::Image>();
  const int i = bossLook(world(engine()).countboss);
  if (!SPr || i >= static_cast<int>(nameBoss.size()) || i >= static_cast<int>(SIZEZZ.size())) {
    engine().problem("boss picture: no look " + std::to_string(i));
    return;
  }
  SPr->size = {std::trunc(SIZEZZ[i].x), std::trunc(SIZEZZ[i].y)};
  SPr->sprite = nameBoss[i];
}

}  // namespace game
