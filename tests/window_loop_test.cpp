// The window loop runs the game on the same fixed steps as a headless run: whatever the display's
// pace, stalls included, a window and a headless run of one seed and one script end alike.
#include "app/window_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/harness.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/services/ad_sdk.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/sdl_platform.h"

namespace {

// A window that is always there and never has events: the loop's own arithmetic on its own.
class QuietWindow : public plat::Window {
 public:
  void pollEvents(eng::Engine&) override {}
  bool active() const override { return active_; }
  void beforeFrame(eng::Engine&, const plat::ControlLocator&) override { ++beforeFrames; }
  bool takeResize(int* w, int* h) override {
    if (resized[0] <= 0) return false;
    *w = resized[0];
    *h = resized[1];
    resized[0] = resized[1] = 0;
    return true;
  }
  bool active_ = true;
  int beforeFrames = 0;
  int resized[2] = {0, 0};  // a size the player dragged the window to, until taken
};

struct Pace {
  const char* what;
  std::vector<double> gaps;  // clock time between passes, seconds
  long frames;               // frames run after them
  long dropped;
};

TEST(WindowLoop, SpendsMeasuredTimeInWholeFixedSteps) {
  const double f = 1.0 / 60;
  // Waiting for a step that is not due yet is time passing too: a 144 Hz display runs a step
  // every second or third pass.
  const std::vector<Pace> table = {
      {"60 Hz display", {f, f, f, f}, 5, 0},  // the first pass shows a frame at once
      {"144 Hz display", {1.0 / 144, 1.0 / 144, 1.0 / 144, 1.0 / 144, 1.0 / 144}, 3, 0},
      {"30 Hz display", {2 * f, 2 * f, 2 * f}, 7, 0},
      {"stall of a second",
       {1.0},
       1 + app::WindowLoop::kMaxCatchUp,
       60 - app::WindowLoop::kMaxCatchUp},
  };
  for (const Pace& p : table) {
    app::Harness h(app::Harness::testConfig());
    h.load("Menu");
    QuietWindow w;
    plat::ManualClock clock;
    app::WindowLoop loop(h, w, clock, -1);
    ASSERT_TRUE(loop.pass()) << p.what;
    for (double gap : p.gaps) {
      clock.advance(gap);
      ASSERT_TRUE(loop.pass()) << p.what;
    }
    EXPECT_EQ(h.framesRun(), p.frames) << p.what;
    EXPECT_EQ(w.beforeFrames, p.frames) << p.what;
    EXPECT_EQ(loop.framesDropped(), p.dropped) << p.what;
    EXPECT_EQ(h.engine().logContains("window: " + std::to_string(p.dropped) +
                                     " frames dropped after a stall"),
              p.dropped > 0)
        << p.what;
  }
}

TEST(WindowLoop, WaitsInTheBackgroundAndOwesNothingAfterwards) {
  app::Harness h(app::Harness::testConfig());
  h.load("Menu");
  QuietWindow w;
  plat::ManualClock clock;
  app::WindowLoop loop(h, w, clock, -1);
  ASSERT_TRUE(loop.pass());
  w.active_ = false;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(loop.pass());
  EXPECT_EQ(h.framesRun(), 1);
  EXPECT_NEAR(clock.now(), 10 * app::WindowLoop::kBackgroundNap, 1e-9);  // it napped, not spun
  w.active_ = true;
  ASSERT_TRUE(loop.pass());  // back: one frame at once, the half second away is not played
  EXPECT_EQ(h.framesRun(), 2);
  EXPECT_EQ(loop.framesDropped(), 0);
}

TEST(WindowLoop, StopsAtTheFrameLimitAndWhenTheGameQuits) {
  QuietWindow w;
  plat::ManualClock clock;
  {
    app::Harness h(app::Harness::testConfig());
    h.load("Menu");
    app::WindowLoop limited(h, w, clock, 3);
    clock.advance(1.0);  // many steps due at once: the limit still holds
    EXPECT_TRUE(limited.pass());
    clock.advance(1.0);
    EXPECT_FALSE(limited.pass());
    EXPECT_EQ(h.framesRun(), 3);
  }
  app::Harness q(app::Harness::testConfig());
  q.load("Menu");
  q.commandAt(2, "quit");
  app::WindowLoop quitting(q, w, clock, -1);
  quitting.run();  // returns: the script's quit ends it
  EXPECT_EQ(q.exitReason(), "quit");
  EXPECT_EQ(q.framesRun(), 2);
}

// The menu's idle passes paint the whole catalogue ahead when asked, and only then: play keeps
// its time, and a loop not asked (the page, tests) paints only what its frames show.
TEST(WindowLoop, PaintsTheArtAheadInTheMenusPassesWhenAsked) {
  struct Case {
    const char* scene;
    bool ahead;
    bool allPainted;
  };
  const Case table[] = {{"Menu", true, true}, {"Menu", false, false}, {"play", true, false}};
  std::vector<uint8_t> menuPixels;
  for (const Case& c : table) {
    app::Harness h(app::Harness::testConfig());
    h.load(c.scene);
    h.engine().rendering().capture();  // the first frame: the renderer is made for it
    QuietWindow w;
    plat::ManualClock clock;
    app::WindowLoop loop(h, w, clock, -1);
    loop.paintAhead = c.ahead;
    for (int i = 0; i < 400; ++i) {
      ASSERT_TRUE(loop.pass()) << c.scene;
      clock.advance(1.0 / 60);
    }
    EXPECT_EQ(h.framesRun(), 400) << c.scene;  // painting ahead costs no step
    eng::Renderer* r = h.engine().rendering().renderer();
    ASSERT_NE(r, nullptr);
    // With nothing left to paint it returns true at once; else it paints one and says false.
    EXPECT_EQ(r->prepareSpritesFor(0), c.allPainted) << c.scene << " ahead " << c.ahead;
    if (std::string(c.scene) != "Menu") continue;
    // Art painted ahead is the art a frame paints on demand: the same picture either way.
    std::vector<uint8_t> px = h.engine().rendering().capture();
    if (menuPixels.empty())
      menuPixels = std::move(px);
    else
      EXPECT_TRUE(px == menuPixels) << "the menu drawn after painting ahead differs";
  }
}

// What runMain sets up for an autoplay run, in a window or headless.
nlohmann::json autoplayRun(bool window, long frames, uint64_t seed) {
  eng::EngineConfig cfg = app::Harness::testConfig();
  cfg.seed = seed;
  cfg.width = 640;
  cfg.height = 360;
  cfg.platform = window ? static_cast<plat::Platform*>(&plat::sdl()) : &plat::headless();
  app::Harness h(cfg);
  h.engine().loadScene("Menu");
  h.engine().ads().setAutoCloseSeconds(2);
  h.engine().rendering().requestFrame();
  app::AutoPlayer bot(seed);
  h.perFrame = [&](app::Harness& hh) { bot.step(hh); };
  h.commandAt(30, "tap PlayButton");
  h.commandAt(900, "key down Escape");
  h.commandAt(901, "key up Escape");
  if (!window) {
    h.runFrames(frames);
  } else {
    EXPECT_TRUE(h.engine().rendering().display()) << "SDL's dummy video driver gives a window";
    std::unique_ptr<plat::Window> w = plat::sdl().attachWindow(h.engine());
    plat::ManualClock clock;
    app::WindowLoop loop(h, *w, clock, frames);
    loop.prepareScenes = true;  // the run's scene made ahead costs no step
    // An uneven display: fast, slow, and one stall that drops frames.
    const double gaps[] = {1.0 / 144, 1.0 / 60, 1.0 / 30, 0.004, 1.0 / 75, 0.021};
    for (long i = 0; loop.pass(); ++i) clock.advance(i == 200 ? 0.75 : gaps[i % 6]);
    EXPECT_GT(loop.framesDropped(), 0);
    EXPECT_GT(h.engine().rendering().framesDrawn(), 0);
    EXPECT_LT(h.engine().rendering().framesDrawn(), h.framesRun());  // once a pass, not a step
  }
  nlohmann::json j = h.report();
  j["runs"] = bot.runsJson();
  return j;
}

// A scene loaded after the first one: the pass that loads it draws nothing and ends there, the
// next ones make its art with no step run, and the last of them draws the picture that art was
// made for, making nothing new; then play goes on one step a pass, owing nothing.
TEST(WindowLoop, ANewScenesFirstPictureWaitsForItsArtWithTheGameStandingStill) {
  eng::EngineConfig cfg = app::Harness::testConfig();
  cfg.width = 640;
  cfg.height = 360;
  cfg.platform = &plat::sdl();
  app::Harness h(cfg);
  h.engine().loadScene("Menu");
  std::unique_ptr<plat::Window> w = plat::sdl().attachWindow(h.engine());
  plat::ManualClock clock;
  app::WindowLoop loop(h, *w, clock, -1);
  loop.prepareScenes = true;
  eng::RenderSystem& rs = h.engine().rendering();
  const double f = 1.0 / 60;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(loop.pass());
    clock.advance(f);
  }
  EXPECT_EQ(h.framesRun(), 10) << "the first scene is not held";
  const long frames = h.framesRun(), drawn = rs.framesDrawn();
  h.engine().loadScene("play");
  clock.advance(2 * f);  // two steps due: the one that loads ends the pass
  ASSERT_TRUE(loop.pass());
  EXPECT_EQ(h.engine().scene().name(), "play");
  EXPECT_EQ(h.framesRun(), frames + 1);
  EXPECT_EQ(rs.framesDrawn(), drawn) << "the loading pass drew";
  int preparing = 0;
  for (; rs.framesDrawn() == drawn; ++preparing) {
    ASSERT_LE(preparing, app::WindowLoop::kPrepareScenePasses + 1);
    eng::Renderer* r = rs.renderer();
    ASSERT_NE(r, nullptr);
    const size_t copies = r->variantCount(), lines = r->textCacheSize();
    clock.advance(f);
    ASSERT_TRUE(loop.pass());
    EXPECT_EQ(h.framesRun(), frames + 1) << "a step ran while the art was made";
    if (rs.framesDrawn() != drawn) {
      EXPECT_EQ(r->variantCount(), copies) << "the first picture made a copy of its own";
      EXPECT_EQ(r->textCacheSize(), lines) << "the first picture rendered a line of its own";
    }
  }
  EXPECT_GT(preparing, 0);
  clock.advance(5 * f);  // the time spent making art is not owed
  ASSERT_TRUE(loop.pass());
  EXPECT_EQ(h.framesRun(), frames + 2);
  EXPECT_EQ(loop.framesDropped(), 0);
}

