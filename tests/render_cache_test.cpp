// The renderer's fast paths must draw what the plain ones drew: resized, mirrored and turned
// copies (cached and dropped when idle), opaque and one-colour sprites, clipping of blits, and
// partial fills that stay turned with their sprite.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/renderer.h"

using namespace eng;

namespace {

struct Px {
  int r, g, b;
};

class RenderCache : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(r.init(kW, kH, &why)) << why;
    // 40 wide, 10 high, red on its left half and green on its right.
    r.registerSprite("bar", 40, 10, [](Canvas& c) {
      c.clear({0, 0, 0, 0});
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) {
          uint8_t* p = c.data() + (y * 40 + x) * 4;
          p[0] = x < 20 ? 255 : 0;
          p[1] = x < 20 ? 0 : 255;
          p[2] = 0;
          p[3] = 255;
        }
    });
    // Top half red, bottom half blue, in the sprite's own frame (rows top first).
    r.registerSprite("gauge", 20, 40, [](Canvas& c) {
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x) {
          uint8_t* p = c.data() + (y * 20 + x) * 4;
          p[0] = y < 20 ? 255 : 0;
          p[1] = 0;
          p[2] = y < 20 ? 0 : 255;
          p[3] = 255;
        }
    });
    r.registerSprite("plain", 8, 8, [](Canvas& c) { c.clear({1, 1, 1, 1}); });
    // No two neighbours alike, partly translucent: kept as pixels, not as runs or a fill.
    r.registerSprite("noise", 24, 24, [](Canvas& c) {
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
          uint8_t* p = c.data() + (y * 24 + x) * 4;
          p[0] = static_cast<uint8_t>(x * 10);
          p[1] = static_cast<uint8_t>(y * 10);
          p[2] = static_cast<uint8_t>((x * 7 + y * 13) & 255);
          p[3] = static_cast<uint8_t>(128 + ((x * 5 + y * 3) & 127));
        }
    });
    r.registerSprite("disc", 32, 32, [](Canvas& c) {
      c.clear({0, 0, 0, 0});
      c.fillCircle({16, 16}, 14, Paint{Color{1, 1, 0, 1}});
    });
  }
  // Screen pixel (x, y), origin bottom-left.
  Px at(int x, int y) {
    std::vector<uint8_t> rgb = r.readRGB();
    size_t i = (static_cast<size_t>(kH - 1 - y) * kW + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  void frame() { r.beginFrame({0, 0, 0, 1}); }
  // Pixels of the frame that differ by more than `slack` in any channel from `other`.
  int differing(const std::vector<uint8_t>& other, int slack) {
    const std::vector<uint8_t> now = r.readRGB();
    int n = 0;
    for (size_t i = 0; i < now.size(); i += 3)
      for (int k = 0; k < 3; ++k)
        if (std::abs(now[i + k] - other[i + k]) > slack) {
          ++n;
          break;
        }
    return n;
  }
  static constexpr int kW = 200, kH = 120;
  Renderer r;
};

TEST_F(RenderCache, ResizedMirroredAndTurnedDrawsLookRightAndAreReused) {
  struct Case {
    Vec2 size;
    float deg;
    bool flipX;
    Vec2 redAt, greenAt;  // offsets from the centre
  };
  const Case cases[] = {
      {{40, 10}, 0, false, {-10, 0}, {10, 0}},    // native: a plain copy
      {{80, 20}, 0, false, {-25, 0}, {25, 0}},    // twice the size
      {{40, 10}, 0, true, {10, 0}, {-10, 0}},     // mirrored
      {{40, 10}, 90, false, {0, -10}, {0, 10}},   // a quarter turn counter-clockwise
      {{40, 10}, 180, false, {10, 0}, {-10, 0}},  // half a turn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.x << "x" << c.size.y << " " << c.deg << " deg");
    for (int i = 0; i < 2; ++i) {
      frame();
      DrawSprite d;
      d.sprite = "bar";
      d.center = {100, 60};
      d.size = c.size;
      d.rotationDeg = c.deg;
      d.flipX = c.flipX;
      r.draw(d);
      Px red = at(100 + static_cast<int>(c.redAt.x), 60 + static_cast<int>(c.redAt.y));
      Px green = at(100 + static_cast<int>(c.greenAt.x), 60 + static_cast<int>(c.greenAt.y));
      EXPECT_GT(red.r, 200);
      EXPECT_LT(red.g, 50);
      EXPECT_GT(green.g, 200);
      EXPECT_LT(green.r, 50);
    }
  }
  // One copy for each look that is not the sprite as painted, each built once.
  EXPECT_EQ(r.variantCount(), 4u);
}

// The clear is held until the first draw and dropped only when an opaque picture is about to
// cover the whole frame: whatever else comes first, the frame still starts from the clear colour.
TEST_F(RenderCache, EveryFrameStartsFromItsClearColourUnlessABackdropCoversItAll) {
  // As wide and high as the screen, opaque, two flat halves: kept as runs, as backdrops are.
  r.registerSprite("wall", kW, kH, [](Canvas& c) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t* p = c.data() + (y * kW + x) * 4;
        p[0] = x < kW / 2 ? 40 : 200;
        p[1] = 90;
        p[2] = 160;
        p[3] = 255;
      }
  });
  auto wall = [&](Vec2 offset, float alpha) {
    DrawSprite d;
    d.sprite = "wall";
    d.center = Vec2{kW / 2.0f, kH / 2.0f} + offset;
    d.tint = {1, 1, 1, alpha};
    r.draw(d);
  };
  struct Case {
    const char* name;
    std::function<void()> draw;
    Px corner;  // screen pixel (2, 2) afterwards
    Px middle;  // screen pixel (150, 60)
  } cases[] = {
      {"nothing drawn", [] {}, {255, 0, 0}, {255, 0, 0}},
      {"a small sprite",
       [&] {
         r.drawRect({50, 50, 10, 10}, {0, 0, 1, 1}, true);
       },
       {255, 0, 0},
       {255, 0, 0}},
      {"the backdrop",
       [&] {
         wall({0, 0}, 1);
       },
       {40, 90, 160},
       {200, 90, 160}},
      {"the backdrop moved right",
       [&] {
         wall({20, 0}, 1);
       },
       {255, 0, 0},
       {200, 90, 160}},
      {"the backdrop half seen",
       [&] {
         wall({0, 0}, 0.5f);
       },
       {148, 45, 80},
       {228, 45, 80}},
      {"the backdrop inside a clip",
       [&] {
         r.setClip({100, 0, 100, kH});
         wall({0, 0}, 1);
         r.clearClip();
       },
       {255, 0, 0},
       {200, 90, 160}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame();
    wall({0, 0}, 1);  // the frame before leaves the whole screen painted
    (void)r.readRGB();
    r.beginFrame({1, 0, 0, 1});
    c.draw();
    const Px corner = at(2, 2), middle = at(150, 60);
    EXPECT_NEAR(corner.r, c.corner.r, 2);
    EXPECT_NEAR(corner.g, c.corner.g, 2);
    EXPECT_NEAR(corner.b, c.corner.b, 2);
    EXPECT_NEAR(middle.r, c.middle.r, 2);
    EXPECT_NEAR(middle.g, c.middle.g, 2);
    EXPECT_NEAR(middle.b, c.middle.b, 2);
  }
}

