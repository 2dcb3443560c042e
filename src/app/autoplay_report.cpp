// What the built-in player tells of its runs: each run's counters, uses and taps, its damage
// taken and the game's digest where it ended.
#include <algorithm>
#include <string>

#include "app/autoplay.h"
#include "app/harness.h"
#include "core/player_control.h"
#include "engine/loop/engine.h"
#include "state/world.h"

namespace app {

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

void AutoPlayer::countUses(Harness& h) {
  using PC = game::PlayerControl;
  PC* pc = PC::current(h.engine());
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
  static const std::string kDragon = "Naga";  // a string: most names differ in length
  for (auto& o : h.engine().scene().objects())
    if (o->name == kDragon && !o->isDestroyed() && dragonsSeen_.emplace(o->id(), true).second)
      ++uses_["SkillUltimateButton"];
  uses_["KaltorButton"] = game::world().run.countKaltor;
  const float heart = game::world().run.heart;
  if (heart < lastHeart_) damageTaken_ += lastHeart_ - heart;
  lastHeart_ = heart;
  minHeart_ = std::min(minHeart_, heart);
}

}  // namespace app
