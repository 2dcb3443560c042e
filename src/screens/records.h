#pragma once
// Records and achievements: what a run leaves behind besides gold. At the end of each run the
// best of each counter in one run and the totals of all runs are saved (keys in
// state/saved_settings.h); achievements are goals on those figures, each unlocked once, saved
// as "ach" + its name and announced with a short toast. None of it changes the run.
#include <cstdint>
#include <string>

#include "engine/objects/game_object.h"
#include "engine/objects/ref.h"

namespace eng {
class SettingsStore;
}

namespace game::records {

// What one run did, as the run state counts it.
struct Run {
  float score = 0;
  int enemies = 0, ufos = 0, bosses = 0, kaltors = 0;
  bool shieldUsed = false;
};

// The saved figures, with a run in progress counted in.
struct Figures {
  int best = 0, bestEnemy = 0, bestUFO = 0, bestBossdie = 0, bestKaltor = 0;
  int totalEnemy = 0, totalUFO = 0, totalBossdie = 0, totalKaltor = 0, totalDistance = 0, runs = 0;
  int bestWithoutShield = 0;  // this run's distance if the shield stayed down, else 0
};
// saved(), unlocked(), unlockReached() and saveRun() read or write the settings store given.
Figures saved(const eng::SettingsStore& p);
Figures withRun(Figures f, const Run& r, bool runEnded);

struct Achievement {
  const char* name;   // key suffix after "ach": never change
  const char* title;  // shown
  int goal;
  int (*progress)(const Figures&);
};
extern const Achievement kAchievements[];
extern const int kAchievementCount;

bool unlocked(const eng::SettingsStore& p, const Achievement& a);
// Saves every achievement the figures reach that is not unlocked yet; returns the first title
// newly unlocked ("" when none) and how many were.
int unlockReached(eng::SettingsStore& p, const Figures& f, std::string* firstTitle);

// Saves a finished run's bests and totals (once per run).
void saveRun(eng::SettingsStore& p, const Run& r);

// In the play scene: watches the run for what the counters do not keep (was the shield up?),
// unlocks achievements as they are reached and shows their toast, and saves the run's records
// when the game-over panel comes up. The panel also learns if the best was beaten and what
// gold the run brought.
class RunRecords : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> shield;      // the hero's shield object
  eng::Ref<eng::GameObject> toast;       // a label object, switched on with a title
  eng::Ref<eng::GameObject> newBest;     // on the game-over panel
  eng::Ref<eng::GameObject> goldEarned;  // a label on the game-over panel: "+N"
  eng::Ref<eng::GameObject> bossBar;     // hidden under the game-over panel

  void start() override;
  void update() override;
  // Called by the game-over panel as it comes up.
  void runOver();
  Run current() const;

 private:
  void showToast(const std::string& title, int more);
  float goldAtStart_ = 0;
  int bestAtStart_ = 0;
  bool shieldUsed_ = false;
  bool over_ = false;
  // What update() last worked from: the run's figures and the settings' revision after it.
  bool looked_ = false;
  Run lookedRun_;
  uint64_t lookedRevision_ = 0;
};

// On the game-over panel: tells RunRecords the run is over, each time the panel comes up.
class RunOverRecords : public eng::Behaviour {
 public:
  eng::Ref<RunRecords> records;
  void onEnable() override;
};

// A label of the achievements panel: one achievement's title and progress, read on enabling.
class AchievementLine : public eng::Behaviour {
 public:
  int index = 0;
  explicit AchievementLine(int i = 0) : index(i) {}
  void onEnable() override;
  std::string text() const;
};

}  // namespace game::records
