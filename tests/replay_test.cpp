// Replays: a session recorded headless or in a window plays back with the same report and the
// same digests; a replay from another build or with other play options is refused; a damaged
// one gives one line and status 2; one that parts from its recording says where.
#include "app/replay.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "app/harness.h"
#include "app/window_loop.h"
#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/services/ad_sdk.h"
#include "game_process.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/sdl_platform.h"
#include "state/run_state.h"
#include "temp_dir.h"

namespace {

using nlohmann::json;

// Every key of the two reports but clocks of the machine and the replay's own account.
void expectSameReport(const json& a, const json& b) {
  // The check goes one way: the keys of the first report are looked up in the second, and a key
  // that only the second has is passed over. Callers therefore give the recording first and the
  // playback second. A missing key ends this helper only, not the test that called it.
  for (const auto& [key, value] : a.items()) {
    if (key == "replay" || key == "snapshots") continue;  // snapshots carry memory figures
    ASSERT_TRUE(b.contains(key)) << key;
    EXPECT_EQ(value, b[key]) << key;
  }
}

TEST(Replay, AutoplaySessionReplaysHeadlessWithTheSameReportAndDigests) {
  TempDir t;
  const std::string file = t.path + "/a.hrr";
  // Long enough for a first run to end, with its digest.
  const GameRun rec = runGame(
      "--headless --autoplay --frames 19800 --seed 1 --digest-every 30 "
      "--data-dir " +
      t.path + "/d --record " + file + " --report -");
  ASSERT_EQ(rec.status, 0) << rec.err;
  const GameRun play = runGame("--headless --replay " + file + " --report -");
  ASSERT_EQ(play.status, 0) << play.err;
  const json a = json::parse(rec.out), b = json::parse(play.out);
  expectSameReport(a, b);
  EXPECT_EQ(b["replay"]["reproduced"], true);
  EXPECT_EQ(b["replay"]["digestsChecked"], 660);
  EXPECT_EQ(b["replay"]["digestsRecorded"], 660);
  ASSERT_FALSE(a["runEnds"].empty());
  ASSERT_FALSE(a["runs"].empty());
  EXPECT_EQ(a["runs"][0]["digest"], b["runs"][0]["digest"]);
}

TEST(Replay, WindowSessionRecordedThroughTheWindowLoopReplaysHeadless) {
  // SDL's dummy video driver gives a real window and event queue: the events below go through
  // the desktop back-end as a mouse and keys would.
  TempDir t;
  const std::string file = t.path + "/w.hrr";
  eng::EngineConfig cfg = app::Harness::testConfig();
  cfg.platform = &plat::sdl();
  json windowReport;
  {
    app::Harness h(cfg);
    const plat::Display* d = h.engine().rendering().display();
    ASSERT_TRUE(d);
    app::ReplayHeader header;
    header.version = app::buildVersion();
    header.seed = cfg.seed;
    header.clock = 1700000000;
    app::ReplayRecorder rec;
    std::string why;
    ASSERT_TRUE(rec.open(file, header, &why)) << why;
    rec.attach(h);
    h.engine().loadScene("Menu");
    h.engine().rendering().requestFrame();
    std::unique_ptr<plat::Window> w = plat::sdl().attachWindow(h.engine());
    plat::ManualClock clock;
    app::WindowLoop loop(h, *w, clock, 900);
    auto mouse = [&](Uint32 type, const char* control) {
      auto c = h.controlCenter(control);
      if (!c) return false;
      SDL_Event ev{};
      ev.type = type;
      ev.button.button = SDL_BUTTON_LEFT;
      // The window may be another size than the picture: window pixels from the display's own
      // mapping, which is linear.
      const eng::Vec2 o = d->windowToFrame(0, 0), u = d->windowToFrame(100, 100);
      ev.button.x = static_cast<int>(std::lround((c->x - o.x) * 100 / (u.x - o.x)));
      ev.button.y = static_cast<int>(std::lround((c->y - o.y) * 100 / (u.y - o.y)));
      SDL_PushEvent(&ev);
      return true;
    };
    auto key = [&](Uint32 type, SDL_Keycode k) {
      SDL_Event ev{};
      ev.type = type;
      ev.key.keysym.sym = k;
      SDL_PushEvent(&ev);
    };
    const std::vector<std::pair<long, std::function<void()>>> player = {
        {60, [&] { mouse(SDL_MOUSEBUTTONDOWN, "GDPROkButton"); }},
        {63, [&] { mouse(SDL_MOUSEBUTTONUP, "GDPROkButton"); }},
        // The how-to panel a first visit brings, closed once it has grown.
        {250, [&] { mouse(SDL_MOUSEBUTTONDOWN, "TutorialClose"); }},
        {253, [&] { mouse(SDL_MOUSEBUTTONUP, "TutorialClose"); }},
        {280, [&] { mouse(SDL_MOUSEBUTTONDOWN, "PlayButton"); }},
        {283, [&] { mouse(SDL_MOUSEBUTTONUP, "PlayButton"); }},
        {400, [&] { key(SDL_KEYDOWN, SDLK_UP); }},
        {460, [&] { key(SDL_KEYUP, SDLK_UP); }},
        {500, [&] { key(SDL_KEYDOWN, SDLK_j); }},
        {503, [&] { key(SDL_KEYUP, SDLK_j); }}};
    size_t next = 0;
    // An uneven display, as in a real window.
    const double gaps[] = {1.0 / 144, 1.0 / 60, 1.0 / 30, 0.004, 1.0 / 75};
    for (long i = 0; loop.pass(); ++i) {
      clock.advance(gaps[i % 5]);
      while (next < player.size() && h.framesRun() >= player[next].first) player[next++].second();
    }
    rec.finish(h.framesRun(), h.exitReason());
    ASSERT_TRUE(rec.failure().empty()) << rec.failure();
    windowReport = h.report();
  }
  const std::string text = readFile(file);
  EXPECT_EQ(windowReport["scene"], "play")
      << text.substr(text.find("start"), 600);  // clicks got in
  EXPECT_EQ(windowReport["settings"]["howtoSeen"]["int"], 1);
  EXPECT_GT(windowReport["run"]["mana"].get<double>(), 0);
  EXPECT_NE(text.find(" k d Up"), std::string::npos) << text.substr(0, 2000);
  const GameRun play = runGame("--headless --replay " + file + " --report -");
  ASSERT_EQ(play.status, 0) << play.err;
  const json b = json::parse(play.out);
  for (const char* k : {"frames", "scene", "run", "objects", "settings", "ads", "digests"})
    EXPECT_EQ(windowReport[k], b[k]) << k;
  EXPECT_EQ(b["replay"]["reproduced"], true);
  EXPECT_EQ(b["replay"]["digestsChecked"], 15);
}

TEST(Replay, ReplayedInAWindowEndsLikeItsRecording) {
  TempDir t;
  const std::string file = t.path + "/s.hrr";
  const GameRun rec =
      runGame("--headless --autoplay --frames 150 --seed 2 --record " + file + " --report -");
  ASSERT_EQ(rec.status, 0) << rec.err;
  // Without --headless the playback goes through the window path, and SDL's dummy drivers let it
  // do so on a machine with no display or sound.
  const GameRun play = runGame("--replay " + file + " --data-dir " + t.path + "/w --report -",
                               "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy");
  ASSERT_EQ(play.status, 0) << play.err;
  const json a = json::parse(rec.out), b = json::parse(play.out);
  for (const char* k : {"frames", "scene", "run", "objects", "settings", "ads", "digests"})
    EXPECT_EQ(a[k], b[k]) << k;
  EXPECT_EQ(b["replay"]["reproduced"], true);
}

// One 900-frame recording is made for the whole suite, as a game run is slow, and the tests share
// its path and text. They must leave both as they are: a test changes a copy of the text and
// writes it under another name with variant().
class RecordedReplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    file_ = dir_->path + "/r.hrr";
    const GameRun rec = runGame("--headless --autoplay --frames 900 --seed 4 --record " + file_);
    ASSERT_EQ(rec.status, 0) << rec.err;
    text_ = readFile(file_);
  }
  static void TearDownTestSuite() { delete dir_; }
  static TempDir* dir_;
  static std::string file_, text_;
  std::string variant(const std::string& name, const std::string& text) {
    const std::string path = dir_->path + "/" + name;
    writeFile(path, text);
    return path;
  }
};
TempDir* RecordedReplay::dir_ = nullptr;
std::string RecordedReplay::file_, RecordedReplay::text_;

