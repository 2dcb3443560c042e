#pragma once
// A button that pays gold for a watched rewarded video, then waits out a cooldown that is saved
// (as a UTC date and time) under a key of its own, so that quitting does not reset it.
//
// The press is refused while the cooldown runs; with no video loaded it asks for one. A label
// (optional) shows which of these the button is in.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ads/ads_manager.h"
#include "engine/objects/game_object.h"
#include "engine/ui/ui.h"
#include "state/saved_settings.h"

namespace eng {
class Engine;
}

namespace game {

// UTC date and time as whole seconds since 1970-01-01 00:00:00.
using UtcSeconds = std::int64_t;

// The stored form of a cooldown end: "yyyy-MM-dd HH:mm:ss", the same on every device whatever
// its language. The parser also takes a 'T' between date and time, a trailing 'Z' and spaces
// around the text.
std::string formatUtc(UtcSeconds t);
std::optional<UtcSeconds> parseUtc(const std::string& text);

class buttonshowvideo : public eng::Behaviour {
 public:
  // Configuration.
  float cooldownTime = 300;
  std::string _keyCooldownTime = saved::cooldownPrefix;
  eng::Ref<eng::Label> label;  // shows ready / loading / time left; may be unset
  eng::Ref<eng::Image> image;  // dimmed while the button cannot be used; may be unset

  std::optional<UtcSeconds> _rewardCooldownTime;

  enum class State { Ready, Cooldown, Loading, NoVideo };
  State state() const;
  std::string stateText() const;

  void ShowAd();
  void OnRewarded(AdsManager& sender, const AdReward& reward);
  UtcSeconds GetCooldownTime();
  void SetCooldownTime(UtcSeconds t);
  void ResetCooldownTime();
  bool IsReady() const;
  // Whole seconds left in the cooldown, 0 when it is over.
  long secondsLeft() const;

  // The clock of this engine's game: the one lent to its world (a replay's, a test's chosen
  // moment), else the system's.
  static UtcSeconds utcNow(eng::Engine& engine);
  static UtcSeconds systemUtcNow();

  void awake() override;
  void update() override;
  void reportState(nlohmann::json& out) const override;  // "state": what its label shows

 private:
  // Pays a reward whose button went away while its video was on screen.
  static void payOrphan(eng::Engine& e, const std::string& key, float cooldown);
};

}  // namespace game