// The same for a backdrop kept as pixels and copied onto the frame (a copy stretched to the
// screen): the clear goes only when the copy covers every pixel.
TEST_F(RenderCache, AFrameStartsFromItsClearColourUnlessACopyCoversItAll) {
  // Opaque with no two neighbours alike, so kept as pixels; its left eight columns are flat.
  r.registerSprite("photo", kW / 2, kH / 2, [](Canvas& c) {
    for (int y = 0; y < kH / 2; ++y)
      for (int x = 0; x < kW / 2; ++x) {
        uint8_t* p = c.data() + (y * (kW / 2) + x) * 4;
        p[0] = static_cast<uint8_t>(x < 8 ? 30 : 100 + (x * 7 + y * 3) % 100);
        p[1] = static_cast<uint8_t>(x < 8 ? 60 : (x * 13) % 200);
        p[2] = static_cast<uint8_t>(x < 8 ? 90 : (y * 11) % 200);
        p[3] = 255;
      }
  });
  const Px red{255, 0, 0}, flat{30, 60, 90};
  struct Probe {
    int x, y;
    Px want;
  };
  struct Case {
    const char* name;
    Vec2 offset, size;  // from the middle of the screen; {0, 0}: the sprite's own size
    std::vector<Probe> probes;
  } cases[] = {
      {"stretched over the whole frame",
       {0, 0},
       {kW, kH},
       {{2, 2, flat}, {2, 0, flat}, {2, kH - 1, flat}}},
      {"stretched, moved right", {20, 0}, {kW, kH}, {{2, 2, red}, {30, 2, flat}}},
      {"stretched, a row short at the bottom",
       {0, 0.5f},
       {kW, kH - 1},
       {{2, 0, red}, {2, 2, flat}}},
      {"its own size, in a corner",
       {-kW / 4.0f, -kH / 4.0f},
       {0, 0},
       {{2, 2, flat}, {150, 60, red}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int twice = 0; twice < 2; ++twice) {  // the copy made, then the copy kept
      frame();
      DrawSprite full;
      full.sprite = "photo";
      full.center = {kW / 2.0f, kH / 2.0f};
      full.size = {kW, kH};
      r.draw(full);  // the frame before leaves the whole screen painted
      (void)r.readRGB();
      r.beginFrame({1, 0, 0, 1});
      DrawSprite d;
      d.sprite = "photo";
      d.center = Vec2{kW / 2.0f, kH / 2.0f} + c.offset;
      d.size = c.size;
      r.draw(d);
      for (const Probe& p : c.probes) {
        const Px got = at(p.x, p.y);
        EXPECT_NEAR(got.r, p.want.r, 2) << "at " << p.x << "," << p.y;
        EXPECT_NEAR(got.g, p.want.g, 2) << "at " << p.x << "," << p.y;
        EXPECT_NEAR(got.b, p.want.b, 2) << "at " << p.x << "," << p.y;
      }
    }
  }
}

TEST_F(RenderCache, IdleCopiesAreDropped) {
  frame();
  DrawSprite d;
  d.sprite = "disc";
  d.center = {50, 50};
  d.size = {48, 48};
  r.draw(d);
  d.rotationDeg = 30;
  r.draw(d);
  EXPECT_EQ(r.variantCount(), 2u);
  EXPECT_GT(r.variantBytes(), 0u);
  for (int i = 0; i < 400; ++i) frame();
  EXPECT_EQ(r.variantCount(), 0u);
  EXPECT_EQ(r.variantBytes(), 0u);
}

TEST_F(RenderCache, TintedOneColourSpriteBlendsAndBlitsKeepTheClip) {
  frame();
  DrawSprite d;
  d.sprite = "plain";
  d.center = {100, 60};
  d.size = {200, 120};
  d.tint = {1, 0, 0, 0.5f};
  r.draw(d);
  Px half = at(100, 60);
  EXPECT_NEAR(half.r, 128, 3);
  EXPECT_EQ(half.g, 0);
  r.setClip({0, 0, 100, 120});
  DrawSprite disc;
  disc.sprite = "disc";
  disc.center = {100, 60};
  r.draw(disc);
  EXPECT_GT(at(95, 60).g, 200);        // inside the clip: drawn
  EXPECT_NEAR(at(105, 60).r, 128, 3);  // outside: untouched
  EXPECT_EQ(at(105, 60).g, 0);
}

TEST_F(RenderCache, VerticalFillTurnedAQuarterKeepsItsShadingAcross) {
  frame();
  DrawSprite d;
  d.sprite = "gauge";
  d.center = {100, 60};
  d.size = {30, 60};   // not its painted size
  d.rotationDeg = 90;  // its top now points left
  d.fill = FillMethod::Vertical;
  d.fillAmount = 0.9f;
  r.draw(d);
  Px left = at(88, 60), right = at(115, 60);
  EXPECT_GT(left.r, 200);  // the red top half
  EXPECT_LT(left.b, 50);
  EXPECT_GT(right.b, 200);  // the blue bottom half
  EXPECT_LT(right.r, 50);
  EXPECT_EQ(at(100, 80).r + at(100, 80).b, 0);  // nothing above: it lies across
}

TEST_F(RenderCache, UprightGaugesShowTheirCutPartAsTheTrianglesDid) {
  struct Case {
    FillMethod fill;
    float amount;
    Vec2 size;
    std::vector<Vec2> shown, hidden;  // offsets from the centre
  };
  const Case cases[] = {
      {FillMethod::Vertical, 0.25f, {20, 40}, {{0, -15}}, {{0, -5}, {0, 15}}},  // as painted
      {FillMethod::Vertical, 0.5f, {30, 60}, {{-10, -20}, {10, -5}}, {{0, 5}, {0, 25}}},
      {FillMethod::Radial360, 0.25f, {30, 60}, {{8, 20}}, {{-8, 20}, {8, -20}, {-8, -20}}},
      {FillMethod::Radial360, 0.75f, {30, 60}, {{8, 20}, {8, -20}, {-8, -20}}, {{-8, 20}}},
      {FillMethod::Radial360, 0.5f, {20, 40}, {{5, 15}, {5, -15}}, {{-5, 15}, {-5, -15}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.fill == FillMethod::Vertical ? "straight " : "round ")
                                    << c.amount << " at " << c.size.x << "x" << c.size.y);
    DrawSprite d;
    d.sprite = "gauge";
    d.center = {100, 60};
    d.size = c.size;
    d.fill = c.fill;
    d.fillAmount = c.amount;
    r.setFinishedCopies(false);  // as triangles
    frame();
    r.draw(d);
    const std::vector<uint8_t> triangles = r.readRGB();
    r.setFinishedCopies(true);
    frame();
    r.draw(d);
    for (Vec2 o : c.shown) {
      const Px p = at(100 + static_cast<int>(o.x), 60 + static_cast<int>(o.y));
      EXPECT_GT(p.r + p.b, 200) << "shown at " << o.x << "," << o.y;
    }
    for (Vec2 o : c.hidden) {
      const Px p = at(100 + static_cast<int>(o.x), 60 + static_cast<int>(o.y));
      EXPECT_EQ(p.r + p.g + p.b, 0) << "hidden at " << o.x << "," << o.y;
    }
    // The same picture but for the odd pixel along the cut and the edges.
    EXPECT_LE(differing(triangles, 8), static_cast<int>(c.size.x + c.size.y));
  }
  // Nothing drawn for an empty gauge, all of it for a full one.
  frame();
  DrawSprite d;
  d.sprite = "gauge";
  d.center = {100, 60};
  d.fill = FillMethod::Radial360;
  d.fillAmount = 0.0001f;
  r.draw(d);
  EXPECT_EQ(at(105, 75).r + at(105, 75).b, 0);
  d.fillAmount = 0.99999f;
  r.draw(d);
  EXPECT_GT(at(95, 75).r, 200);
}

TEST_F(RenderCache, SteadyTintsAreCopiedOnceChangingOnesAreNot) {
  DrawSprite d;
  d.sprite = "noise";
  d.center = {100, 60};
  d.tint = {1, 0.5f, 0.25f, 0.6f};
  r.setFinishedCopies(false);
  frame();
  r.draw(d);
  const std::vector<uint8_t> modulated = r.readRGB();
  r.setFinishedCopies(true);
  for (int i = 0; i < 4; ++i) {
    frame();
    r.draw(d);
    // Drawn by SDL's tint until the tint has held for three frames; then a tinted copy, kept.
    EXPECT_EQ(r.variantCount(), i < 2 ? 0u : 1u) << "frame " << i;
    EXPECT_LE(differing(modulated, 2), 0) << "frame " << i;
  }
  // A fade changes the tint every frame: no copy is worth making. Nor is one for a tint that
  // comes back after a pause.
  for (int i = 0; i < 20; ++i) {
    frame();
    d.tint.a = 0.9f - i * 0.04f;
    r.draw(d);
  }
  for (int i = 0; i < 8; ++i) {
    frame();
    d.tint = {0.3f, 0.3f, 1, 1};
    if (i % 2 == 0) r.draw(d);
  }
  EXPECT_EQ(r.variantCount(), 1u);
  // Resized and tinted: the resized copy, then its tinted copy.
  d.size = {48, 48};
  d.tint = {0.5f, 1, 1, 1};
  for (int i = 0; i < 3; ++i) {
    frame();
    r.draw(d);
  }
  EXPECT_EQ(r.variantCount(), 3u);
  const Px p = at(100, 60);
  EXPECT_GT(p.g + p.b, 0);
  // New art under the name: its copies go with the old art.
  r.registerSprite("noise", 24, 24, [](Canvas& c) { c.clear({0, 1, 0, 1}); });
  EXPECT_EQ(r.variantCount(), 0u);
}

}  // namespace

