#pragma once
// Verification of one submission: the recorded build plays the replay again in a child process
// of its own (`herorun --headless --replay FILE --report -`, no shell, limits on CPU, wall time,
// memory, file size and output), and judge() reads its report. A hostile replay can at worst
// make the child fail; the worker only ever reads the child's output, bounded.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace srv {

struct VerifyLimits {
  int cpuSeconds = 60;
  int wallSeconds = 60;
  size_t memoryBytes = size_t{1} << 30;  // address space; 0: no limit (a sanitizer's build)
  size_t outputBytes = 64u << 20;
};

struct ChildResult {
  bool ran = false;  // false: it could not be started (why says so)
  int status = -1;   // exit status when it exited
  int signal = 0;    // the signal that ended it, if one did
  bool timedOut = false;
  bool tooMuchOutput = false;
  std::string out, err;  // stdout (the report) and the start of stderr
  std::string why;
};

// Runs `binary --headless --replay FILE --report -` on the replay's text in workDir (made and
// emptied by the caller); cacheDir is the game's cache (its painted art), kept between runs.
ChildResult playReplay(const std::string& binary, const std::string& replayText,
                       const std::string& workDir, const std::string& cacheDir,
                       const VerifyLimits& limits);

struct Job {
  long long id = 0, player = 0;
  std::string board;  // all | daily
  int run = 0;
  double claimed = 0;
  std::string version;
  int64_t receivedAt = 0;  // UTC seconds
};

struct Verdict {
  bool accepted = false;
  std::string reason;  // one line, when refused
  std::string day;     // daily: the board's day
  double score = 0;
  long long frame = 0;
  std::string digest;
  // Every run of the session (digest, frame): the player claims them all.
  std::vector<std::pair<std::string, long long>> runs;
};

// The verdict on a job from what its child did. Refuses with the first thing that fails.
Verdict judge(const Job& job, const ChildResult& child, int64_t dailyGraceSeconds);

}  // namespace srv
