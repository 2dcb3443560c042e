// The built-in player's choice of height, against the plainest way to make it: every height
// tried in turn, walked step by step along its path, each thing's first touch taken. The
// planner's short cuts must choose the same height and the same first touch, to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "app/autoplay.h"
#include "app/harness.h"
#include "state/world.h"

namespace app {

// Checks a planned height against an exhaustive search over random fields. A Field holds one
// situation; plan() copies it into the player and runs the real planner, while plainPlan() works
// out the same choice from the Field alone. The test builds each field from a fixed seed, passes
// it to both and compares the two heights and the two first-touch times by their bits. One player
// serves every field, so plan() has to overwrite each input that a field can change.
struct PlanProbe {
  using Thing = AutoPlayer::Thing;
  using Pickup = AutoPlayer::Pickup;
  struct Field {
    std::vector<Thing> threats;
    std::vector<Pickup> pickups;
    eng::Vec2 hp, half{0.4f, 0.75f};
    double now = 10;
    bool shieldHeld = false;
    // Long before `now`, so by default the shield has run out: -100 + 1 ends at -99, well before
    // 10.
    double shieldReleasedAt = -100;
    float heroRun = 5.2f, heroBoxY = 0.1f, targetY = -0.3f, shieldRadius = 1.15f;
    eng::Vec2 hand{0.4f, 0.3f};
  };
  static float plan(AutoPlayer& p, Harness& h, const Field& f, float* hitSoon) {
    p.threats_ = f.threats;
    p.pickups_ = f.pickups;
    p.now_ = f.now;
    p.shieldHeld_ = f.shieldHeld;
    p.shieldReleasedAt_ = f.shieldReleasedAt;
    p.heroRun_ = f.heroRun;
    p.heroBoxY_ = f.heroBoxY;
    p.targetY_ = f.targetY;
    p.shieldRadius_ = f.shieldRadius;
    p.hand_ = f.hand;
    return p.planY(h, f.hp, f.half, hitSoon);
  }
};

}  // namespace app