// A tile drawn a pixel or two larger than painted (so no seam shows between tiles) takes each
// pixel from the nearest of the picture's: the two halves stay pure red and pure green, with no
// blend where they meet. Small pictures and larger sizes are still filtered.
TEST_F(RenderCache, ACopyAHairLargerKeepsThePaintedPixels) {
  // 400 square, red on its left half and green on its right; the frame shows its middle.
  r.registerSprite("halves", 400, 400, [](Canvas& c) {
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 400; ++x) {
        uint8_t* p = c.data() + (y * 400 + x) * 4;
        p[0] = x < 200 ? 255 : 0;
        p[1] = x < 200 ? 0 : 255;
        p[2] = 0;
        p[3] = 255;
      }
  });
  struct Case {
    const char* sprite;
    Vec2 size;
    bool blended;  // some pixel is neither pure red nor pure green
  };
  const Case cases[] = {
      {"halves", {401, 400}, false}, {"halves", {402, 401}, false},
      {"halves", {400, 402}, false}, {"halves", {410, 400}, true},  // grown by 2.5%: resampled
      {"bar", {41, 10}, true},                                      // 40 wide: a pixel is 2.5%
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sprite << " " << c.size.x << "x" << c.size.y);
    frame();
    DrawSprite d;
    d.sprite = c.sprite;
    d.center = {100, 60};
    d.size = c.size;
    r.draw(d);
    int pure = 0, other = 0;
    const std::vector<uint8_t> rgb = r.readRGB();
    for (size_t i = 0; i < rgb.size(); i += 3) {
      const int red = rgb[i], green = rgb[i + 1], blue = rgb[i + 2];
      if (blue != 0 || (red == 0 && green == 0)) continue;  // the black around a small copy
      ((red == 255 && green == 0) || (red == 0 && green == 255) ? pure : other)++;
    }
    EXPECT_GT(pure, 0);
    EXPECT_EQ(other > 0, c.blended) << other << " blended pixels";
  }
}

