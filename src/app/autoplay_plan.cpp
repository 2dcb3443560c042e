// The built-in player's choices: the height to run at, planned a moment ahead against where
// every threat and pickup will be, and which attack to press.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/autoplay.h"
#include "app/harness.h"
#include "core/player_control.h"
#include "engine/loop/engine.h"
#include "engine/ui/ui.h"
#include "state/attack_figures.h"
#include "state/run_limits.h"
#include "state/world.h"

namespace app {

namespace {

using eng::Vec2;

// Planning: how far ahead, in what steps, and the margins kept around every area.
constexpr float kHorizon = 1.7f;
constexpr float kPlanStep = 0.05f;
constexpr float kMarginX = 0.12f;
constexpr float kMarginY = 0.12f;
constexpr float kPickupDrift = 3.5f;

}  // namespace

// Chooses the height to run at: every height the hero can reach is tried along the path it
// would take there, against where each opponent will be; touches cost, pickups and a clear
// line of fire pay. *hitSoon gets the time of the first touch left on the chosen path.
float AutoPlayer::planY(Harness& h, Vec2 hp, Vec2 half, float* hitSoon) {
  auto* pc = game::PlayerControl::current(h.engine());
  const eng::Rect view = pc ? pc->viewRect() : eng::Rect{-6.4f, -3.6f, 12.8f, 7.2f};
  const float lo = view.y + half.y + 0.02f, hi = view.y + view.h - half.y - 0.02f;
  const bool powered = pc && pc->_kal == game::PlayerControl::kaltor::kaltor;
  const bool canShoot = powered || game::world(h.engine()).run.mana >= 8;
  // The shield stays up a second after its release; one held now is let go soon.
  const double shieldEnd = shieldHeld_ ? now_ + 1.0 : shieldReleasedAt_ + 1.0;
  float best = hp.y, bestCost = std::numeric_limits<float>::infinity(), bestHit = 99;
  const int steps = static_cast<int>(kHorizon / kPlanStep);
  // Where each thing is at each step does not depend on the height tried, so the horizontal
  // half of every touch test is done once here: per step, the things level with the hero.
  const size_t nt = threats_.size();
  const int nsteps = steps + 1;
  planStepT_.resize(static_cast<size_t>(nsteps));
  int shieldSteps = 0;  // the steps still under the shield: the first ones, as time only grows
  for (int k = 0; k < nsteps; ++k) {
    planStepT_[k] = k * kPlanStep;
    if (shieldSteps == k && now_ + planStepT_[k] < shieldEnd - 0.03) ++shieldSteps;
  }
  // A thing's distance from the hero along x only grows or only shrinks from step to step (the
  // same sums of the same growing time), so the steps it is level at make one unbroken stretch
  // under the shield and one after it. A stretch is looked for from its first step and ends at
  // the first step past it; one that the first and the last step of its part both miss on the
  // same side is empty. Should a figure not be a number the order proves nothing, and every
  // step is tried.
  planReach_.clear();
  auto stretch = [&](int index, int lo, int hi, bool ordered, bool none, auto&& level) {
    if (lo >= hi || none) return;
    Reach r{index, hi, hi - 1};
    for (int k = lo; k < hi; ++k)
      if (level(k)) {
        if (r.first == hi) r.first = k;
        r.last = k;
      } else if (ordered && r.first != hi) {
        break;
      }
    if (r.first <= r.last) planReach_.push_back(r);
  };
  const bool hpFinite = std::isfinite(hp.x);
  for (size_t i = 0; i < nt; ++i) {
    const Thing& th = threats_[i];
    auto dxAt = [&](int k) { return th.pos.x + th.vel.x * planStepT_[k] - hp.x; };
    const float r = shieldRadius_ + std::max(th.half.x, th.half.y) + 0.05f;
    const float w = half.x + th.half.x + kMarginX;
    const bool moves = hpFinite && std::isfinite(th.pos.x) && std::isfinite(th.vel.x);
    const int index = static_cast<int>(i);
    if (shieldSteps > 0) {
      // The shield takes whatever enters its circle.
      const bool ordered = moves && std::isfinite(r);
      const float d0 = dxAt(0), d1 = dxAt(shieldSteps - 1);
      const bool none = ordered && d0 * d0 > r * r && d1 * d1 > r * r &&
                        ((d0 > 0 && d1 > 0) || (d0 < 0 && d1 < 0));
      stretch(index, 0, shieldSteps, ordered, none, [&](int k) {
        const float dx = dxAt(k);
        return !(dx * dx > r * r);
      });
    }
    if (shieldSteps < nsteps) {
      const bool ordered = moves && std::isfinite(w);
      const float d0 = dxAt(shieldSteps), d1 = dxAt(nsteps - 1);
      const bool none = ordered && ((d0 > w && d1 > w) || (d0 < -w && d1 < -w));
      stretch(index, shieldSteps, nsteps, ordered, none,
              [&](int k) { return std::fabs(dxAt(k)) <= w; });
    }
  }
  for (size_t j = 0; j < pickups_.size(); ++j) {
    const Pickup& p = pickups_[j];
    auto dxAt = [&](int k) { return p.pos.x - kPickupDrift * planStepT_[k] - hp.x; };
    const float w = half.x + p.radius;
    const bool ordered = hpFinite && std::isfinite(p.pos.x) && std::isfinite(w);
    const float d0 = dxAt(0), d1 = dxAt(nsteps - 1);
    const bool none = ordered && ((d0 > w && d1 > w) || (d0 < -w && d1 < -w));
    stretch(static_cast<int>(nt + j), 0, nsteps, ordered, none,
            [&](int k) { return std::fabs(dxAt(k)) <= w; });
  }
  // The entries, step by step and, in a step, in the things' order.
  planSteps_.clear();
  planNear_.clear();
  for (int k = 0; k < nsteps && !planReach_.empty(); ++k) {
    PlanStep st;
    st.t = planStepT_[k];
    st.weight = 1.6f - 0.5f * st.t / kHorizon;  // the sooner the worse: a late one may be dodged
    st.shielded = k < shieldSteps;
    st.first = static_cast<int>(planNear_.size());
    for (const Reach& r : planReach_) {
      if (k < r.first || k > r.last) continue;
      // Filled in place: a copy put together field by field and then moved as a whole costs
      // more than all the rest of the entry.
      PlanNear& near = planNear_.emplace_back();
      near.index = r.index;
      near.t = st.t;
      if (static_cast<size_t>(r.index) >= nt) {
        const Pickup& p = pickups_[r.index - nt];
        near.kind = PlanNear::Pickup;
        near.y = p.pos.y;
        near.reach = half.y + p.radius - 0.05f;
        near.price = p.value * (1 - 0.4f * st.t / kHorizon);
      } else if (const Thing& th = threats_[r.index]; st.shielded) {
        // ... at its own small price.
        const float dx = th.pos.x + th.vel.x * st.t - hp.x;
        const float rr = shieldRadius_ + std::max(th.half.x, th.half.y) + 0.05f;
        near.kind = PlanNear::Shielded;
        near.y = th.pos.y;
        near.dx2 = dx * dx;
        near.r2 = rr * rr;
        near.price = 3 * st.weight;
      } else {
        near.kind = PlanNear::Threat;
        near.y = th.pos.y;
        near.reach = half.y + th.half.y + kMarginY;
        near.price = (th.damage + 4) * st.weight;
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
  planDoneLo_.assign(nthings, 0);
  planDoneHi_.assign(nthings, -1);
  planGuess1_.assign(nthings, -1);
  planGuess2_.assign(nthings, -1);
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
  // Heights [k1, k2] in turn. A thing's touches at neighbouring steps mostly overlap: the
  // stretch of heights it has all taken already is passed over.
  auto takeAll = [&](const PlanNear& near, int k1, int k2) {
    if (k1 > k2) return;
    int& lo = planDoneLo_[near.index];
    int& hi = planDoneHi_[near.index];
    for (int k = k1; k <= std::min(k2, lo - 1); ++k) take(near, k);
    for (int k = std::max(k1, hi + 1); k <= k2; ++k) take(near, k);
    if (lo > hi || (k1 <= hi + 1 && k2 >= lo - 1)) {
      lo = lo > hi ? k1 : std::min(lo, k1);
      hi = std::max(hi, k2);
    } else if (k2 - k1 > hi - lo) {
      lo = k1;
      hi = k2;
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
      // The same, looked for outwards from guess g first: from one step to the next a thing's
      // first and last touching heights mostly move by a height or two, if at all. The first
      // height where pred holds is one height however it is found.
      auto firstNear = [&firstOf](int a, int b, int g, auto&& pred) {
        if (g >= a && g < b) {
          if (pred(g)) {
            b = g;
            for (int d = 1; g - d >= a; d *= 2) {
              if (!pred(g - d)) {
                a = g - d + 1;
                break;
              }
              b = g - d;
            }
          } else {
            a = g + 1;
            for (int d = 1; g + d < b; d *= 2) {
              if (pred(g + d)) {
                b = g + d;
                break;
              }
              a = g + d + 1;
            }
          }
        }
        return firstOf(a, b, pred);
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
        int& g1 = planGuess1_[near.index];
        int& g2 = planGuess2_[near.index];
        g1 = firstNear(0, nc, g1,
                       [&](int k) { return near.y - (yAt(k) + heroBoxY_) <= near.reach; });
        g2 = firstNear(0, nc, g2,
                       [&](int k) { return near.y - (yAt(k) + heroBoxY_) < -near.reach; });
        k1 = g1;
        k2 = g2 - 1;
      }
      takeAll(near, k1, k2);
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
  PC* pc = PC::current(h.engine());
  if (!pc) return;
  const bool powered = pc->_kal == PC::kaltor::kaltor;
  const bool running = pc->_stt == PC::status::run;
  const float mana = game::world(h.engine()).run.mana;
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
  const float shotDamage = powered ? game::attacks::kKaltorShotDamage : game::attacks::kShotDamage;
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
      if (th.pos.x - th.half.x < hand.x + game::attacks::kBeamLength) bossInReach = true;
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
  if (kaltorReady &&
      (boss_ || onScreen >= 2 || mana >= std::max(90.0f, game::maxMana(h.engine(), 200) - 8))) {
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

}  // namespace app
