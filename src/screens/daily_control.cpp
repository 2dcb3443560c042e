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

void leaveDaily() {
  world().daily = DailyRun{};
}

void beginRunOfTheDay() {
  DailyRun& d = world().daily;
  d.day.clear();
  d.seed = 0;
  if (!d.chosen) return;
  d.day = dailyDay(buttonshowvideo::utcNow(eng::E()));
  d.seed = dailySeed(d.day);
  eng::E().random.seed(d.seed);
  eng::log("Daily run of " + d.day + ", seed " + std::to_string(d.seed));
}

}  // namespace game
