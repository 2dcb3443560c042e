#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>

#include "app/harness.h"
#include "core/player_control.h"
#include "engine/objects/camera.h"
#include "engine/objects/engine.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_system.h"
#include "engine/services/ad_sdk.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "opponents/enemy_control.h"
#include "presentation/joystick_move.h"
#include "state/run_limits.h"
#include "state/world.h"

namespace app {

namespace {

using eng::Vec2;

// The joystick: the knob sits this far left of and below the finger (screen pixels). Plans
// count on a little under the hero's real top speed, so they stay reachable.
constexpr float kKnobOffset = 20;
constexpr float kRunMargin = 0.93f;

// Where the hero likes to stand: far left gives the most time to react; against a boss a few
// steps closer, so the beam reaches it.
constexpr float kHomeX = -4.6f;
constexpr float kBossX = -3.3f;
constexpr float kBeamReach = 9;

// Planning: how far ahead, in what steps, and the margins kept around every area.
constexpr float kHorizon = 1.7f;
constexpr float kPlanStep = 0.05f;
constexpr float kMarginX = 0.12f;
constexpr float kMarginY = 0.12f;
constexpr float kShieldWhen = 0.3f;  // seconds before a touch that nothing else avoids

// Lapses of attention: mean gap at skill 0 and length.
constexpr double kLapseGap = 5;
constexpr float kLapseMin = 2.0f, kLapseMax = 3.0f;

constexpr float kShotDamage = 10, kKaltorShotDamage = 20;
constexpr float kPickupDrift = 3.5f;

// Frames between the ad's close control coming up and the finger on it.
constexpr long kAdReactionFrames = 30;

bool controlActive(Harness& h, const char* name) {
  eng::GameObject* o = h.engine().scene().find(name);
  if (!o) return false;
  if (auto* b = o->getComponent<eng::Button>(); b && !b->interactable) return false;
  return true;
}

Vec2 halfExtents(eng::GameObject& o) {
  if (auto* c = o.getComponent<eng::CircleCollider2D>()) {
    const float r = c->radius * std::fabs(o.lossyScale().x);
    return {r, r};
  }
  if (auto* b = o.getComponent<eng::BoxCollider2D>())
    return {b->size.x * 0.5f * std::fabs(o.lossyScale().x),
            b->size.y * 0.5f * std::fabs(o.lossyScale().y)};
  return {0.4f, 0.4f};
}

}  // namespace

AutoPlayer::AutoPlayer(uint64_t seed, float skill)
    : rng_(seed * 6364136223846793005ULL + 1442695040888963407ULL),
      skill_(std::clamp(skill, 0.0f, 1.0f)) {}

void AutoPlayer::planLapse() {
  if (skill_ >= 1) {
    nextLapse_ = std::numeric_limits<double>::infinity();
    return;
  }
  const double meanGap = kLapseGap / (1 - skill_);
  nextLapse_ = now_ - meanGap * std::log(std::max(1e-6f, rand01()));
}

float AutoPlayer::rand01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 7;
  rng_ ^= rng_ << 17;
  return static_cast<float>(rng_ % 1000000) / 1000000.0f;
}

void AutoPlayer::dropFingers(Harness& h) {
  auto& in = h.engine().input;
  if (stickDown_) in.fingerCancel(kStickFinger);
  if (buttonLift_ > 0) in.fingerCancel(kButtonFinger);
  if (shieldHeld_) in.fingerCancel(kShieldFinger);
  stickDown_ = shieldHeld_ = false;
  buttonLift_ = 0;
}

