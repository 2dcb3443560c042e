// A session opened from a command line on a platform, driven pass by pass and finished, as the
// desktop's main and the browser's frames drive it: what it refuses at the start, the report it
// writes, and that it plays exactly what the process plays.
#include "app/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli.h"
#include "game_process.h"
#include "platform/headless/headless_platform.h"
#include "temp_dir.h"

namespace {

// Opens sessions from command-line words on the headless platform, calls pass() until it returns
// false, then finish() for the exit status and the report. The open() helper yields either a
// session or the error text that explains its absence. Scripts and reports live in temporary
// folders, and one test compares its report with that of a separately run game process.
struct Opened {
  std::unique_ptr<app::Session> session;
  std::string err;
};

// Parsing has to succeed here, so the refusals tested below come from Session::open and not from
// the parser. The words are taken by value because argv needs writable strings.
Opened open(std::vector<std::string> words) {
  words.insert(words.begin(), {"herorun", "--headless"});
  std::vector<char*> argv;
  // These pointers lead into the strings of words, so the vector must not grow or change after
  // this loop.
  for (auto& w : words) argv.push_back(w.data());
  app::Options opt;
  std::string out, err;
  EXPECT_FALSE(app::parseCommandLine(static_cast<int>(argv.size()), argv.data(), opt, &out, &err))
      << err;
  Opened o;
  o.session = app::Session::open(opt, plat::headless(), &o.err);
  return o;
}

TEST(Session, RefusesWhatCannotStartInOneLine) {
  const TempDir dir;
  writeFile(dir.path + "/bad.txt", "0 jump\n");
  writeFile(dir.path + "/bad.replay", "herorun-replay 2\nversion x\n");
  const struct {
    std::vector<std::string> words;
    const char* says;
  } cases[] = {
      {{"--scene", "bogus"}, "no scene named \"bogus\""},
      {{"--script", dir.path + "/none.txt"}, "cannot read the script"},
      {{"--script", dir.path + "/bad.txt"}, "bad.txt: "},
      {{"--script", dir.path}, "it is a folder"},
      {{"--replay", dir.path + "/bad.replay"}, "is not a replay that can be played"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1]);
    Opened o = open(c.words);
    EXPECT_FALSE(o.session);
    // rfind with position 0 matches only at the start, so this checks the prefix.
    EXPECT_EQ(o.err.rfind("herorun: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\n'), std::string::npos) << o.err;
  }
}

TEST(Session, PlaysToItsFramesAndWritesTheReportTheProcessWrites) {
  const TempDir dir;
  const std::vector<std::string> words = {"--autoplay", "--frames", "900",
                                          "--seed",     "4",        "--scene",
                                          "menu",       "--report", dir.path + "/session.json"};
  Opened o = open(words);
  ASSERT_TRUE(o.session) << o.err;
  EXPECT_FALSE(o.session->windowed());
  // Checked before the first pass, while the scene is still pending; the lower-case word menu has
  // become Menu.
  EXPECT_EQ(o.session->harness().engine().pendingScene(), "Menu")
      << "the scene is named as the game names it";
  long passes = 0;
  while (o.session->pass()) ++passes;
  EXPECT_EQ(passes + 1, 900);  // the last pass runs the last frame and says so
  EXPECT_EQ(o.session->harness().framesRun(), 900);
  EXPECT_EQ(o.session->finish(), 0);
  const nlohmann::json mine = nlohmann::json::parse(readFile(dir.path + "/session.json"));
  EXPECT_TRUE(mine.contains("runs"));
  EXPECT_TRUE(mine.contains("threatCover"));

  std::string args;
  // Stops before the last word, the report path, so args ends with --report and the process gets
  // its own file to write. Seed, scene and frame count stay the same, which is what makes the
  // digests comparable.
  for (size_t i = 0; i + 1 < words.size(); ++i) args += words[i] + " ";
  const GameRun p = runGame("--headless " + args + dir.path + "/process.json");
  ASSERT_EQ(p.status, 0) << p.err;
  const nlohmann::json theirs = nlohmann::json::parse(readFile(dir.path + "/process.json"));
  EXPECT_EQ(mine["digests"], theirs["digests"]);
  EXPECT_EQ(mine["runs"], theirs["runs"]);
  EXPECT_EQ(mine["run"], theirs["run"]);
}

TEST(Session, AScriptErrorEndsWithStatusThree) {
  const TempDir dir;
  // Unlike the script with the unknown word jump, this one is well formed, so the session opens.
  // The missing button is found only while playing, and finish() reports it as status 3.
  writeFile(dir.path + "/s.txt", "2 tap NoSuchButton\n");
  Opened o = open({"--frames", "5", "--script", dir.path + "/s.txt"});
  ASSERT_TRUE(o.session) << o.err;
  while (o.session->pass()) {
  }
  EXPECT_EQ(o.session->finish(), 3);
}

}  // namespace
