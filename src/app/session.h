#pragma once
// One session of the game, whichever front-end drives it: the desktop's main, the browser's
// animation frames and the tests open it from options on a platform, call pass() until it says
// the run is over, and finish() it for the exit status and the report.
//
//   app::Session::open(opt, platform, &err)   reads the script or replay, makes the game, its
//                                              recording, its player (autoplay, monkey, replay)
//                                              and, with a display, its window
//   session->pass()                            one loop pass: in a window the events, the steps
//                                              that are due and a picture; headless one step
//   session->finish()                          the last saves, the replay file's end, the report
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/harness.h"

namespace plat {
class Platform;
class Window;
}  // namespace plat

namespace app {

class AutoPlayer;
class Monkey;
class Online;
class ReplayPlayer;
class ReplayRecorder;
class WindowLoop;

class Session {
 public:
  // Null when the session cannot start: *err says why in one line and the process should end
  // with status 2. Otherwise *err may hold a line to show and go on with (a data folder that
  // cannot be used).
  static std::unique_ptr<Session> open(Options opt, plat::Platform& platform, std::string* err);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // One pass of the loop; false once the run is over (quit, or the frames asked for are run).
  bool pass();
  // Ends the session: whatever could not be saved gets its last try, the replay file its end
  // line, the report is written. The exit status: 0, 1 (the report could not be written),
  // 3 (script errors) or 4 (a replay that parted from its recording).
  int finish();

  Harness& harness() { return *harness_; }
  const Options& options() const { return opt_; }
  // Played in a window (false headless, or with no display and --headless-fallback).
  bool windowed() const { return windowed_; }

 private:
  Session() = default;
  bool start(plat::Platform& platform, std::string* err);
  void openWindow(plat::Platform& platform);

  Options opt_;
  std::vector<ScriptLine> script_;
  std::unique_ptr<Harness> harness_;
  std::unique_ptr<ReplayPlayer> player_;
  std::unique_ptr<ReplayRecorder> recorder_;
  std::unique_ptr<AutoPlayer> bot_;
  std::unique_ptr<Monkey> monkey_;
  std::unique_ptr<plat::Window> window_;
  std::unique_ptr<WindowLoop> loop_;
  std::FILE* frameTimes_ = nullptr;
  bool windowed_ = false;
  bool overlay_ = false;  // the replay's frame counter is drawn over the game
  long frames_ = 600;     // headless: the frames to run
  // Last, so it goes first: the boards' client (with --server) lets go of the game's world.
  std::unique_ptr<Online> online_;
};

// The desktop's whole program: command line, session, exit status.
int runMain(int argc, char** argv);

}  // namespace app
