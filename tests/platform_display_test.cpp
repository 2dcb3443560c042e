// The window that shows the frames: how a frame fits a window of any size and maps pointer
// positions back, the SDL display on its dummy driver, a back-end that opens none, and what the
// engine does for the window's events (ad taps at the screen's scale, the focus-loss commit).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/harness.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/services/ad_sdk.h"
#include "engine/storage/settings_store.h"
#include "platform/frame_fit.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_window.h"
#include "temp_dir.h"

namespace {

struct FitCase {
  const char* what;
  int frameW, frameH, outW, outH;
};

const FitCase kFits[] = {
    {"same size", 1280, 720, 1280, 720},
    {"wide window: bars left and right", 1280, 720, 1001, 333},
    {"tall window: bars above and below", 1280, 720, 333, 1001},
    {"odd frame on a HiDPI output", 641, 359, 2560, 1440},
    {"odd frame in an odd window", 641, 359, 977, 611},
    {"a window of one pixel", 7, 3, 1, 1},
};

TEST(FrameFit, FillsOneSideCentredWithTheFramesShape) {
  for (const FitCase& c : kFits) {
    const plat::FrameFit f = plat::FrameFit::of(c.frameW, c.frameH, c.outW, c.outH);
    EXPECT_NEAR(f.w / f.h, static_cast<float>(c.frameW) / c.frameH, 1e-3f) << c.what;
    EXPECT_LE(f.w, c.outW + 1e-3f) << c.what;
    EXPECT_LE(f.h, c.outH + 1e-3f) << c.what;
    EXPECT_TRUE(std::abs(f.w - c.outW) < 1e-3f || std::abs(f.h - c.outH) < 1e-3f) << c.what;
    EXPECT_NEAR(2 * f.x + f.w, c.outW, 1e-3f) << c.what;
    EXPECT_NEAR(2 * f.y + f.h, c.outH, 1e-3f) << c.what;
  }
}

TEST(FrameFit, WindowPointsRoundTripAndTheFramesCornersLandOnItsRectangle) {
  for (const FitCase& c : kFits) {
    const plat::FrameFit f = plat::FrameFit::of(c.frameW, c.frameH, c.outW, c.outH);
    const float eps = 2e-3f * std::max(1.0f, f.w / c.frameW);
    // The frame's bottom-left corner is the rectangle's bottom-left; its top-right the other.
    const eng::Vec2 bl = f.toWindow({0, 0}), tr = f.toWindow({float(c.frameW), float(c.frameH)});
    EXPECT_NEAR(bl.x, f.x, eps) << c.what;
    EXPECT_NEAR(bl.y, f.y + f.h, eps) << c.what;
    EXPECT_NEAR(tr.x, f.x + f.w, eps) << c.what;
    EXPECT_NEAR(tr.y, f.y, eps) << c.what;
    // Every 7th window pixel of the picture maps to the frame and back to its own centre.
    for (int wy = static_cast<int>(f.y); wy < static_cast<int>(f.y + f.h); wy += 7) {
      for (int wx = static_cast<int>(f.x); wx < static_cast<int>(f.x + f.w); wx += 7) {
        const eng::Vec2 p = f.toFrame(wx, wy);
        const eng::Vec2 back = f.toWindow(p);
        ASSERT_NEAR(back.x, wx + 0.5f, eps) << c.what << " at " << wx << "," << wy;
        ASSERT_NEAR(back.y, wy + 0.5f, eps) << c.what << " at " << wx << "," << wy;
      }
    }
  }
}

TEST(FrameFit, ThePixelsOfTheBarsAreOutsideTheFrame) {
  // 1280x720 in 1001x333: the picture is 592 wide, bars of 204.5 on each side.
  const plat::FrameFit wide = plat::FrameFit::of(1280, 720, 1001, 333);
  EXPECT_LT(wide.toFrame(10, 160).x, 0);
  EXPECT_GT(wide.toFrame(990, 160).x, 1280);
  // 1280x720 in 333x1001: bars above and below; y grows up in the frame.
  const plat::FrameFit tall = plat::FrameFit::of(1280, 720, 333, 1001);
  EXPECT_GT(tall.toFrame(160, 10).y, 720);
  EXPECT_LT(tall.toFrame(160, 990).y, 0);
}

TEST(FrameFit, AWindowWithNoSizeMapsAsTheFrameFlipped) {
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 500}, std::pair{500, 0}}) {
    const plat::FrameFit f = plat::FrameFit::of(640, 360, w, h);
    const eng::Vec2 p = f.toFrame(10, 20);
    EXPECT_FLOAT_EQ(p.x, 10.5f);
    EXPECT_FLOAT_EQ(p.y, 360 - 20.5f);
    const eng::Vec2 q = f.toWindow({10, 20});
    EXPECT_FLOAT_EQ(q.x, 10);
    EXPECT_FLOAT_EQ(q.y, 340);
  }
  const plat::FrameFit none = plat::FrameFit::of(0, 0, 800, 600);  // no frame: nothing divides
  EXPECT_TRUE(std::isfinite(none.toFrame(3, 4).x) && std::isfinite(none.toFrame(3, 4).y));
}

