// Pixels on the headless software surface: capture and screenshot sizes and format, which sprite
// wins by colour, sorting layer and order, and the ad overlays drawn over the game (with a close
// button that takes the tap at the spot where it is drawn).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/engine.h"
#include "engine/objects/camera.h"
#include "engine/render/render_system.h"
#include "engine/services/ad_sdk.h"
#include "engine/ui/ui.h"

using namespace eng;

namespace {

struct Px {
  int r, g, b;
};

class PlatformRender : public ::testing::Test {
 protected:
  void start(int w, int h) {
    engine.reset();
    EngineConfig cfg;
    cfg.render = true;
    cfg.audio = false;
    cfg.width = w;
    cfg.height = h;
    cfg.adLatency = 0;
    engine = std::make_unique<Engine>(cfg);
    engine->registerScene("empty", [](Scene& s) {
      GameObject* cam = s.create("Main Camera");
      cam->tag = "MainCamera";
      cam->addComponent<Camera>()->background = {0, 0, 0, 1};
    });
    engine->loadSceneNow("empty");
    engine->rendering().registerSprite("square", 16, 16, [](Canvas& c) { c.clear({1, 1, 1, 1}); });
  }
  void SetUp() override { start(320, 180); }
  void TearDown() override { engine.reset(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->frame(1.0f / 60);
  }
  // Screen pixel (x, y), origin bottom-left, from a fresh capture.
  Px at(int x, int y) {
    std::vector<uint8_t> rgb = engine->rendering().capture();
    const int w = engine->config().width, h = engine->config().height;
    size_t i = (static_cast<size_t>(h - 1 - y) * w + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  SpriteRenderer* square(const std::string& name, Color c, const std::string& layer, int order) {
    GameObject* o = engine->scene().create(name);
    auto* s = o->addComponent<SpriteRenderer>("square", Vec2{2, 2}, layer, order);
    s->color = c;
    return s;
  }
  std::unique_ptr<Engine> engine;
};

TEST_F(PlatformRender, CaptureIsExactlyWidthTimesHeightRgb) {
  for (auto [w, h] : {std::pair{320, 180}, std::pair{200, 150}}) {
    start(w, h);
    frames(1);
    EXPECT_EQ(engine->rendering().capture().size(), static_cast<size_t>(w) * h * 3);
  }
}

TEST_F(PlatformRender, ScreenshotIsAnRgbPngOfTheScreenSize) {
  start(256, 144);
  frames(1);
  const auto path = std::filesystem::temp_directory_path() /
                    ("platform_shot_" + std::to_string(::getpid()) + ".png");
  std::string why;
  ASSERT_TRUE(engine->rendering().screenshot(path.string(), &why)) << why;
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(path);
  ASSERT_GT(png.size(), 33u);
  const unsigned char sig[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(std::equal(std::begin(sig), std::end(sig), png.begin()));
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  auto be32 = [&](size_t o) {
    return (png[o] << 24) | (png[o + 1] << 16) | (png[o + 2] << 8) | png[o + 3];
  };
  EXPECT_EQ(be32(16), 256);
  EXPECT_EQ(be32(20), 144);
  EXPECT_EQ(png[24], 8);  // bit depth
  EXPECT_EQ(png[25], 2);  // colour type 2: RGB, no alpha
}

TEST_F(PlatformRender, ColourAndSortingDecideWhichSpriteShows) {
  SpriteRenderer* red = square("red", {1, 0, 0, 1}, "Default", 1);
  SpriteRenderer* blue = square("blue", {0, 0, 1, 1}, "Default", 0);
  frames(1);
  Px p = at(160, 90);
  EXPECT_EQ(p.r, 255);
  EXPECT_EQ(p.b, 0);
  blue->sortingOrder = 2;
  p = at(160, 90);  // same frame: already drawn, so draw a new one first
  frames(1);
  p = at(160, 90);
  EXPECT_EQ(p.b, 255);
  EXPECT_EQ(p.r, 0);
  // A later layer wins over any order inside an earlier one.
  red->sortingLayer = "Enemy";
  red->sortingOrder = -100;
  frames(1);
  p = at(160, 90);
  EXPECT_EQ(p.r, 255);
  EXPECT_EQ(p.b, 0);
  // The tint multiplies the art; half-transparent red over blue mixes.
  red->color = {1, 0, 0, 0.5f};
  frames(1);
  p = at(160, 90);
  EXPECT_NEAR(p.r, 128, 2);
  EXPECT_NEAR(p.b, 127, 2);
  // Outside both squares: the camera's background.
  p = at(10, 10);
  EXPECT_EQ(p.r + p.g + p.b, 0);
}

TEST_F(PlatformRender, AdOverlaysAreDrawnOverTheGameAndCloseWhereTheXIs) {
  start(640, 360);  // reference pixels are half a screen pixel here
  engine->scene().create("cover")->addComponent<SpriteRenderer>("square", Vec2{20, 20})->color = {
      0, 1, 0, 1};
  BannerView banner("test-banner", AdSize::Standard, AdPosition::Bottom);
  banner.load(AdRequest::Builder().build());
  InterstitialAd inter("test-inter");
  inter.load(AdRequest::Builder().build());
  frames(2);
  ASSERT_TRUE(banner.isLoaded());
  ASSERT_TRUE(inter.isLoaded());
  // The banner: a light bar at the bottom centre, 320x50 reference pixels, the game elsewhere.
  Px p = at(394, 4);
  EXPECT_GT(p.r, 200);
  EXPECT_GT(p.b, 200);
  p = at(320, 100);
  EXPECT_EQ(p.g, 255);
  EXPECT_EQ(p.r, 0);
  // The interstitial covers everything; its close button is light, top right.
  inter.show();
  frames(1);
  ASSERT_TRUE(engine->ads().overlayOpen());
  p = at(320, 20);
  EXPECT_LT(p.g, 60);  // no green game showing through
  const Rect x = engine->ads().overlays().back().closeButton;
  const Vec2 screenTap{(x.x + x.w / 2) * 0.5f, (x.y + x.h / 2) * 0.5f};
  const float refScale = static_cast<float>(engine->config().height) / 720.0f;
  // First a dark countdown where the X will be; a tap there does not close the ad yet.
  p = at(static_cast<int>((x.x + 6) * 0.5f), static_cast<int>((x.y + 6) * 0.5f));
  EXPECT_LT(p.r, 120);
  EXPECT_TRUE(engine->ads().tap({screenTap.x / refScale, screenTap.y / refScale}));
  frames(1);
  ASSERT_TRUE(engine->ads().overlayOpen());
  frames(180);
  p = at(static_cast<int>((x.x + 6) * 0.5f), static_cast<int>((x.y + 6) * 0.5f));
  EXPECT_GT(p.r, 200);
  // A tap on the drawn X, turned into reference pixels as the window loop does, closes it.
  EXPECT_TRUE(engine->ads().tap({screenTap.x / refScale, screenTap.y / refScale}));
  frames(1);
  EXPECT_FALSE(engine->ads().overlayOpen());
  EXPECT_FALSE(engine->logContains("leaving"));
  p = at(320, 100);
  EXPECT_EQ(p.g, 255);
}

TEST_F(PlatformRender, RewardedVideoShowsItsProgressAndCanBeClosed) {
  RewardedVideo& v = RewardedVideo::shared(engine->ads());
  v.load(AdRequest::Builder().build(), "test-video");
  frames(2);
  ASSERT_TRUE(v.isLoaded());
  v.show();
  frames(1);
  std::vector<Overlay> o = engine->ads().overlays();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_TRUE(o[0].modal);
  EXPECT_GT(o[0].closeButton.w, 0);
  frames(90);
  // Half played: the bar is green up to its middle.
  Px played = at(90, 53), toCome = at(230, 53);
  EXPECT_GT(played.g, 180);
  EXPECT_LT(played.r, 120);
  EXPECT_LT(toCome.g, 120);
  EXPECT_TRUE(engine->ads().closeOverlay());
  frames(1);
  EXPECT_TRUE(engine->ads().overlays().empty());
}

TEST_F(PlatformRender, WiderScreenLaysAdsAcrossItsWholeWidth) {
  start(400, 150);  // wider than 16:9: 1920 reference pixels across
  EXPECT_FLOAT_EQ(engine->ads().screenWidth(), 1920);
  BannerView top("test-top", AdSize::SmartBanner, AdPosition::TopRight);
  top.load(AdRequest::Builder().build());
  frames(2);
  ASSERT_EQ(engine->ads().overlays().size(), 1u);
  const Rect r = engine->ads().overlays()[0].rect;
  EXPECT_FLOAT_EQ(r.x, 0);
  EXPECT_FLOAT_EQ(r.w, 1920);
  EXPECT_FLOAT_EQ(r.y, 670);
  // Its right end is drawn at the right edge of the screen.
  Px p = at(398, 148);
  EXPECT_GT(p.r + p.g + p.b, 400);
}

}  // namespace

namespace {

// A group's alpha reaches every element under it, nested groups multiply, and the view shake
// moves the world drawn but not the camera.
TEST_F(PlatformRender, CanvasGroupsFadeTheirWholeSubtreeAndTheViewShakeOnlyMovesThePicture) {
  GameObject* canvas = engine->scene().create("Canvas");
  canvas->addComponent<UICanvas>();
  GameObject* outer = engine->scene().create("Outer", canvas);
  auto* g = outer->addComponent<CanvasGroup>(0.5f);
  GameObject* inner = engine->scene().create("Inner", outer);
  inner->localPosition = {640, 360, 0};
  inner->addComponent<Image>("square", Vec2{200, 200}, Color{1, 1, 1, 1});
  frames(1);
  EXPECT_NEAR(at(160, 90).r, 128, 3);
  inner->addComponent<CanvasGroup>(0.5f);
  frames(1);
  EXPECT_NEAR(at(160, 90).r, 64, 3);
  g->alpha = 0;
  frames(1);
  EXPECT_EQ(at(160, 90).r, 0);

  square("thing", {1, 1, 1, 1}, "Default", 0);  // 2x2 units at the world's middle
  GameObject* cam = Camera::main()->gameObject();
  const Vec3 before = cam->position();
  frames(1);
  EXPECT_EQ(at(160, 90).r, 255);
  engine->rendering().viewShake = {3, 0};  // the world drawn 3 units to the left
  frames(1);
  EXPECT_EQ(at(160, 90).r, 0);
  EXPECT_EQ(cam->position(), before);
  engine->rendering().viewShake = {};
}

}  // namespace

namespace {

// What a scene holds hidden (a panel switched off and parked off the screen, its picture at
// another size and faded out, and its words) gets its copy and its text line in a quiet moment,
// without drawing anything; its first showing then makes nothing new. One element at least is
// made a call, however short the time given.
TEST_F(PlatformRender, HiddenUiIsMadeAheadWithoutDrawingAndItsFirstShowingMakesNothingNew) {
  // Two colours, so it is drawn from a copy and not as a fill.
  engine->rendering().registerSprite("halves", 16, 16, [](Canvas& c) {
    c.clear({1, 1, 1, 1});
    for (int y = 0; y < 16; ++y)
      for (int x = 8; x < 16; ++x) c.setPixel(x, y, {0, 0, 1, 1});
  });
  GameObject* canvas = engine->scene().create("Canvas");
  canvas->addComponent<UICanvas>();
  GameObject* panel = engine->scene().create("Panel", canvas);
  panel->localPosition = {640, 3000, 0};
  auto* img = panel->addComponent<Image>("halves", Vec2{300, 200}, Color{1, 1, 1, 0});
  GameObject* title = engine->scene().create("Title", panel);
  title->addComponent<Label>("GAME OVER", 40);
  panel->setActive(false);
  frames(1);
  RenderSystem& rs = engine->rendering();
  const std::vector<uint8_t> before = rs.capture();
  const Renderer& r = *rs.renderer();
  const size_t copies = r.variantCount(), lines = r.textCacheSize();
  int calls = 0;
  while (!rs.prepareHidden(0) && calls < 10) ++calls;
  EXPECT_EQ(calls, 1) << "one element a call";
  EXPECT_EQ(r.variantCount(), copies + 1) << "the picture at its drawn size";
  EXPECT_EQ(r.textCacheSize(), lines + 2) << "the title's line and its outline";
  EXPECT_EQ(rs.capture(), before) << "the frame is as it was";

  panel->setActive(true);
  panel->localPosition = {640, 360, 0};
  img->color.a = 1;
  frames(1);
  EXPECT_EQ(at(135, 70).r, 255);  // the picture's white half, below the title
  EXPECT_EQ(r.variantCount(), copies + 1);
  EXPECT_EQ(r.textCacheSize(), lines + 2);
}

}  // namespace
