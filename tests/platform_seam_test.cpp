// What the engine asks of a back-end, through the seam: the mixer on a device it did not open
// itself, store pages handed to a browser, and the desktop window's events becoming fingers.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/harness.h"
#include "engine/audio/audio.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/services/android_bridge.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_window.h"

namespace {

class FakeDevice : public plat::AudioDevice {
 public:
  FakeDevice(std::string driver, bool audible) : driver_(std::move(driver)), audible_(audible) {}
  void pause(bool p) override { paused = p; }
  void lock() override {}
  void unlock() override {}
  const std::string& driver() const override { return driver_; }
  bool audible() const override { return audible_; }
  bool paused = true;

 private:
  std::string driver_;
  bool audible_;
};

// A back-end whose device and browser do what the test says.
class FakePlatform : public plat::HeadlessPlatform {
 public:
  std::unique_ptr<plat::AudioDevice> openAudio(plat::MixFn fn, void* u, std::string* why) override {
    mix = fn;
    user = u;
    if (why) *why = reason;
    if (!device) return nullptr;
    auto d = std::make_unique<FakeDevice>(driverName, audibleDevice);
    last = d.get();
    return d;
  }
  bool canOpenUrls() const override { return browser; }
  bool openUrl(const std::string& url, std::string* why) override {
    opened.push_back(url);
    if (!browserFails) return true;
    if (why) *why = "no handler";
    return false;
  }
  std::vector<int16_t> pull(int n) {
    std::vector<int16_t> out(static_cast<size_t>(n), 7);  // stale bytes the mixer must clear
    mix(user, out.data(), n);
    return out;
  }
  bool device = true, audibleDevice = true;
  std::string driverName = "fake", reason;
  bool browser = true, browserFails = false;
  plat::MixFn mix = nullptr;
  void* user = nullptr;
  FakeDevice* last = nullptr;
  std::vector<std::string> opened;
};

TEST(PlatformSeam, OpeningSoundSaysOneLineOnlyWhenThePlayerHearsNothing) {
  struct Case {
    const char* what;
    bool device, audible;
    std::string reason;
    bool open;
    std::string problem;
  };
  const std::vector<Case> table = {
      {"a real device", true, true, "", true, ""},
      {"a silent driver after the real one failed", true, false, "no card", true,
       "audio: no sound device (no card); playing silently"},
      {"nothing opens", false, false, "no card", false,
       "audio: no sound device (no card); playing silently"},
  };
  for (const Case& c : table) {
    FakePlatform p;
    p.device = c.device;
    p.audibleDevice = c.audible;
    p.reason = c.reason;
    eng::Audio a;
    std::string problem = "stale";
    EXPECT_EQ(a.init(&p, &problem), c.open) << c.what;
    EXPECT_EQ(a.available(), c.open) << c.what;
    EXPECT_EQ(a.driver(), c.open ? "fake" : "") << c.what;
    EXPECT_EQ(problem, c.problem) << c.what;
    a.registerClip("beep", {100});
    a.play("beep");  // never fails, device or not
    EXPECT_EQ(a.playCount("beep"), 1) << c.what;
  }
  // Headless: no device is asked for, and there is nothing to say.
  eng::Audio a;
  std::string problem = "stale";
  EXPECT_FALSE(a.init(&plat::headless(), &problem));
  EXPECT_TRUE(problem.empty());
  EXPECT_FALSE(a.init(nullptr, &problem));
  EXPECT_TRUE(problem.empty());
}

TEST(PlatformSeam, TheMixerFillsWhatTheDevicePulls) {
  FakePlatform p;
  eng::Audio a;
  a.registerClip("ramp", {1000, 2000, 3000});
  a.registerClip("loud", {30000, 30000});
  ASSERT_TRUE(a.init(&p, nullptr));
  EXPECT_FALSE(p.last->paused);  // opened paused, started once the mixer is ready
  EXPECT_EQ(p.pull(4), (std::vector<int16_t>{0, 0, 0, 0}));  // silence, not stale bytes
  // Everything goes out at the master level, through the limiter.
  auto out = [](std::initializer_list<float> summed) {
    std::vector<int16_t> v;
    for (float x : summed) v.push_back(eng::Audio::master(x));
    return v;
  };
  EXPECT_EQ(eng::Audio::master(1000),
            static_cast<int16_t>(std::lround(1000 * eng::Audio::kMasterLevel)));
  a.play("ramp", 0.5f);
  EXPECT_EQ(p.pull(2), out({500, 1000}));
  EXPECT_EQ(p.pull(3), out({1500, 0, 0}));  // goes on where it stopped, then ends
  a.play("loud");
  a.play("loud");
  a.play("loud");
  const auto loud = p.pull(3);
  EXPECT_EQ(loud, out({90000, 90000, 0}));
  EXPECT_GT(loud[0], 30000);  // rounded off below full scale, not clipped and not wrapped
  EXPECT_LT(loud[0], 32767);
  EXPECT_EQ(a.clippedSamples(), 0);
  // Music loops until replaced; muting silences it and sound coming back brings it back.
  a.loop("ramp");
  EXPECT_EQ(p.pull(4), out({1000, 2000, 3000, 1000}));
  a.setMuted(true);
  EXPECT_EQ(p.pull(2), out({0, 0}));
  a.setMuted(false);
  EXPECT_EQ(a.looping(), "ramp");
  EXPECT_EQ(p.pull(2), out({1000, 2000}));
  a.loop("");
  EXPECT_EQ(p.pull(1), out({0}));
  a.play("ramp");
  a.setMuted(true);
  EXPECT_EQ(p.pull(2), (std::vector<int16_t>{0, 0}));
  a.play("ramp");
  EXPECT_EQ(p.pull(1), (std::vector<int16_t>{0}));
  a.setPaused(true);
  EXPECT_TRUE(p.last->paused);
  a.shutdown();
  EXPECT_FALSE(a.available());
  a.setPaused(true);  // no device: nothing to pause, and no harm
  ASSERT_TRUE(a.init(&p, nullptr));
  EXPECT_TRUE(p.last->paused);  // a device opened while paused stays so
}

TEST(PlatformSeam, StorePagesReachTheBrowserOnlyWhereThereIsOne) {
  struct Case {
    const char* what;
    bool headless, browser, fails;
    bool handed, ok;
    std::string problem;
  };
  const std::vector<Case> table = {
      {"desktop with a display", false, true, false, true, true, ""},
      {"the browser refuses", false, true, true, true, false,
       "url: could not open 'https://hero.run' (no handler)"},
      {"no display", false, false, false, false, true, ""},
      {"headless", true, true, false, false, true, ""},
  };
  for (const Case& c : table) {
    FakePlatform p;
    p.browser = c.browser;
    p.browserFails = c.fails;
    eng::UrlOpener opener(c.headless, &p);
    std::string problem;
    EXPECT_EQ(opener.open("https://hero.run", &problem), c.ok) << c.what;
    EXPECT_EQ(problem, c.problem) << c.what;
    EXPECT_EQ(p.opened.size(), c.handed ? 1u : 0u) << c.what;
    EXPECT_EQ(opener.urls().size(), 1u) << c.what;  // listed for the report either way
  }
}

// The desktop window on SDL's dummy video driver, fed events as SDL would deliver them.
class SdlWindowEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::EngineConfig cfg = app::Harness::testConfig();
    cfg.platform = &plat::sdl();
    h = std::make_unique<app::Harness>(cfg);
    h->load("Menu");
    ASSERT_TRUE(h->engine().rendering().display()) << "SDL's dummy video driver gives a window";
    win = std::make_unique<plat::SdlWindow>(h->engine());
    // The renderer's window is the newest one.
    for (Uint32 id = 1; id < 1000; ++id)
      if (SDL_GetWindowFromID(id)) windowId = id;
    ASSERT_NE(windowId, 0u);
  }
  void TearDown() override {
    win.reset();
    h.reset();
  }
  void send(SDL_Event ev) { win->handle(h->engine(), ev); }
  void mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event ev{};
    ev.type = type;
    if (type == SDL_MOUSEMOTION) {
      ev.motion.which = which;
      ev.motion.x = x;
      ev.motion.y = y;
    } else {
      ev.button.which = which;
      ev.button.button = SDL_BUTTON_LEFT;
      ev.button.x = x;
      ev.button.y = y;
    }
    send(ev);
  }
  void finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 1) {
    SDL_Event ev{};
    ev.type = type;
    ev.tfinger.touchId = touch;
    ev.tfinger.fingerId = id;
    ev.tfinger.x = x;
    ev.tfinger.y = y;
    ev.tfinger.windowID = windowId;
    send(ev);
  }
  const eng::Touch* touch(int id) {
    for (const eng::Touch& t : h->engine().input.touches())
      if (t.fingerId == id) return &t;
    return nullptr;
  }
  std::unique_ptr<app::Harness> h;
  std::unique_ptr<plat::SdlWindow> win;
  Uint32 windowId = 0;
};