// A sprite wholly off the frame is not painted (nor drawn); one that reaches in only by being
// turned, or only by a row or column of pixels at an edge, is. A dry run paints off the frame too:
// it is there to have art ready before it shows.
TEST_F(RenderCache, SpritesOffTheFrameAreNotPaintedUnlessTheyReachIn) {
  int paints = 0;
  auto paint = [&paints](Canvas& c) {
    ++paints;
    c.clear({1, 1, 1, 1});
  };
  struct Case {
    Vec2 center;
    float deg;
    bool painted;
    int litColumn, litRow;  // where it lights a pixel when drawn (-1: anywhere / nowhere)
  };
  // 20 x 20: upright it reaches 10 pixels from its centre, turned by 45 degrees 14.
  const Case cases[] = {
      {{-100, 60}, 0, false, -1, -1},               // far off the left
      {{kW + 13, 60}, 0, false, -1, -1},            // upright, three pixels past the right edge
      {{100, kH + 13}, 0, false, -1, -1},           // above the top
      {{kW + 9, 60}, 0, true, kW - 1, -1},          // one column of it in the last column
      {{100, -9}, 0, true, -1, 0},                  // one row of it in the bottom row
      {{kW + 12.5f, 60.5f}, 45, true, kW - 1, -1},  // only its turned corner reaches in
      {{-60, -60}, 30, false, -1, -1},              // turned, still wholly off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.center.x << "," << c.center.y << " " << c.deg << " deg");
    Renderer fresh;
    std::string why;
    ASSERT_TRUE(fresh.init(kW, kH, &why)) << why;
    paints = 0;
    fresh.registerSprite("counted", 20, 20, paint);
    fresh.beginFrame({0, 0, 0, 1});
    DrawSprite d;
    d.sprite = "counted";
    d.center = c.center;
    d.rotationDeg = c.deg;
    fresh.draw(d);
    EXPECT_EQ(paints, c.painted ? 1 : 0);
    const std::vector<uint8_t> rgb = fresh.readRGB();
    int lit = 0, litThere = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
      const int x = static_cast<int>(i / 3 % kW), y = kH - 1 - static_cast<int>(i / 3 / kW);
      if (rgb[i] <= 100) continue;
      ++lit;
      if ((c.litColumn < 0 || x == c.litColumn) && (c.litRow < 0 || y == c.litRow)) ++litThere;
    }
    if (!c.painted) {
      EXPECT_EQ(lit, 0);
    } else {
      EXPECT_GT(litThere, 0);
    }
  }
  // Off the frame in a dry run: painted, so it is ready when it comes in.
  paints = 0;
  r.registerSprite("counted", 20, 20, paint);
  frame();
  r.dryRun([&] {
    DrawSprite d;
    d.sprite = "counted";
    d.center = {-100, 60};
    r.draw(d);
  });
  EXPECT_EQ(paints, 1);
}

