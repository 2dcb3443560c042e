// The browser's entry point: the page's animation frames drive a session (app/session.h) one
// pass at a time, on the browser back-end; settings are copied to the page's lasting storage after
// each committed change. Opened for tests (--web-test, from ?test=1) it answers their questions.
#include <dirent.h>
#include <emscripten.h>
#include <utime.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/harness.h"
#include "app/session.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_cache.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "platform/web/web_platform.h"
#include "screens/pause_control.h"

// clang-format off
EM_JS(void, hr_js_persist, (), {
  if (Module.herorunPersist) Module.herorunPersist();
});
EM_JS(void, hr_js_art_stored, (), {
  if (Module.herorunArtStored) Module.herorunArtStored();
});
EM_JS(void, hr_js_first_frame, (), {
  if (Module.herorunFirstFrame) Module.herorunFirstFrame();
});
// clang-format on

namespace {

// Everything the frames need lives here, off the stack: main() returns to the browser.
struct WebGame {
  app::Options opt;
  std::unique_ptr<app::Session> session;
  app::Harness* harness = nullptr;  // the session's
  bool testApi = false;             // the page asked for the test hooks (?test=1)
  bool shown = false;
  bool artReady = false;  // every sprite of the catalogue is painted
  // Each pass, for the figures of the test page: its milliseconds, the steps it ran, the
  // drawing's and the hand-over's milliseconds, the pictures it wrote to the cache folder, and 1
  // in a run; and what the game was doing in the long ones.
  std::vector<std::array<float, 6>> work;
  long stored = 0;  // pictures written to the cache folder so far
  nlohmann::json longPasses = nlohmann::json::array();
  std::string text;    // the last answer handed to the page
  std::string screen;  // the last screen the page reported, as its command
};

WebGame* webGame = nullptr;

// A session on the browser's back-end; false (said on the console) when it cannot start.
bool start(WebGame& g) {
  g.artReady = false;
  g.harness = nullptr;
  g.screen.clear();
  g.session.reset();
  std::string err;
  g.session = app::Session::open(g.opt, plat::web(), &err);
  if (!err.empty()) std::fprintf(stderr, "%s\n", err.c_str());
  if (!g.session) return false;
  g.harness = &g.session->harness();
  return true;
}

void frame(void* arg) {
  WebGame& g = *static_cast<WebGame*>(arg);
  const double t0 = emscripten_get_now();
  const long before = g.harness->framesRun();
  const long storedBefore = g.stored;
  const bool going = g.session->pass();
  // The menu's idle time paints the art a run will show, a few milliseconds a frame, so the
  // run's first frame does not paint it all at once.
  if (!g.artReady && going && !plat::web().paused() &&
      g.harness->engine().scene().name() == "Menu" && emscripten_get_now() - t0 < 8) {
    if (eng::Renderer* r = g.harness->engine().rendering().renderer())
      g.artReady = r->prepareSpritesFor(0.004);
  }
  // Pictures painted for the first time go to the cache folder in quiet frames, a few
  // milliseconds at a time: a run's first frame paints dozens and would wait for their files.
  if (eng::SpriteCache::heldCount() > 0 && emscripten_get_now() - t0 < 8)
    eng::SpriteCache::writeHeld(0.004);
  if (g.testApi && !plat::web().paused()) {
    const double ms = emscripten_get_now() - t0;
    const long steps = g.harness->framesRun() - before;
    eng::RenderSystem& rs = g.harness->engine().rendering();
    const bool drawn = steps > 0 && rs.drawnThisFrame();
    const double draw = drawn ? rs.lastDrawSeconds() * 1000 : 0;
    const plat::Display* d = rs.display();
    const double present = drawn && d ? d->lastPresentWait() * 1000 : 0;
    if (g.work.size() >= 20000) g.work.erase(g.work.begin(), g.work.begin() + 10000);
    const bool inRun = g.harness->engine().scene().name() == "play";
    g.work.push_back({static_cast<float>(ms), static_cast<float>(steps), static_cast<float>(draw),
                      static_cast<float>(present), static_cast<float>(g.stored - storedBefore),
                      inRun ? 1.0f : 0.0f});
    if (ms > 33 && g.longPasses.size() < 200)
      g.longPasses.push_back({{"frame", g.harness->framesRun()},
                              {"scene", g.harness->engine().scene().name()},
                              {"ms", ms},
                              {"steps", steps},
                              {"drawMs", draw}});
  }
  if (!g.shown && g.harness->framesRun() > 0) {
    g.shown = true;
    hr_js_first_frame();
  }
  // A page cannot be closed by the game: leaving (the back key on the menu) starts it again.
  if (!going && !start(g)) emscripten_cancel_main_loop();
}

// The fonts come in the page's data package and are written afresh at each visit, with that
// visit's time. The text cache knows a font by its size and time, so it would never find the
// lines drawn on an earlier visit: the fonts get one fixed time. A new build has a cache folder
// of its own anyway.
void fixFontTimes(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  const utimbuf fixed{0, 0};
  while (const dirent* e = readdir(d))
    if (e->d_name[0] != '.') utime((dir + "/" + e->d_name).c_str(), &fixed);
  closedir(d);
}

// The settings' WAL is folded back into the file after each change, so the saves the page
// journals at once stay a few pages, however long the session.
void persist(const std::string&) {
  if (webGame && webGame->harness) webGame->harness->engine().settings().checkpoint();
  hr_js_persist();
  plat::web().holdUntilSaved();
}

// The run's pause, when a run is on screen.
game::PauseControl* runPause() {
  if (!webGame || !webGame->harness || webGame->harness->engine().scene().name() != "play")
    return nullptr;
  auto* o = webGame->harness->engine().scene().findAny("Pause");
  return o ? o->getComponent<game::PauseControl>() : nullptr;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void herorun_set_paused(int paused) {
  plat::web().setPaused(paused != 0);
}

// The page's back key in a run (the browser's Back, Escape): the run's own pause panel, the one
// its corner button opens, and pressed again the menu. 0 when no run is on screen.
EMSCRIPTEN_KEEPALIVE int herorun_back_in_run() {
  game::PauseControl* p = runPause();
  if (!p) return 0;
  p->Back();
  return 1;
}

// A run the page held (hidden, held upright) comes back after the run's count-in.
EMSCRIPTEN_KEEPALIVE void herorun_count_in() {
  if (game::PauseControl* p = runPause()) p->CountIn();
}

// The page was resized or turned, or its safe area changed: the frame's size (reference pixels
// of the whole page), the insets in its pixels, and its pixels per CSS pixel on a touch screen
// (0: none). It goes in as a command, so a saved replay shows the same screen at the same frame.
EMSCRIPTEN_KEEPALIVE void herorun_set_screen(int w, int h, float left, float top, float right,
                                             float bottom, float touch) {
  if (!webGame || !webGame->harness) return;
  char line[200];
  std::snprintf(line, sizeof line, "screen %d %d %.2f %.2f %.2f %.2f %.4f", w, h, left, top, right,
                bottom, touch);
  if (line == webGame->screen) return;
  webGame->screen = line;
  webGame->harness->command(line);
}

// The hooks below answer only when the page was opened for tests.
EMSCRIPTEN_KEEPALIVE const char* herorun_test_report() {
  if (!webGame || !webGame->testApi || !webGame->harness) return "";
  webGame->text = webGame->harness->report().dump();
  return webGame->text.c_str();
}

// The frames drawn so far: the page tells by it whether a change has been on screen.
EMSCRIPTEN_KEEPALIVE long herorun_test_drawn() {
  if (!webGame || !webGame->testApi || !webGame->harness) return 0;
  return webGame->harness->engine().rendering().framesDrawn();
}

// Where a control is, in the page's CSS pixels: {"x":..,"y":..}, or {} when it is not shown.
EMSCRIPTEN_KEEPALIVE const char* herorun_test_control(const char* name) {
  if (!webGame || !webGame->testApi || !webGame->harness) return "";
  nlohmann::json j = nlohmann::json::object();
  if (auto c = webGame->harness->controlCenter(name ? name : "")) {
    const plat::Display* d = webGame->harness->engine().rendering().display();
    const eng::Vec2 p = d ? d->frameToWindow(*c) : *c;
    j["x"] = p.x;
    j["y"] = p.y;
  }
  webGame->text = j.dump();
  return webGame->text.c_str();
}

// The touch targets on screen, in the page's CSS pixels: [{"name", "x", "y", "w", "h"}] (x, y
// the top-left corner), each an active button or the joystick, for measuring them as a thumb
// meets them.
EMSCRIPTEN_KEEPALIVE const char* herorun_test_targets() {
  if (!webGame || !webGame->testApi) return "";
  nlohmann::json out = nlohmann::json::array();
  const plat::Display* d = webGame->harness->engine().rendering().display();
  for (const auto& o : webGame->harness->engine().scene().objects()) {
    const eng::GameObject& g = *o;
    if (!g.activeInHierarchy() || (!g.getComponent<eng::Button>() && g.name != "Joystick"))
      continue;
    const auto* ui = g.getComponent<eng::UIElement>();
    if (!ui) continue;
    const eng::Rect rc = ui->screenRect();
    eng::Vec2 a{rc.x, rc.y + rc.h}, b{rc.x + rc.w, rc.y};
    if (d) {
      a = d->frameToWindow(a);
      b = d->frameToWindow(b);
    }
    out.push_back({{"name", g.name},
                   {"x", std::min(a.x, b.x)},
                   {"y", std::min(a.y, b.y)},
                   {"w", std::abs(b.x - a.x)},
                   {"h", std::abs(b.y - a.y)}});
  }
  webGame->text = out.dump();
  return webGame->text.c_str();
}

// A script command (see the README), run at the start of the next frame: 1 if it was taken.
EMSCRIPTEN_KEEPALIVE int herorun_test_command(const char* line) {
  if (!webGame || !webGame->testApi || !webGame->harness || !line) return 0;
  return webGame->harness->command(line) ? 1 : 0;
}

// Each pass since the last call, as [work ms, steps, draw ms, hand-over ms, pictures written to
// the cache folder, 1 in a run], and the passes
// over 33 ms: {"passes": [...], "long": [{frame, scene, ms, steps, drawMs}]}.
EMSCRIPTEN_KEEPALIVE const char* herorun_test_work() {
  if (!webGame || !webGame->testApi || !webGame->harness) return "";
  webGame->text = nlohmann::json{{"passes", webGame->work}, {"long", webGame->longPasses}}.dump();
  webGame->work.clear();
  webGame->longPasses = nlohmann::json::array();
  return webGame->text.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
  auto* g = new WebGame;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--web-test") {
      g->testApi = true;
    } else if (a == "--web-build" && i + 1 < argc) {
      // The page's build names the art cache's folder; the cache lives on lasting storage.
      setenv("HERORUN_BUILD", argv[++i], 1);
      setenv("XDG_CACHE_HOME", "/cache", 1);
    } else {
      args.push_back(argv[i]);
    }
  }
  std::string out, err;
  if (auto status =
          app::parseCommandLine(static_cast<int>(args.size()), args.data(), g->opt, &out, &err)) {
    std::fprintf(stderr, "%s%s\n", out.c_str(), err.c_str());
    return *status;
  }
  if (!err.empty()) std::fprintf(stderr, "%s\n", err.c_str());
  fixFontTimes("/fonts");
  eng::SettingsStore::setCommitHook(persist);
  eng::SpriteCache::setStoreHook([] {
    if (webGame) ++webGame->stored;
    hr_js_art_stored();
  });
  eng::SpriteCache::holdWrites(true);
  eng::Renderer::useDiskCache(true);
  webGame = g;
  if (!start(*g)) return 2;
  emscripten_set_main_loop_arg(frame, g, 0, 1);
  return 0;
}