TEST_F(SdlWindowEvents, TouchesAreFingersThroughTheLetterboxAndTheMouseIsTheFirst) {
  auto& in = h->engine().input;
  finger(SDL_FINGERDOWN, 501, 0.5f, 0.5f);
  finger(SDL_FINGERDOWN, 502, 0.25f, 0.25f);
  // SDL repeats touches as mouse events and may make touches of the mouse: neither is doubled.
  mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID);
  finger(SDL_FINGERDOWN, 503, 0.9f, 0.9f, SDL_MOUSE_TOUCHID);
  ASSERT_TRUE(h->step());
  ASSERT_EQ(in.touchCount(), 2);
  const eng::Touch* centre = touch(plat::SdlWindow::kFirstTouchFinger);
  const eng::Touch* upperLeft = touch(plat::SdlWindow::kFirstTouchFinger + 1);
  ASSERT_TRUE(centre && upperLeft);
  // Screen pixels of the 1280x720 frame, y up, whatever the window's own size.
  EXPECT_NEAR(centre->position.x, 640, 2);
  EXPECT_NEAR(centre->position.y, 360, 2);
  EXPECT_NEAR(upperLeft->position.x, 320, 2);
  EXPECT_NEAR(upperLeft->position.y, 540, 2);
  EXPECT_FALSE(in.fingerIsDown(0));

  finger(SDL_FINGERMOTION, 501, 0.75f, 0.5f);
  finger(SDL_FINGERUP, 502, 0.25f, 0.25f);
  mouse(SDL_MOUSEBUTTONDOWN, 0, 0);
  ASSERT_TRUE(h->step());
  EXPECT_NEAR(touch(plat::SdlWindow::kFirstTouchFinger)->position.x, 960, 2);
  EXPECT_EQ(touch(plat::SdlWindow::kFirstTouchFinger + 1)->phase, eng::TouchPhase::Ended);
  ASSERT_TRUE(in.fingerIsDown(0));
  EXPECT_GT(touch(0)->position.y, 700);  // the window's top row is the screen's top

  // A finger lifted and put down again takes the lowest free id again.
  finger(SDL_FINGERDOWN, 504, 0.1f, 0.1f);
  ASSERT_TRUE(h->step());
  EXPECT_TRUE(in.fingerIsDown(plat::SdlWindow::kFirstTouchFinger + 1));
}