void AutoPlayer::step(Harness& h) {
  ++frame_;
  auto& e = h.engine();
  const std::string& name = e.scene().name();
  if (name != scene_) {
    // A new scene: every finger the player held went with the old one.
    if (scene_ == "play") finishRun(h);
    dropFingers(h);
    scene_ = name;
    sceneFrames_ = 0;
    overSince_ = -1;
  }
  ++sceneFrames_;
  if (buttonLift_ > 0 && --buttonLift_ == 0) e.input.fingerUp(kButtonFinger, buttonPos_);
  if (e.ads().overlayOpen()) {
    // The death's interstitial comes up at once: the run is over all the same.
    if (name == "play" && (game::world().run.die || !e.scene().find("Hero"))) finishRun(h);
    closeAd(h);
    return;
  }
  closeSeenAt_ = -1;
  // A key is let go whatever scene its press led to, so the next press is a press again.
  if (escapeLift_ > 0 && --escapeLift_ == 0) e.input.keyEvent(eng::KeyCode::Escape, false);
  if (!e.pendingScene().empty()) return;
  if (name == "play")
    play(h);
  else if (name == "Menu")
    menu(h);
  else if (name == "shop")
    shop(h);
}

// A full screen ad: the game under it has let go of every finger. Wait for the close control and
// press it after a moment, as a person does who has seen it come up.
void AutoPlayer::closeAd(Harness& h) {
  dropFingers(h);
  auto c = h.controlCenter(Harness::kAdCloseControl);
  if (!c) return;
  if (closeSeenAt_ < 0) closeSeenAt_ = frame_;
  if (frame_ - closeSeenAt_ < kAdReactionFrames) return;
  auto& in = h.engine().input;
  if (buttonLift_ > 0 || in.fingerIsDown(kButtonFinger)) return;
  buttonPos_ = *c;
  in.fingerDown(kButtonFinger, buttonPos_);
  buttonLift_ = 2;
  lastTapFrame_ = frame_;
  closeSeenAt_ = -1;
  ++adsClosed_;
}

bool AutoPlayer::tap(Harness& h, const char* control) {
  auto& in = h.engine().input;
  if (buttonLift_ > 0 || in.fingerIsDown(kButtonFinger)) return false;
  if (frame_ - lastTapFrame_ < 4) return false;  // a finger needs a moment between taps
  if (!controlActive(h, control)) return false;
  auto c = h.controlCenter(control);
  if (!c) return false;
  buttonPos_ = *c;
  in.fingerDown(kButtonFinger, buttonPos_);
  buttonLift_ = 2;
  lastTapFrame_ = frame_;
  ++taps_[control];
  return true;
}

void AutoPlayer::menu(Harness& h) {
  if (sceneFrames_ < 40) return;
  if (tap(h, "GDPROkButton")) return;
  // The how-to panel, should it come up before PLAY is pressed: closed, as a person would.
  if (tap(h, "TutorialClose")) return;
  if (sceneFrames_ % 30 == 0) tap(h, "PlayButton");
}

void AutoPlayer::shop(Harness& h) {
  // Spend what there is, one purchase a second, then go back to the menu.
  if (sceneFrames_ < 60) return;
  if (sceneFrames_ < 420) {
    if (sceneFrames_ % 60 == 0) {
      const char* rows[] = {"BuyHp", "BuyMana", "BuyKaltor"};
      tap(h, rows[(sceneFrames_ / 60) % 3]);
    }
    return;
  }
  // The back key; pressed again now and then should a press go unheard.
  if ((sceneFrames_ - 420) % 120 == 0 && escapeLift_ == 0) {
    h.engine().input.keyEvent(eng::KeyCode::Escape, true);
    escapeLift_ = 2;
  }
}

void AutoPlayer::steer(Harness& h, Vec2 dir) {
  auto& in = h.engine().input;
  if (!stickDown_) {
    // Put the finger down where the knob stays centred; from there every move is a drag.
    auto c = h.controlCenter("Joystick");
    if (auto* js = game::world().joystickMove.get()) c = js->center();
    if (!c || in.fingerIsDown(kStickFinger)) return;
    stickRest_ = *c + Vec2{kKnobOffset, kKnobOffset};
    stickAt_ = stickRest_;
    in.fingerDown(kStickFinger, stickRest_);
    stickDown_ = true;
    return;
  }
  const float len = std::hypot(dir.x, dir.y);
  if (len > 1) dir = dir * (1.0f / len);
  // Below the drag threshold the knob would not follow: a small wish is a small push.
  Vec2 at = stickRest_ + dir * knobTravel_;
  at = {std::round(at.x), std::round(at.y)};
  if (std::hypot(at.x - stickAt_.x, at.y - stickAt_.y) < 0.5f) return;
  stickAt_ = at;
  in.fingerMove(kStickFinger, at);
}

