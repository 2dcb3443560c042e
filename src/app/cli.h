#pragma once
// The command line: the options of one session, read from the words a player (or a page, or a
// test) gives, each mistake said in one line. What depends on the machine (the back-end, its
// data folder) is settled when a session opens on a platform (app/session.h).
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop/engine.h"

namespace app {

struct Options {
  eng::EngineConfig engine;  // its back-end is the session's to give (Session::open)
  bool headless = false;     // --headless: played on the headless back-end
  std::string scene = "Menu";
  long frames = -1;  // -1: until quit (window) or 600 (headless)
  std::string scriptPath;
  std::string reportPath;  // "" none, "-" stdout
  bool autoplay = false;
  bool monkey = false;            // random input (robustness runs)
  bool headlessFallback = false;  // no display: play headless rather than stop
  // Seconds after which full screen ads close by themselves (--ads close=S; negative: never;
  // NaN: the default for the kind of run).
  double adAutoClose = std::numeric_limits<double>::quiet_NaN();
  std::string recordPath;  // --record: write a replay of the session
  std::string replayPath;  // --replay: play one back
  long digestEvery = 60;   // --digest-every
  // The options that change play which the command line gave explicitly (seed, fps, size,
  // scene, ads, dev): a replay refuses those that differ from its own.
  std::vector<std::string> givenPlay;
  std::string frameTimesPath;  // "" none: each window frame's work, one line a frame
  std::string server;          // --server: the boards' server ("" none: nothing leaves the machine)
};

// Parses the command line. Returns the exit status to end with (0 for --help) when the process
// should stop, or nothing when the game should run. Messages go to *out / *err.
std::optional<int> parseCommandLine(int argc, char** argv, Options& opt, std::string* out,
                                    std::string* err);

}  // namespace app
