// Projectiles, beams, the shield and teleport, pickups, generic effect pieces and the menu toys.
// Energy is drawn bright with a soft glow; solid things get the ink outline.
#include <cmath>

#include "art/style.h"
#include "engine/render/render_system.h"

namespace art {

namespace {

// Paints the game's effect pictures from code and registers each under a name with a fixed canvas
// size. The registration function at the end ties every name to a small lambda, which passes its
// canvas straight to a painter or first wraps it in a Pen. Bolts and beams share one painter each
// and differ by an Energy palette and a flag. Later paint covers earlier paint, so the order
// inside a painter matters: halos come first and are blurred before crisp shapes go on, and an
// outline follows the shapes it has to enclose. The painters share no changing state, only
// constant colours.
struct Energy {
  // From the hot centre outwards. The painters lay them down in the reverse order, outer first, so
  // the brighter colours end up on top.
  Color core, mid, outer;
};

const Energy kBlue{{0.92f, 1, 1, 1}, {0.30f, 0.85f, 1, 1}, {0.15f, 0.45f, 1, 1}};
const Energy kGold{{1, 1, 0.90f, 1}, {1, 0.86f, 0.20f, 1}, {1, 0.72f, 0.12f, 1}};

// A comet-like bolt flying right, filling the w x h canvas.
void drawBolt(Canvas& c, const Energy& e, bool flames) {
  // Lengths are fractions of w and thicknesses fractions of h, so the shape relies on a canvas
  // about twice as wide as high. At 64x32 the large head ends at 0.72 * 64 + 0.34 * 32 = 57,
  // inside the right edge; on a square canvas it would pass it.
  const float w = c.width(), h = c.height(), cy = h / 2;
  c.fillEllipse({w * 0.55f, cy}, w * 0.44f, h * 0.40f, withA(e.outer, 0.45f));
  // Has to stay right after the halo: at this point the halo is all there is to soften, and the
  // streaks and heads painted below keep sharp edges.
  c.blur(h * 0.08f);
  // Trailing streaks.
  for (int i = -1; i <= 1; ++i)
    c.line({w * 0.08f, cy + i * h * 0.2f}, {w * 0.6f, cy + i * h * 0.12f}, h * 0.08f,
           withA(e.mid, 0.6f));
  if (flames) {
    // Stepping by 2 skips the middle, leaving one tongue above and one below. On 80x40 they start
    // at x = 44 and sweep back to x = 14.4, at y = 4 and y = 36.
    for (int i = -1; i <= 1; i += 2)
      c.fillPolygon({{w * 0.55f, cy + i * h * 0.1f},
                     {w * 0.18f, cy + i * h * 0.4f},
                     {w * 0.38f, cy + i * h * 0.16f}},
                    withA(e.outer, 0.9f));
  }
  // Builds a teardrop with its point at tailX and a round head of radius r about headX. The first
  // curve ends at the top of the head, exactly where the half-circle starts (-90 degrees), and the
  // last one returns from the bottom to the tail, so the outline has no break.
  auto tear = [&](float headX, float r, float tailX, const Paint& p) {
    Path t;
    t.moveTo({tailX, cy});
    t.quadTo({headX - r, cy - r}, {headX, cy - r});
    t.arcTo({headX, cy}, r, -90, 180);
    t.quadTo({headX - r, cy + r}, {tailX, cy});
    t.close();
    c.fillPath(t, p);
  };
  tear(w * 0.72f, h * 0.34f, w * 0.12f, Paint::linear({0, 0}, {w, 0}, withA(e.outer, 0.9f), e.mid));
  // The inner drop is thinner, starts further forward and ends sooner than the outer one. At 64x32
  // it spans x = 19 to 54 within 8 to 57, which leaves a coloured rim all round.
  tear(w * 0.74f, h * 0.2f, w * 0.3f, Paint::linear({0, 0}, {w, 0}, withA(e.mid, 0.9f), e.core));
  c.fillCircle({w * 0.76f, cy}, h * 0.12f, pal::white);
}

// A horizontal beam that starts in a bright muzzle at the left and ends in a rounded tip.
void drawBeam(Canvas& c, const Energy& e, bool lightning) {
  const float w = c.width(), h = c.height(), cy = h / 2;
  // Both ends are inset by the height, not the width, so a thicker beam keeps its round ends on
  // the canvas. At 900x80 the muzzle is at 40 and the tip at 864; the tip circle of radius 33.6
  // then ends at 897.6.
  const float muzzleX = h * 0.5f, tipX = w - h * 0.45f;
  // Outer glow band with a gently wavy edge.
  std::vector<Vec2> top, bot;
  for (int i = 0; i <= 90; ++i) {
    const float x = muzzleX + (tipX - muzzleX) * i / 90.0f;
    // Added to the top edge and subtracted from the bottom one, so the band swells and narrows
    // evenly about the centre line. Its half height runs from 0.35 to 0.45 of h, which is 28 to 36
    // at h = 80.
    const float wave = std::sin(i * 0.8f) * h * 0.05f;
    top.push_back({x, cy - h * 0.40f + wave});
    bot.push_back({x, cy + h * 0.40f - wave});
  }
  std::vector<Vec2> band = top;
  // The bottom edge is appended backwards so that the outline runs once around the band. In
  // forward order it would cross itself.
  band.insert(band.end(), bot.rbegin(), bot.rend());
  c.fillPolygon(band, withA(e.outer, 0.55f));
  c.fillCircle({tipX, cy}, h * 0.42f, withA(e.outer, 0.55f));
  c.blur(h * 0.05f);
  const float mh = h * 0.58f;
  // The extra mh / 2 of length lets the rounded end reach past tipX. At 900x80 the body ends at
  // 887, and the thinner core below ends at 875, so colour still surrounds the core at the tip.
  c.fillRoundRect(muzzleX, cy - mh / 2, tipX - muzzleX + mh / 2, mh, mh / 2,
                  Paint::linear({0, cy - mh / 2}, {0, cy + mh / 2},
                                {{0, e.mid}, {0.5f, lighter(e.mid, 0.6f)}, {1, e.mid}}));
  const float ch = h * 0.28f;
  c.fillRoundRect(muzzleX, cy - ch / 2, tipX - muzzleX + ch / 2, ch, ch / 2, e.core);
  // Energy ripples along the beam.
  for (int k = 0; k < 2; ++k) {
    std::vector<Vec2> wave;
    for (int i = 0; i <= 160; ++i) {
      const float x = muzzleX + (tipX - muzzleX) * i / 160.0f;
      // The second ripple is shifted by half a turn, so the two mirror each other and cross along
      // the beam. Their swing of 0.2 h stays within the body's half height of 0.29 h.
      wave.push_back({x, cy + std::sin(i * 0.3f + k * 3.14f) * h * 0.2f});
    }
    c.stroke(wave, std::max(1.5f, h * 0.035f), withA(pal::white, 0.65f));
  }
  if (lightning) {
    // Crackling arcs leaping off a powered beam.
    for (int k = 0; k < 9; ++k) {
      // The offset of 0.3 keeps the first arc clear of the muzzle centre. At 900x110 the last arc
      // starts near x = 789 and is 88 long, so it ends near 877, still on the canvas.
      const float x0 = muzzleX + (tipX - muzzleX) * (k + 0.3f) / 9.0f;
      const float s = (k % 2) ? 1.0f : -1.0f;
      std::vector<Vec2> bolt;
      for (int j = 0; j <= 5; ++j) {
        const float jig = (j % 2 ? 1.0f : -1.0f) * h * 0.05f;
        // The jig alternates in sign while the distance from the centre line grows, giving a
        // zigzag that leaves the beam: it starts 0.15 h away, inside the body, and ends 0.40 h
        // away, outside it. Odd arcs go below the beam and even ones above.
        bolt.push_back({x0 + j * h * 0.16f, cy + s * (h * 0.2f + j * h * 0.03f + jig)});
      }
      c.stroke(bolt, std::max(2.0f, h * 0.035f), withA(pal::white, 0.95f));
    }
  }
  // Tip flare and the muzzle burst where the beam leaves the hands.
  c.glow({tipX + mh * 0.2f, cy}, h * 0.45f, withA(e.core, 0.8f));
  c.glow({muzzleX, cy}, h * 0.5f, withA(e.mid, 0.95f));
  // The outer radius is just under muzzleX, which is half of h, so the burst nearly touches the
  // left, top and bottom edges without being cut.
  c.fillPolygon(starPoints({muzzleX, cy}, h * 0.49f, h * 0.22f, 8, 0), withA(e.core, 0.95f));
  c.fillCircle({muzzleX, cy}, h * 0.26f, pal::white);
}

void drawShield(Pen& p) {
  const Vec2 c{110, 110};
  p.circle(c, 100,
           p.rad(c, 100,
                 {{0, withA(pal::cyan, 0.05f)},
                  {0.75f, withA(pal::cyan, 0.18f)},
                  {1, withA(pal::cyan, 0.5f)}}));
  // Hexagon cells, faint.
  for (int row = -4; row <= 4; ++row)
    for (int col = -4; col <= 4; ++col) {
      // Odd rows shift by half a cell to form a honeycomb. The test also holds for negative rows,
      // since -3 % 2 is -1, which counts as true.
      const Vec2 h{c.x + col * 26.0f + (row % 2 ? 13.0f : 0.0f), c.y + row * 22.5f};
      const float d = (h - c).length();
      // A cell reaches 14 from its centre, so the cutoff at 88 keeps its corners within 102, under
      // the rim ring that ends at 104.
      if (d > 88) continue;
      std::vector<Vec2> hex;
      hex.reserve(6);
      for (int i = 0; i < 6; ++i) hex.push_back(polar(h, 14, 30 + i * 60.0f));
      // Cells grow more visible outwards, from alpha 0.12 in the middle to 0.30 at distance 88,
      // which helps the flat disc read as a dome.
      p.stroke(hex, 1.4f, withA(pal::white, 0.12f + 0.18f * d / 88), true);
    }
  p.ring(c, 96, 104, p.rad(c, 104, withA(pal::white, 0.6f), withA(pal::cyan, 0.9f)));
  p.ring(c, 78, 90, withA(pal::white, 0.55f), 200, 60);
  p.circle({72, 66}, 9, withA(pal::white, 0.7f));
  p.ring(c, 102, 106, withA(pal::blueDeep, 0.7f));
}

void drawTele(Pen& p, Color halo, Color armA, Color armB) {
  const Vec2 c{80, 80};
  p.glow(c, 78, withA(halo, 0.55f));
  // Spiral arms.
  for (int arm = 0; arm < 4; ++arm) {
    std::vector<Vec2> s;
    for (int i = 0; i <= 40; ++i) {
      const float t = i / 40.0f;
      // Each arm winds out from radius 6 to 70 while turning 300 degrees, and the four start a
      // quarter turn apart. With half the stroke width added it reaches 73.5, inside the 80
      // available.
      s.push_back(polar(c, 6 + t * 64, arm * 90.0f + t * 300));
    }
    p.stroke(s, 7, withA(arm % 2 ? armA : armB, 0.85f));
    p.stroke(s, 2.5f, withA(pal::white, 0.9f));
  }
  p.glow(c, 28, withA(pal::white, 0.95f));
  for (int i = 0; i < 6; ++i) {
    // The radii cycle through 56, 64 and 72, so sparkles on opposite sides share a distance. The
    // furthest reaches 72 + 7 = 79, just inside the canvas.
    const Vec2 s = polar(c, 56 + (i % 3) * 8, i * 60.0f + 20);
    p.poly(starPoints(s, 7, 2.5f, 4), pal::white);
  }
}

void drawCoinFace(Pen& p, Vec2 c, float r) {
  p.circle(c, r, p.lin(c - Vec2{r, r}, c + Vec2{r, r}, pal::goldHi, pal::goldDeep));
  // The same diagonal as the rim but from dark to light, so the inner disc looks pressed in. The
  // thin ring painted last covers the seam between the two.
  p.circle(c, r * 0.74f, p.lin(c - Vec2{r, r}, c + Vec2{r, r}, pal::goldDeep, pal::gold));
  p.poly(starPoints(c, r * 0.5f, r * 0.22f, 5), pal::goldHi);
  p.ring(c, r * 0.74f, r * 0.8f, withA(darker(pal::goldDeep, 0.2f), 0.8f));
}

void drawCoin(Pen& p) {
  drawCoinFace(p, {20, 20}, 16.5f);
  p.ellipse({14, 12}, 4, 2.2f, withA(pal::white, 0.8f), -35);
  p.outline(2);
}

void drawCoinPile(Pen& p) {
  // Stack of coins lying flat, with two standing in front.
  const Paint edge = p.lin({0, 0}, {90, 0}, pal::goldDeep, pal::gold);
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 3 - row; ++i) {
      // Rows hold 3, 2 and 1 coins. Each is moved right by half the spacing of 20 and up by 14, so
      // a coin rests between the two below it: x = 26, 46, 66, then 36, 56, then 46.
      const Vec2 c{26 + i * 20.0f + row * 10.0f, 72 - row * 14.0f};
      // Painted 4 lower and before the face, so only a strip of it stays visible as the coin's
      // thickness.
      p.ellipse(c + Vec2{0, 4}, 16, 7, edge);
      p.ellipse(c, 16, 7, p.lin(c - Vec2{16, 7}, c + Vec2{16, 7}, pal::goldHi, pal::gold));
      p.ellipse(c, 10, 4, withA(pal::goldDeep, 0.6f));
    }
  drawCoinFace(p, {30, 58}, 15);
  drawCoinFace(p, {62, 54}, 17);
  p.outline(2.5f);
  // The glints come after the outline so that they get no ink edge.
  p.poly(starPoints({70, 20}, 9, 2.5f, 4), pal::white);
  p.poly(starPoints({20, 30}, 6, 2, 4), pal::white);
}

// A plump bean with an emblem; `paint` fills it.
void drawBean(Pen& p, float size, const Paint& fill, Color shade, int emblem) {
  // Scales this function's own numbers, which are laid out for a size of 50. The fill is not
  // scaled: the caller gives its gradient in final coordinates, as the 56-wide bean does with 6 to
  // 50.
  const float k = size / 50.0f;
  // A kidney: an ellipse lying on a slant, with a dent along its inner side.
  std::vector<Vec2> b;
  for (int i = 0; i < 72; ++i) {
    const float a = i * 5.0f * 3.14159f / 180.0f;
    // Only the half with a positive sine is dented; the clamp leaves the other half a plain
    // ellipse. At 90 degrees the full 7 comes off and y is 7, while at 60 degrees y is still about
    // 8.2, which makes the hollow.
    const float dent = std::pow(std::max(0.0f, std::sin(a)), 3.0f) * 7.0f;
    const Vec2 local{20 * std::cos(a), (14 - dent) * std::sin(a)};
    const float rot = -35 * 3.14159f / 180.0f;
    b.push_back(Vec2{25 + local.x * std::cos(rot) - local.y * std::sin(rot),
                     26 + local.x * std::sin(rot) + local.y * std::cos(rot)} *
                k);
  }
  auto v = [k](float x, float y) { return Vec2{x * k, y * k}; };
  p.poly(b, fill);
  p.ellipse(v(30, 33), 9 * k, 4 * k, withA(shade, 0.45f), -35);
  const Vec2 c = v(25, 25);
  const float r = 8.5f * k;
  // Emblem 0 is a heart, 1 a drop, and 2 a heart with a star. For 2 the heart shrinks to 0.7 and
  // moves down and left, making room for the star at the upper right.
  if (emblem == 0 || emblem == 2) {
    // Heart.
    const Vec2 hc = emblem == 2 ? c + Vec2{-4 * k, 2 * k} : c;
    const float hr = emblem == 2 ? r * 0.7f : r;
    p.circle(hc + Vec2{-hr * 0.45f, -hr * 0.2f}, hr * 0.5f, pal::white);
    p.circle(hc + Vec2{hr * 0.45f, -hr * 0.2f}, hr * 0.5f, pal::white);
    p.poly({hc + Vec2{-hr * 0.92f, 0}, hc + Vec2{hr * 0.92f, 0}, hc + Vec2{0, hr * 0.95f}},
           pal::white);
  }
  if (emblem == 1) {
    // Mana drop.
    p.circle(c + Vec2{0, r * 0.25f}, r * 0.6f, pal::white);
    // The base of 0.55 r on each side matches the circle's half width at this height, about 0.545
    // r, so the point runs into the round part without a step.
    p.poly({c + Vec2{-r * 0.55f, 0}, c + Vec2{0, -r}, c + Vec2{r * 0.55f, 0}}, pal::white);
  }
  if (emblem == 2) p.poly(starPoints(c + Vec2{5 * k, -4 * k}, r * 0.7f, r * 0.3f, 5), pal::white);
  p.ellipse(v(17, 21), 5 * k, 2.5f * k, withA(pal::white, 0.75f), -40);
  p.outline(2.2f);
}

void drawSpark(Canvas& c) {
  const Vec2 m{32, 32};
  c.glow(m, 30, withA(pal::white, 0.6f));
  c.fillPolygon(starPoints(m, 30, 5, 4, -90), pal::white);
  // Turned by 45 degrees and shorter, so its points fall between the long rays.
  c.fillPolygon(starPoints(m, 17, 4, 4, -45), withA(pal::white, 0.85f));
  c.fillCircle(m, 6, pal::white);
}

void drawSmoke(Pen& p) {
  // One gradient spans the whole cloud and all puffs share it. Overlapping circles therefore have
  // the same shade at the same height and merge without visible seams.
  const Paint puff =
      p.lin({0, 10}, {0, 90}, Color{0.93f, 0.93f, 0.96f, 1}, Color{0.6f, 0.6f, 0.68f, 1});
  for (auto [c, r] : std::vector<std::pair<Vec2, float>>{{{48, 56}, 28},
                                                         {{28, 60}, 18},
                                                         {{70, 60}, 19},
                                                         {{38, 36}, 20},
                                                         {{60, 34}, 18},
                                                         {{48, 24}, 14}})
    p.circle(c, r, puff);
  p.circle({40, 30}, 7, withA(pal::white, 0.6f));
  p.outline(2.5f, withA(pal::greyDeep, 0.9f));
}

void drawBall(Pen& p) {
  const Vec2 c{50, 50};
  const Color seg[] = {pal::red, pal::white, pal::blue, pal::gold, pal::green, pal::white};
  // Each wedge sweeps half a degree more than its 60, so the next one overlaps it and no hairline
  // gap shows between the colours.
  for (int i = 0; i < 6; ++i) p.pie(c, 44, -90 + i * 60.0f, 60.5f, seg[i]);
  p.circle(c, 9, pal::white);
  p.circle(c, 44, p.rad({36, 34}, 60, withA(pal::white, 0.0f), withA(pal::ink, 0.3f)));
  p.ellipse({34, 30}, 11, 6, withA(pal::white, 0.7f), -35);
  p.outline(3);
}

void drawStarToy(Pen& p) {
  const Vec2 c{50, 54};
  p.poly(starPoints(c, 46, 21, 5), p.lin({0, 8}, {0, 96}, pal::goldHi, pal::goldDeep));
  p.poly(starPoints(c, 34, 16, 5), withA(pal::goldHi, 0.5f));
  // A happy face.
  p.ellipse({42, 52}, 3.5f, 5, pal::ink);
  p.ellipse({58, 52}, 3.5f, 5, pal::ink);
  p.circle({43, 50}, 1.3f, pal::white);
  p.circle({59, 50}, 1.3f, pal::white);
  p.stroke({{43, 62}, {50, 66}, {57, 62}}, 2.6f, pal::ink);
  p.circle({36, 60}, 3.5f, withA({1, 0.4f, 0.4f, 1}, 0.5f));
  p.circle({64, 60}, 3.5f, withA({1, 0.4f, 0.4f, 1}, 0.5f));
  p.outline(3);
}

}  // namespace