void AutoPlayer::releaseStick(Harness& h) {
  if (!stickDown_) return;
  h.engine().input.fingerUp(kStickFinger, stickAt_);
  stickDown_ = false;
}

void AutoPlayer::holdShield(Harness& h, bool on) {
  auto& in = h.engine().input;
  if (on == shieldHeld_) return;
  if (on) {
    auto c = h.controlCenter("DeffenceButton");
    if (!c || in.fingerIsDown(kShieldFinger)) return;
    shieldPos_ = *c;
    in.fingerDown(kShieldFinger, shieldPos_);
    shieldHeld_ = true;
    shieldPressedAt_ = now_;
    ++uses_["DeffenceButton"];
    ++taps_["DeffenceButton"];
  } else {
    in.fingerUp(kShieldFinger, shieldPos_);
    shieldHeld_ = false;
    shieldReleasedAt_ = now_;
  }
}

void AutoPlayer::startRun(Harness&) {
  runOpen_ = true;
  ++runsStarted_;
  shopped_ = false;
  uses_.clear();
  taps_.clear();
  dragonsSeen_.clear();
  for (const char* b : {"Skill1Button", "Skill2Button", "SkillVexaButton", "SkillUltimateButton",
                        "KaltorButton", "DeffenceButton"})
    uses_[b] = 0;
  runStart_ = now_;
  runFrames_ = 0;
  lastStt_ = static_cast<int>(game::PlayerControl::status::run);
  skill1ReleasedAt_ = lastDragon_ = shieldReleasedAt_ = shieldPressedAt_ = -100;
  lastHeart_ = minHeart_ = game::world().run.heart;
  damageTaken_ = 0;
  targetY_ = -0.3f;
  lapseUntil_ = -1;
  lapses_ = 0;
  planLapse();
}

nlohmann::json AutoPlayer::currentRunJson(Harness&) const {
  if (!runOpen_) return nlohmann::json::object();
  nlohmann::json r;
  r["score"] = game::world().run.score;
  r["countEnemy"] = game::world().run.countEnemy;
  r["countBossdie"] = game::world().run.countBossdie;
  r["countUFO"] = game::world().run.countUFO;
  r["countKaltor"] = game::world().run.countKaltor;
  r["uses"] = uses_;
  r["taps"] = taps_;
  r["frames"] = runFrames_;
  r["seconds"] = static_cast<double>(runFrames_) / 60.0;
  r["damageTaken"] = damageTaken_;
  r["lowestHeart"] = minHeart_;
  r["lapses"] = lapses_;
  return r;
}

void AutoPlayer::finishRun(Harness& h) {
  if (!runOpen_) return;
  nlohmann::json r = currentRunJson(h);
  // The run state the game reports, where it offers one, has the last word on the counters.
  nlohmann::json run = h.runStateHook ? h.runStateHook() : nlohmann::json::object();
  for (const char* k : {"score", "countEnemy", "countBossdie", "countUFO", "countKaltor"})
    if (run.is_object() && run.contains(k)) r[k] = run[k];
  r["uses"]["KaltorButton"] = r["countKaltor"];
  r["ended"] = scene_ == "play" ? "death" : "left";
  // The game as the run left it: a replay that reproduces the run reproduces this too.
  r["digest"] = digestText(h.digest());
  runOpen_ = false;
  runs_.push_back(r);
}

// ---- the field ----------------------------------------------------------------------------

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
  const float maxHeart = std::max(1.0f, game::maxHeart(100));
  const float maxMana = std::max(1.0f, game::maxMana(200));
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

