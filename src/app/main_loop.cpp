#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/autoplay.h"
#include "app/harness.h"
#include "app/monkey.h"
#include "app/window_loop.h"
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

bool readScriptFile(const std::string& path, std::string* text, std::string* why) {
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
    if (text->size() > kMaxScriptBytes) {
      *why = "it is longer than 16 MiB";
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

// The window loop on the back-end's clock, until the game quits or the frames asked for are run.
void runWindow(Harness& h, const Options& opt) {
  plat::Platform& p = *opt.engine.platform;
  std::unique_ptr<plat::Window> window = p.attachWindow(h.engine());
  if (!window) {
    h.runFrames(opt.frames < 0 ? 600 : opt.frames);
    return;
  }
  WindowLoop(h, *window, p.clock(), opt.frames).run();
}

}  // namespace

std::optional<int> parseCommandLine(int argc, char** argv, Options& opt, std::string* out,
                                    std::string* err) {
  CLI::App cli{"Hero Run: a 2D action game. Without --headless it opens a window."};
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
  cli.add_flag("--dev", dev, "Development build");
  cli.add_flag("--monkey", opt.monkey,
               "Random touches, taps, keys and scene loads (robustness runs)");
  cli.add_option("--ads", ads,
                 "Simulated ad network: fill=F,latency=S,close=S (full screen ads close by "
                 "themselves after S seconds, or close=never)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    *out = cli.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    *err = std::string("herorun: ") + e.what() + " (see --help)";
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
  if (opt.engine.headless) plat::headless().keepOffDevices();
  eng::Renderer::useDiskCache(true);
  Harness h(opt.engine);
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
  double autoClose = opt.adAutoClose;
  if (std::isnan(autoClose)) autoClose = opt.engine.headless && !opt.autoplay ? 2.0 : -1.0;
  h.engine().ads().setAutoCloseSeconds(autoClose);
  // Headless frames are drawn on demand; the first one always is, so a run's start-up includes
  // a real picture.
  h.engine().rendering().requestFrame();
  std::unique_ptr<AutoPlayer> bot;
  if (opt.autoplay) {
    bot = std::make_unique<AutoPlayer>(opt.engine.seed);
    h.perFrame = [&](Harness& hh) { bot->step(hh); };
    h.extendReport = [&](nlohmann::json& j) {
      j["runs"] = bot->runsJson();
      j["threatCover"] = bot->coverJson();
    };
  }
  std::unique_ptr<Monkey> monkey;
  if (opt.monkey && !opt.autoplay) {
    monkey = std::make_unique<Monkey>(opt.engine.seed);
    h.perFrame = [&](Harness& hh) { monkey->step(hh); };
  }
  const bool windowed = !opt.engine.headless && h.engine().rendering().renderer() &&
                        h.engine().rendering().renderer()->isWindow();
  if (windowed) {
    runWindow(h, opt);
  } else {
    if (!opt.engine.headless)
      std::fprintf(stderr, "herorun: no window could be opened; running headless for %ld frames\n",
                   opt.frames < 0 ? 600L : opt.frames);
    h.runFrames(opt.frames < 0 ? 600 : opt.frames);
  }
  // Whatever could not be saved during play gets its last try, and its line reaches the report.
  h.engine().settings().flush();
  h.engine().settings().checkpoint();
  const nlohmann::json report = h.report();
  const bool wrote = writeReport(opt, report);
  const int status = !h.scriptErrors().empty() ? 3 : wrote ? 0 : 1;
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
