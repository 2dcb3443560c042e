/*
 * Supplies colours, colour mixing, angle and star geometry, and a pen that turns design units into
 * canvas pixels. The pen fixes one scale factor when it is built and multiplies positions, radii
 * and thicknesses by it, while angles, colours and gradient stops pass through unchanged. It keeps
 * no drawing state beyond its canvas reference, so a blend mode set on the canvas also governs
 * what the pen draws. Pen calls and direct canvas calls can be mixed, as long as the direct ones
 * use pixels.
 */
#pragma once
// The house style shared by every picture: palette, outline weight and a small pen that lets a
// picture be designed once at a base size and painted at whatever size it is registered.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/raster.h"

namespace art {

using eng::Canvas;
using eng::Color;
using eng::Paint;
using eng::Path;
using eng::Vec2;

// Palette: saturated fills, one dark ink for every outline, so the pieces read on dusk blue.
namespace pal {
// Channels run from 0 to 1 with alpha last. Every entry is opaque; withA gives a see-through
// version.
constexpr Color ink{0.07f, 0.05f, 0.13f, 1};
constexpr Color white{1, 1, 1, 1};
constexpr Color cream{1.0f, 0.97f, 0.88f, 1};
constexpr Color skin{1.0f, 0.80f, 0.63f, 1};
constexpr Color skinShade{0.90f, 0.62f, 0.47f, 1};
constexpr Color hair{0.22f, 0.13f, 0.10f, 1};
constexpr Color hairHi{0.42f, 0.27f, 0.20f, 1};
constexpr Color gold{1.0f, 0.84f, 0.16f, 1};
constexpr Color goldHi{1.0f, 0.97f, 0.62f, 1};
constexpr Color goldDeep{0.88f, 0.52f, 0.05f, 1};
constexpr Color orange{1.0f, 0.56f, 0.12f, 1};
constexpr Color orangeDeep{0.86f, 0.33f, 0.05f, 1};
constexpr Color red{0.92f, 0.18f, 0.18f, 1};
constexpr Color redDeep{0.62f, 0.07f, 0.12f, 1};
constexpr Color blue{0.20f, 0.48f, 0.96f, 1};
constexpr Color blueDeep{0.11f, 0.20f, 0.56f, 1};
constexpr Color cyan{0.35f, 0.92f, 1.0f, 1};
constexpr Color green{0.35f, 0.80f, 0.25f, 1};
constexpr Color greenDeep{0.12f, 0.45f, 0.16f, 1};
constexpr Color purple{0.58f, 0.32f, 0.86f, 1};
constexpr Color purpleDeep{0.30f, 0.14f, 0.52f, 1};
constexpr Color grey{0.62f, 0.64f, 0.70f, 1};
constexpr Color greyDeep{0.32f, 0.33f, 0.40f, 1};
constexpr Color dusk{0.16f, 0.20f, 0.42f, 1};
}  // namespace pal

// Replaces the alpha rather than multiplying it, so the colour's old alpha has no effect.
inline Color withA(Color c, float a) {
  return {c.r, c.g, c.b, a};
}
// Blends all four channels in a straight line: t 0 gives a, t 1 gives b. t is not clamped, so
// values outside 0 to 1 run past the two colours.
inline Color mixc(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}
// White is opaque, so a see-through colour also gains alpha: 0.5 becomes 0.675 at the default t.
inline Color lighter(Color c, float t = 0.35f) {
  return mixc(c, pal::white, t);
}
// The black takes c's own alpha, so only the colour changes.
inline Color darker(Color c, float t = 0.35f) {
  return mixc(c, Color{0, 0, 0, c.a}, t);
}

// The canvas y axis points down, so angles grow clockwise: 0 is right, 90 is down and -90 is up.
inline Vec2 polar(Vec2 c, float r, float deg) {
  const float a = deg * 3.14159265f / 180.0f;
  return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

// Outline weight in canvas pixels for a picture of this size.
inline float inkWidth(const Canvas& c) {
  // The shorter side sets the weight: 64 pixels gives about 2.9, while 28 is raised to 1.5 and 220
  // is held at 4.
  const float m = static_cast<float>(std::min(c.width(), c.height()));
  return std::clamp(m / 22.0f, 1.5f, 4.0f);
}

// A pen in design units: everything is multiplied by k before it reaches the canvas.
class Pen {
 public:
  // Only the width sets the scale, so the canvas height must suit the design. designW must not be
  // zero.
  Pen(Canvas& c, float designW) : c_(c), k_(c.width() / designW) {}
  // The smaller ratio wins, so the whole design fits. Nothing is centred: spare room is left at
  // the right or the bottom.
  Pen(Canvas& c, float designW, float designH)
      : c_(c), k_(std::min(c.width() / designW, c.height() / designH)) {}
  Canvas& canvas() { return c_; }
  float k() const { return k_; }
  // Scales about the top left corner with no offset. Use this for points and s for lengths.
  Vec2 p(Vec2 v) const { return v * k_; }
  float s(float v) const { return v * k_; }

  Paint lin(Vec2 a, Vec2 b, Color ca, Color cb) const { return Paint::linear(p(a), p(b), ca, cb); }
  // Stop positions are fractions along the gradient, so only the end points are scaled.
  Paint lin(Vec2 a, Vec2 b, std::vector<eng::GradientStop> stops) const {
    return Paint::linear(p(a), p(b), std::move(stops));
  }
  Paint rad(Vec2 c, float r, Color ci, Color co) const { return Paint::radial(p(c), s(r), ci, co); }
  Paint rad(Vec2 c, float r, std::vector<eng::GradientStop> stops) const {
    return Paint::radial(p(c), s(r), std::move(stops));
  }

  void circle(Vec2 c, float r, const Paint& pt) { c_.fillCircle(p(c), s(r), pt); }
  void ellipse(Vec2 c, float rx, float ry, const Paint& pt, float rot = 0) {
    c_.fillEllipse(p(c), s(rx), s(ry), pt, rot);
  }
  void rect(float x, float y, float w, float h, const Paint& pt) {
    c_.fillRect(s(x), s(y), s(w), s(h), pt);
  }
  void rrect(float x, float y, float w, float h, float r, const Paint& pt) {
    c_.fillRoundRect(s(x), s(y), s(w), s(h), s(r), pt);
  }
  void rrectStroke(float x, float y, float w, float h, float r, float t, const Paint& pt) {
    c_.strokeRoundRect(s(x), s(y), s(w), s(h), s(r), s(t), pt);
  }
  void ring(Vec2 c, float r0, float r1, const Paint& pt, float start = 0, float sweep = 360) {
    c_.ring(p(c), s(r0), s(r1), pt, start, sweep);
  }
  void pie(Vec2 c, float r, float start, float sweep, const Paint& pt) {
    c_.fillPie(p(c), s(r), start, sweep, pt);
  }
  void poly(const std::vector<Vec2>& pts, const Paint& pt) {
    std::vector<Vec2> q;
    q.reserve(pts.size());
    for (Vec2 v : pts) q.push_back(p(v));
    c_.fillPolygon(q, pt);
  }
  void line(Vec2 a, Vec2 b, float t, const Paint& pt) { c_.line(p(a), p(b), s(t), pt); }
  void stroke(const std::vector<Vec2>& pts, float t, const Paint& pt, bool closed = false) {
    std::vector<Vec2> q;
    q.reserve(pts.size());
    for (Vec2 v : pts) q.push_back(p(v));
    c_.stroke(q, s(t), pt, closed);
  }
  void glow(Vec2 c, float r, Color col) { c_.glow(p(c), s(r), col); }
  // The thickness is in design units. inkWidth already gives canvas pixels, so its result belongs
  // in the canvas's own outline call; here it would be scaled a second time.
  void outline(float t, Color col = pal::ink) { c_.outline(col, s(t)); }

  // Path in design units.
  Path path() const { return Path(); }
  void fill(const Path& design, const Paint& pt) { c_.fillPath(scaled(design), pt); }
  void strokePath(const Path& design, float t, const Paint& pt) {
    c_.strokePath(scaled(design), s(t), pt);
  }

 private:
  // Rebuilds the path as straight segments through its stored contour points, leaving the caller's
  // path unchanged.
  Path scaled(const Path& d) const {
    Path out;
    const auto& cs = d.contours();
    for (size_t i = 0; i < cs.size(); ++i) {
      // An empty contour has no first point to move to. The index still advances, so the closed
      // flags stay in step with their contours.
      if (cs[i].empty()) continue;
      out.moveTo(p(cs[i][0]));
      for (size_t j = 1; j < cs[i].size(); ++j) out.lineTo(p(cs[i][j]));
      // A contour without a flag of its own is left open.
      if (i < d.closed().size() && d.closed()[i]) out.close();
    }
    return out;
  }
  // Held by reference, so the canvas must outlive the pen.
  Canvas& c_;
  float k_;
};

// A star polygon (points = number of tips), first tip pointing at angle `rot` (canvas degrees).
inline std::vector<Vec2> starPoints(Vec2 c, float rOuter, float rInner, int points,
                                    float rot = -90) {
  std::vector<Vec2> v;
  // A negative count would become a huge size once cast. With zero or fewer points the loop does
  // not run and the result is empty.
  v.reserve(static_cast<size_t>(std::max(points, 0)) * 2);
  // Even steps are tips and odd steps are the notches between them. Five points give ten vertices
  // 36 degrees apart, starting at rot.
  for (int i = 0; i < points * 2; ++i)
    v.push_back(polar(c, (i % 2) ? rInner : rOuter, rot + i * 180.0f / points));
  return v;
}

}  // namespace art

namespace eng {
class RenderSystem;
}

namespace art {
// Each area registers its own pictures; registerSprites calls them all.
void registerHeroSprites(eng::RenderSystem& r);
void registerWorldSprites(eng::RenderSystem& r);
void registerEffectSprites(eng::RenderSystem& r);
void registerBackgroundSprites(eng::RenderSystem& r);
void registerUiSprites(eng::RenderSystem& r);
void registerIconSprites(eng::RenderSystem& r);
}  // namespace art
