// Screens of other shapes than 16:9: the view grows along the longer side, the rules that
// depend on it (the hero kept inside it, copies entering just right of it and leaving through
// the camera's area) follow it, the controls keep to the screen's edges and the picture covers
// the whole frame. A screen that changes its shape during a run carries all of it along.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core_play_fixture.h"
#include "engine/objects/camera.h"
#include "engine/render/renderer.h"
#include "opponents/lanes.h"

namespace {

using coretest::PlayRun;

eng::EngineConfig sized(int w, int h) {
  eng::EngineConfig c = app::Harness::testConfig();
  c.width = w;
  c.height = h;
  return c;
}

struct Shape {
  int w, h;
  float viewW, viewH;  // world units the view spans
};
// 16:9, a 19.5:9 and a 20:9 phone at 720 pixels high, a 4:3 tablet at 1280 wide.
const Shape kShapes[] = {
    {1280, 720, 12.8f, 7.2f},
    {1559, 720, 15.59f, 7.2f},
    {1600, 720, 16.0f, 7.2f},
    {1280, 960, 12.8f, 9.6f},
};

// Where a control's screen rectangle stands from the screen's right and bottom edges.
eng::Vec2 fromRightBottom(eng::Scene& s, const char* name, int w) {
  const eng::Rect rc = s.findAny(name)->getComponent<eng::UIElement>()->screenRect();
  return {static_cast<float>(w) - (rc.x + rc.w), rc.y};
}

class ScreenShape : public ::testing::TestWithParam<Shape> {};

TEST_P(ScreenShape, TheViewAndEveryRuleThatDependsOnItFollowTheScreen) {
  const Shape sh = GetParam();
  PlayRun r({}, true, sized(sh.w, sh.h));
  const eng::Rect view = eng::Camera::main()->worldRect();
  EXPECT_NEAR(view.w, sh.viewW, 1e-3);
  EXPECT_NEAR(view.h, sh.viewH, 1e-3);
  EXPECT_NEAR(view.x, -sh.viewW / 2, 1e-3);
  // The hero (collider 0.8 x 1.9) is kept inside the view that is shown, not a 16:9 one.
  EXPECT_NEAR(r.pc().viewRect().w, sh.viewW, 1e-3);
  r.hero()->setPosition({40, 40, 0});
  r.frames(1);
  EXPECT_NEAR(r.hero()->position().x, sh.viewW / 2 - 0.4f, 1e-3);
  EXPECT_NEAR(r.hero()->position().y, sh.viewH / 2 - 0.95f, 1e-3);
  // Spawners stand one unit right of the view's edge (once switched on, as the second wave is
  // later); the camera's area keeps its margins.
  for (const char* name : {"SpawmEnemy", "SpawmEnemy2", "SpawmGold", "SpawmDau", "SpawmBoss"})
    r.scene().findAny(name)->setActive(true);
  for (const char* name : {"SpawmEnemy", "SpawmEnemy2", "SpawmGold", "SpawmDau"})
    EXPECT_NEAR(r.scene().findAny(name)->position().x, sh.viewW / 2 + 1, 1e-3) << name;
  EXPECT_NEAR(r.scene().findAny("SpawmBoss")->position().x, sh.viewW / 2 + 1.6f, 1e-3);
  auto* area = r.scene().findAny("Main Camera")->getComponent<eng::WideArea2D>();
  ASSERT_TRUE(area);
  EXPECT_NEAR(area->size.x, sh.viewW + 3.6f, 1e-3);
  EXPECT_NEAR(area->size.y, sh.viewH + 2.4f, 1e-3);
  // The controls keep their distance to the edges they were laid out by, in reference pixels.
  const float k = r.engine().config().referenceScale();
  const eng::Vec2 skill = fromRightBottom(r.scene(), "Skill1Button", sh.w);
  EXPECT_NEAR(skill.x / k, 2, 0.05f);
  EXPECT_NEAR(skill.y / k, 6, 0.05f);
  const eng::Rect stick =
      r.scene().findAny("JoystickBase")->getComponent<eng::UIElement>()->screenRect();
  EXPECT_NEAR(stick.x / k, 70, 0.05f);
  EXPECT_NEAR(stick.y / k, 60, 0.05f);
  const eng::Rect pause =
      r.scene().findAny("PauseButton")->getComponent<eng::UIElement>()->screenRect();
  EXPECT_NEAR((sh.w - pause.x - pause.w) / k, 19, 0.05f);
  EXPECT_NEAR((sh.h - pause.y - pause.h) / k, 59, 0.05f);
}

TEST_P(ScreenShape, EnemiesEnterFromJustOutsideTheViewAndShotsLeaveOnlyPastIt) {
  const Shape sh = GetParam();
  PlayRun r({}, false, sized(sh.w, sh.h));
  r.scene().findAny("Hero")->setPosition({-sh.viewW / 2 + 1, 2.5f, 0});
  r.pc().speed = 0;
  // The first wave comes three seconds in; the first copy is out of sight when it appears.
  bool seen = false;
  for (int f = 0; f < 300 && !seen; ++f) {
    r.frames(1);
    for (auto& o : r.scene().objects())
      if (!o->isDestroyed() && o->getComponent<game::enemyControl>() &&
          o->name.rfind("enemy", 0) == 0) {
        EXPECT_GT(o->position().x, sh.viewW / 2) << o->name << " appeared inside the view";
        seen = true;
      }
  }
  EXPECT_TRUE(seen);
  // A shot flying right is still there while it crosses the right half of a wide view.
  auto* shot = game::copyTemplate(r.scene(), "norskill1", {sh.viewW / 2 - 0.2f, 3.4f, 0});
  ASSERT_TRUE(shot);
  shot->getComponent<eng::Rigidbody2D>()->setVelocity({6, 0});
  eng::Ref<eng::GameObject> alive(shot);
  r.frames(10);  // a unit further, still inside the area's margin
  EXPECT_TRUE(alive && !alive->isDestroyed() && !alive->pendingRemoval());
  r.frames(60);  // six units further: past the area
  EXPECT_FALSE(alive && !alive->isDestroyed() && !alive->pendingRemoval());
}

TEST_P(ScreenShape, ThePictureCoversTheWholeFrame) {
  const Shape sh = GetParam();
  PlayRun r({}, true, sized(sh.w, sh.h));
  eng::RenderSystem& rs = r.engine().rendering();
  rs.requestFrame();
  r.frames(1);
  eng::Renderer* px = rs.renderer();
  ASSERT_TRUE(px);
  ASSERT_EQ(px->width(), sh.w);
  const auto rgb = px->readRGB();
  // The camera's clear colour shows only where no background is drawn.
  const eng::Color bg = eng::Camera::main()->background;
  auto clear = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * sh.w + x) * 3;
    return std::abs(rgb[i] - static_cast<int>(bg.r * 255 + 0.5f)) +
               std::abs(rgb[i + 1] - static_cast<int>(bg.g * 255 + 0.5f)) +
               std::abs(rgb[i + 2] - static_cast<int>(bg.b * 255 + 0.5f)) <=
           6;
  };
  int bare = 0;
  for (int y = 0; y < sh.h; y += 8)
    for (int x : {0, 1, sh.w - 2, sh.w - 1}) bare += clear(x, y) ? 1 : 0;
  for (int x = 0; x < sh.w; x += 8)
    for (int y : {0, sh.h - 1}) bare += clear(x, y) ? 1 : 0;
  EXPECT_EQ(bare, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShape, ::testing::ValuesIn(kShapes), [](const auto& info) {
  return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
});

