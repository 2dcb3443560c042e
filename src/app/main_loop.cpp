#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ads/video_button.h"
#include "app/autoplay.h"
#include "app/harness.h"
#include "app/monkey.h"
#include "app/replay.h"
#include "app/window_loop.h"
#include "art/art.h"
#include "engine/render/raster.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/services/ad_sdk.h"
#include "engine/storage/settings_store.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/sdl_platform.h"

namespace app {

namespace {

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
      close = -1;
      continue;
    }
    char* end = nullptr;
    const float f = std::strtof(v.c_str(), &end);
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

// A script is a small text file; a folder, a device that never ends (/dev/zero) or a huge
// file is refused in one line rather than read until memory runs out. Pipes are fine.
constexpr size_t kMaxScriptBytes = 16u << 20;
// Replays of long sessions are bigger: an hour of play is a few megabytes.
constexpr size_t kMaxReplayBytes = 512u << 20;

bool readScriptFile(const std::string& path, std::string* text, std::string* why,
                    size_t limit = kMaxScriptBytes) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    *why = "it is a folder";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = std::strerror(errno);
    return false;
  }
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text->append(buf, static_cast<size_t>(in.gcount()));
    if (text->size() > limit) {
      *why = "it is longer than " + std::to_string(limit >> 20) + " MiB";
      return false;
    }
  }
  if (in.bad()) {
    *why = "reading failed";
    return false;
  }
  return true;
}

bool writeReport(const Options& opt, const nlohmann::json& report) {
  if (opt.reportPath.empty()) return true;
  // Keys, values and lines may carry bytes that are not UTF-8 (a script, a damaged file):
  // they show as U+FFFD rather than end the game.
  const std::string text =
      report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (opt.reportPath == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return true;
  }
  std::ofstream out(opt.reportPath, std::ios::binary);
  out << text;
  if (!out) {
    std::fprintf(stderr, "herorun: cannot write the report to %s\n", opt.reportPath.c_str());
    return false;
  }
  return true;
}

void applyHeader(const ReplayHeader& h, Options& opt) {
  auto& c = opt.engine;
  c.seed = h.seed;
  c.fps = h.fps;
  c.width = h.width;
  c.height = h.height;
  c.dev = h.dev;
  c.adFill = h.adFill;
  c.adLatency = h.adLatency;
  c.dataDir.clear();  // settings in memory: the player's own saves are not touched
  opt.scene = h.scene;
  opt.adAutoClose = h.adClose;
}

// Letters to change, add or drop to turn a into b: how near a mistyped option is to a real one.
size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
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
  return true;
}

// The window loop on the back-end's clock, until the game quits or the frames asked for are run.
void runWindow(Harness& h, const Options& opt, const ReplayPlayer* replay) {
  plat::Platform& p = *opt.engine.platform;
  std::unique_ptr<plat::Window> window = p.attachWindow(h.engine());
  if (!window) {
    h.runFrames(opt.frames < 0 ? 600 : opt.frames);
    return;
  }
  WindowLoop loop(h, *window, p.clock(), opt.frames);
  std::FILE* frameTimes = nullptr;
  if (!opt.frameTimesPath.empty()) {
    frameTimes = std::fopen(opt.frameTimesPath.c_str(), "w");
    if (!frameTimes)
      std::fprintf(stderr, "herorun: cannot write frame times to %s: %s\n",
                   opt.frameTimesPath.c_str(), std::strerror(errno));
    loop.logFrameTimes(frameTimes);
  }
  if (replay) {
    // Watching a replay: the player's keys steer the watching, never the game (the input state
    // is locked to the recorded events). Space or P pauses, 1, 2 and 4 set the speed.
    double chosen = 1;
    loop.onPass = [&] {
      for (eng::KeyCode k : h.engine().input.takeKeptOutKeys()) {
        using K = eng::KeyCode;
        if (k == K::Space || k == K::P) loop.speed = loop.speed > 0 ? 0 : chosen;
        if (k == K::Num1 || k == K::Num2 || k == K::Num4)
          loop.speed = chosen = k == K::Num1 ? 1 : k == K::Num2 ? 2 : 4;
      }
    };
    const long total = replay->replay().frames;
    h.engine().rendering().overlays.push_back([&h, &loop, total](eng::Renderer& r) {
      const long f = std::max<long>(0, h.engine().time.frameCount);
      char text[96];
      if (loop.speed > 0)
        std::snprintf(text, sizeof text, "REPLAY  frame %ld / %ld  x%g", f, total, loop.speed);
      else
        std::snprintf(text, sizeof text, "REPLAY  frame %ld / %ld  paused", f, total);
      const float k = static_cast<float>(h.engine().config().height) / 720.0f;
      // Under the heart and mana gauges, clear of the HUD.
      r.drawText(text, {16 * k, static_cast<float>(h.engine().config().height) - 160 * k}, 22 * k,
                 {1, 1, 1, 0.9f}, eng::Align::Left, true);
    });
    loop.run();
    h.engine().rendering().overlays.pop_back();
    if (frameTimes) std::fclose(frameTimes);
    return;
  }
  loop.run();
  if (frameTimes) std::fclose(frameTimes);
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
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    *out = cli.help();
    return 0;
  } catch (const CLI::ExtrasError&) {
    // CLI11 lists what it could not place last first; name the first word the player typed.
    std::string word;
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
  if (version) {
    *out = std::string("Hero Run ") + HERORUN_VERSION + "\n";
    return 0;
  }
  for (const char* name : {"seed", "fps", "size", "scene", "ads", "dev"})
    if (cli.count(std::string("--") + name) > 0) opt.givenPlay.push_back(name);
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
  if (std::string why; !reportFolderUsable(opt.reportPath, &why)) {
    *err = "herorun: " + why;
    return 2;
  }
  auto& c = opt.engine;
  c.headless = headless;
  // The generator takes 32 bits: a seed outside them would quietly play some other seed.
  uint64_t seedValue = 0;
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
  c.platform = headless ? static_cast<plat::Platform*>(&plat::headless()) : &plat::sdl();
  c.dataDir = dataDir.empty() && !headless ? c.platform->defaultDataDir() : dataDir;
  c.logPath = logPath;
  for (int i = 1; i < argc; ++i) c.sessionOptions += (i > 1 ? " " : "") + std::string(argv[i]);
  if (!c.dataDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(c.dataDir, ec);
    if (ec) {
      *err = "herorun: cannot use the data folder " + c.dataDir + ": " + ec.message() +
             "; settings are kept in memory only";
      c.dataDir.clear();
    }
    if (c.logPath.empty() && !headless && !c.dataDir.empty())
      c.logPath = c.dataDir + "/herorun.log";
  }
  if (opt.frames < 0 && headless) opt.frames = 600;
  return std::nullopt;
}

