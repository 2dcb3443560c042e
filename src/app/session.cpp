#include "app/session.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/autoplay.h"
#include "app/monkey.h"
#include "app/online.h"
#include "app/replay.h"
#include "app/window_loop.h"
#include "art/art.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/services/ad_sdk.h"
#include "engine/storage/settings_store.h"
#include "platform/platform.h"

namespace app {

namespace {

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

// The machine's part of the options: its back-end, and in a window its data folder and log.
// *problem gets a line to say and go on with (a data folder that cannot be made).
void settleOnPlatform(Options& opt, plat::Platform& platform, std::string* problem) {
  auto& c = opt.engine;
  c.platform = &platform;
  if (c.dataDir.empty() && !c.headless()) c.dataDir = platform.defaultDataDir();
  if (c.dataDir.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(c.dataDir, ec);
  if (ec) {
    *problem = "cannot use the data folder " + c.dataDir + ": " + ec.message() +
               "; settings are kept in memory only";
    c.dataDir.clear();
  }
  if (c.logPath.empty() && !c.headless() && !c.dataDir.empty())
    c.logPath = c.dataDir + "/herorun.log";
}

}  // namespace

Session::~Session() {
  if (frameTimes_) std::fclose(frameTimes_);
}

std::unique_ptr<Session> Session::open(Options opt, plat::Platform& platform, std::string* err) {
  std::unique_ptr<Session> s(new Session());
  s->opt_ = std::move(opt);
  if (!s->start(platform, err)) return nullptr;
  return s;
}

bool Session::start(plat::Platform& platform, std::string* err) {
  std::string folderProblem;
  settleOnPlatform(opt_, platform, &folderProblem);
  auto fail = [&](const std::string& line) {
    if (!folderProblem.empty() && !harness_) *err = "herorun: " + folderProblem;
    *err = err->empty() ? line : *err + "\n" + line;
    return false;
  };
  if (!opt_.scriptPath.empty()) {
    std::string text, why;
    if (!readScriptFile(opt_.scriptPath, &text, &why))
      return fail("herorun: cannot read the script " + opt_.scriptPath + ": " + why);
    if (!parseScript(text, script_, &why)) return fail("herorun: " + opt_.scriptPath + ": " + why);
  }
  Replay replay;
  const bool replaying = !opt_.replayPath.empty();
  if (replaying) {
    // Read as a stream: a huge replay, or something endless, never sits in memory whole.
    std::string why;
    bool unreadable = false;
    if (!readReplay(opt_.replayPath, replay, &why, &unreadable, kMaxReplayBytes))
      return fail(unreadable ? "herorun: cannot read the replay " + opt_.replayPath + ": " + why
                             : "herorun: " + opt_.replayPath +
                                   " is not a replay that can be played: " + why);
    std::map<std::string, std::string> given;
    const ReplayHeader now = sessionHeader(opt_);
    for (const std::string& name : opt_.givenPlay) given[name] = replayOption(now, name);
    const std::string refusal = replayRefusal(replay, given);
    if (!refusal.empty()) return fail("herorun: cannot play " + opt_.replayPath + ": " + refusal);
    applyHeader(replay.header, opt_);
    // A replay plays to its own end (or to --frames, if sooner).
    opt_.frames = opt_.frames >= 0 && !opt_.engine.headless() ? std::min(opt_.frames, replay.frames)
                                                              : replay.frames;
  }
  harness_ = std::make_unique<Harness>(opt_.engine);
  Harness& h = *harness_;
  // Said as the game's own problems are, so the report has it too.
  if (!folderProblem.empty()) h.engine().problem(folderProblem);
  h.digestEvery = replaying ? replay.header.digestEvery : opt_.digestEvery;
  if (replaying) {
    // The recorded settings, never the player's own: a replay leaves the saves alone.
    auto& st = h.engine().settings();
    for (const auto& kv : replay.header.settings) {
      if (kv.type == "int")
        st.setInt(kv.key, static_cast<int>(std::stol(kv.value)));
      else if (kv.type == "float")
        st.setFloat(kv.key, std::strtof(kv.value.c_str(), nullptr));
      else
        st.setString(kv.key, kv.value);
    }
    player_ = std::make_unique<ReplayPlayer>(std::move(replay));
    player_->attach(h);
  } else {
    // Every session but a replay keeps its own replay in memory, so the game-over panel can save
    // the run that just ended; --record also writes it to a file as it goes.
    recorder_ = std::make_unique<ReplayRecorder>();
    const ReplayHeader header = sessionHeader(opt_, &h);
    if (opt_.recordPath.empty()) {
      recorder_->begin(header);
    } else if (std::string why; !recorder_->open(opt_.recordPath, header, &why)) {
      return fail("herorun: cannot write the replay " + opt_.recordPath + ": " + why);
    }
    recorder_->attach(h);
    recorder_->offerToGame(h);
    online_ = startOnline(opt_, h, *recorder_);
  }
  // "menu" and "Menu" are the same scene to a player typing it.
  for (const std::string& name : h.engine().sceneNames())
    if (name.size() == opt_.scene.size() &&
        std::equal(name.begin(), name.end(), opt_.scene.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        }))
      opt_.scene = name;
  if (!h.engine().hasScene(opt_.scene))
    return fail("herorun: no scene named \"" + opt_.scene + "\" (Menu, play or shop)");
  h.engine().loadScene(opt_.scene);
  h.addScript(script_);
  // The autoplay player closes full screen ads itself, as a person does. In other headless runs
  // nobody may be there to press the close control: unless --ads says otherwise they close by
  // themselves after 2 s, so later ads are not refused for ever.
  h.engine().ads().setAutoCloseSeconds(autoCloseFor(opt_));
  // Headless frames are drawn on demand; the first one always is, so a run's start-up includes
  // a real picture.
  h.engine().rendering().requestFrame();
  // The built-in player plays, or rides along a replay of its own play, kept out of the input,
  // so the report has its account of the runs (taps, lapses) as the recording did.
  if (opt_.autoplay || (player_ && player_->replay().header.autoplay))
    bot_ = std::make_unique<AutoPlayer>(opt_.engine.seed);
  else if (opt_.monkey)
    monkey_ = std::make_unique<Monkey>(opt_.engine.seed);
  if (bot_) h.perFrame = [this](Harness& hh) { bot_->step(hh); };
  if (monkey_) h.perFrame = [this](Harness& hh) { monkey_->step(hh); };
  if (player_ || bot_) {
    h.extendReport = [this](nlohmann::json& j) {
      if (player_) player_->report(j);
      if (bot_) {
        j["runs"] = bot_->runsJson();
        j["threatCover"] = bot_->coverJson();
      }
    };
  }
  bool windowed = !opt_.engine.headless() && h.engine().rendering().display();
  // With no display SDL still "opens" a window on its offscreen driver, which nobody sees and
  // which would run for ever.
  if (const std::string none = windowed ? platform.noDisplay() : ""; !none.empty()) {
    if (!opt_.headlessFallback)
      return fail("herorun: " + none +
                  "; start the game in a desktop session (or under Xvfb), or use --headless or "
                  "--headless-fallback");
    windowed = false;
  }
  frames_ = opt_.frames < 0 ? 600 : opt_.frames;
  windowed_ = windowed;
  if (windowed) {
    const eng::Canvas icon = art::appIcon(64);
    h.engine().rendering().display()->setIcon(icon.data(), icon.width(), icon.height());
    openWindow(platform);
  } else if (!opt_.engine.headless()) {
    std::fprintf(stderr, "herorun: no window could be opened; running headless for %ld frames\n",
                 frames_);
  }
  return true;
}

// The window loop on the back-end's clock, until the game quits or the frames asked for are run.
void Session::openWindow(plat::Platform& platform) {
  Harness& h = *harness_;
  window_ = platform.attachWindow(h.engine());
  if (!window_) return;  // played headless
  loop_ = std::make_unique<WindowLoop>(h, *window_, platform.clock(), opt_.frames);
  loop_->prepareScenes = true;
#ifndef __EMSCRIPTEN__
  loop_->paintAhead = true;  // the page paints ahead on its own terms (web_main.cpp)
#endif
  if (!opt_.frameTimesPath.empty()) {
    frameTimes_ = std::fopen(opt_.frameTimesPath.c_str(), "w");
    if (!frameTimes_)
      std::fprintf(stderr, "herorun: cannot write frame times to %s: %s\n",
                   opt_.frameTimesPath.c_str(), std::strerror(errno));
    loop_->logFrameTimes(frameTimes_);
  }
  if (!player_) return;
  // Watching a replay: the player's keys steer the watching, never the game (the input state
  // is locked to the recorded events). Space or P pauses, 1, 2 and 4 set the speed.
  loop_->onPass = [this, chosen = 1.0]() mutable {
    for (eng::KeyCode k : harness_->engine().input.takeKeptOutKeys()) {
      using K = eng::KeyCode;
      if (k == K::Space || k == K::P) loop_->speed = loop_->speed > 0 ? 0 : chosen;
      if (k == K::Num1 || k == K::Num2 || k == K::Num4)
        loop_->speed = chosen = k == K::Num1 ? 1 : k == K::Num2 ? 2 : 4;
    }
  };
  const long total = player_->replay().frames;
  h.engine().rendering().overlays.push_back([this, total](eng::Renderer& r) {
    eng::Engine& e = harness_->engine();
    const long f = std::max<long>(0, e.time.frameCount);
    char text[96];
    if (loop_->speed > 0)
      std::snprintf(text, sizeof text, "REPLAY  frame %ld / %ld  x%g", f, total, loop_->speed);
    else
      std::snprintf(text, sizeof text, "REPLAY  frame %ld / %ld  paused", f, total);
    const float k = e.config().referenceScale();
    // Under the heart and mana gauges, clear of the HUD.
    r.drawText(text, {16 * k, static_cast<float>(e.config().height) - 160 * k}, 22 * k,
               {1, 1, 1, 0.9f}, eng::Align::Left, true);
  });
  overlay_ = true;
}

bool Session::pass() {
  if (loop_) return loop_->pass();
  if (harness_->framesRun() >= frames_) return false;
  return harness_->step() && harness_->framesRun() < frames_;
}

int Session::finish() {
  Harness& h = *harness_;
  if (overlay_) {
    h.engine().rendering().overlays.pop_back();
    overlay_ = false;
  }
  if (frameTimes_) {
    std::fclose(frameTimes_);
    frameTimes_ = nullptr;
  }
  loop_.reset();
  window_.reset();
#ifndef __EMSCRIPTEN__
  // Runs that ended late in the session get a few seconds to reach the server; the rest wait in
  // the outbox for the next start. (A page cannot wait: its fetches answer between frames.)
  if (online_) online_->drain(10);
#endif
  // Whatever could not be saved during play gets its last try, and its line reaches the report:
  // the WAL folded in first (on a full volume its space is what the last changes need).
  h.engine().settings().checkpoint();
  h.engine().settings().flush();
  if (recorder_ && !opt_.recordPath.empty()) {
    recorder_->finish(h.framesRun(), h.exitReason());
    if (!recorder_->failure().empty())
      std::fprintf(stderr, "herorun: %s\n", recorder_->failure().c_str());
  }
  const nlohmann::json report = h.report();
  const bool wrote = writeReport(opt_, report);
  // A replay asked for and not written whole is an output lost, as a report is.
  const bool recorded = !recorder_ || opt_.recordPath.empty() || recorder_->failure().empty();
  int status = !h.scriptErrors().empty() ? 3 : wrote && recorded ? 0 : 1;
  if (player_) {
    nlohmann::json r;
    player_->report(r);
    if (!r["replay"]["reproduced"].get<bool>()) {
      std::fprintf(stderr, "herorun: the replay parted from the recording at frame %ld\n",
                   r["replay"]["firstDifference"].get<long>());
      status = 4;
    }
  }
  return status;
}

}  // namespace app
