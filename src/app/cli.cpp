/*
 * Turns the words of the command line into an Options value, or into an exit status with a message
 * for the caller to print. The CLI11 parser fills opt directly for plain values, while the size,
 * ads and seed land in local strings first and are converted by hand once parsing has succeeded.
 * After parsing come the checks that span several options, then the report folder, and last the
 * conversions into opt.engine. Each failure returns 2 at once with its message in err, so opt may
 * be partly filled by then and is meant for use only when nothing is returned.
 */
#include "app/cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "app/online.h"
#include "app/replay.h"

namespace app {

namespace {

// Reads sizes such as 1280x720. The last %c catches trailing text: a plain size fills exactly
// three fields, while "1280x720p" fills four and is refused. w and h are written only on success.
bool parseSize(const std::string& s, int& w, int& h) {
  int a = 0, b = 0;
  char x = 0, extra = 0;
  if (std::sscanf(s.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || (x != 'x' && x != 'X'))
    return false;
  if (a < 160 || b < 90 || a > 7680 || b > 4320) return false;
  w = a;
  h = b;
  return true;
}

// Takes the comma-separated parts from left to right, so a repeated key keeps its last value. A
// key that is not named keeps what the caller had in it, and a failure leaves the parts before it
// already stored.
bool parseAds(const std::string& s, float& fill, float& latency, double& close, std::string* why) {
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, ',');) {
    auto eq = part.find('=');
    if (eq == std::string::npos) {
      *why = "--ads: expected fill=F,latency=S,close=S, got \"" + part + "\"";
      return false;
    }
    const std::string k = part.substr(0, eq), v = part.substr(eq + 1);
    if (k == "close" && v == "never") {
      // A negative time stands for never; the range check below refuses one typed as a number.
      close = -1;
      continue;
    }
    char* end = nullptr;
    const float f = std::strtof(v.c_str(), &end);
    // strtof stops at the first character it cannot use, so "0.5s" leaves end on the s and is
    // refused. It also accepts inf and nan, which the finite test keeps out.
    if (v.empty() || *end || !std::isfinite(f)) {
      *why = "--ads: \"" + v + "\" is not a number";
      return false;
    }
    if (k == "fill" && f >= 0 && f <= 1)
      fill = f;
    else if (k == "latency" && f >= 0 && f <= 3600)
      latency = f;
    else if (k == "close" && f >= 0 && f <= 3600)
      close = f;
    else {
      *why = "--ads: " + k + "=" + v +
             " is out of range (fill 0..1, latency and close 0..3600 seconds or close=never)";
      return false;
    }
  }
  return true;
}

// Letters to change, add or drop to turn a into b: how near a mistyped option is to a real one.
size_t editDistance(const std::string& a, const std::string& b) {
  // One row of the table is enough: before step i, row[j] holds the distance from the first i-1
  // letters of a to the first j of b. The first row is therefore 0, 1, 2 and so on, the cost of
  // adding j letters to nothing.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // diag keeps the value up and to the left, which the write to row[j] would otherwise destroy
    // before the next column needs it.
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// "--frmes" -> "--frames": the nearest long option, when it is near enough to be meant.
std::string nearestOption(const CLI::App& cli, const std::string& word) {
  std::string best;
  size_t bestDistance = 3;  // more than two slips is another word
  // Only the name is compared: "--frmes=10" is measured as "--frmes", one letter away from
  // "--frames".
  const std::string bare = word.substr(0, word.find('='));
  for (const CLI::Option* o : cli.get_options()) {
    for (const std::string& name : o->get_lnames()) {
      const size_t d = editDistance(bare, "--" + name);
      if (d < bestDistance) {
        bestDistance = d;
        best = "--" + name;
      }
    }
  }
  return best;
}

// The report is written at the end: a folder that is not there should stop the run at its
// start, not after an hour of play.
bool reportFolderUsable(const std::string& path, std::string* why) {
  if (path.empty() || path == "-") return true;
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  // A bare file name such as out.json has no parent path and goes in the current folder.
  if (dir.empty()) dir = ".";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    *why = "--report: the folder " + dir.string() + " does not exist";
    return false;
  }
  if (std::filesystem::is_directory(path, ec)) {
    *why = "--report: " + path + " is a folder; name a file";
    return false;
  }
  // A folder that takes no new file is found out now, with a file made and taken away again.
  std::string probe = (dir / ".herorun-report-XXXXXX").string();
  // mkstemp replaces the X's in place with a name not yet in use and creates that file, so no
  // existing file is touched.
  const int fd = mkstemp(probe.data());
  if (fd < 0) {
    *why = "--report: cannot write in the folder " + dir.string() + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

}  // namespace

std::optional<int> parseCommandLine(int argc, char** argv, Options& opt, std::string* out,
                                    std::string* err) {
  CLI::App cli{"Hero Run " HERORUN_VERSION
               ": a 2D action game. Without --headless it opens a window.",
               "herorun"};
  std::string size = "1280x720", ads, dataDir, logPath;
  std::string seed = "1";
  int fps = 60;
  bool headless = false, dev = false;
  cli.add_flag("--headless", headless,
               "No window: offscreen rendering, dummy audio, fixed step 1/fps");
  cli.add_option("--scene", opt.scene, "First scene: Menu, play or shop")->capture_default_str();
  cli.add_option("--seed", seed, "Seed of the game's random draws, 0 to 4294967295")
      ->capture_default_str();
  cli.add_option("--fps", fps, "Frames per second (headless step 1/fps)")
      ->check(CLI::Range(1, 1000))
      ->capture_default_str();
  cli.add_option("--frames", opt.frames, "Stop after N frames (headless default 600)")
      ->check(CLI::Range(0L, 1000000000L));
  cli.add_option("--size", size, "Rendering size WxH")->capture_default_str();
  cli.add_option("--touch", opt.engine.touchPixel,
                 "A touch screen with this many pixels per CSS pixel: the controls are laid out "
                 "for thumbs (0: none)")
      ->check(CLI::Range(0.0f, 100.0f));
  cli.add_option("--script", opt.scriptPath, "Script of timed commands");
  cli.add_option("--report", opt.reportPath, "Write the JSON report to FILE, or - for stdout");
  cli.add_option("--data-dir", dataDir, "Folder for settings, screenshots and the log");
  cli.add_option("--log", logPath, "Write the diagnostic log to FILE, or - for stderr");
  cli.add_flag("--autoplay", opt.autoplay, "A built-in player plays the game");
  cli.add_flag("--dev", dev,
               "Development build: a rewarded video watched before this launch does not hold "
               "back the next one");
  bool version = false;
  cli.add_flag("--version", version, "Print the version and stop");
  cli.add_flag("--headless-fallback", opt.headlessFallback,
               "With no display to show a window on, play headless instead of stopping");
  cli.add_flag("--monkey", opt.monkey,
               "Random touches, taps, keys and scene loads (robustness runs)");
  cli.add_option("--record", opt.recordPath, "Write a replay of the session to FILE");
  cli.add_option("--replay", opt.replayPath,
                 "Play back a replay FILE (in a window: Space pauses, 1, 2 and 4 set the speed)");
  cli.add_option("--digest-every", opt.digestEvery,
                 "Digest of the game state every N frames in the report and replays (0: none)")
      ->check(CLI::Range(0L, 1000000000L))
      ->capture_default_str();
  cli.add_option("--ads", ads,
                 "Simulated ad network: fill=F,latency=S,close=S (full screen ads close by "
                 "themselves after S seconds, or close=never)");
  cli.add_option("--frame-times", opt.frameTimesPath,
                 "Window: write each drawn frame's work to FILE (frame, steps, work, draw, present "
                 "ms)");
  cli.add_option("--server", opt.server,
                 "The boards' server, http://HOST:PORT: finished runs are submitted to it (none "
                 "by default: nothing leaves the machine)");
  // The order of the catches matters: the help and extras exceptions derive from ParseError, so
  // the general handler must stay last.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    *out = cli.help();
    return 0;
  } catch (const CLI::ExtrasError&) {
    // CLI11 lists what it could not place last first; name the first word the player typed.
    std::string word;
    // A long option is looked up by its name before the '=' sign, and the first unknown one in
    // argv wins. With none, a stray word or short option is taken from the parser's own list.
    for (int i = 1; i < argc && word.empty(); ++i) {
      const std::string a = argv[i];
      if (a.rfind("--", 0) == 0 && !cli.get_option_no_throw(a.substr(0, a.find('=')))) word = a;
    }
    if (word.empty()) {
      const auto extras = cli.remaining();
      word = extras.empty() ? std::string("?") : extras.front();
    }
    const std::string near = word.rfind('-', 0) == 0 ? nearestOption(cli, word) : "";
    *err = "herorun: unknown option " + word +
           (near.empty() ? "" : " (did you mean " + near + "?)") + "; see --help";
    return 2;
  } catch (const CLI::ParseError& e) {
    *err = std::string("herorun: ") + e.what() + " (see --help)";
    return 2;
  }
  // Checked after a successful parse, so a mistyped option next to --version still ends with an
  // error.
  if (version) {
    *out = std::string("Hero Run ") + HERORUN_VERSION + "\n";
    return 0;
  }
  // count() tells options typed on the command line from those left at their default: a typed
  // --seed 1 is listed although 1 is the default.
  for (const std::string& name : playOptionNames())
    if (cli.count("--" + name) > 0) opt.givenPlay.push_back(name);
  if (!opt.recordPath.empty() && !opt.replayPath.empty()) {
    *err = "herorun: --record and --replay cannot go together";
    return 2;
  }
  if (!opt.replayPath.empty() && (!opt.scriptPath.empty() || opt.autoplay || opt.monkey)) {
    *err =
        "herorun: --replay plays the recorded input; it takes no --script, --autoplay or "
        "--monkey";
    return 2;
  }
  if (!opt.server.empty()) {
    if (const std::string why = Online::addressProblem(opt.server); !why.empty()) {
      *err = "herorun: --server " + opt.server + ": " + why;
      return 2;
    }
  }
  if (std::string why; !reportFolderUsable(opt.reportPath, &why)) {
    *err = "herorun: " + why;
    return 2;
  }
  auto& c = opt.engine;
  opt.headless = headless;
  // The generator takes 32 bits: a seed outside them would quietly play some other seed.
  uint64_t seedValue = 0;
  // The seed stays text until here so that the whole word can be checked. from_chars takes no
  // minus sign for an unsigned value and no leading space, and a partial read fails the end test:
  // "12x" stops at the x.
  auto [seedEnd, seedErr] = std::from_chars(seed.data(), seed.data() + seed.size(), seedValue);
  if (seedErr != std::errc() || seedEnd != seed.data() + seed.size() || seedValue > 0xffffffffu) {
    *err = "herorun: --seed must be a whole number from 0 to 4294967295, not \"" + seed + "\"";
    return 2;
  }
  c.seed = seedValue;
  c.fps = fps;
  c.dev = dev;
  c.windowTitle = std::string("Hero Run ") + HERORUN_VERSION;
  if (!parseSize(size, c.width, c.height)) {
    *err = "herorun: --size must be WxH between 160x90 and 7680x4320, not \"" + size + "\"";
    return 2;
  }
  if (!ads.empty()) {
    std::string why;
    if (!parseAds(ads, c.adFill, c.adLatency, opt.adAutoClose, &why)) {
      *err = "herorun: " + why;
      return 2;
    }
  }
  c.dataDir = dataDir;
  c.logPath = logPath;
  for (int i = 1; i < argc; ++i) c.sessionOptions += (i > 1 ? " " : "") + std::string(argv[i]);
  // A windowed session keeps -1 and runs until quit; only a headless one gets a limit. An explicit
  // --frames 0 is not negative and stays 0.
  if (opt.frames < 0 && headless) opt.frames = 600;
  return std::nullopt;
}

}  // namespace app