int runMain(int argc, char** argv) {
  Options opt;
  std::string out, err;
  if (auto status = parseCommandLine(argc, argv, opt, &out, &err)) {
    if (!out.empty()) std::fputs(out.c_str(), stdout);
    if (!err.empty()) std::fprintf(stderr, "%s\n", err.c_str());
    return *status;
  }
  if (!err.empty()) std::fprintf(stderr, "%s\n", err.c_str());
  std::vector<ScriptLine> script;
  if (!opt.scriptPath.empty()) {
    std::string text, why;
    if (!readScriptFile(opt.scriptPath, &text, &why)) {
      std::fprintf(stderr, "herorun: cannot read the script %s: %s\n", opt.scriptPath.c_str(),
                   why.c_str());
      return 2;
    }
    if (!parseScript(text, script, &why)) {
      std::fprintf(stderr, "herorun: %s: %s\n", opt.scriptPath.c_str(), why.c_str());
      return 2;
    }
  }
  Replay replay;
  const bool replaying = !opt.replayPath.empty();
  if (replaying) {
    std::string text, why;
    if (!readScriptFile(opt.replayPath, &text, &why, kMaxReplayBytes)) {
      std::fprintf(stderr, "herorun: cannot read the replay %s: %s\n", opt.replayPath.c_str(),
                   why.c_str());
      return 2;
    }
    if (!parseReplay(text, replay, &why)) {
      std::fprintf(stderr, "herorun: %s is not a replay that can be played: %s\n",
                   opt.replayPath.c_str(), why.c_str());
      return 2;
    }
    std::map<std::string, std::string> given;
    const ReplayHeader now = sessionHeader(opt);
    for (const std::string& name : opt.givenPlay) given[name] = replayOption(now, name);
    const std::string refusal = replayRefusal(replay, given);
    if (!refusal.empty()) {
      std::fprintf(stderr, "herorun: cannot play %s: %s\n", opt.replayPath.c_str(),
                   refusal.c_str());
      return 2;
    }
    applyHeader(replay.header, opt);
    // A replay plays to its own end (or to --frames, if sooner).
    opt.frames = opt.frames >= 0 && !opt.engine.headless ? std::min(opt.frames, replay.frames)
                                                         : replay.frames;
  }
  if (opt.engine.headless) plat::headless().keepOffDevices();
  eng::Renderer::useDiskCache(true);
  Harness h(opt.engine);
  h.digestEvery = replaying ? replay.header.digestEvery : opt.digestEvery;
  std::unique_ptr<ReplayPlayer> player;
  if (replaying) {
    // The recorded settings, never the player's own: a replay leaves the saves alone.
    auto& s = h.engine().settings();
    for (const auto& kv : replay.header.settings) {
      if (kv.type == "int")
        s.setInt(kv.key, static_cast<int>(std::stol(kv.value)));
      else if (kv.type == "float")
        s.setFloat(kv.key, std::strtof(kv.value.c_str(), nullptr));
      else
        s.setString(kv.key, kv.value);
    }
    player = std::make_unique<ReplayPlayer>(std::move(replay));
    player->attach(h);
    h.extendReport = [&](nlohmann::json& j) { player->report(j); };
  }
  // Every session but a replay keeps its own replay in memory, so the game-over panel can save
  // the run that just ended; --record also writes it to a file as it goes.
  ReplayRecorder recorder;
  if (!replaying) {
    const ReplayHeader header = sessionHeader(opt, &h);
    if (opt.recordPath.empty()) {
      recorder.begin(header);
    } else if (std::string why; !recorder.open(opt.recordPath, header, &why)) {
      std::fprintf(stderr, "herorun: cannot write the replay %s: %s\n", opt.recordPath.c_str(),
                   why.c_str());
      return 2;
    }
    recorder.attach(h);
    recorder.offerToGame(h);
  }
  // "menu" and "Menu" are the same scene to a player typing it.
  for (const std::string& name : h.engine().sceneNames())
    if (name.size() == opt.scene.size() &&
        std::equal(name.begin(), name.end(), opt.scene.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        }))
      opt.scene = name;
  if (!h.engine().hasScene(opt.scene)) {
    std::fprintf(stderr, "herorun: no scene named \"%s\" (Menu, play or shop)\n",
                 opt.scene.c_str());
    return 2;
  }
  h.engine().loadScene(opt.scene);
  h.addScript(script);
  // The autoplay player closes full screen ads itself, as a person does. In other headless runs
  // nobody may be there to press the close control: unless --ads says otherwise they close by
  // themselves after 2 s, so later ads are not refused for ever.
  h.engine().ads().setAutoCloseSeconds(autoCloseFor(opt));
  // Headless frames are drawn on demand; the first one always is, so a run's start-up includes
  // a real picture.
  h.engine().rendering().requestFrame();
  std::unique_ptr<AutoPlayer> bot;
  auto botFields = [&](nlohmann::json& j) {
    j["runs"] = bot->runsJson();
    j["threatCover"] = bot->coverJson();
  };
  if (player && player->replay().header.autoplay) {
    // The built-in player rides along, kept out of the input, so the report has its account
    // of the runs (taps, lapses) as the recording did.
    bot = std::make_unique<AutoPlayer>(opt.engine.seed);
    h.perFrame = [&](Harness& hh) { bot->step(hh); };
    h.extendReport = [&](nlohmann::json& j) {
      player->report(j);
      botFields(j);
    };
  }
  if (opt.autoplay) {
    bot = std::make_unique<AutoPlayer>(opt.engine.seed);
    h.perFrame = [&](Harness& hh) { bot->step(hh); };
    h.extendReport = botFields;
  }
  std::unique_ptr<Monkey> monkey;
  if (opt.monkey && !opt.autoplay) {
    monkey = std::make_unique<Monkey>(opt.engine.seed);
    h.perFrame = [&](Harness& hh) { monkey->step(hh); };
  }
  bool windowed = !opt.engine.headless && h.engine().rendering().renderer() &&
                  h.engine().rendering().renderer()->isWindow();
  // With no display SDL still "opens" a window on its offscreen driver, which nobody sees and
  // which would run for ever.
  if (const std::string none = windowed ? opt.engine.platform->noDisplay() : ""; !none.empty()) {
    if (!opt.headlessFallback) {
      std::fprintf(stderr,
                   "herorun: %s; start the game in a desktop session (or under Xvfb), or use "
                   "--headless or --headless-fallback\n",
                   none.c_str());
      return 2;
    }
    windowed = false;
  }
  if (windowed) {
    h.engine().rendering().renderer()->setWindowIcon(art::appIcon(64));
    runWindow(h, opt, player.get());
  } else {
    if (!opt.engine.headless)
      std::fprintf(stderr, "herorun: no window could be opened; running headless for %ld frames\n",
                   opt.frames < 0 ? 600L : opt.frames);
    h.runFrames(opt.frames < 0 ? 600 : opt.frames);
  }
  // Whatever could not be saved during play gets its last try, and its line reaches the report.
  h.engine().settings().flush();
  h.engine().settings().checkpoint();
  if (!opt.recordPath.empty()) {
    recorder.finish(h.framesRun(), h.exitReason());
    if (!recorder.failure().empty())
      std::fprintf(stderr, "herorun: %s\n", recorder.failure().c_str());
  }
  const nlohmann::json report = h.report();
  const bool wrote = writeReport(opt, report);
  int status = !h.scriptErrors().empty() ? 3 : wrote ? 0 : 1;
  if (player) {
    nlohmann::json r;
    player->report(r);
    if (!r["replay"]["reproduced"].get<bool>()) {
      std::fprintf(stderr, "herorun: the replay parted from the recording at frame %ld\n",
                   r["replay"]["firstDifference"].get<long>());
      status = 4;
    }
  }
#if !HERORUN_FULL_TEARDOWN
  // A headless run holds no window or sound device, every setting was written when it changed
  // and the report is out: what is left in memory goes with the process, which ends sooner
  // without taking the whole game apart first. (Sanitizer builds take it apart, so leaks show.)
  if (!windowed) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
#endif
  return status;
}

}  // namespace app
