#pragma once
// The window loop. The game runs on fixed steps of 1/fps, exactly as headless, however often
// the display refreshes: the time measured between passes piles up in an accumulator and is
// spent in whole steps, and the picture is drawn once a pass. After a stall (a dragged window, a
// breakpoint) at most kMaxCatchUp steps are run and the rest of the time is dropped, with a log
// line, so the hero is not thrown across the field.
//
// One pass is one call of pass(), with everything it keeps in the object, so a browser's
// animation-frame callback can drive it as well as run() does on the desktop.
#include <cstdio>
#include <functional>

#include "app/harness.h"
#include "platform/platform.h"

namespace app {

class WindowLoop {
 public:
  static constexpr int kMaxCatchUp = 5;
  static constexpr double kBackgroundNap = 0.05;  // seconds between looks while in the background
  // Art is painted ahead only after a pass whose own work took under kPaintAheadUnder seconds,
  // for about kPaintAhead seconds (one sprite at least).
  static constexpr double kPaintAheadUnder = 0.008;
  static constexpr double kPaintAhead = 0.004;
  // The hidden UI's art is made after a pass whose work took under kPrepareHiddenUnder seconds,
  // for about kPrepareHidden seconds (one element at least), in any scene.
  static constexpr double kPrepareHiddenUnder = 0.004;
  static constexpr double kPrepareHidden = 0.003;

  // After a scene is loaded, its first picture waits until the art it draws is made, about
  // kPrepareScene seconds a pass for at most kPrepareScenePasses passes, the game standing
  // still meanwhile (that time is not owed, as after a pass in the background): the pass that
  // loads ends after that step and draws nothing, and a pass after them draws the picture the
  // art was made for, with no step. So a run's first frame only draws, instead of painting,
  // resampling and rendering its text in one long frame.
  static constexpr double kPrepareScene = 0.008;
  static constexpr int kPrepareScenePasses = 60;

  // frameLimit < 0: until the game quits.
  WindowLoop(Harness& h, plat::Window& window, plat::Clock& clock, long frameLimit);

  // Events, the steps that are due, one picture. False once the run is over.
  bool pass();
  void run();

  long framesDropped() const { return dropped_; }
  // Writes a line per pass that draws: the frame number, the steps run, the pass's work in
  // milliseconds (all of it less the time the display took to take the picture: vsync or the
  // pacing sleep), the drawing alone, that hand-over, the processor time this thread spent in
  // the pass (the hand-over included; time the core went to other programs is not), and the
  // time spent after the hand-over making art ahead (paintAhead).
  // nullptr: no log.
  void logFrameTimes(std::FILE* out);

  // How fast game time runs against the clock: 2 and 4 for a replay watched faster, 0 paused.
  double speed = 1;
  // Called once a pass after the window's events, before any step (a replay's keys).
  std::function<void()> onPass;
  // Paints the sprites not painted yet in the menu's idle time, a few milliseconds a pass, so
  // neither the run's first frame nor a first showing later in it (a hit) paints its own art.
  // Art painted ahead is the same art a frame would paint on demand. Quiet passes in any scene
  // also make the copies and text lines of the UI it holds hidden (RenderSystem::prepareHidden).
  bool paintAhead = false;
  // Scenes loaded after the first one are prepared as said above kPrepareScene.
  bool prepareScenes = false;

 private:
  Harness& h_;
  plat::Window& window_;
  plat::Clock& clock_;
  long frameLimit_;
  double step_;
  double last_ = 0;
  double pending_ = 0;  // measured time not yet spent in steps
  bool running_ = false;
  bool artReady_ = false;  // every sprite is painted
  // Passes spent so far making a new scene's first picture; -1: it is drawn next; 0: none.
  int preparing_ = 0;
  long dropped_ = 0;
  std::FILE* frameTimes_ = nullptr;
};

}  // namespace app