// Counts newline characters, so a message counts as one line only if it ends with a newline.
size_t lines(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

TEST_F(RecordedReplay, OtherBuildOrOtherPlayOptionsAreRefusedInOneLine) {
  std::string other = text_;
  const auto at = other.find("version ");
  // Replaces from the keyword up to, but not including, the newline, so the header keeps its lines
  // and differs in the version alone.
  other.replace(at, other.find('\n', at) - at, "version 0.9.0");
  struct Case {
    std::string args, says;
  } cases[] = {
      {"--replay " + variant("old.hrr", other), "recorded by Hero Run 0.9.0"},
      {"--replay " + file_ + " --seed 5", "recorded with --seed 4, not 5"},
      {"--replay " + file_ + " --fps 30", "recorded with --fps 60, not 30"},
      {"--replay " + file_ + " --size 640x360", "recorded with --size 1280x720, not 640x360"},
      {"--replay " + file_ + " --scene shop", "recorded with --scene Menu, not shop"},
      {"--replay " + file_ + " --ads fill=0.5", "recorded with --ads fill=1"},
      {"--replay " + file_ + " --record x.hrr", "cannot go together"},
      {"--replay " + file_ + " --autoplay", "takes no --script, --autoplay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const GameRun r = runGame("--headless " + c.args + " --report -");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // A refusal leaves standard output empty even though a report was asked for there.
    EXPECT_TRUE(r.out.empty());
  }
  // The same options as recorded are fine.
  EXPECT_EQ(runGame("--headless --replay " + file_ + " --seed 4 --fps 60").status, 0);
}

TEST_F(RecordedReplay, DamagedOrCutShortGivesOneLineAndStatusTwo) {
  const std::string half = text_.substr(0, text_.size() / 2);
  std::string badFinger = text_;
  // The 6 is the length of "start" and its newline, so the bad line becomes the first event.
  badFinger.insert(badFinger.find("start\n") + 6, "3 f d 12 1 1\n");
  std::string goingBack = text_;
  // Inserted in front of the newline that precedes the end line, so the new event gets a line of
  // its own, and frame 1 comes after much later frames.
  goingBack.insert(goingBack.find("\nend "), "\n1 f d 1 1 1");
  std::string binary = text_;
  // Overwrites every 37th byte from byte 100 on, leaving the opening lines readable. The values
  // follow from the position (byte 100 gets 700 mod 256 = 188), so the damage is the same for the
  // same recording.
  for (size_t i = 100; i < binary.size(); i += 37) binary[i] = static_cast<char>(i * 7);
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {{"empty", ""},
               {"not a replay", "hello\n"},
               {"newer format", "herorun-replay 3\n"},
               {"cut short", half},
               {"no end", text_.substr(0, text_.find("\nend ") + 1)},
               {"finger 12", badFinger},
               {"frames going back", goingBack},
               {"scribbled", binary},
               {"zeros", std::string(5000, '\0')}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const GameRun r = runGame("--headless --replay " + variant("bad.hrr", c.text) + " --report -");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("herorun: ", 0), 0u) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  const GameRun missing = runGame("--headless --replay " + dir_->path + "/nothing.hrr");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(lines(missing.err), 1u);
}

TEST_F(RecordedReplay, EveryCutOfAGoodFileIsRefusedWithAReason) {
  app::Replay whole;
  std::string why;
  ASSERT_TRUE(app::parseReplay(text_, whole, &why)) << why;
  // Steps by 13 bytes to keep the number of cuts down, starting with the empty text. The bound
  // leaves out the cut that would lose just the last character.
  for (size_t n = 0; n + 1 < text_.size(); n += 13) {
    app::Replay r;
    // Cleared each time, so that a reason left from the cut before cannot pass for this one's.
    why.clear();
    EXPECT_FALSE(app::parseReplay(text_.substr(0, n), r, &why)) << n;
    EXPECT_FALSE(why.empty()) << n;
    EXPECT_EQ(why.find('\n'), std::string::npos);
  }
}

// A replay is read as a stream: a file is checked through once and its records read again as
// they play, never all held; what cannot be read twice (a pipe) plays from memory; and input
// that never ends a line (/dev/zero) is refused once a line passes the limit, not once memory
// is spent.
TEST_F(RecordedReplay, IsReadAsAStreamWithABoundedBuffer) {
  app::Replay r;
  std::string why;
  bool unreadable = true;
  ASSERT_TRUE(app::readReplay(file_, r, &why, &unreadable, 1u << 20)) << why;
  EXPECT_TRUE(r.records.empty()) << "records are read as they play";
  EXPECT_EQ(r.path, file_);
  app::Replay whole;
  ASSERT_TRUE(app::parseReplay(text_, whole, &why)) << why;
  EXPECT_EQ(r.digests, whole.digests);
  EXPECT_EQ(r.frames, whole.frames);

  const GameRun file = runGame("--headless --replay " + file_ + " --report -");
  // A pipe of the test's own: a bare machine (a chroot) may have no /dev/stdin.
  const TempDir fifoDir;
  const std::string fifo = fifoDir.path + "/replay.pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The writer waits for the game to open the pipe, and gives up after ten seconds rather than
  // hang the test if it never does.
  signal(SIGPIPE, SIG_IGN);
  std::thread feed([&] {
    int fd = -1;
    for (int i = 0; i < 1000 && fd < 0; ++i) {
      fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) usleep(10000);
    }
    if (fd < 0) return;
    fcntl(fd, F_SETFL, 0);
    for (size_t at = 0; at < text_.size();) {
      const ssize_t n = write(fd, text_.data() + at, text_.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    close(fd);
  });
  const GameRun pipe = runGame("--headless --replay " + fifo + " --report -");
  feed.join();
  for (const GameRun* g : {&file, &pipe}) {
    ASSERT_EQ(g->status, 0) << g->err;
    const json j = json::parse(g->out);
    EXPECT_EQ(j["replay"]["reproduced"], true);
    EXPECT_EQ(j["replay"]["digestsChecked"], whole.digests);
  }
  EXPECT_EQ(json::parse(file.out)["digests"], json::parse(pipe.out)["digests"]);

  const GameRun zero = runGame("--headless --replay /dev/zero");
  EXPECT_EQ(zero.status, 2);
  EXPECT_EQ(lines(zero.err), 1u) << zero.err;
  EXPECT_NE(zero.err.find("line 1 is longer than 1 MiB"), std::string::npos) << zero.err;
}

// Recording onto a volume that fills up: the session says so, ends with status 1 (an output
// asked for is lost), and the cut file is later refused as cut short.
TEST(ReplayRecording, ARecordingCutOffByAFullDiskIsSaidAndReadBackAsCutShort) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const TempDir disk;
  if (mount("tmpfs", disk.path.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  const std::string file = disk.path + "/r.hrr";
  const GameRun rec = runGame("--headless --monkey --seed 2 --frames 20000 --record " + file);
  const GameRun play = runGame("--headless --replay " + file);
  umount2(disk.path.c_str(), MNT_DETACH);
  EXPECT_EQ(rec.status, 1) << rec.err;
  EXPECT_EQ(lines(rec.err), 1u) << rec.err;
  EXPECT_NE(rec.err.find("cannot write the replay " + file + ": No space left on device"),
            std::string::npos)
      << rec.err;
  EXPECT_EQ(play.status, 2);
  EXPECT_NE(play.err.find("the replay is cut short"), std::string::npos) << play.err;
}

TEST_F(RecordedReplay, AReplayThatPartsSaysWhere) {
  // A recorded digest that the game does not give again: the replay says at which frame.
  std::string wrongDigest = text_;
  const auto at = wrongDigest.find("\n300 h ");
  ASSERT_NE(at, std::string::npos);
  // The searched text is 7 characters long, so this is the first digit of the digest. Swapping it
  // for 0, or for 1 if it was 0, always changes the value and leaves the line well formed.
  wrongDigest[at + 7] = wrongDigest[at + 7] == '0' ? '1' : '0';
  // One finger put elsewhere: the game goes another way from there.
  std::string movedFinger = text_;
  const auto f = movedFinger.find(" f d ");
  ASSERT_NE(f, std::string::npos);
  // Goes back to the start of the line and reads its leading number: from "12 f d 0 640 360" it
  // takes 12 and stops at the space.
  const long fingerFrame = std::stol(movedFinger.substr(movedFinger.rfind('\n', f) + 1));
  const auto end = movedFinger.find('\n', f);
  // Only this press is rewritten; later lines of the same touch still name the finger and places
  // that were recorded.
  movedFinger.replace(f, end - f, " f d 7 1200 650");
  struct Case {
    const char* name;
    std::string text;
    long from, to;  // where the difference must be found
  } cases[] = {{"digest", wrongDigest, 300, 300}, {"finger", movedFinger, fingerFrame, 900}};
  // The changed digest must be reported at exactly frame 300. The moved finger may take a while to
  // show in a digest, so any frame from the press to the end at 900 will do.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const GameRun r = runGame("--headless --replay " + variant("p.hrr", c.text) + " --report -");
    // Status 4 marks a replay that was readable and played but came out differently, unlike the 2
    // of a refused one, and its report is still written.
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["replay"]["reproduced"], false);
    const long first = j["replay"]["firstDifference"];
    EXPECT_GE(first, c.from);
    EXPECT_LE(first, c.to);
    EXPECT_NE(r.err.find("frame " + std::to_string(first)), std::string::npos) << r.err;
  }
}

}  // namespace
