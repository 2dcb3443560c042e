#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/harness.h"
#include "platform/camera.h"
#include "platform/ui.h"

namespace app {

namespace {
constexpr const char* kPickupTags[] = {"gold", "bigcoin", "daumau", "daumana", "dau"};
constexpr float kLanes[] = {1.5f, -0.3f, -2.1f};

bool controlActive(Harness& h, const char* name) {
  eng::GameObject* o = h.engine().scene().find(name);
  if (!o) return false;
  if (auto* b = o->getComponent<eng::Button>(); b && !b->interactable) return false;
  return true;
}
}  // namespace

AutoPlayer::AutoPlayer(uint64_t seed) : rng_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}

float AutoPlayer::rand01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 7;
  rng_ ^= rng_ << 17;
  return static_cast<float>(rng_ % 1000000) / 1000000.0f;
}

void AutoPlayer::step(Harness& h) {
  ++frame_;
  auto& e = h.engine();
  const std::string& name = e.scene().name();
  if (name != scene_) {
    // A new scene: every finger the player held went with the old one.
    if (stickDown_) e.input.fingerCancel(kStickFinger);
    if (buttonLift_ > 0 || shieldHeld_) e.input.fingerCancel(kButtonFinger);
    stickDown_ = shieldHeld_ = false;
    buttonLift_ = 0;
    scene_ = name;
    sceneFrames_ = 0;
  }
  ++sceneFrames_;
  if (buttonLift_ > 0 && --buttonLift_ == 0) e.input.fingerUp(kButtonFinger, buttonPos_);
  if (!e.pendingScene().empty()) return;
  if (name == "play") play(h);
  else if (name == "Menu") menu(h);
  else if (name == "shop") shop(h);
}

bool AutoPlayer::tap(Harness& h, const char* control) {
  auto& in = h.engine().input;
  if (buttonLift_ > 0 || shieldHeld_ || in.fingerIsDown(kButtonFinger)) return false;
  if (!controlActive(h, control)) return false;
  auto c = h.controlCenter(control);
  if (!c) return false;
  buttonPos_ = *c;
  in.fingerDown(kButtonFinger, buttonPos_);
  buttonLift_ = 2;
  ++uses_[control];
  return true;
}

void AutoPlayer::menu(Harness& h) {
  if (sceneFrames_ < 40) return;
  if (tap(h, "GDPROkButton")) return;
  if (sceneFrames_ % 30 == 0) tap(h, "PlayButton");
}

void AutoPlayer::shop(Harness& h) {
  // Spend what there is, one purchase a second, then go back to the menu.
  if (sceneFrames_ < 60) return;
  if (sceneFrames_ < 300) {
    if (sceneFrames_ % 60 == 0) {
      const char* rows[] = {"BuyHp", "BuyMana", "BuyKaltor"};
      tap(h, rows[(sceneFrames_ / 60) % 3]);
    }
    return;
  }
  if (sceneFrames_ == 300) h.engine().input.keyEvent(eng::KeyCode::Escape, true);
  if (sceneFrames_ == 302) h.engine().input.keyEvent(eng::KeyCode::Escape, false);
}

void AutoPlayer::steer(Harness& h, eng::Vec2 dir) {
  auto& in = h.engine().input;
  const float len = std::hypot(dir.x, dir.y);
  if (len < 0.05f) {
    releaseStick(h);
    return;
  }
  if (len > 1) dir = dir * (1.0f / len);
  if (!stickDown_) {
    auto c = h.controlCenter("Joystick");
    if (!c || in.fingerIsDown(kStickFinger)) return;
    stickRest_ = *c;
    in.fingerDown(kStickFinger, stickRest_);
    stickDown_ = true;
    return;
  }
  in.fingerMove(kStickFinger, stickRest_ + dir * 80.0f);
}

void AutoPlayer::releaseStick(Harness& h) {
  if (!stickDown_) return;
  h.engine().input.fingerUp(kStickFinger, stickRest_);
  stickDown_ = false;
}

