#pragma once
// Canvas: the CPU pixel buffer all of our art is painted into, once, before it becomes a texture.
//
// Coordinates: pixels, origin at the TOP-LEFT, y grows DOWN (like an image file). Pixel (i, j)
// covers the square [i, i+1) x [j, j+1), so its centre is (i + 0.5, j + 0.5): a circle centred
// at (32, 32) in a 64x64 canvas is exactly centred. Angles are degrees, clockwise on the canvas
// (because y is down), 0 = pointing right (+x).
//
// Pixels are RGBA8 with straight (not premultiplied) alpha, rows top first, 4 bytes per pixel in
// R, G, B, A order. Every shape is anti-aliased by its coverage of each pixel and composited
// "source over" (or erased, see Blend). Shapes take a Paint: a plain Color converts to one, and
// Paint::linear / Paint::radial give gradients, so any shape can be gradient-filled.
//
//   Canvas c(64, 64);
//   c.fillCircle({32, 32}, 28, Paint::radial({26, 24}, 34, {1, 0.9f, 0.3f}, {0.9f, 0.5f, 0}));
//   c.ring({32, 32}, 24, 28, Color{0.6f, 0.3f, 0});
//   c.line({20, 32}, {44, 32}, 4, Color{1, 1, 1, 0.8f});
//   c.outline(Color{0, 0, 0}, 2);
#include <cstdint>
#include <vector>

#include "engine/objects/math.h"

namespace eng {

struct GradientStop {
  float t = 0;  // 0..1 along the gradient
  Color color;
};

class Paint {
 public:
  Paint() = default;
  Paint(Color c) : solid_(c) {}  // NOLINT: implicit on purpose, shapes read best with a bare Color

  // Colour a at `from`, b at `to`, constant beyond the ends.
  static Paint linear(Vec2 from, Vec2 to, Color a, Color b);
  static Paint linear(Vec2 from, Vec2 to, std::vector<GradientStop> stops);
  // Colour inner at `center`, outer at distance `radius` and beyond.
  static Paint radial(Vec2 center, float radius, Color inner, Color outer);
  static Paint radial(Vec2 center, float radius, std::vector<GradientStop> stops);

  Color at(float x, float y) const;  // colour at a canvas point
  bool isSolid() const { return kind_ == Kind::Solid; }

 private:
  friend class Canvas;  // paints whole rows of a gradient at once
  enum class Kind { Solid, Linear, Radial };
  Color sample(float t) const;
  Kind kind_ = Kind::Solid;
  Color solid_;
  Vec2 a_, b_;  // linear: from/to, radial: center/(radius, 0)
  std::vector<GradientStop> stops_;
};

// How a shape meets what is already on the canvas.
enum class Blend {
  Over,   // normal painting
  Erase,  // cuts the shape out of the canvas (alpha goes down by the shape's coverage)
};

// Which parts of a self-overlapping polygon or path count as inside.
enum class FillRule { NonZero, EvenOdd };

// A shape made of straight and curved contours, flattened to polylines for filling or stroking.
class Path {
 public:
  Path& moveTo(Vec2 p);
  Path& lineTo(Vec2 p);
  Path& quadTo(Vec2 control, Vec2 p);
  Path& cubicTo(Vec2 c1, Vec2 c2, Vec2 p);
  // Circular arc around `center` from the current angle range startDeg..startDeg+sweepDeg; joins
  // the current contour with a straight line if it does not start there.
  Path& arcTo(Vec2 center, float radius, float startDeg, float sweepDeg);
  Path& close();
  const std::vector<std::vector<Vec2>>& contours() const { return contours_; }
  // Which contours were closed with close() (same order as contours()).
  const std::vector<bool>& closed() const { return closed_; }