TEST_F(SdlWindowEvents, AResizedWindowIsTakenOnceAtItsLastSize) {
  int w = 0, hh = 0;
  EXPECT_FALSE(win->takeResize(&w, &hh));
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  ev.window.data1 = 1000;
  ev.window.data2 = 500;
  send(ev);
  ev.window.data1 = 1600;  // dragged on: the last size counts
  ev.window.data2 = 700;
  send(ev);
  ASSERT_TRUE(win->takeResize(&w, &hh));
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(hh, 700);
  EXPECT_FALSE(win->takeResize(&w, &hh));
  ev.window.data1 = 0;  // a minimised window has no shape to take
  send(ev);
  EXPECT_FALSE(win->takeResize(&w, &hh));
}

TEST_F(SdlWindowEvents, LosingFocusLiftsEverythingAndClosingQuits) {
  auto& in = h->engine().input;
  finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
  mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_SPACE;
  send(key);
  ASSERT_TRUE(h->step());
  EXPECT_TRUE(in.getKey(eng::KeyCode::Space));
  EXPECT_EQ(in.touchCount(), 2);

  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  send(focus);
  EXPECT_FALSE(win->active());
  ASSERT_TRUE(h->step());
  EXPECT_FALSE(in.getKey(eng::KeyCode::Space));
  EXPECT_FALSE(in.fingerIsDown(0));
  EXPECT_FALSE(in.fingerIsDown(plat::SdlWindow::kFirstTouchFinger));
  finger(SDL_FINGERUP, 7, 0.5f, 0.5f);  // the lift of a forgotten finger is nothing
  mouse(SDL_MOUSEMOTION, 5, 5);         // and so is a move with no button held
  ASSERT_TRUE(h->step());
  EXPECT_EQ(in.touchCount(), 0);

  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  send(focus);
  EXPECT_TRUE(win->active());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  send(quit);
  EXPECT_FALSE(h->step());
  EXPECT_EQ(h->exitReason(), "application");
}

}  // namespace
