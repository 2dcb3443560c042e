// The program as a newcomer meets it: what it says to options typed right and wrong, and what
// it does on a machine with no display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "game_process.h"
#include "temp_dir.h"

namespace {

struct Result {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// `envAndArgs` either names the program itself (after an `env` prefix) or holds its arguments.
Result run(const std::string& envAndArgs) {
  const size_t at = envAndArgs.find(HERORUN_BINARY);
  const GameRun g = at == std::string::npos
                        ? runGame(envAndArgs)
                        : runGame(envAndArgs.substr(at + std::string(HERORUN_BINARY).size()),
                                  envAndArgs.substr(0, at));
  return {g.status, g.out + g.err};
}

struct Case {
  const char* name;
  const char* args;
  int status;
  const char* says;
};

const Case kCases[] = {
    {"Version", "--version", 0, "Hero Run " HERORUN_VERSION "\n"},
    {"HelpNamesTheProgram", "--help", 0, "Usage: herorun [OPTIONS]"},
    {"TypoSuggestsTheNearestOption", "--headless --frmes 10", 2,
     "unknown option --frmes (did you mean --frames?)"},
    {"FarFromAnyOptionSuggestsNothing", "--headless --zzzzzzzz", 2,
     "unknown option --zzzzzzzz; see --help"},
    {"ReportIntoAMissingFolderStopsAtTheStart",
     "--headless --frames 100000000 --report /nonexistent-folder/r.json", 2,
     "--report: the folder /nonexistent-folder does not exist"},
    {"UnknownScene", "--headless --frames 1 --scene nowhere", 2, "no scene named \"nowhere\""},
    // Places that exist but take nothing are found out at the start too, each in one line.
    {"ReportIntoAFolderThatTakesNoFileStopsAtTheStart",
     "--headless --frames 100000000 --report /proc/r.json", 2,
     "--report: cannot write in the folder /proc"},
    {"RecordOntoAPlaceThatTakesNothingSaysSoOnce", "--headless --frames 10 --record /dev/full", 2,
     "herorun: cannot write the replay /dev/full: No space left on device\n"},
    {"LogOntoAPlaceThatTakesNothingIsSaid", "--headless --frames 10 --log /dev/full", 0,
     "log: cannot write /dev/full"},
    {"ADataFolderThatCannotBeMadeIsInTheReport",
     "--headless --frames 5 --data-dir /proc/nope/x --report -", 0,
     "\"cannot use the data folder /proc/nope/x"},
};

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, AnswersInOneClearLine) {
  const Case& c = GetParam();
  const Result r = run(c.args);
  EXPECT_EQ(r.status, c.status) << r.output;
  EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  if (c.status == 2) {
    EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << "one line: " << r.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Newcomer, CommandLine, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineScene, NamesMatchWhateverTheCase) {
  for (const char* name : {"menu", "MENU", "Shop", "PLAY"}) {
    const Result r = run(std::string("--headless --frames 2 --report - --scene ") + name);
    EXPECT_EQ(r.status, 0) << name << ": " << r.output;
    EXPECT_NE(r.output.find("\"scene\""), std::string::npos) << name;
  }
}

// With no display SDL opens its offscreen driver, a window nobody sees: the game says so and
// stops, or plays headless when asked to.
TEST(CommandLineDisplay, NoDisplayStopsWithAHintOrFallsBackWhenAsked) {
  TempDir dir;
  // SDL's offscreen driver loads the system's EGL libraries, whose own allocations a leak
  // checker would count against the game.
  const std::string env =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "
      "ASAN_OPTIONS=detect_leaks=0 "
      "XDG_RUNTIME_DIR=" +
      dir.path + " ";
  const std::string bin = std::string(HERORUN_BINARY) + " --data-dir " + dir.path;
  const Result stop = run(env + bin + " --frames 100000000");
  EXPECT_EQ(stop.status, 2) << stop.output;
  EXPECT_NE(stop.output.find("no display to show a window on"), std::string::npos) << stop.output;
  EXPECT_NE(stop.output.find("--headless"), std::string::npos) << stop.output;

  const Result fallback = run(env + bin + " --headless-fallback --frames 10 --report -");
  EXPECT_EQ(fallback.status, 0) << fallback.output;
  EXPECT_NE(fallback.output.find("\"frames\": 10"), std::string::npos) << fallback.output;
}

}  // namespace

namespace {

// No sound card: the game plays silently and says so once, on stderr and in the report.
TEST(CommandLineSound, NoSoundDeviceIsSaidOnceAndReported) {
  TempDir dir;
  const Result r =
      run("env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=nosuchdriver " + std::string(HERORUN_BINARY) +
          " --data-dir " + dir.path + " --frames 10 --report " + dir.path + "/r.json");
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string line = "audio: no sound device";
  const size_t first = r.output.find(line);
  ASSERT_NE(first, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(line, first + 1), std::string::npos) << "said once: " << r.output;
  FILE* f = std::fopen((dir.path + "/r.json").c_str(), "r");
  ASSERT_TRUE(f);
  std::string report;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) report.append(buf, n);
  std::fclose(f);
  EXPECT_NE(report.find(line), std::string::npos) << "in the report's problems";
}

}  // namespace
