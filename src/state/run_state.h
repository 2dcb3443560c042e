#pragma once
// The run state: one copy for the game world, reset by each hero's first frame and still
// readable after the hero has gone (the game-over panel, the report, the next menu).
//
// It sits below every game folder so that the HUD, the opponents and the screens can read it
// without the hero's header: the hero reads the joystick and the hit areas, so a HUD that
// reached the hero for the distance would close a circle. This folder uses the engine only.
#include "engine/objects/game_object.h"
#include "engine/objects/ref.h"

namespace game {

class PlayerControl;

// What every layer may see of a hero: that it is one, and its mode. PlayerControl is the only
// kind; the HUD and the effects tint themselves by the mode.
class Hero : public eng::Behaviour {
 public:
  // Normal or powered mode; the text form prefixes animation and template names.
  enum class kaltor : int { nor = 0, kaltor = 1 };
  static const char* text(kaltor k) { return k == kaltor::kaltor ? "kaltor" : "nor"; }

  kaltor _kal = kaltor::nor;
};

// The hero's run, in its declared order: reset by each hero's first frame, one per game world
// (state/world.h), read as world().run.score.
struct RunState {
  eng::Ref<PlayerControl> instance;  // the hero the shield button drives
  int countEnemy = 0;                // kills of any kind
  int countUFO = 0;
  int countBossdie = 0;
  int countKaltor = 0;    // transformations
  eng::Ref<Hero> Player;  // the current hero
  bool die = false;       // the run is over
  float heart = 0;
  float mana = 0;
  float timekal = 0;  // seconds of powered mode in this run
  float score = 0;    // distance, shown with " m"
};

}  // namespace game