// Names are the keys by which sprites are asked for, so renaming one here breaks its users. The
// lambdas capture nothing and can run at any later time. Where a Pen is used, its size equals the
// canvas side; change both together, along with the coordinates in the painter.
void registerEffectSprites(eng::RenderSystem& r) {
  r.registerSprite("skilufo", 48, 48, [](Canvas& c) {
    c.glow({24, 24}, 24, withA({1, 0.45f, 0.05f, 1}, 0.9f));
    c.fillCircle({24, 24}, 13, Paint::radial({20, 20}, 14, {1, 1, 0.7f, 1}, {1, 0.5f, 0.05f, 1}));
    // Straddles the edge of the disc of radius 13, covering it with a dark rim.
    c.ring({24, 24}, 12, 14, Color{0.75f, 0.2f, 0.02f, 1});
    c.fillCircle({20, 19}, 4, withA(pal::white, 0.9f));
  });
  r.registerSprite("norskill1", 64, 32, [](Canvas& c) { drawBolt(c, kBlue, false); });
  r.registerSprite("kaltorskill1", 80, 40, [](Canvas& c) { drawBolt(c, kGold, true); });
  r.registerSprite("norskill2", 48, 24, [](Canvas& c) { drawBolt(c, kBlue, false); });
  r.registerSprite("kaltorskill2", 48, 24, [](Canvas& c) { drawBolt(c, kGold, true); });
  r.registerSprite("norskill3", 900, 80, [](Canvas& c) { drawBeam(c, kBlue, false); });
  r.registerSprite("kaltorskill3", 900, 110, [](Canvas& c) { drawBeam(c, kGold, true); });
  r.registerSprite("effS", 220, 220, [](Canvas& c) {
    Pen p(c, 220);
    drawShield(p);
  });
  r.registerSprite("tele", 160, 160, [](Canvas& c) {
    Pen p(c, 160);
    drawTele(p, pal::purple, pal::cyan, {0.85f, 0.6f, 1, 1});
  });
  r.registerSprite("telekaltor", 160, 160, [](Canvas& c) {
    Pen p(c, 160);
    drawTele(p, pal::orange, pal::gold, {1, 0.98f, 0.8f, 1});
  });
  r.registerSprite("coin", 40, 40, [](Canvas& c) {
    Pen p(c, 40);
    drawCoin(p);
  });
  r.registerSprite("coinsbig", 90, 90, [](Canvas& c) {
    Pen p(c, 90);
    drawCoinPile(p);
  });
  r.registerSprite("daumau", 50, 50, [](Canvas& c) {
    Pen p(c, 50);
    drawBean(p, 50, p.rad({20, 16}, 36, {1, 0.55f, 0.5f, 1}, pal::redDeep), pal::redDeep, 0);
  });
  r.registerSprite("daumana", 50, 50, [](Canvas& c) {
    Pen p(c, 50);
    drawBean(p, 50, p.rad({20, 16}, 36, {0.6f, 0.85f, 1, 1}, pal::blueDeep), pal::blueDeep, 1);
  });
  r.registerSprite("dau", 56, 56, [](Canvas& c) {
    Pen p(c, 56);
    drawBean(p, 56,
             p.lin({6, 6}, {50, 50},
                   {{0, {1, 0.5f, 0.7f, 1}}, {0.5f, pal::purple}, {1, {0.3f, 0.7f, 1, 1}}}),
             pal::purpleDeep, 2);
  });
  r.registerSprite("spark", 64, 64, drawSpark);
  r.registerSprite("ring", 128, 128, [](Canvas& c) {
    c.glow({64, 64}, 63, withA(pal::white, 0.0f));
    // Gradient stops are fractions of the radius 62, and the ring starts at 48 / 62 = 0.77. The
    // visible part thus goes from faint at the inner edge to full white near radius 56, then fades
    // slightly.
    c.ring({64, 64}, 48, 62,
           Paint::radial({64, 64}, 62,
                         {{0, withA(pal::white, 0)},
                          {0.78f, withA(pal::white, 0.2f)},
                          {0.9f, pal::white},
                          {1, withA(pal::white, 0.6f)}}));
  });
  r.registerSprite("flash", 128, 128, [](Canvas& c) { c.glow({64, 64}, 64, pal::white); });
  // The hurt vignette: clear in the middle, red towards the edges; drawn stretched over the screen.
  r.registerSprite("vignette", 160, 90, [](Canvas& c) {
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 160; ++x) {
        // Samples pixel centres and scales each axis to run from -1 to 1, so equal distances form
        // ellipses that fit the wide picture.
        const float dx = (x + 0.5f - 80) / 80, dy = (y + 0.5f - 45) / 45;
        const float d = std::sqrt(dx * dx + dy * dy);
        // Clear up to a distance of 0.55 and full from 1.15 on. The middle of the left edge, at
        // about 0.99, gives t = 0.74 and an alpha near 0.83; the corners, at about 1.4, are
        // clamped to 1.
        const float t = std::clamp((d - 0.55f) / 0.6f, 0.0f, 1.0f);
        // The smooth curve is flat at both ends, so no border shows where the red begins.
        c.setPixel(x, y, {0.85f, 0.04f, 0.04f, t * t * (3 - 2 * t)});
      }
  });
  r.registerSprite("smoke", 96, 96, [](Canvas& c) {
    Pen p(c, 96);
    drawSmoke(p);
  });
  r.registerSprite("particle", 16, 16, [](Canvas& c) {
    c.glow({8, 8}, 8, pal::white);
    c.fillCircle({8, 8}, 3, pal::white);
  });
  r.registerSprite("ball", 100, 100, [](Canvas& c) {
    Pen p(c, 100);
    drawBall(p);
  });
  r.registerSprite("toy", 100, 100, [](Canvas& c) {
    Pen p(c, 100);
    drawStarToy(p);
  });
}

}  // namespace art
