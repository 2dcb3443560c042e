#pragma once
// The daily challenge: one seed a UTC day, the same for every player (state/daily.h). The menu's
// DAILY button chooses it; from then on each run, until the menu comes back, is a run of the
// day: its generator starts from the day's seed, it starts with a first start's maxima whatever
// the shop sold (state/run_limits.h), and its end in the report names the day and the seed, for
// the daily board.
#include <cstdint>
#include <string>

#include "engine/objects/game_object.h"

namespace game {

class DailyControl : public eng::Behaviour {
 public:
  DailyControl();
  // DAILY: chooses the challenge, then plays as PLAY does (on ButtonControl, same object).
  void Daily();
};

// The menu is back: runs are ordinary again (in that engine's game).
void leaveDaily(eng::Engine& e);
// A "play" scene is being built: a run of the day when the challenge is chosen. The day is read
// from the wall clock through the video cooldown's clock, which a replay records and plays
// back, so the replay's run is the same day's.
void beginRunOfTheDay(eng::Engine& e);

}  // namespace game
