// The 64x64 white icons (the scenes tint them) and the shapes the skill buttons carry. Each gets
// a dark rim so it reads on light and dark bases alike.
#include <cmath>

#include "art/style.h"
#include "art/ui_icons.h"
#include "engine/render/render_system.h"

namespace art {

namespace {

// Full white, so a scene's tint shows at its true strength. The erase calls also pass it, but
// there it only marks which pixels to cut.
constexpr Color W = pal::white;

// Runs fn with the canvas cutting holes instead of painting. Afterwards the blend goes back to
// Over, not to whatever was set before, so these calls must not be nested: after an inner one, the
// rest of the outer fn would paint white.
void erase(Canvas& c, auto&& fn) {
  c.setBlend(eng::Blend::Erase);
  fn();
  c.setBlend(eng::Blend::Over);
}

// The bolt is drawn in the 64-unit icon box. Taking away {32, 32} before scaling makes the box
// centre the fixed point, so o is where that centre lands. With o {16, 34} and s 0.55 the tip {36,
// 4} becomes {18.2, 18.6}.
std::vector<Vec2> boltPoints(Vec2 o, float s) {
  std::vector<Vec2> v{{36, 4}, {14, 36}, {29, 36}, {24, 60}, {50, 24}, {35, 24}, {44, 4}};
  for (Vec2& p : v) p = o + (p - Vec2{32, 32}) * s;
  return v;
}

// Each corner is rounded by stopping short of it and curving past a control point set outside, as
// at the right tip, from {52, 30} to {52, 34} around {56, 32}.
void iconPlay(Canvas& c) {
  Path t;
  t.moveTo({22, 12}).lineTo({52, 30}).quadTo({56, 32}, {52, 34}).lineTo({22, 52});
  t.quadTo({18, 54}, {18, 50}).lineTo({18, 14}).quadTo({18, 10}, {22, 12}).close();
  c.fillPath(t, W);
}

void iconShop(Canvas& c) {
  // Shopping cart.
  c.stroke({{6, 12}, {14, 12}, {20, 40}, {50, 40}}, 5, W);
  c.fillPolygon({{15, 18}, {56, 18}, {50, 36}, {19, 36}}, W);
  c.fillCircle({24, 50}, 5.5f, W);
  c.fillCircle({46, 50}, 5.5f, W);
}

void iconHome(Canvas& c) {
  c.fillPolygon({{32, 6}, {60, 32}, {52, 32}, {52, 58}, {12, 58}, {12, 32}, {4, 32}}, W);
  // The doorway spans y 38 to 58, down to the bottom edge of the walls, so it is open at the
  // floor.
  erase(c, [&] { c.fillRoundRect(26, 38, 12, 20, 3, W); });
  c.fillRect(44, 10, 7, 14, W);
}

void iconReplay(Canvas& c) {
  // Sweeping 300 degrees from -60 leaves a 60 degree gap at the top, and the arrowhead sits on the
  // end at -60.
  c.ring({32, 34}, 15, 23, W, -60, 300);
  c.fillPolygon({{40, 4}, {54, 16}, {36, 24}}, W);
}

void iconRate(Canvas& c) {
  auto pts = starPoints({32, 34}, 29, 12, 5);
  c.fillPolygon(pts, W);
}

void iconShare(Canvas& c) {
  const Vec2 a{46, 14}, b{16, 32}, d{46, 50};
  c.line(a, b, 5, W);
  c.line(b, d, 5, W);
  for (Vec2 p : {a, b, d}) c.fillCircle(p, 9, W);
}

void iconLeader(Canvas& c) {
  // Trophy.
  Path cup;
  cup.moveTo({16, 8}).lineTo({48, 8}).lineTo({46, 26}).quadTo({44, 40}, {32, 42});
  cup.quadTo({20, 40}, {18, 26}).close();
  c.fillPath(cup, W);
  // The handles are half rings: 90 to 270 degrees is the left side, -90 to 90 the right.
  c.ring({16, 20}, 5, 9, W, 90, 180);
  c.ring({48, 20}, 5, 9, W, -90, 180);
  c.fillRect(28, 40, 8, 10, W);
  c.fillRoundRect(18, 50, 28, 8, 2, W);
  // Cut last, since a later white fill over the cup would close the star again.
  erase(c, [&] { c.fillPolygon(starPoints({32, 22}, 8, 3.5f, 5), W); });
}

void iconArchive(Canvas& c) {
  // Medal on a ribbon.
  c.fillPolygon({{18, 4}, {30, 4}, {36, 28}, {26, 30}}, W);
  c.fillPolygon({{46, 4}, {34, 4}, {28, 28}, {38, 30}}, W);
  c.fillCircle({32, 42}, 17, W);
  erase(c, [&] {
    c.ring({32, 42}, 11, 13, W);
    c.fillPolygon(starPoints({32, 42}, 8, 3.5f, 5), W);
  });
  // Parts the two ribbon strips where they meet; all white, they would otherwise run together into
  // one shape.
  erase(c, [&] { c.line({30, 4}, {32, 25}, 2, W); });
}

void iconOpen(Canvas& c) {
  // Menu: three bars.
  for (int i = 0; i < 3; ++i) c.fillRoundRect(10, 14 + i * 15.0f, 44, 8, 4, W);
}

void iconClose(Canvas& c) {
  c.line({16, 16}, {48, 48}, 10, W);
  c.line({48, 16}, {16, 48}, 10, W);
}

void iconVideo(Canvas& c) {
  c.fillRoundRect(6, 16, 38, 32, 6, W);
  c.fillPolygon({{44, 28}, {58, 18}, {58, 46}, {44, 36}}, W);
  erase(c, [&] { c.fillPolygon({{20, 24}, {32, 32}, {20, 40}}, W); });
}

void iconSound(Canvas& c) {
  c.fillPolygon({{8, 24}, {18, 24}, {32, 10}, {32, 54}, {18, 40}, {8, 40}}, W);
  // Both waves share a centre and span -50 to 50 degrees, so they open to the right, away from the
  // cone.
  c.ring({32, 32}, 9, 14, W, -50, 100);
  c.ring({32, 32}, 19, 24, W, -50, 100);
}

}  // namespace

void iconBolt(Canvas& c) {
  c.fillPolygon(boltPoints({32, 32}, 1.0f), W);
}

void iconTripleBolt(Canvas& c) {
  c.fillPolygon(boltPoints({16, 34}, 0.55f), W);
  c.fillPolygon(boltPoints({48, 34}, 0.55f), W);
  c.fillPolygon(boltPoints({32, 28}, 0.7f), W);
}

void iconBeam(Canvas& c) {
  // An orb firing a straight beam to the right.
  c.fillRoundRect(22, 24, 40, 16, 8, W);
  c.fillCircle({18, 32}, 14, W);
  erase(c, [&] { c.fillCircle({18, 32}, 6, W); });
  // The step of 2 skips zero, giving two side lines at y 16 and 48, clear of the beam between
  // them.
  for (int i = -1; i <= 1; i += 2) c.line({30, 32 + i * 16.0f}, {56, 32 + i * 16.0f}, 3, W);
}

// The mouth is not erased: it is the notch in the outline between the snout at {62, 26} and the
// lower jaw at {55, 40}, with its corner at {34, 35}. The fangs are separate triangles whose bases
// overlap the jaws, so moving a jaw point means moving them too.
void iconDragon(Canvas& c) {
  // Dragon head in profile, facing right: spiky frill, swept-back horns, jaws open with fangs.
  c.fillPolygon({{10, 54},
                 {6, 42},
                 {1, 34},
                 {10, 32},
                 {5, 22},
                 {15, 25},
                 {14, 13},
                 {23, 19},
                 {31, 14},
                 {41, 16},
                 {58, 21},
                 {62, 26},
                 {42, 31},
                 {34, 35},
                 {55, 40},
                 {46, 47},
                 {28, 49}},
                W);
  c.fillPolygon({{27, 16}, {6, 3}, {33, 11}}, W);
  c.fillPolygon({{35, 14}, {26, 1}, {41, 13}}, W);
  // Fangs in the open mouth.
  c.fillPolygon({{44, 30}, {47, 35}, {49, 29}}, W);
  c.fillPolygon({{52, 28}, {54, 32}, {56, 27}}, W);
  c.fillPolygon({{42, 37}, {44, 33}, {47, 38}}, W);
  // Eye, nostril and cheek line are holes, so they come after all the white fills.
  erase(c, [&] {
    c.fillEllipse({37, 22}, 4, 2.4f, W, 12);
    c.fillCircle({57, 23.5f}, 1.5f, W);
    c.line({18, 38}, {28, 40}, 1.8f, W);
  });
}

void iconKal(Canvas& c) {
  // A fist with a lightning bolt over it.
  c.fillRoundRect(12, 24, 34, 28, 9, W);
  c.fillRoundRect(8, 30, 12, 18, 5, W);
  c.fillRect(18, 50, 20, 10, W);
  erase(c, [&] {
    // Cuts at x 23 and 34 split the top of the fist into three fingers.
    for (int i = 1; i < 3; ++i) c.line({12 + i * 11.0f, 26}, {12 + i * 11.0f, 36}, 2, W);
  });
  std::vector<Vec2> bolt = boltPoints({46, 22}, 0.6f);
  // The outline works on everything in a canvas, so the bolt gets its own; outlined on c, the rim
  // would follow the fist as well and not part the two.
  Canvas b(64, 64);
  b.fillPolygon(bolt, W);
  b.outline(pal::ink, 2.5f);
  c.blit(b, 0, 0);
}

void iconHowTo(Canvas& c) {
  // A question mark in an open book: how to play, not the fist of the transformation.
  c.fillPolygon({{4, 20}, {31, 26}, {31, 60}, {4, 54}}, W);
  c.fillPolygon({{60, 20}, {33, 26}, {33, 60}, {60, 54}}, W);
  Canvas q(64, 64);
  // Three quarters of a ring, from the left over the top and round to the bottom, where the stem
  // takes over at y 26.
  q.ring({32, 15}, 5, 11, W, 180, 270);
  q.line({32, 26}, {32, 31}, 6, W);
  q.fillCircle({32, 40}, 4, W);
  q.outline(pal::ink, 2.5f);
  // Widens the gap between the pages from 2 to 6 units behind the mark. It must run before the
  // blit, or it would cut through the mark itself.
  erase(c, [&] { c.fillRect(29, 22, 6, 40, W); });
  c.blit(q, 0, 0);
}

void iconShield(Canvas& c) {
  Path s;
  s.moveTo({32, 4}).quadTo({44, 12}, {56, 12}).quadTo({58, 40}, {32, 60});
  s.quadTo({6, 40}, {8, 12}).quadTo({20, 12}, {32, 4}).close();
  c.fillPath(s, W);
  erase(c, [&] { c.fillPolygon(starPoints({32, 30}, 12, 5, 5), W); });
}

// Takes its paint from the caller and adds no rim, so the caller outlines it. The white gloss is
// fixed, whatever the paint. Both halves mirror each other about x 32.
void iconHeartShape(Canvas& c, const Paint& p) {
  Path h;
  h.moveTo({32, 58}).cubicTo({4, 38}, {2, 18}, {16, 10}).cubicTo({24, 6}, {30, 12}, {32, 18});
  h.cubicTo({34, 12}, {40, 6}, {48, 10}).cubicTo({62, 18}, {60, 38}, {32, 58}).close();
  c.fillPath(h, p);
  c.fillEllipse({20, 20}, 6, 3.5f, withA(pal::white, 0.6f), -40);
}

void iconDropShape(Canvas& c, const Paint& p) {
  Path d;
  d.moveTo({32, 4}).cubicTo({40, 18}, {54, 28}, {52, 42}).cubicTo({50, 56}, {40, 60}, {32, 60});
  d.cubicTo({24, 60}, {14, 56}, {12, 42}).cubicTo({10, 28}, {24, 18}, {32, 4}).close();
  c.fillPath(d, p);
  c.fillEllipse({24, 40}, 4, 7, withA(pal::white, 0.6f), 20);
}

void registerIconSprites(eng::RenderSystem& r) {
  const std::pair<const char*, IconFn> icons[] = {
      {"iconplay", iconPlay},     {"iconshop", iconShop},       {"iconhome", iconHome},
      {"iconreplay", iconReplay}, {"iconrate", iconRate},       {"iconshare", iconShare},
      {"iconleader", iconLeader}, {"iconarchive", iconArchive}, {"iconkal", iconKal},
      {"iconopen", iconOpen},     {"iconclose", iconClose},     {"iconvideo", iconVideo},
      {"iconsound", iconSound},   {"iconhowto", iconHowTo},
  };
  for (const auto& icon : icons) {
    // The function pointer is copied into the painter, so the painter does not depend on this
    // local table.
    r.registerSprite(icon.first, 64, 64, [fn = icon.second](Canvas& c) {
      // Drawn a little inside the box so the rim fits.
      Canvas ic(64, 64);
      // Drawn on a spare canvas so it can be shrunk: 64 * 0.86 is about 55 pixels, which leaves
      // some 4.5 on each side. The outline comes after the shrink, so the rim stays 3 pixels wide.
      fn(ic);
      c.blitTransformed(ic, {32, 32}, 0.86f);
      c.outline(withA(pal::ink, 0.8f), 3);
    });
  }
}

}  // namespace art
