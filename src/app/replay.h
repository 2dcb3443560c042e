#pragma once
// Replays: a session written down as it is played (the build, the options that change play, the
// starting settings and every input event with its frame), and played back through the same
// input state, so the game runs the same frames again. Digests taken while recording are checked
// while playing back; the first frame where they part is reported.
//
// The file is text, one record a line (the README has the whole format):
//   herorun-replay 1                  format, always first
//   version 1.1.0                     the build that wrote it
//   seed 1 / fps 60 / size 1280x720 / touch 0 / scene Menu / dev 0 / autoplay 0
//   ads 1 0.5 2                       fill, latency, close seconds (-1: never)
//   clock 1766570000                  UTC seconds at the start (the video cooldown's clock)
//   digests 60                        a digest every 60 frames
//   setting KEY int|float|text VALUE  the starting settings, text %-escaped
//   start
//   FRAME k d|u KEY                   key down or up
//   FRAME f d|m|u|t ID X Y            finger down, move, up, tap (screen pixels)
//   FRAME f c ID                      finger cancelled
//   FRAME s COMMAND                   a script command that does not go through input
//   FRAME e TEXT                      a script error, as the report lists it
//   FRAME a X Y                       a tap on an ad (reference pixels, 720 high)
//   FRAME x                           the window was closed
//   FRAME c SECONDS READ               the wall clock (UTC seconds) changed at the READ-th reading
//   FRAME h DIGEST                    the digest after that frame
//   end FRAMES EXIT                   how many frames ran and why the session ended
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "state/session_hook.h"

namespace app {

class Harness;
struct Options;

struct ReplaySettings {
  std::string key, type, value;  // type: int, float or text; value as text
};

struct ReplayHeader {
  std::string version;
  uint64_t seed = 1;
  int fps = 60;
  int width = 1280, height = 720;
  float touchPixel = 0;  // a touch screen's pixels per CSS pixel (0: none)
  std::string scene = "Menu";
  bool dev = false;
  bool autoplay = false;
  float adFill = 1, adLatency = 0.5f;
  double adClose = -1;
  int64_t clock = 0;
  long digestEvery = 60;
  std::vector<ReplaySettings> settings;
};

struct ReplayRecord {
  long frame = 0;
  char kind = 'i';  // i input, s command, e script error, a ad tap, x quit, h digest, c clock
  eng::Input::Event input{eng::Input::Event::KeyDown, eng::KeyCode::Unknown, 0, {}};
  std::string text;
  uint64_t digest = 0;  // h: the digest; c: the clock's new reading
  long long read = 0;   // c: how many readings of the clock came before it in the session
};

struct Replay {
  ReplayHeader header;
  std::vector<ReplayRecord> records;  // in file order, frames never going back
  long frames = 0;
  std::string exit;
  // Read from this file as it plays (records stays empty then); how many digests it holds.
  std::string path;
  long digests = 0;
};

constexpr int kReplayFormat = 2;
// The build's version as replays carry it.
const char* buildVersion();

// Reads a replay file's text. False with one printable line in *why for anything damaged,
// truncated or out of range; nothing in the text can make it crash or run for long.
bool parseReplay(const std::string& text, Replay& out, std::string* why);

// Checks a replay line by line, as parseReplay does, for reading one as a stream.
class ReplayLines {
 public:
  // One line (its end cut off). Header and end lines go into `out`; a record goes into *rec with
  // *isRecord set. False with one printable line in *why ("line N: ...").
  bool take(std::string raw, Replay& out, ReplayRecord* rec, bool* isRecord, std::string* why);
  // After the last line: false with *why for an empty text or one without its end line.
  bool finish(std::string* why) const;
  bool started() const { return started_; }

 private:
  int number_ = 0;
  bool started_ = false, ended_ = false, sawFormat_ = false, sawVersion_ = false;
  long lastFrame_ = 0;
};

// A replay file read a line at a time through a small buffer: no line longer than kMaxLine is
// ever held, whatever the file is.
class ReplayFile {
 public:
  static constexpr size_t kMaxLine = 1u << 20;
  ReplayFile() = default;
  ~ReplayFile();
  ReplayFile(const ReplayFile&) = delete;
  ReplayFile& operator=(const ReplayFile&) = delete;
  bool open(const std::string& path, std::string* why);
  // The next line without its end; false at the end of the file, or with *why set when reading
  // failed or the line is too long.
  bool next(std::string* line, std::string* why);
  int lineNumber() const { return lines_; }
  // The line just read was the file's last and had no end: a write was cut off.
  bool lastLineCut() const { return cut_; }

 private:
  std::FILE* f_ = nullptr;
  bool cut_ = false;
  std::vector<char> buf_ = std::vector<char>(64u << 10);
  size_t at_ = 0, end_ = 0;
  int lines_ = 0;
};

// Reads a replay file through, checking every line, and keeps its header, frame count and
// number of digests; the records are read again from the file as it plays (out.path). A
// source that cannot be read twice (a pipe) is read into out.records instead, up to
// `memoryLimit` bytes. *unreadable tells a file that could not be read from one that is not a
// good replay.
bool readReplay(const std::string& path, Replay& out, std::string* why, bool* unreadable,
                size_t memoryLimit);

// Keeps the replay of a session as it runs: in memory from the start (so the game-over panel can
// save the session so far), up to kKeptBytes, and, when opened on a file (--record), in that
// file too: the header at once, then each record as it comes, and the end line last. A write
// that fails is reported once, in failure().
class ReplayRecorder {
 public:
  // An hour of a busy session is a few MiB; past this much the memory copy is let go.
  static constexpr size_t kKeptBytes = 48u << 20;