// Lines off the frame are left out, but any line that reaches in, however it is aligned, turned
// or stretched, is drawn.
TEST_F(RenderCache, TextReachingInFromOffTheFrameIsDrawn) {
  struct Case {
    Vec2 anchor;
    Align align;
    float deg;
    Vec2 scale;
    bool lit;
  };
  const Case cases[] = {
      {{10, 60}, Align::Right, 0, {1, 1}, true},            // runs off the left edge
      {{kW - 5, 60}, Align::Left, 0, {1, 1}, true},         // runs off the right edge
      {{-40, 60}, Align::Center, 0, {1, 1}, true},          // its centre off the left
      {{kW + 110, 60}, Align::Right, 0, {1, 1}, true},      // anchored far right, running back in
      {{-110, 60}, Align::Left, 0, {1, 1}, true},           // anchored far left, running in
      {{100, -30}, Align::Left, 90, {1, 1}, true},          // turned up into the frame from below
      {{-150, 60}, Align::Center, 0, {3, 1}, true},         // stretched in
      {{100, kH + 12}, Align::Center, 0, {1, 1.6f}, true},  // stretched down into the top
      {{-400, 60}, Align::Center, 0, {1, 1}, false},        // wholly off
      {{100, kH + 40}, Align::Center, 0, {1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.anchor.x << "," << c.anchor.y << " " << c.deg << " deg");
    frame();
    TextStyle st;
    st.align = c.align;
    st.rotationDeg = c.deg;
    st.scale = c.scale;
    st.outlinePx = 2;
    r.drawText("WWWW", c.anchor, 40, {1, 1, 1, 1}, st);
    const std::vector<uint8_t> rgb = r.readRGB();
    int lit = 0;
    for (uint8_t v : rgb) lit += v > 100;
    EXPECT_EQ(lit > 0, c.lit) << lit << " lit";
  }
}

namespace {

// Art made ahead a little at a time (the first picture of a scene just loaded) is the art its
// frame would make at once: once the calls say nothing is left, the frame makes nothing new
// and shows the same pixels, the large widened copy made a band of rows a call included.
TEST(RenderAhead, ArtMadeOverManySmallBudgetsIsTheArtAFrameMakesAtOnce) {
  constexpr int kFw = 720, kFh = 400;
  auto setUp = [](Renderer& r) {
    std::string why;
    EXPECT_TRUE(r.init(kFw, kFh, &why)) << why;
    // Translucent noise the frame's height, as a backdrop's hills: widened, it is resampled.
    r.registerSprite("hills", 640, kFh, [](Canvas& c) {
      for (int y = 0; y < kFh; ++y)
        for (int x = 0; x < 640; ++x) {
          uint8_t* p = c.data() + (y * 640 + x) * 4;
          p[0] = static_cast<uint8_t>(x * 3 + y);
          p[1] = static_cast<uint8_t>(x ^ y);
          p[2] = static_cast<uint8_t>(y * 5);
          p[3] = static_cast<uint8_t>(y < 100 ? 0 : 60 + (x * 7 + y) % 196);
        }
    });
    r.registerSprite("disc", 32, 32, [](Canvas& c) {
      c.clear({0, 0, 0, 0});
      c.fillCircle({16, 16}, 14, Paint{Color{1, 1, 0, 1}});
    });
  };
  auto draws = [](Renderer& r) {
    DrawSprite hills;
    hills.sprite = "hills";
    hills.center = {kFw / 2.0f, kFh / 2.0f};
    hills.size = {kFw - 10, kFh};  // 710 x 400: a copy of 284,000 pixels, made in bands
    r.draw(hills);
    DrawSprite disc;
    disc.sprite = "disc";
    disc.center = {100, 300};
    disc.size = {40, 40};
    disc.rotationDeg = 30;
    r.draw(disc);
    TextStyle st;
    st.outlinePx = 2;
    r.drawText("READY?", {300, 80}, 30, {1, 1, 1, 1}, st);
  };
  Renderer atOnce, ahead;
  setUp(atOnce);
  setUp(ahead);
  atOnce.beginFrame({0, 0, 0, 1});
  draws(atOnce);
  const std::vector<uint8_t> want = atOnce.readRGB();

  ahead.beginFrame({0, 0, 0, 1});
  (void)ahead.readRGB();
  int calls = 1;
  while (!ahead.dryRunFor(0, [&] { draws(ahead); })) ASSERT_LT(++calls, 400);
  // No time at all: one thing a call, the copy of 400 rows a band at a time.
  EXPECT_GT(calls, kFh / 16);
  EXPECT_TRUE(ahead.dryRunFor(0, [&] { draws(ahead); })) << "nothing is left once it said so";
  const size_t copies = ahead.variantCount(), lines = ahead.textCacheSize();
  EXPECT_EQ(copies, atOnce.variantCount());
  EXPECT_EQ(lines, atOnce.textCacheSize());
  ahead.beginFrame({0, 0, 0, 1});
  draws(ahead);
  EXPECT_EQ(ahead.variantCount(), copies) << "the frame made a copy of its own";
  EXPECT_EQ(ahead.textCacheSize(), lines);
  EXPECT_TRUE(ahead.readRGB() == want) << "the frame drawn from art made ahead differs";
}

}  // namespace