// Chooses the height to run at: every height the hero can reach is tried along the path it
// would take there, against where each opponent will be; touches cost, pickups and a clear
// line of fire pay. *hitSoon gets the time of the first touch left on the chosen path.
float AutoPlayer::planY(Vec2 hp, Vec2 half, float* hitSoon) {
  auto* pc = game::PlayerControl::current();
  const eng::Rect view = pc ? pc->viewRect() : eng::Rect{-6.4f, -3.6f, 12.8f, 7.2f};
  const float lo = view.y + half.y + 0.02f, hi = view.y + view.h - half.y - 0.02f;
  const bool powered = pc && pc->_kal == game::PlayerControl::kaltor::kaltor;
  const bool canShoot = powered || game::world().run.mana >= 8;
  // The shield stays up a second after its release; one held now is let go soon.
  const double shieldEnd = shieldHeld_ ? now_ + 1.0 : shieldReleasedAt_ + 1.0;
  float best = hp.y, bestCost = std::numeric_limits<float>::infinity(), bestHit = 99;
  const int steps = static_cast<int>(kHorizon / kPlanStep);
  // Where each thing is at each step does not depend on the height tried, so the horizontal
  // half of every touch test is done once here: per step, the things level with the hero.
  const size_t nt = threats_.size();
  planSteps_.clear();
  planNear_.clear();
  for (int k = 0; k <= steps; ++k) {
    PlanStep st;
    st.t = k * kPlanStep;
    st.weight = 1.6f - 0.5f * st.t / kHorizon;  // the sooner the worse: a late one may be dodged
    st.shielded = now_ + st.t < shieldEnd - 0.03;
    st.first = static_cast<int>(planNear_.size());
    for (size_t i = 0; i < nt; ++i) {
      const Thing& th = threats_[i];
      const float dx = th.pos.x + th.vel.x * st.t - hp.x;
      PlanNear near;
      near.index = static_cast<int>(i);
      near.y = th.pos.y;
      near.t = st.t;
      if (st.shielded) {
        // The shield takes whatever enters its circle, at its own small price.
        const float r = shieldRadius_ + std::max(th.half.x, th.half.y) + 0.05f;
        if (dx * dx > r * r) continue;
        near.kind = PlanNear::Shielded;
        near.dx2 = dx * dx;
        near.r2 = r * r;
        near.price = 3 * st.weight;
        planNear_.push_back(near);
      } else if (std::fabs(dx) <= half.x + th.half.x + kMarginX) {
        near.kind = PlanNear::Threat;
        near.reach = half.y + th.half.y + kMarginY;
        near.price = (th.damage + 4) * st.weight;
        planNear_.push_back(near);
      }
    }
    for (size_t j = 0; j < pickups_.size(); ++j) {
      const Pickup& p = pickups_[j];
      const float x = p.pos.x - kPickupDrift * st.t;
      if (std::fabs(x - hp.x) <= half.x + p.radius) {
        PlanNear near;
        near.kind = PlanNear::Pickup;
        near.index = static_cast<int>(nt + j);
        near.t = st.t;
        near.y = p.pos.y;
        near.reach = half.y + p.radius - 0.05f;
        near.price = p.value * (1 - 0.4f * st.t / kHorizon);
        planNear_.push_back(near);
      }
    }
    st.last = static_cast<int>(planNear_.size());
    // A step with nothing level with the hero adds nothing to any height's cost.
    if (st.last > st.first) planSteps_.push_back(st);
  }
  // Opponents ahead that a line of fire could pay for; which of them line up depends on the
  // height, the list does not.
  planAim_.clear();
  if (canShoot)
    for (const Thing& th : threats_)
      if (!(th.pos.x < hp.x + 1.5f || th.pos.x > view.x + view.w + 0.2f) && !th.shot)
        planAim_.push_back(&th);
  // The heights tried, lowest first.
  planHeights_.clear();
  for (float c = lo; c <= hi + 1e-3f; c += 0.15f) planHeights_.push_back(c);
  const int nc = static_cast<int>(planHeights_.size());
  // Which heights touch what, step by step. At a given step the hero's place is a clamp of the
  // height tried, so it only grows with the height, and each touch test holds for one stretch
  // of neighbouring heights: a few tests find its ends, where trying every height ran the test
  // for each. A height takes only the first touch of each thing, in the order the steps and
  // their entries come, and adds the prices in that order, as one height's pass over the steps
  // would: each height's cost is summed as its touches are found, which keeps that order.
  const size_t nthings = nt + pickups_.size();
  planDone_.assign(nthings * static_cast<size_t>(nc), 0);
  planCost_.resize(static_cast<size_t>(nc));
  planFirstHit_.assign(static_cast<size_t>(nc), 99);
  for (int k = 0; k < nc; ++k) {
    const float c = planHeights_[k];
    float cost = 0.35f * std::fabs(c - hp.y);
    if (std::fabs(c - targetY_) < 0.2f) cost -= 0.4f;  // keep to a plan rather than dither
    planCost_[k] = cost;
  }
  auto take = [&](const PlanNear& near, int k) {
    const size_t slot = static_cast<size_t>(near.index) * nc + k;
    if (planDone_[slot]) return;
    planDone_[slot] = 1;
    switch (near.kind) {
      case PlanNear::Pickup:
        planCost_[k] -= near.price;
        break;
      case PlanNear::Shielded:
        planCost_[k] += near.price;
        break;
      case PlanNear::Threat:
        planFirstHit_[k] = std::min(planFirstHit_[k], near.t);
        planCost_[k] += near.price;
        break;
    }
  };
  // Every place below is then a number too (a clamp of a height between numbers).
  const bool finite = std::isfinite(hp.y) && std::isfinite(heroRun_) && std::isfinite(heroBoxY_) &&
                      std::isfinite(lo) && std::isfinite(hi);
  for (const PlanStep& st : planSteps_) {
    const float t = st.t;
    // Where the hero is at this step when heading for height k, as one height's pass finds it.
    auto yAt = [&](int k) {
      const float dy = planHeights_[k] - hp.y;
      return hp.y + std::copysign(std::min(std::fabs(dy), heroRun_ * t), dy);
    };
    for (int n = st.first; n < st.last; ++n) {
      const PlanNear& near = planNear_[n];
      auto touches = [&](int k) {
        if (near.kind == PlanNear::Shielded) {
          const float ey = near.y - yAt(k);
          return !(near.dx2 + ey * ey > near.r2);
        }
        return !(std::fabs(near.y - (yAt(k) + heroBoxY_)) > near.reach);
      };
      // The first height in [a, b) where `pred` turns true; pred must hold from there on.
      auto firstOf = [](int a, int b, auto&& pred) {
        while (a < b) {
          const int m = a + (b - a) / 2;
          if (pred(m))
            b = m;
          else
            a = m + 1;
        }
        return a;
      };
      int k1 = 0, k2 = -1;  // the heights that touch, [k1, k2]
      const bool plain = finite && std::isfinite(near.y) && std::isfinite(near.reach) &&
                         std::isfinite(near.dx2) && std::isfinite(near.r2);
      if (!plain) {
        // Not numbers somewhere: no order to rely on; every height in turn.
        for (int k = 0; k < nc; ++k)
          if (touches(k)) take(near, k);
        continue;
      }
      if (near.kind == PlanNear::Shielded) {
        // The vertical gap shrinks up to the first height past the thing, then grows.
        const int past = firstOf(0, nc, [&](int k) { return near.y - yAt(k) < 0; });
        k1 = firstOf(0, past, touches);
        k2 = firstOf(past, nc, [&](int k) { return !touches(k); }) - 1;
      } else {
        k1 = firstOf(0, nc, [&](int k) { return near.y - (yAt(k) + heroBoxY_) <= near.reach; });
        k2 = firstOf(0, nc, [&](int k) { return near.y - (yAt(k) + heroBoxY_) < -near.reach; }) - 1;
      }
      for (int k = k1; k <= k2; ++k) take(near, k);
    }
  }
  for (int k = 0; k < nc; ++k) {
    const float c = planHeights_[k];
    float cost = planCost_[k];
    const float firstHit = planFirstHit_[k];
    // A line of fire: an opponent ahead level with the hand is worth standing for.
    const float handY = c + hand_.y;
    for (const Thing* th : planAim_) {
      if (std::fabs(th->pos.y - handY) > th->half.y + 0.1f) continue;
      cost -= th->big ? 3.0f : 0.8f;
    }
    if (cost < bestCost) {
      bestCost = cost;
      best = c;
      bestHit = firstHit;
    }
  }
  *hitSoon = bestHit;
  return best;
}

