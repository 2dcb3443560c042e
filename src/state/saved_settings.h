#pragma once
// The keys the game keeps between launches, and the two small rules built on them. Every read
// and write of a key goes through the names below: the texts are the saved files' own and
// must never change, or a player's gold and upgrades are lost on update.
//
//   "gold"                  float  gold balance
//   "best"                  int    best distance of all runs
//   "hp", "mana", "kaltor"  float  maxima the shop upgrades (heart, mana, powered-mode seconds)
//   "countShop" + suffix    int    upgrade level 0..5 of the maximum named by the suffix
//   "gdprok"                int    1 once ad consent was given
//   "CooldownTime" + ...    text   end of the rewarded-video cooldown (the video button's own)
//   "mute"                  int    1 when the sound is switched off (desktop menu)
//   "bestEnemy", "bestUFO", "bestBossdie", "bestKaltor"       int  most of each in one run
//   "totalEnemy", "totalUFO", "totalBossdie", "totalKaltor"   int  all runs together
//   "totalDistance", "runs"  int    metres of all runs, runs ended
//   "ach" + name            int    1 once that achievement is unlocked (names in records.h)
//   "hintsDone"             int    1 once the first run's hints have been used or the run ended
//   "ghost"                 int    1 when a run shows the best run's distance beside its own
//   "howtoSeen"             int    1 once the how-to panel has been dismissed (menu, first visit)
// Absent keys read as 0.
#include <string>

namespace eng {
class SettingsStore;
}

namespace game::saved {

inline constexpr const char* gold = "gold";
inline constexpr const char* best = "best";
inline constexpr const char* hp = "hp";
inline constexpr const char* mana = "mana";
inline constexpr const char* kaltor = "kaltor";
inline constexpr const char* gdprok = "gdprok";
inline constexpr const char* cooldownPrefix = "CooldownTime";
inline constexpr const char* mute = "mute";
inline constexpr const char* bestEnemy = "bestEnemy";
inline constexpr const char* bestUFO = "bestUFO";
inline constexpr const char* bestBossdie = "bestBossdie";
inline constexpr const char* bestKaltor = "bestKaltor";
inline constexpr const char* totalEnemy = "totalEnemy";
inline constexpr const char* totalUFO = "totalUFO";
inline constexpr const char* totalBossdie = "totalBossdie";
inline constexpr const char* totalKaltor = "totalKaltor";
inline constexpr const char* totalDistance = "totalDistance";
inline constexpr const char* runs = "runs";
inline constexpr const char* achievementPrefix = "ach";
inline constexpr const char* hintsDone = "hintsDone";
inline constexpr const char* ghost = "ghost";
inline constexpr const char* howtoSeen = "howtoSeen";

// The three upgraded maxima, in the shop's order; each is also a "countShop" suffix.
inline constexpr const char* upgrades[] = {hp, mana, kaltor};

// "countShophp", "countShopmana", "countShopkaltor".
inline std::string countShop(const std::string& suffix) {
  return "countShop" + suffix;
}

// Defaults a first launch gets from the menu.
inline constexpr float defaultHp = 100;
inline constexpr float defaultMana = 200;
inline constexpr float defaultKaltor = 10;

// Raises "best" to the run's distance (truncated) when beaten; returns the saved best after.
int applyBestScore(eng::SettingsStore& p, float score);

// A maximum still at 0 (never set, or cleared) gets its default: "hp", "mana", "kaltor".
void applyDefaultMaxima(eng::SettingsStore& p);

}  // namespace game::saved