  ReplayRecorder() = default;
  ~ReplayRecorder();
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  void begin(const ReplayHeader& header);  // memory only
  bool open(const std::string& path, const ReplayHeader& header, std::string* why);
  // Hooks itself to the harness's input state, commands, digests and the wall clock.
  void attach(Harness& h);
  void finish(long frames, const std::string& exit);
  const std::string& failure() const { return failure_; }

  // The session so far as a replay: every record up to frame lastFrame, then the end line
  // after `frames` steps. False with one line in *why when the memory copy was let go.
  bool textUpTo(long lastFrame, long frames, std::string* out, std::string* why) const;
  // The session up to the frame before the one now running: what a button pressed in this
  // frame saves.
  bool sessionSoFar(const Harness& h, std::string* out, std::string* why) const;
  size_t keptBytes() const { return kept_; }
  // Lets the game-over panel's save button have the session so far, while this recorder lives.
  void offerToGame(Harness& h);

 private:
  void line(const std::string& text);  // header lines and the end line
  void record(long frame, const std::string& rest);
  FILE* f_ = nullptr;
  std::string path_;
  std::string failure_;
  std::string header_;
  std::vector<std::string> chunks_;  // the records, in pieces of about 64 KiB
  size_t kept_ = 0;
  bool overflow_ = false;
  long lastFrame_ = 0;
  // Where each of the latest frames' records begin, for cutting the copy at a frame.
  struct Mark {
    long frame;
    size_t offset;
  };
  std::deque<Mark> marks_;
  int64_t clockLast_ = 0;
  long long clockReads_ = 0;
  // What this recorder lends the game's world; ended with it (see SessionHook).
  Harness* harness_ = nullptr;  // the one attached to, while its world lives (clockLease_)
  game::SessionHook<int64_t()>::Lease clockLease_;
  game::SessionHook<bool(std::string*, std::string*)>::Lease offered_;
};

// Plays a replay back into a harness: before each frame, that frame's events go into the input
// state (which is locked against everything else) and its commands run; the digests taken are
// compared with the recorded ones.
class ReplayPlayer {
 public:
  explicit ReplayPlayer(Replay r);
  ~ReplayPlayer();
  ReplayPlayer(const ReplayPlayer&) = delete;
  ReplayPlayer& operator=(const ReplayPlayer&) = delete;
  // Also hands the game the recorded wall clock, reading by reading.
  void attach(Harness& h);
  const Replay& replay() const { return replay_; }
  long checked() const { return checked_; }
  long firstDifference() const { return firstDifference_; }  // -1: none
  // What the report says of the replay.
  void report(nlohmann::json& j) const;

 private:
  // The records of one kind or a few, one at a time, from memory or from the replay's file;
  // each use of them (input, clock, digests) reads on at its own pace.
  class Cursor {
   public:
    Cursor(const Replay& r, const char* kinds);
    const ReplayRecord* peek();
    void pop() { have_ = false; }

   private:
    const Replay& r_;
    std::string kinds_;
    size_t next_ = 0;
    ReplayFile file_;
    ReplayLines lines_;
    Replay scratch_;
    ReplayRecord rec_;
    bool have_ = false, done_ = false;
  };
  Replay replay_;
  std::unique_ptr<Cursor> input_, clock_, digests_;
  long recorded_ = 0;      // digests in the replay
  long firstMissed_ = -1;  // a recorded digest whose frame went by without one
  long long clockReads_ = 0;
  int64_t clockNow_ = 0;
  Harness* harness_ = nullptr;  // the one attached to, while its world lives (clockLease_)
  game::SessionHook<int64_t()>::Lease clockLease_;  // the recorded clock, lent to the game
  long checked_ = 0;
  long firstDifference_ = -1;
};

// The header of a session started with these options, its starting settings read from the
// harness's settings store (none without one) and the clock from the wall.
ReplayHeader sessionHeader(const Options& opt, Harness* h = nullptr);
// Full screen ads close by themselves after this many seconds (negative: never) in a session
// started with these options.
double autoCloseFor(const Options& opt);

// Why a replay cannot be played with these options, in one line; empty when it can. `given`
// holds the play-changing options the command line set explicitly, by name ("seed", "fps",
// "size", "scene", "ads", "dev"), with their values as the replay header writes them.
std::string replayRefusal(const Replay& r, const std::map<std::string, std::string>& given);
// The header's value of one such option, as text ("1", "60", "1280x720", ...).
std::string replayOption(const ReplayHeader& h, const std::string& name);
// The names of those options ("seed", "fps", ...): the header's fields a command line can give.
std::vector<std::string> playOptionNames();
// The options a session replaying this header runs with (settings in memory).
void applyHeader(const ReplayHeader& h, Options& opt);

}  // namespace app