// ---- attacks --------------------------------------------------------------------------------

void AutoPlayer::attack(Harness& h, Vec2 hp) {
  using PC = game::PlayerControl;
  PC* pc = PC::current();
  if (!pc) return;
  const bool powered = pc->_kal == PC::kaltor::kaltor;
  const bool running = pc->_stt == PC::status::run;
  const float mana = game::world().run.mana;
  float fill = 1;
  if (auto* kb = pc->KaltorButton.get())
    if (auto* img = kb->getComponent<eng::Image>()) fill = img->fillAmount();
  const bool kaltorReady = !powered && running && fill <= 0 && mana >= 90;

  // What is in the line of fire.
  const eng::Rect view = pc->viewRect();
  const float right = view.x + view.w;
  const Vec2 hand = hp + hand_;
  int inLine = 0, inBand = 0, onScreen = 0;
  bool bossInLine = false, bossInReach = false;
  float need = 0;  // damage still needed by the nearest one in line, after shots in flight
  float nearest = 1e9f;
  const float shotDamage = powered ? kKaltorShotDamage : kShotDamage;
  for (const Thing& th : threats_) {
    if (th.pos.x > right + 0.3f || th.pos.x < hp.x) continue;
    if (!th.shot) ++onScreen;
    const float dy = std::fabs(th.pos.y - hand.y);
    if (th.pos.x < hand.x + 0.2f) continue;
    if (dy < 0.55f + th.half.y) ++inBand;
    if (dy > th.half.y + 0.12f) continue;
    if (th.shot && th.pos.x > hp.x + 7) continue;  // far shots are dodged, near ones shot down
    ++inLine;
    if (th.big) {
      bossInLine = true;
      if (th.pos.x - th.half.x < hand.x + kBeamReach) bossInReach = true;
    }
    if (th.pos.x < nearest) {
      nearest = th.pos.x;
      int flying = 0;
      for (const Vec2& s : myShots_)
        if (s.x > hand.x - 0.2f && s.x < th.pos.x && std::fabs(s.y - th.pos.y) < th.half.y + 0.2f)
          ++flying;
      need = th.heart - flying * shotDamage;
    }
  }

  // The transformation: when there is much to fight, or the mana would go to waste.
  if (kaltorReady && (boss_ || onScreen >= 2 || mana >= std::max(90.0f, game::maxMana(200) - 8))) {
    if (tap(h, "KaltorButton")) return;
  }
  if (shieldHeld_ || !pc->canHit() || !running) return;
  // A second attack too soon after a single shot's release is cut short by its return to run.
  const bool afterShot = now_ - skill1ReleasedAt_ < 0.36;

  if (powered) {
    if ((bossInLine || inBand >= 2) && now_ - lastDragon_ > 1.2 && tap(h, "SkillUltimateButton")) {
      lastDragon_ = now_;
      return;
    }
    if (afterShot) {
      if (inLine >= 1 && need > 0) tap(h, "Skill1Button");
      return;
    }
    if ((bossInReach || inLine >= 3) && tap(h, "SkillVexaButton")) return;
    if (inLine >= 2 && tap(h, "Skill2Button")) return;
    if (inLine >= 1 && need > 0) tap(h, "Skill1Button");
    return;
  }
  // Mana kept back for the transformation once its recharge is nearly over.
  const float reserve = fill < 0.2f ? 90 : 0;
  if (!afterShot) {
    if (mana >= 100 + reserve && (inBand >= 3 || (bossInLine && mana >= 150)) &&
        tap(h, "SkillUltimateButton"))
      return;
    if (mana >= 60 + reserve && (bossInReach || inLine >= 3) && tap(h, "SkillVexaButton")) return;
    if (mana >= 35 + reserve && (inLine >= 2 || bossInLine) && tap(h, "Skill2Button")) return;
  }
  // Single shots too leave the reserve alone, unless the one in line is close (closer still once
  // the transformation waits only for mana).
  const bool close = nearest - hp.x < (fill <= 0 ? 2.5f : 4.5f);
  if (mana >= 8 && (mana >= reserve + 8 || close) && inLine >= 1 && need > 0)
    tap(h, "Skill1Button");
}

