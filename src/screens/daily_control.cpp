/*
 * Carries the daily choice from the menu into runs: Daily sets the mark before sending PlayButton,
 * beginRunOfTheDay derives day and seed from it, and leaveDaily resets everything.
 */
#include "screens/daily_control.h"

#include "ads/video_button.h"
#include "engine/loop/engine.h"
#include "state/daily.h"
#include "state/world.h"

namespace game {

DailyControl::DailyControl() {
  expose("Daily", [this] { Daily(); });
}

void DailyControl::Daily() {
  world(engine()).daily.chosen = true;
  obj().sendMessage("PlayButton");
}

void leaveDaily(eng::Engine& e) {
  world(e).daily = DailyRun{};
}

void beginRunOfTheDay(eng::Engine& e) {
  DailyRun& d = world(e).daily;
  // Cleared first, so an ordinary run keeps no earlier day.
  d.day.clear();
  d.seed = 0;
  if (!d.chosen) return;
  d.day = dailyDay(buttonshowvideo::utcNow(e));
  d.seed = dailySeed(d.day);
  e.random.seed(d.seed);
  e.log("Daily run of " + d.day + ", seed " + std::to_string(d.seed));
}

}  // namespace game