namespace {

using app::PlanProbe;
using eng::Vec2;

// Each height's own pass over the steps, as the planner describes its sum: the default view (no
// hero in the scene), mana enough to shoot.
float plainPlan(const PlanProbe::Field& f, float* hitSoon) {
  constexpr float kHorizon = 1.7f, kPlanStep = 0.05f, kMarginX = 0.12f, kMarginY = 0.12f;
  constexpr float kPickupDrift = 3.5f;
  const eng::Rect view{-6.4f, -3.6f, 12.8f, 7.2f};
  const Vec2 hp = f.hp, half = f.half;
  const float lo = view.y + half.y + 0.02f, hi = view.y + view.h - half.y - 0.02f;
  // A held shield is counted on for one more second from now; a released one lasts a second from
  // its release.
  const double shieldEnd = f.shieldHeld ? f.now + 1.0 : f.shieldReleasedAt + 1.0;
  const int steps = static_cast<int>(kHorizon / kPlanStep);
  // 99 means no touch: it lies beyond the 1.7 look ahead. If no cost beats infinity, the hero's
  // present height stands.
  float best = hp.y, bestCost = std::numeric_limits<float>::infinity(), bestHit = 99;
  const size_t nt = f.threats.size();
  // Heights are reached by repeated adding, so rounding builds up in c. Computing lo + i * 0.15f
  // instead could change the last bits and fail the comparison.
  for (float c = lo; c <= hi + 1e-3f; c += 0.15f) {
    float cost = 0.35f * std::fabs(c - hp.y);
    if (std::fabs(c - f.targetY) < 0.2f) cost -= 0.4f;
    float firstHit = 99;
    // One flag per threat, then one per pickup from index nt on, so each thing counts only at its
    // first touch on this path.
    std::vector<char> done(nt + f.pickups.size(), 0);
    for (int k = 0; k <= steps; ++k) {
      const float t = k * kPlanStep;
      // Falls from 1.6 now to 1.1 at the horizon, so sooner touches cost more. A threat of damage
      // 10 met at t = 0.85 costs 14 * 1.35 = 18.9.
      const float weight = 1.6f - 0.5f * t / kHorizon;
      const bool shielded = f.now + t < shieldEnd - 0.03;
      const float dy = c - hp.y;
      // The hero runs towards c and stops there: from 0 to -1 at speed 5.2 it is at -0.52 after
      // 0.1 s and at -1 by 0.2 s.
      const float y = hp.y + std::copysign(std::min(std::fabs(dy), f.heroRun * t), dy);
      for (size_t i = 0; i < nt; ++i) {
        const auto& th = f.threats[i];
        const float dx = th.pos.x + th.vel.x * t - hp.x;
        if (shielded) {
          // The shield is a circle around y itself, without heroBoxY. A touch on it costs a flat 3
          // and uses up the thing's flag, but leaves firstHit alone.
          const float r = f.shieldRadius + std::max(th.half.x, th.half.y) + 0.05f;
          if (dx * dx > r * r) continue;
          const float ey = th.pos.y - y;
          if (dx * dx + ey * ey > r * r || done[i]) continue;
          done[i] = 1;
          cost += 3 * weight;
        } else if (std::fabs(dx) <= half.x + th.half.x + kMarginX) {
          const float reach = half.y + th.half.y + kMarginY;
          // The form of the test decides what NaN does: a NaN height is not greater than reach, so
          // it counts as a touch, while a NaN dx fails the `<=` above and does not.
          if (std::fabs(th.pos.y - (y + f.heroBoxY)) > reach || done[i]) continue;
          done[i] = 1;
          firstHit = std::min(firstHit, t);
          cost += (th.damage + 4) * weight;
        }
      }
      for (size_t j = 0; j < f.pickups.size(); ++j) {
        const auto& p = f.pickups[j];
        const float x = p.pos.x - kPickupDrift * t;
        if (!(std::fabs(x - hp.x) <= half.x + p.radius)) continue;
        const float reach = half.y + p.radius - 0.05f;
        if (std::fabs(p.pos.y - (y + f.heroBoxY)) > reach || done[nt + j]) continue;
        done[nt + j] = 1;
        // Sooner is worth more: value 10 taken at t = 0.85 gives 10 * 0.8 = 8.
        cost -= p.value * (1 - 0.4f * t / kHorizon);
      }
    }
    // Shots are judged from the final height c, not from the path. Each target ahead that lines up
    // with the hand lowers the cost.
    const float handY = c + f.hand.y;
    for (const auto& th : f.threats) {
      if (th.pos.x < hp.x + 1.5f || th.pos.x > view.x + view.w + 0.2f || th.shot) continue;
      if (std::fabs(th.pos.y - handY) > th.half.y + 0.1f) continue;
      cost -= th.big ? 3.0f : 0.8f;
    }
    // Strictly less, so on a tie the lowest height wins, as the scan starts at lo.
    if (cost < bestCost) {
      bestCost = cost;
      best = c;
      bestHit = firstHit;
    }
  }
  *hitSoon = bestHit;
  return best;
}

// Comparing bits tells 0.0 from -0.0 and lets identical NaNs match, neither of which float
// equality does.
uint32_t bits(float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

TEST(AutoPlayPlan, ChoosesAsEveryHeightsOwnPassWould) {
  app::Harness h(app::Harness::testConfig());
  // plainPlan always counts the gain from shooting, so the planner must have mana for it too.
  game::world(h.engine()).run.mana = 50;
  app::AutoPlayer player(1);
  std::mt19937 rng(7);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Kinds of field: plain crowds, things coming from behind or standing, the shield up or
  // going down within the look ahead, a slow or standing hero, and figures that are not numbers.
  enum Kind { Crowd, Both, Shield, Slow, Odd, Kinds };
  int chosenDiffer = 0;
  for (int n = 0; n < 3000; ++n) {
    const Kind kind = static_cast<Kind>(n % Kinds);
    PlanProbe::Field f;
    f.hp = {uni(-6, 2), uni(-2.8f, 2.8f)};
    f.targetY = uni(-3, 3);
    f.now = uni(0, 100);
    if (kind == Shield) {
      f.shieldHeld = n % 2 == 0;
      f.shieldReleasedAt = f.now - uni(-0.2f, 1.5f);
    }
    if (kind == Slow) f.heroRun = n % 3 == 0 ? 0 : uni(0, 1);
    // The cast truncates, so some fields have no threats or no pickups at all.
    const int threats = static_cast<int>(uni(0, 14)), pickups = static_cast<int>(uni(0, 8));
    for (int i = 0; i < threats; ++i) {
      PlanProbe::Thing th;
      th.pos = {uni(-8, 10), uni(-3.6f, 3.6f)};
      th.vel = {kind == Both ? uni(-8, 8) : -uni(0, 8), 0};
      if (kind == Both && i % 4 == 0) th.vel.x = 0;
      th.half = {uni(0.1f, 1), uni(0.1f, 1)};
      th.damage = uni(0, 30);
      th.big = i % 7 == 3;
      th.shot = i % 5 == 1;
      if (kind == Odd) {
        float* odd[] = {&th.pos.x, &th.pos.y, &th.vel.x, &th.half.x, &th.half.y};
        const float what[] = {nan, inf, -inf, 1e30f, -1e30f};
        // Every second threat gets one odd figure. n is 4, 9, 14 and so on here, so i picks the
        // member, and n / 5 shifts which value it gets: at n = 4, threat 0 gets a NaN half.y and
        // threat 2 a pos.y of -inf.
        if (i % 2 == 0) *odd[(n + i) % 5] = what[(n / 5 + i) % 5];
      }
      f.threats.push_back(th);
    }
    for (int j = 0; j < pickups; ++j)
      f.pickups.push_back({{uni(-7, 12), uni(-3.6f, 3.6f)}, uni(0.1f, 0.5f), uni(0.5f, 15)});
    if (kind == Odd && n % 10 == 4) f.hp.x = nan;
    // -1 is neither a touch time nor 99, so a planner that leaves hitSoon unwritten fails the
    // comparison.
    float hitPlan = -1, hitPlain = -1;
    const float plan = PlanProbe::plan(player, h, f, &hitPlan);
    const float plain = plainPlan(f, &hitPlain);
    ASSERT_EQ(bits(plan), bits(plain))
        << "field " << n << " (kind " << kind << "): " << plan << " against " << plain;
    ASSERT_EQ(bits(hitPlan), bits(hitPlain)) << "field " << n;
    if (plan != f.hp.y) ++chosenDiffer;
  }
  // The fields make the planner move the hero, not only keep it where it is.
  EXPECT_GT(chosenDiffer, 1000);
}

}  // namespace