void AutoPlayer::countUses(Harness& h) {
  using PC = game::PlayerControl;
  PC* pc = PC::current();
  if (!pc) return;
  const int stt = static_cast<int>(pc->_stt);
  if (stt != lastStt_) {
    if (pc->_stt == PC::status::skill1) ++uses_["Skill1Button"];
    if (pc->_stt == PC::status::skill2) ++uses_["Skill2Button"];
    if (pc->_stt == PC::status::skill3) ++uses_["SkillVexaButton"];
    if (lastStt_ == static_cast<int>(PC::status::skill1) && pc->_stt == PC::status::run)
      skill1ReleasedAt_ = now_;
    lastStt_ = stt;
  }
  for (auto& o : h.engine().scene().objects())
    if (o->name == "Naga" && !o->isDestroyed() && dragonsSeen_.emplace(o->id(), true).second)
      ++uses_["SkillUltimateButton"];
  uses_["KaltorButton"] = game::world().run.countKaltor;
  const float heart = game::world().run.heart;
  if (heart < lastHeart_) damageTaken_ += lastHeart_ - heart;
  lastHeart_ = heart;
  minHeart_ = std::min(minHeart_, heart);
}

// ---- the run --------------------------------------------------------------------------------

void AutoPlayer::gameOver(Harness& h) {
  releaseStick(h);
  holdShield(h, false);
  finishRun(h);
  if (!h.engine().scene().find("PanelOver")) return;
  if (overSince_ < 0) overSince_ = sceneFrames_;
  // Look at the panel for two seconds, then go again (now and then via the shop).
  if (sceneFrames_ - overSince_ > 120) {
    const bool viaShop = !shopped_ && runs_.size() % 3 == 2;
    if (tap(h, viaShop ? "ShopButton" : "ReplayButton")) {
      shopped_ = viaShop;
      overSince_ = -1;
    }
  }
}

