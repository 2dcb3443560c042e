#include <SDL.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/autoplay.h"
#include "app/desktop_controls.h"
#include "app/harness.h"
#include "app/monkey.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/services/ad_sdk.h"
#include "engine/storage/settings_store.h"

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

std::string defaultDataDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/herorun";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/herorun";
  return "herorun-data";
}

// Desktop keys that the game reads through the same input state as the script's `key` command.
eng::KeyCode mapKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return eng::KeyCode::Escape;
    case SDLK_SPACE:
      return eng::KeyCode::Space;
    case SDLK_RETURN:
      return eng::KeyCode::Return;
    case SDLK_UP:
      return eng::KeyCode::Up;
    case SDLK_DOWN:
      return eng::KeyCode::Down;
    case SDLK_LEFT:
      return eng::KeyCode::Left;
    case SDLK_RIGHT:
      return eng::KeyCode::Right;
    case SDLK_w:
      return eng::KeyCode::W;
    case SDLK_a:
      return eng::KeyCode::A;
    case SDLK_s:
      return eng::KeyCode::S;
    case SDLK_d:
      return eng::KeyCode::D;
    case SDLK_j:
      return eng::KeyCode::J;
    case SDLK_k:
      return eng::KeyCode::K;
    case SDLK_l:
      return eng::KeyCode::L;
    case SDLK_i:
      return eng::KeyCode::I;
    case SDLK_u:
      return eng::KeyCode::U;
    case SDLK_o:
      return eng::KeyCode::O;
    case SDLK_q:
      return eng::KeyCode::Q;
    case SDLK_e:
      return eng::KeyCode::E;
    case SDLK_r:
      return eng::KeyCode::R;
    case SDLK_f:
      return eng::KeyCode::F;
    case SDLK_m:
      return eng::KeyCode::M;
    case SDLK_p:
      return eng::KeyCode::P;
    case SDLK_1:
      return eng::KeyCode::Num1;
    case SDLK_2:
      return eng::KeyCode::Num2;
    case SDLK_3:
      return eng::KeyCode::Num3;
    case SDLK_4:
      return eng::KeyCode::Num4;
    case SDLK_5:
      return eng::KeyCode::Num5;
    case SDLK_6:
      return eng::KeyCode::Num6;
    case SDLK_F11:
      return eng::KeyCode::F11;
    default:
      return eng::KeyCode::Unknown;
  }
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

// The window loop: SDL events become input, frames are paced by vsync (or a sleep), the game
// pauses while the window is not focused.
void runWindow(Harness& h, const Options& opt) {
  eng::Engine& e = h.engine();
  eng::Renderer* r = e.rendering().renderer();
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_GameController* pad = nullptr;
  DesktopControls desk;
  bool focused = true;
  bool mouseDown = false;
  auto last = std::chrono::steady_clock::now();
  const double frameBudget = 1.0 / std::max(1, opt.engine.fps);
  while (!h.ended()) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      switch (ev.type) {
        case SDL_QUIT:
          e.quit();
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          if (ev.key.repeat) break;
          const eng::KeyCode k = mapKey(ev.key.keysym.sym);
          if (k == eng::KeyCode::F11 && ev.type == SDL_KEYDOWN && r)
            r->setFullscreen(!r->isFullscreen());
          if (k != eng::KeyCode::Unknown) e.input.keyEvent(k, ev.type == SDL_KEYDOWN);
          desk.key(k, ev.type == SDL_KEYDOWN);
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION: {
          if (ev.type != SDL_MOUSEMOTION && ev.button.button != SDL_BUTTON_LEFT) break;
          if (ev.type == SDL_MOUSEMOTION && !mouseDown) break;
          const int wx = ev.type == SDL_MOUSEMOTION ? ev.motion.x : ev.button.x;
          const int wy = ev.type == SDL_MOUSEMOTION ? ev.motion.y : ev.button.y;
          const eng::Vec2 p = r ? r->windowToScreen(wx, wy) : eng::Vec2{float(wx), float(wy)};
          // A tap on an ad overlay belongs to the ad, not to the game underneath.
          const float refScale = static_cast<float>(opt.engine.height) / 720.0f;
          if (ev.type == SDL_MOUSEBUTTONDOWN && e.ads().tap({p.x / refScale, p.y / refScale}))
            break;
          if (ev.type == SDL_MOUSEBUTTONDOWN && !mouseDown) {
            mouseDown = true;
            e.input.fingerDown(0, p);
          } else if (ev.type == SDL_MOUSEBUTTONUP && mouseDown) {
            mouseDown = false;
            e.input.fingerUp(0, p);
          } else if (ev.type == SDL_MOUSEMOTION) {
            e.input.fingerMove(0, p);
          }
          break;
        }
        case SDL_WINDOWEVENT:
          if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            focused = false;
            e.settings().checkpoint();  // paused: a player may well close the game from here
            mouseDown = false;
            e.setFocused(false);  // fingers, keys and sound stop as under a full screen ad
            desk.reset();
          } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            focused = true;
            e.setFocused(true);
            last = std::chrono::steady_clock::now();
          }
          break;
        case SDL_CONTROLLERDEVICEADDED:
          if (!pad) pad = SDL_GameControllerOpen(ev.cdevice.which);
          break;
        case SDL_CONTROLLERDEVICEREMOVED:
          if (pad &&
              SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == ev.cdevice.which) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
          }
          break;
        default:
          break;
      }
    }
    if (!focused) {
      SDL_Delay(50);
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    // A long stall (a dragged window, a breakpoint) must not throw the hero across the field.
    dt = std::clamp(dt, 0.001, 0.1);
    // Under a full screen ad the keys and the pad are not the game's.
    if (e.ads().overlayOpen())
      desk.reset();
    else
      desk.apply(h, pad);
    if (!h.step(static_cast<float>(dt))) break;
    if (opt.frames >= 0 && h.framesRun() >= opt.frames) break;
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - now).count();
    if (!r || !r->isWindow()) {
      if (spent < frameBudget) SDL_Delay(static_cast<Uint32>((frameBudget - spent) * 1000));
    }
  }
  if (pad) SDL_GameControllerClose(pad);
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
  c.dataDir = dataDir.empty() && !headless ? defaultDataDir() : dataDir;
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
  if (opt.engine.headless) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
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
    h.extendReport = [&](nlohmann::json& j) { j["runs"] = bot->runsJson(); };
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