TEST(ScreenShapeChange, ARunCarriesOnWhenTheScreenTurnsWider) {
  PlayRun r;
  const float stickBefore = r.joy().center().x;
  r.engine().setScreen(1600, 720);
  r.frames(1);
  EXPECT_NEAR(r.pc().viewRect().w, 16, 1e-3);
  r.hero()->setPosition({40, 0, 0});
  r.frames(1);
  EXPECT_NEAR(r.hero()->position().x, 7.6f, 1e-3);
  eng::GameObject* spawner = r.scene().findAny("SpawmEnemy");
  spawner->setActive(true);
  EXPECT_NEAR(spawner->position().x, 9, 1e-3);
  EXPECT_NEAR(fromRightBottom(r.scene(), "Skill1Button", 1600).x, 2, 0.05f);
  // The stick stays by the left edge, at rest, and still steers.
  EXPECT_EQ(r.joy().center().x, stickBefore);
  EXPECT_EQ(r.joy().H(), 0);
  // Back to 16:9, everything is where it was laid out.
  r.engine().setScreen(1280, 720);
  r.frames(1);
  EXPECT_NEAR(spawner->position().x, 7.4f, 1e-4);
  EXPECT_NEAR(fromRightBottom(r.scene(), "Skill1Button", 1280).x, 2, 0.05f);
  auto* tile = r.scene().findAny("BackgroundTile0")->getComponent<eng::SpriteRenderer>();
  EXPECT_NEAR(tile->size.x, 12.82f, 1e-4);
}