void AutoPlayer::play(Harness& h) {
  auto& e = h.engine();
  now_ = e.time.time;
  eng::GameObject* hero = e.scene().find("Hero");
  if (!hero || game::world().run.die || !game::world().run.Player) {
    gameOver(h);
    return;
  }
  if (!runOpen_) startRun(h);
  overSince_ = -1;
  ++runFrames_;
  if (runFrames_ % 10 == 0) measureCover(h);
  countUses(h);

  // Looking away: the fingers stay as they are and nothing new is pressed.
  if (now_ >= nextLapse_) {
    lapseUntil_ = now_ + kLapseMin + (kLapseMax - kLapseMin) * rand01();
    ++lapses_;
    planLapse();
  }
  if (now_ < lapseUntil_) {
    if (shieldHeld_ && now_ - shieldPressedAt_ > 0.25) holdShield(h, false);
    return;
  }

  look(h, *hero);
  const Vec2 hp = hero->position().xy();
  float hitSoon = 99;
  const float y = planY(hp, heroHalf_, &hitSoon);
  targetY_ = y;
  const float x = boss_ && !boss_->shot ? kBossX : kHomeX;
  Vec2 dir;
  dir.y = std::clamp((y - hp.y) * 4.0f, -1.0f, 1.0f);
  const float room = std::sqrt(std::max(0.0f, 1 - dir.y * dir.y));
  dir.x = std::clamp((x - hp.x) * 2.5f, -room, room);
  steer(h, dir);

  // The shield when a touch is coming that the path cannot avoid. A quick press is enough: the
  // shield stays a second after the release, and attacks are free again meanwhile. It is raised
  // afresh only once an earlier release's hiding has passed (that hiding is not cancelled).
  if (shieldHeld_) {
    if (now_ - shieldPressedAt_ > 0.25) holdShield(h, false);
  } else if (hitSoon < kShieldWhen && now_ - shieldReleasedAt_ > 1.02) {
    holdShield(h, true);
  }
  attack(h, hp);
}

}  // namespace app
