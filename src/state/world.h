#pragma once
// The game world: everything the game keeps for one session besides its scene, one per engine,
// made by the game's registration and gone with the engine. Two engines in one process (tests,
// a replay checker) share nothing of it.
//
// A component reads it through its own engine, world(engine()).run.die; code with no object at
// hand has world(), the world of the engine this thread is in (E()). Fields keep the names of the
// classes' own flags; the class in each comment is the one that writes it.
#include <cstdint>
#include <string>

#include "engine/loop/engine.h"
#include "engine/objects/ref.h"
#include "state/run_state.h"
#include "state/session_hook.h"

namespace game {

class JoystickMove;
class DeffenceController;
class CameraEffect;
class AdsManager;
class BoardsService;

// The daily challenge (DailyControl): once chosen in the menu, every run is the day's until the
// menu comes back. `day` and `seed` are those of the run under way ("" and 0: an ordinary run).
struct DailyRun {
  bool chosen = false;
  std::string day;
  uint64_t seed = 0;
};

struct World : eng::GameState {
  RunState run;    // PlayerControl
  DailyRun daily;  // DailyControl

  bool draggingMode = false;  // Drag: a drag began on a helper and has not ended
  bool canMove = true;        // DraggingScript: drags may move the helpers (the beam clears it)
  bool guiTouch = false;      // TouchManager: the last touch began over a control
  bool status = false;        // slideControl: the slide fills up (false: it drains)
  bool OpenBut = true;        // ButtonGrupucontrol: the menu's button group is open
  int countboss = 0;          // SpawmBoss: bosses created in this scene so far
  bool paused = false;        // PauseControl: the run's pause panel is up

  // The one object of a kind that others reach.
  eng::Ref<JoystickMove> joystickMove;              // JoystickMove: the first one awake
  eng::Ref<DeffenceController> deffenceController;  // DeffenceController: the first started
  eng::Ref<CameraEffect> cameraEffect;              // CameraEffect: the last one created
  eng::Ref<AdsManager> adsManager;                  // AdsManager: the live manager
  // The boards' server, where the session has one (set by the app; nullptr: none).
  BoardsService* boards = nullptr;

  // Lent by a replay for its session (see SessionHook); empty, the game goes without.
  // buttonshowvideo: the video cooldown's clock in UTC seconds, which a replay records and plays
  // back (empty: the system's).
  SessionHook<std::int64_t()> utcNow;
  // ReplaySaveControl: the session so far as a replay file's text, false with one line in *why
  // (empty: no replay is kept).
  SessionHook<bool(std::string* text, std::string* why)> sessionReplay;
};

// The world of this engine; an engine the game was not registered with (a test's bare engine)
// gets an empty one on first use.
World& world(eng::Engine& engine);
// The world of the engine this thread is in, for code with no object to ask.
inline World& world() {
  return world(eng::E());
}

}  // namespace game