// The SDL display maps through the window as SDL measures it, whatever size the player drags
// it to.
TEST(SdlDisplay, MapsThroughTheWindowsSizeAfterEveryResize) {
  std::string problem;
  std::unique_ptr<plat::SdlDisplay> d = plat::SdlDisplay::open(641, 359, "display test", &problem);
  ASSERT_TRUE(d) << problem;
  for (const auto& [w, h] : {std::pair{1001, 333}, std::pair{333, 1001}, std::pair{641, 359}}) {
    SDL_SetWindowSize(d->window(), w, h);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(d->window(), &ww, &wh);
    ASSERT_EQ(ww, w);
    ASSERT_EQ(wh, h);
    const plat::FrameFit f = plat::FrameFit::of(641, 359, w, h);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w / 2, h / 2}, std::pair{w - 1, h - 1}}) {
      const eng::Vec2 got = d->windowToFrame(x, y), want = f.toFrame(x, y);
      EXPECT_FLOAT_EQ(got.x, want.x) << w << "x" << h;
      EXPECT_FLOAT_EQ(got.y, want.y) << w << "x" << h;
      const eng::Vec2 back = d->frameToWindow(got);
      EXPECT_NEAR(back.x, x + 0.5f, 1e-2f) << w << "x" << h;
      EXPECT_NEAR(back.y, y + 0.5f, 1e-2f) << w << "x" << h;
    }
    const eng::Vec2 centre = d->windowToFrame(w / 2, h / 2);
    EXPECT_NEAR(centre.x, 320.5f, 641.0f / std::min(w, h));
    EXPECT_NEAR(centre.y, 179.5f, 641.0f / std::min(w, h));
  }
  EXPECT_EQ(d->setFullscreen(false), "");  // not full screen: nothing to do
  EXPECT_FALSE(d->isFullscreen());
}

// A screen of another shape: the engine's frame and the window's fit take it together, so taps
// still land where the picture shows them.
TEST(SdlDisplay, FollowsTheFrameWhenTheScreenTakesAnotherShape) {
  eng::EngineConfig cfg = app::Harness::testConfig();
  cfg.platform = &plat::sdl();
  cfg.width = 640;
  cfg.height = 360;
  app::Harness h(cfg);
  auto* d = dynamic_cast<plat::SdlDisplay*>(h.engine().rendering().display());
  ASSERT_TRUE(d) << "SDL's dummy video driver gives a window";
  SDL_SetWindowSize(d->window(), 700, 500);
  for (const auto& [w, hh] : {std::pair{800, 360}, std::pair{360, 640}, std::pair{640, 360}}) {
    h.engine().setScreen(w, hh);
    const eng::Renderer* r = h.engine().rendering().renderer();
    ASSERT_EQ(r->width(), w);
    ASSERT_EQ(r->height(), hh);
    const plat::FrameFit f = plat::FrameFit::of(w, hh, 700, 500);
    const eng::Vec2 got = d->windowToFrame(350, 250), want = f.toFrame(350, 250);
    EXPECT_FLOAT_EQ(got.x, want.x) << w << "x" << hh;
    EXPECT_FLOAT_EQ(got.y, want.y) << w << "x" << hh;
    EXPECT_NEAR(got.x, w / 2.0f, 1) << w << "x" << hh;
    h.engine().rendering().requestFrame();
    ASSERT_TRUE(h.step());  // a frame of the new size drawn and shown
    EXPECT_TRUE(h.engine().rendering().drawnThisFrame());
  }
}

// A back-end that opens no display, with the reason it gives; watched by somebody, unless it
// says it is headless.
class NoScreen : public plat::HeadlessPlatform {
 public:
  explicit NoScreen(std::string why, bool headless = false)
      : why_(std::move(why)), headless_(headless) {}
  bool headless() const override { return headless_; }
  std::unique_ptr<plat::Display> openDisplay(int, int, const std::string&,
                                             std::string* problem) override {
    ++asked;
    if (problem) *problem = why_;
    return nullptr;
  }
  int asked = 0;

