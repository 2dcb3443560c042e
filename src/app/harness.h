#pragma once
// The harness runs the game for a person (a window) or for a machine (headless, fixed step,
// scripted input, a JSON report). Scripts, tests, replays and the autoplay player all drive the
// game through the same input state a player's fingers and keys feed.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/loop/engine.h"

namespace app {

// One script line: `FRAME COMMAND ARGS...`.
struct ScriptLine {
  long frame = 0;
  std::string command;  // the line without its frame number
  int lineNumber = 0;
};

// Parses a whole script. Blank lines and `#` comments are skipped. Returns false with one line in
// *error (naming the line number) when a line has no frame number or an unknown command.
bool parseScript(const std::string& text, std::vector<ScriptLine>& out, std::string* error);
// Checks one command (without a frame number) for its shape: known verb, argument count and types.
bool checkCommand(const std::string& command, std::string* error);

class Harness {
 public:
  explicit Harness(eng::EngineConfig cfg);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Headless, nothing drawn unless asked, no sound, settings in memory, seed 1.
  static eng::EngineConfig testConfig();

  eng::Engine& engine() { return *engine_; }
  void load(const std::string& scene);  // loads the scene now

  // Queues a command for the start of the next frame (or of `frame`). A command that is
  // malformed is refused at once into scriptErrors() and returns false.
  bool command(const std::string& line);
  bool commandAt(long frame, const std::string& line);
  void addScript(const std::vector<ScriptLine>& lines);

  // Runs one frame; false once the run has ended (quit by script or by the game).
  bool step(float unscaledDt = 0);  // 0: the fixed step 1/fps
  void runFrames(long n);
  bool ended() const { return !exit_.empty(); }
  const std::string& exitReason() const { return exit_; }
  long framesRun() const { return framesRun_; }

  const std::vector<std::string>& scriptErrors() const { return scriptErrors_; }
  nlohmann::json report() const;
  nlohmann::json snapshot() const;

  // Called once per frame before the script's commands: the autoplay player.
  std::function<void(Harness&)> perFrame;
  // Called first thing before each frame, with its number: a replay feeds its events here.
  std::function<void(Harness&, long frame)> replayFeed;

  // Checked runs. A digest of the game state (digest()) is taken after every frame whose number
  // is a multiple of digestEvery (0: none) and when a run ends (the hero's death); both go in
  // the report, and onDigest sees each as it is taken (recording, replay checks).
  long digestEvery = 60;
  std::function<void(long frame, uint64_t digest)> onDigest;
  uint64_t digest() const;
  // Script commands that change the game without going through the input state (set, scene,
  // call, run, dump, quit), as they run, and script errors of the rest, as they are refused:
  // a recording keeps both.
  std::function<void(long frame, const std::string& line)> onCommand;
  std::function<void(const std::string& error)> onScriptError;
  // Runs a command now, as a replay does: no check, no queue, no notice to onCommand.
  void replayCommand(const std::string& line);
  void replayScriptError(const std::string& error) { scriptErrors_.push_back(error); }
  // Told of each run's end as it goes into the report's runEnds, with its index there, right
  // after the frame the hero died in (the boards' submission).
  std::function<void(size_t index, const nlohmann::json& end)> onRunEnd;
  // Called at the end of every frame (the boards' client collects its answers).
  std::function<void()> afterFrame;
  // Extra report fields (the autoplay player's finished runs).
  std::function<void(nlohmann::json&)> extendReport;

  // The run state of the report; the game's.
  std::function<nlohmann::json()> runStateHook;

  // The close control of a full screen ad, for `tap` and the autoplay player.
  static constexpr const char* kAdCloseControl = "AdClose";
  // The advertiser's button of a full screen ad, once it takes taps.
  static constexpr const char* kAdActionControl = "AdAction";

  // Screen-space centre of an active control (UI element) or world object by name (or of the
  // ad's close control, kAdCloseControl, while it is shown, and of its action control).
  std::optional<eng::Vec2> controlCenter(const std::string& name) const;

  // Finger ids free for the harness's own presses.
  int freeFinger() const;

 private:
  struct Queued {
    long frame;
    long seq;
    std::string line;
  };
  struct Press {
    std::string control;
    int finger;
    eng::Vec2 pos;
    eng::Vec2 step;
    int movesLeft = 0;
    int tapFrames = 0;  // a tap, lifted by Input: its finger is busy until its touch has ended
    bool pressedThisFrame = false;
  };
  void beforeFrame();
  void execute(const std::string& line);
  void fail(const std::string& line, const std::string& why);

  std::unique_ptr<eng::Engine> engine_;
  std::vector<Queued> queue_;
  long seq_ = 0;
  std::vector<Press> presses_;
  std::vector<int> scriptFingers_;  // fingers put down by `touch down`
  std::vector<std::string> scriptErrors_;
  // Kept as text: a tree of names and values costs several times its text, and an hour-long
  // soak dumps every minute.
  std::vector<std::string> snapshots_;
  std::vector<std::pair<std::string, std::string>> pendingShots_;  // path, line
  std::string exit_;
  long framesRun_ = 0;
  bool replaying_ = false;
  bool lastDie_ = false;
  std::vector<std::pair<long, uint64_t>> digests_;
  nlohmann::json runEnds_ = nlohmann::json::array();
};

// A digest as the report and replay files write it: 16 hex digits.
std::string digestText(uint64_t d);

// Memory of this process, in KiB: resident now, and the peak so far.
long residentKB();
long peakResidentKB();

}  // namespace app
