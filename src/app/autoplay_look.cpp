// The built-in player's look at the field: the hero's own measures, the threats, the pickups
// and its shots in flight, as plain figures for planning.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "app/autoplay.h"
#include "app/field.h"
#include "app/harness.h"
#include "core/player_control.h"
#include "engine/loop/engine.h"
#include "engine/physics/physics2d.h"
#include "opponents/enemy_control.h"
#include "presentation/joystick_move.h"
#include "state/run_limits.h"
#include "state/world.h"

namespace app {

namespace {

// Plans count on a little under the hero's real top speed, so they stay reachable.
constexpr float kRunMargin = 0.93f;

}  // namespace

eng::Vec2 halfExtents(const eng::GameObject& o) {
  if (auto* c = o.getComponent<eng::CircleCollider2D>()) {
    const float r = c->radius * std::fabs(o.lossyScale().x);
    return {r, r};
  }
  if (auto* b = o.getComponent<eng::BoxCollider2D>())
    return {b->size.x * 0.5f * std::fabs(o.lossyScale().x),
            b->size.y * 0.5f * std::fabs(o.lossyScale().y)};
  return {0.4f, 0.4f};
}

void AutoPlayer::look(Harness& h, eng::GameObject& hero) {
  auto& sc = h.engine().scene();
  threats_.clear();
  pickups_.clear();
  myShots_.clear();
  boss_ = nullptr;
  if (auto* marker = hero.findChild("HandMarker")) hand_ = marker->localPosition.xy();
  if (auto* sh = hero.findChild("Deffence"))
    if (auto* c = sh->getComponent<eng::CircleCollider2D>()) shieldRadius_ = c->radius;
  if (auto* pc = hero.getComponent<game::PlayerControl>()) {
    if (auto* js = game::world().joystickMove.get(); js && js->radius() > 0) {
      knobTravel_ = js->radius() * 0.98f;
      heroRun_ = std::max(0.5f, js->radius() * pc->speed * kRunMargin);
    }
    const eng::Vec3 s = pc->size();
    if (s.x > 0 && s.y > 0) heroHalf_ = {s.x * 0.5f, s.y * 0.5f};
    // The box may sit off the hero's middle; the view still keeps the middle in.
    if (auto* b = hero.getComponent<eng::BoxCollider2D>()) heroBoxY_ = b->offset.y;
  }
  // One pass over the scene for every tag the player looks for.
  static const std::string kTags[] = {"enemy",   "gold", "bigcoin",    "daumau",
                                      "daumana", "dau",  "bulletskill"};
  constexpr size_t kTagCount = std::size(kTags);
  tagged_.resize(kTagCount);
  sc.findAllWithTags(kTags, kTagCount, tagged_.data());
  for (auto* t : tagged_[0]) {
    auto* ec = t->getComponent<game::enemyControl>();
    if (ec && ec->dead()) continue;
    Thing th;
    th.id = t->id();
    th.pos = t->position().xy();
    th.half = halfExtents(*t);
    th.damage = ec ? ec->dame : 10;
    th.heart = ec ? ec->heart : 10;
    th.big = t->name == "boss1" || t->name == "ufo1";
    th.shot = t->name == "skilufo";
    // Lane opponents and shots only drift left; the boss and the UFO hop, but between hops
    // they barely move, so plans take them as standing.
    th.vel = {th.big ? -0.3f : -(ec ? ec->Speed : 4.0f), 0};
    threats_.push_back(th);
  }
  for (auto& t : threats_)
    if (t.big && (!boss_ || t.pos.x < boss_->pos.x)) boss_ = &t;
  const float heart = game::world().run.heart, mana = game::world().run.mana;
  const float maxHeart = std::max(1.0f, game::maxHeart(h.engine(), 100));
  const float maxMana = std::max(1.0f, game::maxMana(h.engine(), 200));
  const float heartNeed = std::clamp(1 - heart / maxHeart, 0.0f, 1.0f);
  const float manaNeed = std::clamp(1 - mana / maxMana, 0.0f, 1.0f);
  auto add = [&](size_t tag, float value, float radius) {
    for (auto* g : tagged_[tag]) pickups_.push_back({g->position().xy(), radius, value});
  };
  add(1, 1.2f, 0.18f);
  add(2, 6.0f, 0.45f);
  add(3, 1 + 14 * heartNeed, 0.22f);
  add(4, 1 + 8 * manaNeed, 0.22f);
  add(5, 1 + 14 * heartNeed + 8 * manaNeed, 0.25f);
  for (auto* s : tagged_[6]) myShots_.push_back(s->position().xy());
}

}  // namespace app
