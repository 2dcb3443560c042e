// Shapes whose box starts inside the canvas and ends at its edge: the coverage rows are indexed
// from the box, never from before or past it. Under the sanitizer build (index-checked C++
// library, pointer-overflow checks) a stray index stops the test; here every build also checks
// that the shape lands where it should and nowhere else.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/raster.h"

using namespace eng;

namespace {

constexpr int kW = 48, kH = 32;
const Color kInk{1, 0, 0, 1};

int alphaAt(const Canvas& c, int x, int y) {
  return c.data()[(static_cast<size_t>(y) * c.width() + x) * 4 + 3];
}

struct Case {
  std::string name;
  std::function<void(Canvas&)> draw;
  int inX, inY;    // a pixel the shape covers fully
  int outX, outY;  // a pixel it leaves alone
};

class CanvasBounds : public ::testing::TestWithParam<Case> {};

TEST_P(CanvasBounds, PaintsInsideItsBoxOnly) {
  const Case& k = GetParam();
  Canvas c(kW, kH);
  k.draw(c);
  EXPECT_EQ(alphaAt(c, k.inX, k.inY), 255) << k.name;
  EXPECT_EQ(alphaAt(c, k.outX, k.outY), 0) << k.name;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CanvasBounds,
    ::testing::Values(
        // The stroke's box starts at x 20, y 10: its first row is not the canvas's first.
        Case{"line away from the corner",
             [](Canvas& c) {
               c.line({24, 14}, {40, 20}, 3, kInk);
             },
             32, 17, 10, 5},
        Case{"polyline to the right edge",
             [](Canvas& c) {
               c.stroke({{30, 8}, {47.5f, 8}, {47.5f, 30}}, 4, kInk);
             },
             40, 8, 10, 20},
        Case{"closed stroke past every edge",
             [](Canvas& c) {
               c.stroke({{-5, -5}, {60, -5}, {60, 40}, {-5, 40}}, 14, kInk, true);
             },
             0, 0, 24, 16},
        // Filled shapes skip whole spans by distance; a skip that ends at the box's edge
        // must not form an element past it.
        Case{"circle to the right edge",
             [](Canvas& c) {
               c.fillCircle({40, 16}, 8, kInk);
             },
             40, 16, 20, 16},
        Case{"circle past both sides",
             [](Canvas& c) {
               c.fillCircle({24, 16}, 26, kInk);
             },
             47, 16, 0, 0},
        Case{"ellipse at the bottom right",
             [](Canvas& c) {
               c.fillEllipse({44, 28}, 6, 4, kInk);
             },
             44, 28, 30, 10},
        Case{"round rect to the edges", [](Canvas& c) { c.fillRoundRect(30, 4, 18, 28, 4, kInk); },
             40, 16, 10, 16}),
    [](const ::testing::TestParamInfo<Case>& i) { return "case" + std::to_string(i.index); });

}  // namespace