 private:
  std::vector<Vec2>& current();
  std::vector<std::vector<Vec2>> contours_;
  std::vector<bool> closed_;
};

class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height);  // transparent; sizes below 0 are taken as 0

  int width() const { return w_; }
  int height() const { return h_; }
  bool empty() const { return w_ == 0 || h_ == 0; }
  const uint8_t* data() const { return px_.data(); }  // RGBA, rows top first
  uint8_t* data() { return px_.data(); }

  Color pixel(int x, int y) const;  // transparent black outside
  void setPixel(int x, int y, Color c);

  void setBlend(Blend b) { blend_ = b; }
  Blend blend() const { return blend_; }

  void clear(Color c = {0, 0, 0, 0});  // sets every pixel, ignores the blend mode

  void fillRect(float x, float y, float w, float h, const Paint& p);
  void fillRoundRect(float x, float y, float w, float h, float radius, const Paint& p);
  void strokeRoundRect(float x, float y, float w, float h, float radius, float thickness,
                       const Paint& p);
  void fillCircle(Vec2 center, float radius, const Paint& p);
  void fillEllipse(Vec2 center, float rx, float ry, const Paint& p, float rotationDeg = 0);
  // Band between two radii; with sweepDeg < 360 only that arc of it (angles as documented above).
  void ring(Vec2 center, float innerRadius, float outerRadius, const Paint& p, float startDeg = 0,
            float sweepDeg = 360);
  // Pie slice of a circle.
  void fillPie(Vec2 center, float radius, float startDeg, float sweepDeg, const Paint& p);
  void fillPolygon(const std::vector<Vec2>& points, const Paint& p,
                   FillRule rule = FillRule::NonZero);
  // Several contours filled together, so an inner contour can make a hole.
  void fillPolygons(const std::vector<std::vector<Vec2>>& contours, const Paint& p,
                    FillRule rule = FillRule::EvenOdd);
  void fillPath(const Path& path, const Paint& p, FillRule rule = FillRule::NonZero);
  // Thick line with round ends.
  void line(Vec2 a, Vec2 b, float thickness, const Paint& p);
  // Thick polyline with round joins and ends; overlapping parts are not painted twice.
  void stroke(const std::vector<Vec2>& points, float thickness, const Paint& p,
              bool closed = false);
  void strokePath(const Path& path, float thickness, const Paint& p);

  // Soft blurred disc: full `color` at the centre fading smoothly to nothing at `radius`.
  void glow(Vec2 center, float radius, Color color);
  // Paints `color` around everything already drawn, `thickness` pixels wide, behind it.
  void outline(Color color, float thickness);
  // Blurs the whole canvas (alpha-correct box blur, three passes ~ Gaussian).
  void blur(float radius);
  // Multiplies every pixel's colour by `c` (alpha too).
  void tint(Color c);

  // Composites `src` with its top-left at (x, y) (rounded to whole pixels).
  void blit(const Canvas& src, float x, float y, float opacity = 1);
  // Composites `src` centred at `center`, scaled and rotated, with bilinear sampling.
  void blitTransformed(const Canvas& src, Vec2 center, float scale, float rotationDeg = 0,
                       float opacity = 1);

 private:
  // Paints one pixel with the paint's colour scaled by coverage 0..1, using the blend mode.
  void plot(int x, int y, float coverage, const Paint& p);
  void blendPixel(int x, int y, Color c, float coverage);
  // Paints pixels [x0, x1) of row y (already inside the canvas), pixel x with coverage
  // cov[x - x0], or `flat` for all of them when cov is null. Same result as plot per pixel.
  void span(int y, int x0, int x1, const float* cov, float flat, const Paint& p);
  // Calls plot for every pixel in the box with coverage = clamp(0.5 - sdf(centre)). With
  // `exact`, sdf is a true distance bound (changes by at most 1 per pixel), so runs of pixels
  // far inside or outside are filled or skipped without evaluating it.
  template <typename Sdf>
  void fillSdf(float x0, float y0, float x1, float y1, const Paint& p, Sdf sdf, bool exact);
  void rasterize(const std::vector<std::vector<Vec2>>& contours, const Paint& p, FillRule rule);

  int w_ = 0, h_ = 0;
  std::vector<uint8_t> px_;
  Blend blend_ = Blend::Over;
};

}  // namespace eng