TEST(WindowLoop, AWindowRunEndsLikeTheHeadlessRunOfTheSameSeedAndScript) {
  const long frames = 2400;
  const nlohmann::json headless = autoplayRun(false, frames, 3);
  const nlohmann::json window = autoplayRun(true, frames, 3);
  EXPECT_EQ(window["frames"], frames);
  ASSERT_TRUE(headless["run"].contains("score"));
  EXPECT_GT(headless["runs"].size() + headless["run"]["countEnemy"].get<int>(), 0u);
  for (const char* key : {"run", "runs", "objects", "settings", "ads", "scene", "time"})
    EXPECT_EQ(window[key], headless[key]) << key;
}

}  // namespace

TEST(WindowLoop, AWindowOfAnotherShapeGetsAFrameOfThatShapeInsteadOfBars) {
  struct Case {
    int windowW, windowH;
    int frameW, frameH;  // at the frame's reference scale of 1
  };
  const Case cases[] = {
      {1600, 700, 1646, 720},   // wider: 720 high, as wide as the window's shape
      {1024, 768, 1280, 960},   // 4:3: 1280 across, taller
      {1281, 720, 1280, 720},   // a pixel off 16:9 is no new shape
      {2560, 1440, 1280, 720},  // the same shape, only bigger: the window scales the frame
  };
  for (const Case& c : cases) {
    app::Harness h(app::Harness::testConfig());
    std::vector<std::string> kept;
    h.onCommand = [&](long, const std::string& line) { kept.push_back(line); };
    h.load("play");
    QuietWindow w;
    plat::ManualClock clock;
    app::WindowLoop loop(h, w, clock, -1);
    ASSERT_TRUE(loop.pass());
    w.resized[0] = c.windowW;
    w.resized[1] = c.windowH;
    clock.advance(1.0 / 60);
    ASSERT_TRUE(loop.pass());
    EXPECT_EQ(h.engine().config().width, c.frameW) << c.windowW << "x" << c.windowH;
    EXPECT_EQ(h.engine().config().height, c.frameH) << c.windowW << "x" << c.windowH;
    // A recording keeps the change, to play it back at the same frame.
    EXPECT_EQ(kept.size(), c.frameW == 1280 && c.frameH == 720 ? 0u : 1u);
  }
}
