/*
 * Plays the game as a beginner would, pressing fingers on the same input state that touches feed.
 * step() counts its waits in calls, one per frame, and takes one path: closing an ad, the menu, or
 * play(), which dodges, shields and fires on a delayed view of the threats. Stick, buttons and
 * shield have a finger each, and the fields tracking them must agree with what the input was told,
 * so liftFingers() resets both together. Button taps and shield raises share one minimum gap
 * through lastTap_.
 */
#include "app/novice.h"

#include <algorithm>
#include <cmath>

#include "app/field.h"
#include "app/harness.h"
#include "core/player_control.h"
#include "engine/loop/engine.h"
#include "engine/physics/physics2d.h"
#include "engine/services/ad_sdk.h"
#include "engine/ui/ui.h"
#include "opponents/enemy_control.h"
#include "presentation/joystick_move.h"
#include "state/world.h"

namespace app {

namespace {

using eng::Vec2;

constexpr float kKnobOffset = 20;  // the knob sits this far left of and below the finger
constexpr float kHomeY = -0.3f;    // where the newcomer drifts back to when nothing comes
constexpr float kWatchAhead = 6;   // world units ahead in which a threat is noticed
constexpr float kShieldAt = 1.7f;  // centre distance at which the shield goes up
constexpr long kShieldHold = 30;   // frames the shield is held

}  // namespace

nlohmann::json Novice::json() const {
  return {{"survived", survived_}, {"taps", taps_}, {"shields", shields_}};
}

// Cancels only the fingers this player has down, so presses from elsewhere are left alone.
void Novice::liftFingers(Harness& h) {
  auto& in = h.engine().input;
  if (stickDown_) in.fingerCancel(kStickFinger);
  if (buttonLift_ > 0) in.fingerCancel(kButtonFinger);
  if (shieldDown_) in.fingerCancel(kShieldFinger);
  stickDown_ = shieldDown_ = false;
  buttonLift_ = 0;
}

// Returns true only when a press starts; after a refusal the callers just try again on a later
// frame. The lift comes from step(), once buttonLift_ has counted down.
bool Novice::tap(Harness& h, const char* control) {
  auto& in = h.engine().input;
  if (frame_ - lastTap_ < kTapGapFrames || buttonLift_ > 0 || in.fingerIsDown(kButtonFinger))
    return false;
  eng::GameObject* o = h.engine().scene().find(control);
  if (!o) return false;
  if (auto* b = o->getComponent<eng::Button>(); b && !b->interactable) return false;
  auto c = h.controlCenter(control);
  if (!c) return false;
  buttonAt_ = *c;
  in.fingerDown(kButtonFinger, buttonAt_);
  buttonLift_ = 6;  // a newcomer's tap: a tenth of a second on the glass
  lastTap_ = frame_;
  ++taps_;
  return true;
}

void Novice::steer(Harness& h, Vec2 dir) {
  auto& in = h.engine().input;
  auto* js = game::world().joystickMove.get();
  if (!js) return;
  // The first call only puts the finger down; dir takes effect from the next call.
  if (!stickDown_) {
    if (in.fingerIsDown(kStickFinger)) return;
    stickRest_ = js->center() + Vec2{kKnobOffset, kKnobOffset};
    stickAt_ = stickRest_;
    in.fingerDown(kStickFinger, stickRest_);
    stickDown_ = true;
    return;
  }
  const float len = std::hypot(dir.x, dir.y);
  if (len > 1) dir = dir * (1.0f / len);
  // Travel is measured from the rest point, so a zero dir keeps the knob centred. With a radius of
  // 100, dir (0, 1) puts the finger 98 along y from there. Rounding makes the test below skip
  // moves that end on the same whole position.
  Vec2 at = stickRest_ + dir * (js->radius() * 0.98f);
  at = {std::round(at.x), std::round(at.y)};
  if (std::hypot(at.x - stickAt_.x, at.y - stickAt_.y) < 0.5f) return;
  stickAt_ = at;
  in.fingerMove(kStickFinger, at);
}

void Novice::shield(Harness& h, bool on) {
  auto& in = h.engine().input;
  if (on == shieldDown_) return;
  if (on) {
    // Raising the shield is a tap like any other.
    if (frame_ - lastTap_ < kTapGapFrames || in.fingerIsDown(kShieldFinger)) return;
    auto c = h.controlCenter("DeffenceButton");
    if (!c) return;
    shieldAt_ = *c;
    in.fingerDown(kShieldFinger, shieldAt_);
    shieldDown_ = true;
    shieldSince_ = frame_;
    lastTap_ = frame_;
    ++taps_;
    ++shields_;
  } else {
    in.fingerUp(kShieldFinger, shieldAt_);
    shieldDown_ = false;
  }
}

void Novice::closeAd(Harness& h) {
  liftFingers(h);
  if (!h.controlCenter(Harness::kAdCloseControl)) return;
  // Waits 30 frames from the first sight of the close control: seen at frame 100, pressed at 130
  // at the earliest. step() restarts the wait once no ad is open.
  if (closeSeen_ < 0) closeSeen_ = frame_;
  if (frame_ - closeSeen_ < 30) return;
  auto& in = h.engine().input;
  if (in.fingerIsDown(kButtonFinger)) return;
  buttonAt_ = *h.controlCenter(Harness::kAdCloseControl);
  in.fingerDown(kButtonFinger, buttonAt_);
  buttonLift_ = 2;
  closeSeen_ = -1;
}

void Novice::menu(Harness& h) {
  // One tap per frame at most: whatever covers the menu is dismissed before PlayButton is tried.
  if (sceneFrames_ < 60) return;
  if (tap(h, "GDPROkButton")) return;
  if (tap(h, "TutorialClose")) return;
  if (sceneFrames_ % 30 == 0) tap(h, "PlayButton");
}

void Novice::play(Harness& h) {
  auto& e = h.engine();
  eng::GameObject* hero = e.scene().find("Hero");
  if (!hero || game::world().run.die) {
    if (inRun_) survived_ = e.time.time - runStart_;
    inRun_ = false;
    liftFingers(h);
    return;
  }
  if (!inRun_) {
    inRun_ = true;
    runStart_ = e.time.time;
  }
  // Looking: every opponent and shot, remembered for the reaction delay.
  std::vector<Seen> now;
  for (auto* t : e.scene().findAllWithTag("enemy")) {
    auto* ec = t->getComponent<game::enemyControl>();
    if (ec && ec->dead()) continue;
    now.push_back({t->position().xy(), halfExtents(*t)});
  }
  seen_.push_back(std::move(now));
  // Until the queue is full the hero gets no input. With kReactionFrames at 3, the fourth frame
  // pushes a fourth view and drops the first, so it acts on the second, two frames old.
  if (seen_.size() <= static_cast<size_t>(kReactionFrames)) return;
  seen_.pop_front();
  const std::vector<Seen>& view = seen_.front();

  const Vec2 hp = hero->position().xy();
  const Seen* nearest = nullptr;
  float best = 1e9f;
  for (const Seen& s : view) {
    // The hero's position is current while the threats' are old. Those slightly behind him still
    // count.
    const float dx = s.pos.x - hp.x;
    if (dx < -0.6f || dx > kWatchAhead) continue;
    const float d = std::hypot(dx, s.pos.y - hp.y);
    if (d < best) best = d, nearest = &s;
  }

  auto* pc = hero->getComponent<game::PlayerControl>();
  const eng::Rect field = pc ? pc->viewRect() : eng::Rect{-6.4f, -3.6f, 12.8f, 7.2f};
  Vec2 dir{0, 0};
  if (nearest && std::fabs(nearest->pos.y - hp.y) < nearest->half.y + 1.3f) {
    // Away from it, up or down; at an edge of the field the only way is the other one.
    float away = hp.y >= nearest->pos.y ? 1.0f : -1.0f;
    const float half = pc ? pc->size().y * 0.5f : 0.9f;
    // With the fallback field (top 3.6) and half height 0.9, moving up is refused once hp.y
    // exceeds 2.4.
    if (away > 0 && hp.y + half > field.y + field.h - 0.3f) away = -1;
    if (away < 0 && hp.y - half < field.y + 0.3f) away = 1;
    dir = {nearest->pos.x - hp.x < 2 ? -0.4f : 0.0f, away};
  } else {
    // Drifts home in proportion to the distance, capped at 0.6: at x = -3 the pull is -0.5, at x =
    // 0 it is -0.6.
    dir = {std::clamp((-4.0f - hp.x) * 0.5f, -0.6f, 0.6f),
           std::clamp((kHomeY - hp.y) * 0.5f, -0.6f, 0.6f)};
  }
  steer(h, dir);

  // While the shield is up he steers but does not fire.
  if (shieldDown_) {
    if (frame_ - shieldSince_ >= kShieldHold) shield(h, false);
    return;
  }
  if (nearest && best < kShieldAt) {
    shield(h, true);
    return;
  }
  // Fire at anything level with the hero.
  for (const Seen& s : view) {
    if (s.pos.x > hp.x && s.pos.x - hp.x < 9 && std::fabs(s.pos.y - hp.y) < s.half.y + 0.4f) {
      tap(h, "Skill1Button");
      break;
    }
  }
}

void Novice::step(Harness& h) {
  ++frame_;
  auto& e = h.engine();
  const std::string& name = e.scene().name();
  if (name != scene_) {
    if (scene_ == "play" && inRun_) survived_ = e.time.time - runStart_;
    liftFingers(h);
    scene_ = name;
    sceneFrames_ = 0;
    seen_.clear();
  }
  ++sceneFrames_;
  // Runs ahead of the done() and ad checks, so a tap already begun still gets its lift.
  if (buttonLift_ > 0 && --buttonLift_ == 0) e.input.fingerUp(kButtonFinger, buttonAt_);
  if (done()) return;
  if (e.ads().overlayOpen()) {
    // play() is not reached while an ad is open, so a run that ended under one is timed here.
    if (name == "play" && inRun_ && (game::world().run.die || !e.scene().find("Hero"))) {
      survived_ = e.time.time - runStart_;
      inRun_ = false;
    }
    closeAd(h);
    return;
  }
  closeSeen_ = -1;
  if (name == "Menu")
    menu(h);
  else if (name == "play")
    play(h);
}

}  // namespace app