 private:
  std::string why_;
  bool headless_;
};

TEST(NoDisplay, TheGameRunsOnItsOffscreenFrameAndSaysWhyInOneLine) {
  struct Case {
    std::string why, line;
  };
  const Case cases[] = {
      {"cannot open a window: no screen here",
       "cannot open a window: no screen here; "
       "running without a window"},
      {"", "video: no window could be opened; running without one"},
  };
  for (const Case& c : cases) {
    NoScreen p(c.why);
    eng::EngineConfig cfg = app::Harness::testConfig();
    cfg.platform = &p;
    app::Harness h(cfg);
    EXPECT_EQ(p.asked, 1) << c.why;
    eng::RenderSystem& rs = h.engine().rendering();
    EXPECT_EQ(rs.display(), nullptr);
    ASSERT_TRUE(rs.ready()) << c.why;
    const auto& problems = h.engine().problems();
    EXPECT_EQ(std::count(problems.begin(), problems.end(), c.line), 1) << c.why;
    h.load("Menu");
    h.runFrames(5);
    EXPECT_EQ(rs.framesDrawn(), 0) << "with no window, frames are drawn only when asked for";
    EXPECT_EQ(rs.capture().size(), 1280u * 720u * 3u);
  }
}

TEST(NoDisplay, AHeadlessRunAsksTheBackEndForNone) {
  NoScreen p("should not be asked", true);
  eng::EngineConfig cfg = app::Harness::testConfig();
  cfg.platform = &p;
  app::Harness h(cfg);
  h.engine().rendering().init(h.engine().config());
  EXPECT_EQ(p.asked, 0);
  EXPECT_TRUE(h.engine().rendering().ready());
  EXPECT_EQ(h.engine().rendering().display(), nullptr);
}

// The engine decides what a window's events mean for the game.
TEST(WindowEvents, LosingTheFocusCommitsTheSettingsToTheFile) {
  TempDir t;
  eng::EngineConfig cfg = app::Harness::testConfig();
  cfg.dataDir = t.path;
  app::Harness h(cfg);
  h.engine().settings().setInt("probe", 7);
  ASSERT_TRUE(h.step());  // committed at the end of the frame, into the WAL
  const std::string wal = h.engine().settings().path() + "-wal";
  std::error_code ec;
  ASSERT_GT(std::filesystem::file_size(wal, ec), 0u);
  h.engine().setFocused(false);
  EXPECT_EQ(std::filesystem::file_size(wal, ec), 0u) << "folded back into the settings file";
  h.engine().setFocused(true);
  EXPECT_EQ(h.engine().settings().getInt("probe"), 7);
}

// On a screen smaller than the 720-pixel layout, a click on a full screen ad's close control,
// where the window shows it, closes the ad and never reaches the game.
TEST(WindowEvents, AClickOnAnAdsCloseControlIsTheAdsAtTheScreensScale) {
  eng::EngineConfig cfg = app::Harness::testConfig();
  cfg.platform = &plat::sdl();
  cfg.width = 640;
  cfg.height = 360;
  app::Harness h(cfg);
  const plat::Display* d = h.engine().rendering().display();
  ASSERT_TRUE(d) << "SDL's dummy video driver gives a window";
  plat::SdlWindow win(h.engine());
  h.load("Menu");
  h.command("set gdprok int 1");
  h.runFrames(60);
  h.command("scene play");
  h.runFrames(200);
  eng::AdNetwork& ads = h.engine().ads();
  ASSERT_TRUE(ads.overlayOpen());
  ASSERT_TRUE(ads.closeControlShown());
  const eng::Rect close = *ads.closeControl();  // reference pixels
  const float k = cfg.referenceScale();
  const eng::Vec2 at = d->frameToWindow({(close.x + close.w / 2) * k, (close.y + close.h / 2) * k});
  SDL_Event ev{};
  ev.type = SDL_MOUSEBUTTONDOWN;
  ev.button.button = SDL_BUTTON_LEFT;
  ev.button.x = static_cast<int>(at.x);
  ev.button.y = static_cast<int>(at.y);
  win.handle(h.engine(), ev);
  EXPECT_FALSE(ads.overlayOpen());
  EXPECT_FALSE(h.engine().input.fingerIsDown(0)) << "the ad's click is not the game's";
}

}  // namespace
