// The on-screen joystick: travel radius, the finger offset, the return to rest.
#include "core_play_fixture.h"
#include "state/world.h"

using namespace coretest;

namespace {
// A finger put on the knob's centre and moved to `to` (screen pixels).
void dragTo(PlayRun& r, eng::Vec2 from, eng::Vec2 to) {
  r.cmd("touch down 3 " + std::to_string(from.x) + " " + std::to_string(from.y));
  r.frames(1);
  r.cmd("touch move 3 " + std::to_string(to.x) + " " + std::to_string(to.y));
  r.frames(1);
}
}  // namespace

TEST(CoreJoystick, KnobStaysInsideItsCircle) {
  struct Case {
    eng::Vec2 finger;  // offset of the finger from the centre
    eng::Vec2 knob;    // where the knob ends, from the centre
  };
  // Radius 90 * 1280 / 960 = 120 pixels; the knob sits 20 px left of and below the finger.
  const Case cases[] = {
      {{140, 20}, {120, 0}},       // exactly on the circle: left there
      {{50, 60}, {30, 40}},        // inside
      {{320, 20}, {120, 0}},       // beyond: pulled back along the same direction
      {{-100, -140}, {-72, -96}},  // beyond at an angle (-120, -160) -> length 200
  };
  for (const auto& c : cases) {
    PlayRun r;
    const eng::Vec2 center = r.joy().center();
    EXPECT_NEAR(r.joy().radius(), 120, 1e-4);
    dragTo(r, center, center + c.finger);
    EXPECT_NEAR(r.joy().H(), c.knob.x, 1e-3);
    EXPECT_NEAR(r.joy().V(), c.knob.y, 1e-3);
    const float len2 = r.joy().H() * r.joy().H() + r.joy().V() * r.joy().V();
    EXPECT_LE(len2, 120 * 120 + 0.05f);
    eng::Vec3 p = r.scene().findAny("Joystick")->position();
    EXPECT_NEAR(p.x, center.x + c.knob.x, 1e-3);
    EXPECT_NEAR(p.y, center.y + c.knob.y, 1e-3);
  }
}

TEST(CoreJoystick, EndOfDragReturnsToRest) {
  PlayRun r;
  const eng::Vec2 center = r.joy().center();
  dragTo(r, center, center + eng::Vec2{300, 200});
  ASSERT_NE(r.joy().H(), 0);
  r.cmd("touch up 3 " + std::to_string(center.x + 300) + " " + std::to_string(center.y + 200));
  r.frames(1);
  EXPECT_EQ(r.joy().H(), 0);
  EXPECT_EQ(r.joy().V(), 0);
  eng::Vec3 p = r.scene().findAny("Joystick")->position();
  EXPECT_EQ(p.x, center.x);
  EXPECT_EQ(p.y, center.y);
  bool logged = false;
  for (auto& l : r.engine().logLines())
    if (l.rfind("End Drag", 0) == 0) logged = true;
  EXPECT_TRUE(logged);
}

TEST(CoreJoystick, ATapWithoutADragChangesNothing) {
  PlayRun r;
  r.tap("Joystick");
  EXPECT_EQ(r.joy().H(), 0);
  EXPECT_EQ(r.joy().V(), 0);
}

TEST(CoreJoystick, RadiusScalesWithTheScreenWidth) {
  auto cfg = app::Harness::testConfig();
  cfg.width = 480;
  cfg.height = 270;
  PlayRun r(Maxima{}, true, cfg);
  EXPECT_NEAR(r.joy().radius(), 45, 1e-4);
}

// The stick's travel grows with the width, and the hero's speed per pixel shrinks with it: the
// stick pushed to its rim moves the hero at one world speed on every screen.
TEST(CoreJoystick, FullDeflectionGivesOneHeroSpeedOnEveryScreen) {
  struct Case {
    int width, height;
  };
  for (const Case& c : {Case{844, 390}, Case{1280, 720}, Case{2560, 1440}}) {
    auto cfg = app::Harness::testConfig();
    cfg.width = c.width;
    cfg.height = c.height;
    PlayRun r(Maxima{}, true, cfg);
    const eng::Vec2 center = r.joy().center();
    dragTo(r, center, center + eng::Vec2{static_cast<float>(c.width), 20});  // past the rim
    ASSERT_NEAR(r.joy().H(), r.joy().radius(), 1e-3);
    const float x0 = r.hero()->position().x;
    r.frames(30);
    const float perSecond = (r.hero()->position().x - x0) * 2;
    std::printf("hero speed at %dx%d: %.3f world units/s (stick travel %.1f px)\n", c.width,
                c.height, perSecond, r.joy().radius());
    EXPECT_NEAR(perSecond, 7.5f, 0.01f) << c.width;
  }
}

TEST(CoreJoystick, ASecondJoystickTakesItselfAway) {
  PlayRun r;
  game::JoystickMove* first = &r.joy();
  auto* canvas = r.scene().findAny("Canvas");
  auto* extra = r.scene().create("Joystick2", canvas);
  extra->addComponent<eng::Image>("joyknob", eng::Vec2{110, 110});
  extra->addComponent<game::JoystickMove>();
  EXPECT_TRUE(extra->isDestroyed());
  EXPECT_EQ(game::world().joystickMove.get(), first);
  r.frames(2);
  EXPECT_EQ(game::world().joystickMove.get(), first);
}
