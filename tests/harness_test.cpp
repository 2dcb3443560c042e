// The harness contract: script lines, the command line, scripted input reaching controls, and
// the report a headless run writes.
#include "app/harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/cli.h"
#include "engine/services/ad_sdk.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"

namespace {

// Covers the forms the parser must take in one text, so that comments, blank lines, a carriage
// return and arguments with spaces are met side by side.
TEST(ScriptParse, AcceptsTheDocumentedCommands) {
  const std::string text =
      "# a comment\n"
      "0 set gold float 12.5\n"
      "0 set name text two words\n"
      "1 scene play   # trailing comment\n"
      "\n"
      "2 key down Space\n"
      "3 touch down 0 100 200\r\n"
      "4 tap PlayButton\n"
      "5 drag Joystick 100 -20 10\n"
      "6 call Hero Skill1\n"
      "7 dump\n"
      "8 screenshot out.png\n"
      "9 quit\n";
  std::vector<app::ScriptLine> lines;
  std::string why;
  ASSERT_TRUE(app::parseScript(text, lines, &why)) << why;
  // The full-line comment and the blank line yield no entry, so thirteen lines of text give eleven
  // commands.
  ASSERT_EQ(lines.size(), 11u);
  // A text value runs to the end of the line and keeps its inner space; it is not cut at the first
  // word.
  EXPECT_EQ(lines[1].command, "set name text two words");
  EXPECT_EQ(lines[2].command, "scene play");
  EXPECT_EQ(lines[2].lineNumber, 4);
  // This line ends in a carriage return and a newline; neither may stay in the command, or its
  // last number would not read cleanly.
  EXPECT_EQ(lines[4].command, "touch down 0 100 200");
  EXPECT_EQ(lines[10].frame, 9);
}

TEST(ScriptParse, RefusesBadLinesNamingTheLine) {
  struct Case {
    const char* line;
    // A piece of the expected message, so each refusal is checked for its own reason and not just
    // for failing.
    const char* mentions;
  };
  const Case cases[] = {
      {"x tap A", "frame number"},
      {"-1 quit", "frame number"},
      {"3 fly away", "unknown command"},
      {"3 tap", "takes 1"},
      {"3 set gold double 1", "int, float or text"},
      {"3 set gold int 1.5", "32-bit integer"},
      {"3 set gold int 99999999999", "32-bit integer"},
      {"3 set gold float abc", "not a number"},
      {"3 set gold float nan", "not a number"},
      {"3 key sideways Space", "down or up"},
      {"3 key down Hyper", "unknown key"},
      {"3 touch down 12 1 1", "0..9"},
      {"3 touch down 0 a 1", "numbers"},
      {"3 drag Joystick 1 1 0", "frames"},
      {"3 quit now", "takes 0"},
  };
  for (const Case& c : cases) {
    std::vector<app::ScriptLine> lines;
    std::string why;
    EXPECT_FALSE(app::parseScript(std::string("0 dump\n") + c.line + "\n", lines, &why)) << c.line;
    EXPECT_NE(why.find("script line 2"), std::string::npos) << why;
    EXPECT_NE(why.find(c.mentions), std::string::npos) << c.line << " -> " << why;
  }
}

// A returned status means that the program should stop with it; an empty optional means that it
// should go on and run.
TEST(CommandLine, BadArgumentsStopWithStatusTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--size", "12x7"},  {"--size", "wide"},   {"--fps", "0"},      {"--frames", "-5"},
      {"--ads", "fill=2"}, {"--ads", "latency"}, {"--ads", "fill=x"}, {"--bogus"}};
  for (const auto& args : cases) {
    std::vector<std::string> all = {"herorun", "--headless"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `all`, so that vector must be complete before this
    // loop and stay unchanged until parsing is over.
    for (auto& a : all) argv.push_back(a.data());
    app::Options opt;
    std::string out, err;
    auto status =
        app::parseCommandLine(static_cast<int>(argv.size()), argv.data(), opt, &out, &err);
    ASSERT_TRUE(status.has_value()) << args[0];
    EXPECT_EQ(*status, 2) << args[0];
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(err.rfind("herorun: ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;
  }
}

TEST(CommandLine, HeadlessDefaults) {
  std::vector<std::string> all = {"herorun", "--headless", "--ads", "fill=0.25,latency=2",
                                  "--size",  "640x360"};
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  app::Options opt;
  std::string out, err;
  // No status comes back for good arguments, and the values not given here must have their
  // defaults.
  EXPECT_FALSE(app::parseCommandLine(static_cast<int>(argv.size()), argv.data(), opt, &out, &err));
  EXPECT_EQ(opt.frames, 600);
  EXPECT_EQ(opt.scene, "Menu");
  EXPECT_TRUE(opt.engine.dataDir.empty());  // headless keeps settings in memory unless asked
  EXPECT_FLOAT_EQ(opt.engine.adFill, 0.25f);
  EXPECT_FLOAT_EQ(opt.engine.adLatency, 2.0f);
  EXPECT_EQ(opt.engine.width, 640);
}

// A scene of our own with one button, to see scripted presses arrive as a player's would.
class HarnessInput : public ::testing::Test {
 protected:
  // Registers the scene before loading it by name. The button needs the image for its area and the
  // canvas as parent.
  void SetUp() override {
    h = std::make_unique<app::Harness>(app::Harness::testConfig());
    h->engine().registerScene("testpad", [](eng::Scene& s) {
      auto* canvas = s.create("Canvas");
      canvas->addComponent<eng::UICanvas>();
      auto* b = s.create("Pad", canvas);
      b->localPosition = {300, 200, 0};
      b->addComponent<eng::Image>("white", eng::Vec2{100, 100});
      b->addComponent<eng::Button>();
    });
    h->load("testpad");
  }
  // Looks the button up anew on each call, in the scene loaded at that moment. It needs a scene
  // with a "Pad", as the result of find is used unchecked.
  eng::Button* pad() { return h->engine().scene().find("Pad")->getComponent<eng::Button>(); }
  std::unique_ptr<app::Harness> h;
};

// A tap is press and release within one frame, so after that frame the button is already up and
// has its click.
TEST_F(HarnessInput, TapClicksOnceInItsOwnFrame) {
  ASSERT_TRUE(h->command("tap Pad"));
  h->runFrames(1);
  EXPECT_FALSE(pad()->pressed());
  EXPECT_EQ(pad()->clicks(), 1);
  // The finger is seen to end in the next frame; that is no second click.
  h->runFrames(2);
  EXPECT_EQ(pad()->clicks(), 1);
  EXPECT_TRUE(h->scriptErrors().empty());
}

TEST_F(HarnessInput, PressHoldsUntilRelease) {
  h->command("press Pad");
  h->runFrames(30);
  // Thirty frames of holding leave the button pressed; the click is counted once the release has
  // come.
  EXPECT_TRUE(pad()->pressed());
  h->command("release Pad");
  h->runFrames(1);
  EXPECT_EQ(pad()->clicks(), 1);
  h->command("release Pad");  // nothing held any more
  h->runFrames(1);
  // Exactly one error: the first release was valid, and the second had no held press to end.
  ASSERT_EQ(h->scriptErrors().size(), 1u);
}

// The first four commands are well formed and fail only when carried out; "fly" is refused at once
// by command(). All five end up in the same error list.
TEST_F(HarnessInput, CommandsThatCannotBeCarriedOutAreReportedAndTheRunGoesOn) {
  h->command("tap Nothing");
  h->command("call Pad NoSuchOperation");
  h->command("scene Nowhere");
  h->command("touch move 3 10 10");
  EXPECT_FALSE(h->command("fly"));
  h->runFrames(3);
  EXPECT_EQ(h->scriptErrors().size(), 5u);
  EXPECT_EQ(h->framesRun(), 3);
  // A scene that does not exist leaves the current one loaded.
  EXPECT_EQ(h->engine().scene().name(), "testpad");
}

TEST_F(HarnessInput, QuitEndsBeforeItsFrameAndReportSaysSo) {
  h->commandAt(5, "set gold float 12");
  h->commandAt(6, "dump");
  h->commandAt(10, "quit");
  h->runFrames(100);
  auto j = h->report();
  // Quit at frame 10 takes effect before that frame runs, so frames 0 to 9 were played: ten,
  // although a hundred were asked for.
  EXPECT_EQ(j["frames"], 10);
  EXPECT_EQ(j["exit"], "quit");
  EXPECT_EQ(j["settings"]["gold"]["float"], 12.0);
  ASSERT_EQ(j["snapshots"].size(), 1u);
  EXPECT_EQ(j["snapshots"][0]["frame"], 6);
  EXPECT_EQ(j["objects"]["Pad"], 1);
  // Ten frames at 60 per second make about 0.167 s.
  EXPECT_NEAR(j["unscaledTime"].get<double>(), 10.0 / 60, 1e-3);
}

TEST_F(HarnessInput, ScreenshotWritesAPng) {
  const std::string path = ::testing::TempDir() + "/harness_shot.png";
  // Removes a picture left by an earlier run, which would otherwise let the test pass with nothing
  // written.
  std::remove(path.c_str());
  h->command("screenshot " + path);
  h->runFrames(1);
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << (h->scriptErrors().empty() ? "" : h->scriptErrors()[0]);
  char sig[8] = {};
  in.read(sig, 8);
  // A PNG file starts with the byte 0x89 and then the letters "PNG", so the comparison skips the
  // first byte.
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

// The binary itself, as README tells people to run it.
std::string runBinary(const std::string& args, int* status) {
  // Standard error is dropped, so the returned text is the program's standard output alone and can
  // be parsed as JSON.
  const std::string cmd = std::string(HERORUN_BINARY) + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  // Appends by length, since fread adds no closing zero; a count of 0 ends the loop.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  *status = WEXITSTATUS(pclose(p));
  return out;
}

TEST(HerorunBinary, HeadlessRunReportsItsFrames) {
  int status = -1;
  auto out = runBinary("--headless --frames 120 --report -", &status);
  EXPECT_EQ(status, 0);
  auto j = nlohmann::json::parse(out);
  EXPECT_EQ(j["frames"], 120);
  // The exit reason is "frames" when the run used up its frames, as against "quit" when a script
  // ended it.
  EXPECT_EQ(j["exit"], "frames");
  EXPECT_EQ(j["scene"], "Menu");
}

TEST(HerorunBinary, ScriptErrorsGiveStatusThree) {
  const std::string script = ::testing::TempDir() + "/bad_script.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the binary reads it.
  std::ofstream(script) << "1 tap NoSuchControl\n";
  int status = -1;
  auto out = runBinary("--headless --frames 5 --script " + script + " --report -", &status);
  // A failed command does not cost the report: it is still written, and status 3 sets this apart
  // from the 2 for bad arguments.
  EXPECT_EQ(status, 3);
  EXPECT_EQ(nlohmann::json::parse(out)["scriptErrors"].size(), 1u);
}

}  // namespace

namespace {

TEST(HerorunBinary, ScreenshotIsExactlyTheRequestedSizeInRgb) {
  const std::string shot = ::testing::TempDir() + "/size_shot.png";
  const std::string script = ::testing::TempDir() + "/size_script.txt";
  std::remove(shot.c_str());
  std::ofstream(script) << "3 screenshot " << shot << "\n";
  int status = -1;
  runBinary("--headless --size 640x360 --frames 5 --script " + script, &status);
  EXPECT_EQ(status, 0);
  std::ifstream in(shot, std::ios::binary);
  ASSERT_TRUE(in);
  // 26 bytes reach just past the colour type: 8 of signature, 4 of chunk length, 4 of chunk name,
  // 4 each of width and height, then depth and colour type.
  unsigned char head[26] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  // PNG stores numbers with the highest byte first: 640 is 00 00 02 80, and 2 * 256 + 128 = 640.
  auto be32 = [&](int at) {
    return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
  };
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head + 12), 4), "IHDR");
  EXPECT_EQ(be32(16), 640);
  EXPECT_EQ(be32(20), 360);
  EXPECT_EQ(head[24], 8);  // bits per channel
  EXPECT_EQ(head[25], 2);  // colour type 2: RGB, no alpha
}

// A command runs before the frame it is given for and counts in it: a full-screen ad it asks
// for is in the ad trace under that frame, as a tap's or a scene load's would be.
TEST(HarnessScript, AnAdACallAsksForIsTracedInTheCallsFrame) {
  app::Harness h(app::Harness::testConfig());
  h.load("Menu");
  // The ad is asked for 95 frames ahead, as it must have loaded by the time it is to be shown.
  h.commandAt(5, "call AdsManager LoadInterstitial");
  h.commandAt(100, "call AdsManager ShowInterstitial");
  h.runFrames(110);
  int shows = 0;
  for (const auto& t : h.engine().ads().trace())
    if (t.event == "show" && t.kind == "interstitial") {
      ++shows;
      EXPECT_EQ(t.frame, 100);
    }
  // Counting the shows makes an empty trace fail too; the frame check in the loop alone would pass
  // without ever running.
  EXPECT_EQ(shows, 1);
}

}  // namespace
