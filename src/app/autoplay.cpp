#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "app/harness.h"
#include "core/player_control.h"
#include "engine/loop/engine.h"
#include "engine/services/ad_sdk.h"
#include "engine/ui/ui.h"
#include "presentation/joystick_move.h"
#include "state/world.h"

namespace app {

namespace {

using eng::Vec2;

// The joystick: the knob sits this far left of and below the finger (screen pixels).
constexpr float kKnobOffset = 20;

// Where the hero likes to stand: far left gives the most time to react; against a boss a few
// steps closer, so the beam reaches it.
constexpr float kHomeX = -4.6f;
constexpr float kBossX = -3.3f;
constexpr float kShieldWhen = 0.3f;  // seconds before a touch that nothing else avoids

// Lapses of attention: mean gap at skill 0 and length.
constexpr double kLapseGap = 5;
constexpr float kLapseMin = 2.0f, kLapseMax = 3.0f;

// Frames between the ad's close control coming up and the finger on it.
constexpr long kAdReactionFrames = 30;

bool controlActive(Harness& h, const char* name) {
  eng::GameObject* o = h.engine().scene().find(name);
  if (!o) return false;
  if (auto* b = o->getComponent<eng::Button>(); b && !b->interactable) return false;
  return true;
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
    adSeenAt_ = frame_;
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

// Frames after a full screen ad goes before the stick is taken again.
constexpr long kAdSettleFrames = 10;

void AutoPlayer::steer(Harness& h, Vec2 dir) {
  auto& in = h.engine().input;
  if (!stickDown_) {
    // Put the finger down where the knob stays centred; from there every move is a drag.
    auto c = h.controlCenter("Joystick");
    if (auto* js = game::world().joystickMove.get()) c = js->center();
    if (!c || in.fingerIsDown(kStickFinger)) return;
    // Not while the game is still taking the screen back from an ad: a finger put down then
    // belongs to the ad going away, and the stick never follows it.
    if (frame_ - adSeenAt_ < kAdSettleFrames) return;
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
  const float y = planY(h, hp, heroHalf_, &hitSoon);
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