TEST(ScreenShapeChange, SafeInsetsKeepTheControlsClearOfTheNotchAndTheHomeStrip) {
  PlayRun r({}, true, sized(1600, 720));
  const eng::Vec2 before = fromRightBottom(r.scene(), "Skill1Button", 1600);
  const float stickLeft =
      r.scene().findAny("JoystickBase")->getComponent<eng::UIElement>()->screenRect().x;
  r.engine().setScreen(1600, 720, {60, 0, 40, 30});
  EXPECT_NEAR(fromRightBottom(r.scene(), "Skill1Button", 1600).x, before.x + 40, 1e-3);
  EXPECT_NEAR(fromRightBottom(r.scene(), "Skill1Button", 1600).y, before.y + 30, 1e-3);
  EXPECT_NEAR(r.scene().findAny("JoystickBase")->getComponent<eng::UIElement>()->screenRect().x,
              stickLeft + 60, 1e-3);
  // The view itself still covers the whole screen under the insets.
  EXPECT_NEAR(r.pc().viewRect().w, 16, 1e-3);
}

}  // namespace

namespace {

// Every active button and the stick, in CSS pixels of a touch screen with `css` screen pixels
// per CSS pixel, against a thumb's rules: 48 across, 8 apart, 12 in from the edges.
std::vector<std::string> thumbProblems(eng::Scene& s, float css, int w, int h) {
  struct Target {
    std::string name;
    eng::Rect r;
  };
  std::vector<Target> ts;
  for (const auto& o : s.objects()) {
    if (!o->activeInHierarchy() || (!o->getComponent<eng::Button>() && o->name != "Joystick"))
      continue;
    const auto* ui = o->getComponent<eng::UIElement>();
    if (!ui) continue;
    const eng::Rect r = ui->screenRect();
    if (r.x + r.w <= 0 || r.y + r.h <= 0 || r.x >= w || r.y >= h) continue;  // not on screen
    ts.push_back({o->name, {r.x / css, r.y / css, r.w / css, r.h / css}});
  }
  std::vector<std::string> bad;
  const float W = w / css, H = h / css;
  for (size_t i = 0; i < ts.size(); ++i) {
    const eng::Rect& a = ts[i].r;
    if (std::min(a.w, a.h) < 48) bad.push_back(ts[i].name + " is small");
    if (std::min({a.x, a.y, W - a.x - a.w, H - a.y - a.h}) < 12)
      bad.push_back(ts[i].name + " is near an edge");
    for (size_t j = i + 1; j < ts.size(); ++j) {
      const eng::Rect& b = ts[j].r;
      const float dx = std::max({0.0f, a.x - (b.x + b.w), b.x - (a.x + a.w)});
      const float dy = std::max({0.0f, a.y - (b.y + b.h), b.y - (a.y + a.h)});
      if (std::hypot(dx, dy) < 8) bad.push_back(ts[i].name + " and " + ts[j].name + " are close");
    }
  }
  if (ts.empty()) bad.push_back("no targets");
  return bad;
}

struct TouchCase {
  int w, h;
  float css;  // screen pixels per CSS pixel
};
// 800x360 and 844x390 phones and the 1180x820 tablet, as the page gives their frames.
const TouchCase kTouch[] = {{1600, 720, 2}, {1558, 720, 720 / 390.0f}, {1280, 890, 890 / 820.0f}};

class TouchScreen : public ::testing::TestWithParam<TouchCase> {};

TEST_P(TouchScreen, EveryTargetOfEveryScreenFitsAThumb) {
  const TouchCase c = GetParam();
  eng::EngineConfig cfg = sized(c.w, c.h);
  cfg.touchPixel = c.css;
  app::Harness h(cfg);
  auto check = [&](const char* where) {
    for (const std::string& p : thumbProblems(h.engine().scene(), c.css, c.w, c.h))
      ADD_FAILURE() << where << ": " << p;
  };
  h.engine().settings().setInt("gdprok", 1);
  h.engine().settings().setInt("howtoSeen", 1);
  h.load("Menu");
  h.runFrames(150);  // the buttons have flown in
  check("menu");
  ASSERT_TRUE(h.command("tap ButtonOpen"));
  h.runFrames(120);
  check("menu with the group open");
  h.load("shop");
  h.runFrames(30);
  check("shop");
  h.engine().settings().setInt("hintsDone", 1);
  h.load("play");
  h.runFrames(30);
  check("run");
  ASSERT_TRUE(h.command("tap PauseButton"));
  h.runFrames(5);
  check("the run's pause");
  ASSERT_TRUE(h.command("tap PauseResume"));
  ASSERT_TRUE(h.command("run heart float 0"));
  h.runFrames(120);
  check("game over");
}

INSTANTIATE_TEST_SUITE_P(Phones, TouchScreen, ::testing::ValuesIn(kTouch), [](const auto& info) {
  return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
});

}  // namespace