void AutoPlayer::finishRun(Harness& h) {
  if (!runOpen_) return;
  runOpen_ = false;
  nlohmann::json run = Harness::runStateHook ? Harness::runStateHook() : nlohmann::json::object();
  nlohmann::json r;
  for (const char* k : {"score", "countEnemy", "countBossdie", "countUFO", "countKaltor"})
    r[k] = run.contains(k) ? run[k] : nlohmann::json(0);
  nlohmann::json used = nlohmann::json::object();
  for (const char* b : {"Skill1Button", "Skill2Button", "SkillVexaButton", "SkillUltimateButton",
                        "KaltorButton", "DeffenceButton"})
    used[b] = uses_[b];
  r["uses"] = used;
  r["frames"] = sceneFrames_;
  runs_.push_back(r);
  uses_.clear();
}

void AutoPlayer::play(Harness& h) {
  auto& e = h.engine();
  auto& sc = e.scene();
  eng::GameObject* hero = sc.find("Hero");
  eng::GameObject* over = sc.find("PanelOver");
  if (!hero) {
    releaseStick(h);
    if (shieldHeld_) {
      e.input.fingerUp(kButtonFinger, buttonPos_);
      shieldHeld_ = false;
    }
    finishRun(h);
    if (over) {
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
    return;
  }
  if (!runOpen_) {
    runOpen_ = true;
    shopped_ = false;
    uses_.clear();
  }
  overSince_ = -1;
  const eng::Vec3 hp = hero->position();

  // Threats: everything tagged "enemy" ahead of or beside the hero, weighted by nearness.
  auto threats = sc.findAllWithTag("enemy");
  float bestLane = kLanes[1], bestScore = -std::numeric_limits<float>::infinity();
  int near = 0, ahead = 0;
  bool boss = false;
  for (auto* t : threats) {
    const eng::Vec3 p = t->position();
    if (t->name == "boss1" || t->name == "ufo1") boss = true;
    if (p.x > hp.x - 0.5f && p.x < hp.x + 9) ++ahead;
    if (std::hypot(p.x - hp.x, p.y - hp.y) < 1.6f) ++near;
  }
  for (float lane : kLanes) {
    float s = -std::fabs(lane - hp.y) * 0.3f;
    for (auto* t : threats) {
      const eng::Vec3 p = t->position();
      const float dx = p.x - hp.x;
      if (dx < -1 || dx > 7) continue;
      if (std::fabs(p.y - lane) < 0.9f) s -= 3.0f / (0.5f + std::max(0.0f, dx));
    }
    for (const char* tag : kPickupTags)
      for (auto* g : sc.findAllWithTag(tag)) {
        const eng::Vec3 p = g->position();
        if (std::fabs(p.y - lane) < 0.8f && p.x > hp.x - 1 && p.x < hp.x + 5) s += 0.8f;
      }
    if (s > bestScore) {
      bestScore = s;
      bestLane = lane;
    }
  }
  const float targetX = -4.0f;
  eng::Vec2 dir{(targetX - hp.x) * 0.6f, (bestLane - hp.y) * 1.5f};
  steer(h, dir);

  // The shield when something is about to touch the hero, held for half a second.
  auto& in = e.input;
  if (shieldHeld_) {
    if (--shieldFrames_ <= 0) {
      in.fingerUp(kButtonFinger, buttonPos_);
      shieldHeld_ = false;
      buttonLift_ = 2;  // leave a gap before the next press
    }
    return;
  }
  if (near > 0 && buttonLift_ == 0 && controlActive(h, "DeffenceButton") && rand01() < 0.5f) {
    if (auto c = h.controlCenter("DeffenceButton")) {
      buttonPos_ = *c;
      in.fingerDown(kButtonFinger, buttonPos_);
      shieldHeld_ = true;
      shieldFrames_ = 30;
      ++uses_["DeffenceButton"];
      return;
    }
  }
  if (sceneFrames_ < nextAttack_) return;
  nextAttack_ = sceneFrames_ + 20 + static_cast<long>(rand01() * 20);
  if (tap(h, "KaltorButton")) return;
  if (ahead >= 4 && rand01() < 0.3f && tap(h, "SkillUltimateButton")) return;
  if (boss && rand01() < 0.4f && tap(h, "SkillVexaButton")) return;
  if (ahead >= 2 && rand01() < 0.4f && tap(h, "Skill2Button")) return;
  if (ahead >= 1) tap(h, "Skill1Button");
}

}  // namespace app
