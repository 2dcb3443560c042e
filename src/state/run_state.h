#pragma once
// The run state: one copy for the whole game, reset by each hero's first frame and still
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

// The static fields of the hero, in their declared order. PlayerControl derives from this, so
// the hero's own code (and anything that has its header) reads them as PlayerControl::score.
struct RunState {
  static inline eng::Ref<PlayerControl> instance;  // the hero the shield button drives
  static inline int countEnemy = 0;                // kills of any kind
  static inline int countUFO = 0;
  static inline int countBossdie = 0;
  static inline int countKaltor = 0;    // transformations
  static inline eng::Ref<Hero> Player;  // the current hero
  static inline bool die = false;       // the run is over
  static inline float heart = 0;
  static inline float mana = 0;
  static inline float timekal = 0;  // seconds of powered mode in this run
  static inline float score = 0;    // distance, shown with " m"
};

}  // namespace game
