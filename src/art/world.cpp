// Opponents and the hero's dragon. Opponents face left (they fly in from the right), the dragon
// faces right (it flies out from the hero).
#include <cmath>

#include "art/glyphs.h"
#include "art/style.h"
#include "engine/render/render_system.h"

namespace art {

namespace {

void eye(Pen& p, Vec2 c, float r, Color iris, Vec2 look, bool angry, float browTilt) {
  p.ellipse(c, r, r * 1.15f, pal::white);
  p.circle(c + look * (r * 0.35f), r * 0.55f, iris);
  p.circle(c + look * (r * 0.4f), r * 0.28f, pal::ink);
  p.circle(c + Vec2{-r * 0.25f, -r * 0.35f} + look * (r * 0.3f), r * 0.18f, pal::white);
  if (angry)
    p.line(c + Vec2{-r * 1.1f, -r * 1.2f - browTilt}, c + Vec2{r * 1.1f, -r * 1.2f + browTilt},
           r * 0.45f, pal::ink);
}

// ------------------------------------------------------------------------------------------
// enemy1: small flying red imp

void drawImp(Pen& p) {
  // Bat wings behind, sweeping back (right) and up.
  const Paint wing = p.lin({50, 10}, {90, 50}, Color{0.55f, 0.12f, 0.35f, 1}, pal::redDeep);
  p.poly({{52, 40}, {70, 10}, {92, 14}, {84, 30}, {92, 40}, {78, 46}, {80, 58}, {60, 54}}, wing);
  // The second wing takes one flat colour, read from the gradient at (60, 30) and darkened, so it
  // stands apart from the shaded wing it overlaps.
  p.poly({{44, 40}, {40, 14}, {54, 18}, {60, 38}}, darker(wing.at(60, 30), 0.1f));
  p.stroke({{56, 42}, {72, 16}}, 1.6f, withA(pal::ink, 0.5f));
  p.stroke({{58, 46}, {84, 32}}, 1.6f, withA(pal::ink, 0.5f));
  // Tail with an arrow tip.
  p.stroke({{62, 70}, {76, 78}, {84, 72}, {88, 62}}, 4, pal::redDeep);
  p.poly({{82, 62}, {88, 52}, {94, 64}}, pal::redDeep);
  // Horns.
  const Paint horn = p.lin({0, 10}, {0, 32}, pal::cream, Color{0.85f, 0.75f, 0.55f, 1});
  // The base corners of both horns lie inside the body circle, which is painted next and hides
  // them. Moving the horns after the body would show their cut ends.
  p.poly({{30, 34}, {20, 12}, {40, 28}}, horn);
  p.poly({{50, 28}, {58, 8}, {62, 34}}, horn);
  // Body: a round imp with a lighter belly.
  p.circle({44, 54}, 27, p.rad({36, 44}, 34, lighter(pal::red, 0.35f), pal::redDeep));
  p.ellipse({40, 66}, 14, 10, withA({1, 0.6f, 0.5f, 1}, 0.6f));
  // Claws reaching forward (left).
  p.stroke({{24, 70}, {14, 74}, {10, 70}}, 4.5f, pal::red);
  p.stroke({{36, 78}, {30, 88}, {24, 88}}, 4.5f, pal::red);
  // Face: one big angry eye and a fanged grin, looking left.
  eye(p, {32, 48}, 9, {1, 0.8f, 0.1f, 1}, {-1, 0.2f}, true, 3);
  p.poly({{20, 62}, {44, 60}, {38, 70}, {24, 70}}, pal::ink);
  p.poly({{24, 62}, {27, 67}, {30, 62}}, pal::white);
  p.poly({{35, 61}, {38, 66}, {41, 61}}, pal::white);
  // The outline comes after the last shape, so that it wraps the finished figure and not a part of
  // it. The other painters here keep the same order.
  p.outline(3);
}

// ------------------------------------------------------------------------------------------
// enemy2: green armoured beetle

void drawBeetle(Pen& p) {
  // Buzzing wings behind the shell.
  p.ellipse({74, 26}, 26, 12, withA({0.85f, 1, 0.9f, 1}, 0.55f), -25);
  p.ellipse({62, 22}, 22, 10, withA({0.85f, 1, 0.9f, 1}, 0.45f), -40);
  // Legs.
  for (int i = 0; i < 3; ++i) {
    // The legs start at x = 42, 62 and 82, and the feet land 16 units further left. The upper ends
    // at y 78 fall inside the shell ellipse, which is painted afterwards and covers them.
    const float x = 42 + i * 20;
    p.stroke({{x, 78}, {x - 8, 92}, {x - 16, 96}}, 4.5f, pal::greenDeep);
  }
  // Shell.
  p.ellipse({64, 60}, 38, 30, p.rad({52, 44}, 44, lighter(pal::green, 0.35f), pal::greenDeep));
  p.stroke({{30, 56}, {64, 48}, {100, 58}}, 3, withA(pal::ink, 0.8f));
  for (int i = 0; i < 3; ++i)
    p.ring({64, 62}, 14.0f + i * 9, 15.5f + i * 9, withA(pal::greenDeep, 0.7f), 200, 140);
  p.circle({76, 70}, 5, withA(pal::gold, 0.9f));
  p.circle({56, 72}, 4, withA(pal::gold, 0.9f));
  p.ellipse({52, 40}, 12, 5, withA(pal::white, 0.45f), -15);
  // Head with mandibles and a glowing eye, facing left.
  p.circle({26, 64}, 17,
           p.rad({22, 58}, 20, Color{0.25f, 0.55f, 0.3f, 1}, Color{0.08f, 0.28f, 0.12f, 1}));
  p.poly({{14, 60}, {2, 52}, {4, 62}, {10, 64}}, pal::cream);
  p.poly({{14, 72}, {2, 80}, {6, 70}, {10, 68}}, pal::cream);
  // The glow goes down first, and the bright disc and the white glint then sit on top of it. In
  // the opposite order the halo would wash over the eye.
  p.glow({20, 60}, 9, withA({1, 0.3f, 0.2f, 1}, 0.8f));
  p.circle({20, 60}, 4.5f, Color{1, 0.35f, 0.15f, 1});
  p.circle({19, 59}, 1.6f, pal::white);
  // Antenna.
  p.stroke({{24, 48}, {18, 32}, {8, 28}}, 2.5f, pal::greenDeep);
  p.circle({8, 28}, 3, pal::gold);
  p.outline(3);
}

// ------------------------------------------------------------------------------------------
// enemy3: purple heavy golem head

void drawGolem(Pen& p) {
  // The middle stop at 0.6 of the radius 80 puts the plain purple 48 units from the light spot;
  // beyond that the stone darkens towards the edge.
  const Paint stone = p.rad(
      {52, 44}, 80, {{0, lighter(pal::purple, 0.3f)}, {0.6f, pal::purple}, {1, pal::purpleDeep}});
  p.poly({{24, 22},
          {60, 10},
          {104, 18},
          {120, 50},
          {118, 96},
          {100, 120},
          {40, 122},
          {14, 100},
          {10, 56}},
         stone);
  // Crystals growing from the top.
  p.poly({{54, 16}, {60, 5}, {68, 15}}, pal::cyan);
  p.poly({{70, 15}, {82, 6}, {84, 18}}, lighter(pal::cyan, 0.3f));
  p.poly({{38, 20}, {36, 9}, {48, 17}}, pal::cyan);
  // Cracks.
  p.stroke({{90, 22}, {84, 36}, {92, 46}}, 2.5f, withA(pal::purpleDeep, 0.9f));
  p.stroke({{112, 70}, {100, 78}, {104, 92}}, 2.5f, withA(pal::purpleDeep, 0.9f));
  p.stroke({{20, 92}, {30, 98}}, 2.5f, withA(pal::purpleDeep, 0.9f));
  // Heavy brow ridge.
  p.poly({{12, 50}, {80, 40}, {86, 56}, {14, 64}}, darker(pal::purple, 0.3f));
  // Glowing eyes under the brow, looking left.
  for (Vec2 e : {Vec2{30, 64}, Vec2{64, 60}}) {
    // The halo, eye and pupil are painted after the brow, so the light spills onto the ridge. The
    // pupil sits 3 units left of the eye's centre, which gives the look to the left.
    p.glow(e, 15, withA({1, 0.35f, 0.9f, 1}, 0.9f));
    p.ellipse(e, 9, 5, Color{1, 0.95f, 0.5f, 1});
    p.circle(e + Vec2{-3, 0}, 2.5f, pal::ink);
  }
  // Jaw: a dark jagged mouth with square teeth.
  p.poly({{18, 88}, {86, 84}, {80, 106}, {26, 108}}, Color{0.15f, 0.05f, 0.2f, 1});
  for (int i = 0; i < 5; ++i) {
    // Five pairs of teeth start at x = 24, 36, 48, 60 and 72. The upper row climbs from y 86 to
    // 84.4, because the mouth's top edge also rises to the right; the lower row is set 2 units
    // further right.
    const float x = 24 + i * 12;
    p.rect(x, 86 - i * 0.4f, 8, 7, pal::cream);
    p.rect(x + 2, 100, 7, 6, pal::cream);
  }
  // Rim light on the right side.
  p.stroke({{104, 20}, {120, 50}, {118, 96}}, 3, withA(lighter(pal::purple, 0.6f), 0.7f));
  p.outline(3.5f);
}

// ------------------------------------------------------------------------------------------
// Boss: a horned demon in three looks

struct BossLook {
  // light and deep shade the head, main colours the chest and ears, and eye serves the irises,
  // their glow and the forehead gem. horn colours the horns of kinds 0 and 2. The rows of kBoss
  // fill these fields by position, so a change of order here must be made there too.
  Color main, deep, light, eye, horn;
  int kind;  // 0 horns, 1 ice crystals, 2 toxic drips
};

// The row index ties a look to its sprites: registerWorldSprites() pairs rows 0, 1 and 2 with the
// names ending in a, b and c. Swapping rows swaps the bosses under those names.
const BossLook kBoss[3] = {
    {{0.90f, 0.20f, 0.18f, 1},
     {0.50f, 0.05f, 0.10f, 1},
     {1, 0.55f, 0.45f, 1},
     {1, 0.85f, 0.1f, 1},
     {0.25f, 0.12f, 0.12f, 1},
     0},
    {{0.35f, 0.70f, 0.98f, 1},
     {0.10f, 0.25f, 0.60f, 1},
     {0.80f, 0.95f, 1, 1},
     {0.3f, 1, 1, 1},
     {0.85f, 0.97f, 1, 1},
     1},
    {{0.45f, 0.85f, 0.20f, 1},
     {0.12f, 0.38f, 0.10f, 1},
     {0.85f, 1, 0.5f, 1},
     {1, 0.3f, 0.9f, 1},
     {0.30f, 0.22f, 0.35f, 1},
     2},
};

// Paints a boss in 220x220 units, back to front: horns, chest, pads, head, face, then the extras
// of its kind. It serves both the boss's own sprite and the picture on the card, so a change here
// shows in both.
void drawBoss(Pen& p, const BossLook& L) {
  const Paint skin = p.rad({90, 80}, 120, L.light, L.deep);
  // Horns or crystals behind the head.
  if (L.kind == 0) {
    // Each horn is two curves: out to the tip along one edge and back along the other. The left
    // one leaves (66, 66), bends through (20, 52) to its tip at (26, 12) and returns to (84, 52).
    // Both of its base points lie inside the head ellipse, which is painted later and hides the
    // join.
    Path h1;
    h1.moveTo({66, 66}).quadTo({20, 52}, {26, 12}).quadTo({40, 42}, {84, 52}).close();
    Path h2;
    h2.moveTo({150, 60}).quadTo({196, 46}, {188, 10}).quadTo({178, 40}, {132, 50}).close();
    const Paint hp = p.lin({0, 6}, {0, 64}, L.horn, pal::cream);
    p.fill(h1, hp);
    p.fill(h2, hp);
  } else if (L.kind == 1) {
    const Paint ice = p.lin({0, 0}, {0, 80}, pal::white, L.main);
    p.poly({{60, 70}, {40, 12}, {82, 54}}, ice);
    p.poly({{84, 50}, {96, 6}, {110, 48}}, ice);
    p.poly({{112, 48}, {134, 8}, {138, 56}}, ice);
    p.poly({{140, 60}, {182, 16}, {160, 72}}, ice);
  } else {
    const Paint hp = p.lin({0, 0}, {0, 60}, lighter(L.horn, 0.3f), L.horn);
    p.poly({{72, 58}, {54, 14}, {90, 50}}, hp);
    p.poly({{130, 50}, {162, 12}, {150, 60}}, hp);
    p.poly({{100, 44}, {108, 8}, {118, 46}}, hp);
  }
  // Shoulders with spiked pads.
  // A rounded chest that closes inside the picture, so the outline wraps the whole boss.
  p.ellipse({110, 180}, 90, 33, p.lin({0, 150}, {0, 214}, L.main, L.deep));
  // The chest ends at y = 180 + 33 = 213 and this shade at 210, which leaves 7 units below for the
  // outline of 4. A lower chest would run into the edge of the picture and break the line.
  p.ellipse({110, 196}, 40, 14, withA(darker(L.deep, 0.2f), 0.6f));
  const Paint pad = p.lin({0, 140}, {0, 200}, pal::grey, pal::greyDeep);
  p.ellipse({36, 172}, 30, 24, pad);
  p.ellipse({184, 172}, 30, 24, pad);
  // The spikes are painted after the pads, with their bases overlapping them, so they seem to grow
  // out of the metal.
  p.poly({{20, 160}, {10, 136}, {34, 152}}, pal::cream);
  p.poly({{40, 152}, {44, 128}, {54, 154}}, pal::cream);
  p.poly({{200, 160}, {212, 136}, {188, 152}}, pal::cream);
  p.poly({{178, 152}, {174, 128}, {166, 154}}, pal::cream);
  // Head.
  p.ellipse({108, 104}, 64, 58, skin);
  // Ears.
  p.poly({{48, 94}, {22, 80}, {48, 112}}, L.main);
  p.poly({{166, 92}, {196, 78}, {168, 112}}, L.main);
  // Eyes: glowing, angled, looking left at the hero.
  for (Vec2 e : {Vec2{80, 96}, Vec2{132, 94}}) {
    // Inside the white, the iris is set 4 units to the left and the pupil 5. The iris then reaches
    // 4 + 7 = 11 units from the centre, still within the half-width of 14.
    p.glow(e, 22, withA(L.eye, 0.7f));
    p.ellipse(e, 14, 10, pal::white);
    p.circle(e + Vec2{-4, 1}, 7, L.eye);
    p.circle(e + Vec2{-5, 1}, 3.5f, pal::ink);
  }
  // The brows must follow the eyes, since they cut off their tops and so make the scowl. The left
  // eye starts at y 86, while the brow's lower edge passes x 80 at y 89.5 and hides the upper 3.5
  // units. The inner ends are lower than the outer ones.
  p.poly({{60, 76}, {100, 86}, {98, 94}, {58, 84}}, darker(L.deep, 0.3f));
  p.poly({{116, 86}, {156, 74}, {158, 82}, {118, 94}}, darker(L.deep, 0.3f));
  // Mouth with fangs.
  p.poly({{70, 126}, {146, 124}, {136, 148}, {108, 156}, {80, 148}}, Color{0.2f, 0.02f, 0.05f, 1});
  // The tongue goes on before the fangs and small teeth, so that they lie in front of it wherever
  // they overlap.
  p.ellipse({108, 146}, 16, 6, Color{0.85f, 0.25f, 0.35f, 1});
  p.poly({{76, 127}, {84, 142}, {90, 127}}, pal::white);
  p.poly({{126, 126}, {132, 142}, {140, 125}}, pal::white);
  // Four small teeth, each 8 wide, fill x 94 to 126, from just right of the left fang to the start
  // of the right one. The 8.0f keeps the sums in float; an int computed from i would be a
  // narrowing error inside the braces.
  for (int i = 0; i < 4; ++i)
    p.poly({{94 + i * 8.0f, 127}, {98 + i * 8.0f, 134}, {102 + i * 8.0f, 127}}, pal::white);
  // Forehead gem.
  p.poly({{108, 56}, {118, 68}, {108, 78}, {98, 68}},
         p.lin({98, 56}, {118, 78}, pal::white, L.eye));
  // Extras for two of the kinds, painted over the finished face; kind 0 has none. Frost is three
  // spokes of 10 units from one point, at 0, 60 and 120 degrees.
  if (L.kind == 1) {
    // Frost on the cheeks.
    for (Vec2 c : {Vec2{62, 126}, Vec2{156, 122}})
      for (int i = 0; i < 3; ++i) p.line(c, polar(c, 10, i * 60.0f), 2, withA(pal::white, 0.8f));
  } else if (L.kind == 2) {
    // Toxic drips from the jaw.
    p.poly({{96, 150}, {100, 172}, {104, 152}}, L.light);
    // The disc is centred on the tip of the drip above it and rounds it into a drop.
    p.circle({100, 172}, 4, L.light);
    p.poly({{122, 148}, {125, 164}, {128, 148}}, L.light);
    p.circle({125, 165}, 3, L.light);
    for (Vec2 c : {Vec2{70, 60}, Vec2{150, 142}, Vec2{60, 140}})
      p.circle(c, 5, withA(L.light, 0.7f));
  }
  p.outline(4);
}

// Paints the card in 400x300 units. The order matters: background and rays, then the cut to the
// rounded shape, then boss, lettering and frame. The cut scales the alpha of whatever is on the
// canvas by then, so anything meant to escape it must be painted later.
void drawBossCard(Canvas& c, const BossLook& L) {
  Pen p(c, 400, 300);
  // A bursting card: rays in the boss's colour, the boss big in front, "BOSS!" below.
  p.rrect(6, 6, 388, 288, 26, p.rad({200, 130}, 240, lighter(L.main, 0.1f), darker(L.deep, 0.4f)));
  // Sixteen rays, 22.5 degrees apart, close the circle; each is 10 degrees wide, which leaves gaps
  // of 12.5. Their length of 300 exceeds the 262 units from the centre to the farthest corner, so
  // they run past the card and need the cut below.
  for (int i = 0; i < 16; ++i) {
    const float a = i * 22.5f;
    p.poly({{200, 130}, polar({200, 130}, 300, a - 5), polar({200, 130}, 300, a + 5)},
           withA(lighter(L.main, 0.5f), 0.25f));
  }
  // Keep the rays inside the rounded card.
  Canvas mask(c.width(), c.height());
  // The mask repeats the card's rounded rectangle. The canvas works in pixels, so the units go
  // through p.s() here; both sets of numbers must change together.
  mask.fillRoundRect(p.s(6), p.s(6), p.s(388), p.s(288), p.s(26), pal::white);
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const float m = mask.pixel(x, y).a;
      // Pixels fully inside the mask are left alone. Outside it the alpha becomes 0, and on the
      // rim it shrinks in proportion: a pixel covered by half keeps half its alpha, which keeps
      // the edge smooth.
      if (m < 1) {
        Color px = c.pixel(x, y);
        px.a *= m;
        c.setPixel(x, y, px);
      }
    }
  Canvas boss(220, 220);
  // The boss gets a canvas of its own because drawBoss() ends with an outline, which has to wrap
  // the boss alone and not the card. Its 220 pixels are then scaled by p.k() to match the card's
  // units.
  Pen bp(boss, 220);
  drawBoss(bp, L);
  c.blitTransformed(boss, p.p({200, 128}), p.k() * 1.0f);
  // The width is measured in card units with the same height and weight as the passes below, so
  // half of it on either side of x 200 centres the word. Change 58 or 13 here and in those calls
  // together.
  const float w = strokeTextWidth("BOSS!", 58, 13);
  const float x = 200 - w / 2, y = 226;
  const float wt = p.s(13);
  // Four passes build the letters from the bottom up: a shifted shadow, the ink, the gold gradient
  // and a thin highlight. The last argument falls from 19 to 12 to 3, so the darker layers remain
  // visible around the brighter ones. Positions are converted with p.s(), but the gradient is made
  // by the Pen and takes y in card units.
  strokeText(c, "BOSS!", p.s(x + 3), p.s(y + 4), p.s(58), wt, withA(pal::ink, 0.8f), p.s(19));
  strokeText(c, "BOSS!", p.s(x), p.s(y), p.s(58), wt, pal::ink, p.s(19));
  strokeText(c, "BOSS!", p.s(x), p.s(y), p.s(58), wt,
             p.lin({0, y}, {0, y + 58}, pal::goldHi, pal::orange), p.s(12));
  strokeText(c, "BOSS!", p.s(x - 1), p.s(y - 1.5f), p.s(58), wt, withA(pal::white, 0.5f), p.s(3));
  // The frame follows the card's own edge and is painted last, covering the cut rim and whatever
  // reaches it. The gold line runs 6 units further in, with a smaller corner radius to suit.
  p.rrectStroke(6, 6, 388, 288, 26, 6, pal::ink);
  p.rrectStroke(12, 12, 376, 276, 21, 3, withA(pal::goldHi, 0.8f));
}

// ------------------------------------------------------------------------------------------
// ufo1

void drawUfo(Pen& p) {
  // Tractor glow under the saucer.
  p.ellipse({80, 74}, 34, 10, withA(pal::cyan, 0.35f));
  // Glass dome with a little alien.
  p.circle({80, 38}, 28,
           p.rad({70, 26}, 34, withA({0.85f, 1, 1, 1}, 0.85f), withA(pal::cyan, 0.55f)));
  p.circle({80, 38}, 12, Color{0.5f, 0.9f, 0.35f, 1});
  p.ellipse({74, 36}, 4, 5.5f, pal::ink);
  p.ellipse({86, 36}, 4, 5.5f, pal::ink);
  p.circle({73, 34}, 1.3f, pal::white);
  p.circle({85, 34}, 1.3f, pal::white);
  // The glare comes after the alien, which puts the creature behind glass. The saucer painted next
  // covers the bottom of the dome, which reaches down to y 66.
  p.ellipse({70, 24}, 8, 4, withA(pal::white, 0.7f), -30);
  // Saucer.
  p.ellipse({80, 58}, 76, 20,
            p.lin({0, 40}, {0, 78}, {{0, pal::white}, {0.4f, pal::grey}, {1, pal::greyDeep}}));
  p.ellipse({80, 52}, 60, 8, withA(pal::white, 0.5f));
  // Rim lights.
  const Color lights[] = {pal::red, pal::gold, pal::green, pal::cyan, pal::gold, pal::red};
  for (int i = 0; i < 6; ++i) {
    // The lamps sit at x = 22, 45, 68, 91, 114 and 137. The two outer ones are raised by 3 units
    // to follow the curve of the rim. The loop bound must match the number of colours in lights.
    const Vec2 c{22 + i * 23.0f, 62 + (i == 0 || i == 5 ? -3.0f : 0.0f)};
    p.glow(c, 7, withA(lights[i], 0.8f));
    p.circle(c, 3.5f, lighter(lights[i], 0.3f));
  }
  p.outline(3);
}

// ------------------------------------------------------------------------------------------
// Naga: the summoned serpent dragon, flying right

Vec2 nagaSpine(float t) {
  // t 0 = tail tip (left), 1 = neck (right).
  return {16 + t * 190, 82 + std::sin(t * 6.28f * 1.1f + 0.6f) * 34 * (1 - t * 0.35f)};
}

// Paints the dragon from the back fins to the whiskers. Fins, body, belly and legs take their
// places from nagaSpine(), so changing that curve moves them together; the tail tuft and the head
// have fixed positions and must be fitted to its ends by hand.
void drawNaga(Pen& p) {
  const Color body = {0.15f, 0.78f, 0.62f, 1}, bodyDeep = {0.05f, 0.40f, 0.38f, 1};
  const Color belly = {1, 0.9f, 0.5f, 1}, mane = {1, 0.50f, 0.12f, 1};
  // Back fins along the spine.
  for (int i = 1; i < 12; ++i) {
    const float t = i / 12.0f;
    const Vec2 a = nagaSpine(t), b = nagaSpine(t + 0.03f);
    // The fin's base lies 0.6r above the spine and its tip 1.7r. Halfway along, r is 14.5, so the
    // tip stands 24.7 units up while the body's radius is 14.5: the discs painted next hide the
    // base and leave about 10 units showing.
    const float r = 6 + t * 17;
    p.poly({a + Vec2{-6, -r * 0.6f}, a + Vec2{2, -r * 1.7f}, b + Vec2{6, -r * 0.6f}}, mane);
  }
  // Body: discs along the curve, thin at the tail.
  for (int i = 0; i <= 120; ++i) {
    const float t = i / 120.0f;
    // The centres advance about 1.6 units in x while the radius grows from 5 to 24, so the discs
    // merge into a smooth tube. The gradient is tied to canvas height 40 to 130, not to the disc;
    // shading per disc would show up as bands.
    p.circle(nagaSpine(t), 5 + t * 19, p.lin({0, 40}, {0, 130}, body, bodyDeep));
  }
  // Belly scales.
  for (int i = 4; i < 30; ++i) {
    const float t = i / 30.0f;
    // 5 + t * 19 is the body radius from the loop above, so the scales sit half a radius below the
    // spine. Keep the two formulas equal.
    const Vec2 c = nagaSpine(t) + Vec2{0, (5 + t * 19) * 0.5f};
    p.ellipse(c, 3 + t * 5, 2 + t * 4, belly);
  }
  // Tail tuft.
  p.poly({{14, 80}, {0, 66}, {4, 84}, {0, 100}, {16, 92}}, mane);
  // Legs with claws.
  for (float t : {0.35f, 0.75f}) {
    const Vec2 c = nagaSpine(t);
    p.stroke({c, c + Vec2{6, 18}, c + Vec2{14, 22}}, 5, bodyDeep);
    p.stroke({c + Vec2{14, 22}, c + Vec2{18, 20}}, 2, pal::cream);
  }
  // Head.
  const Vec2 h{222, 74};
  // Maps head coordinates to the picture: scaled by 1.2 around h. The snout point {58, 6} becomes
  // (291.6, 81.2), which leaves 8.4 units to the right edge for the two outlines of 3 and 5. Radii
  // and line widths do not pass through H, so a new scale must be applied to them separately.
  auto H = [h](Vec2 v) { return h + v * 1.2f; };
  p.poly({H({-26, 20}), H({-30, -10}), H({-12, -22}), H({24, -16}), H({56, -4}), H({58, 6}),
          H({30, 10}), H({0, 24})},
         p.lin(H({0, -22}), H({0, 24}), lighter(body, 0.3f), bodyDeep));
  // Open jaw.
  p.poly({H({0, 14}), H({30, 12}), H({52, 22}), H({20, 30}), H({-6, 28})}, bodyDeep);
  p.poly({H({8, 12}), H({46, 8}), H({44, 20})}, Color{0.8f, 0.15f, 0.2f, 1});
  p.poly({H({30, 9}), H({34, 16}), H({38, 9})}, pal::white);
  p.poly({H({44, 7}), H({48, 14}), H({50, 6})}, pal::white);
  // Horns and mane.
  p.poly({H({-10, -18}), H({-44, -40}), H({-2, -24})}, pal::gold);
  p.poly({H({2, -20}), H({-22, -52}), H({12, -22})}, pal::goldHi);
  p.poly({H({-28, -6}), H({-56, -18}), H({-44, 0}), H({-60, 8}), H({-28, 14})}, mane);
  // Eye.
  p.glow(H({8, -8}), 10, withA(pal::goldHi, 0.9f));
  p.ellipse(H({8, -8}), 7, 5.4f, Color{1, 0.95f, 0.3f, 1});
  p.ellipse(H({9, -8}), 1.8f, 4, pal::ink);
  // Whiskers trailing back.
  p.stroke({H({50, 0}), H({36, 26}), H({10, 44}), H({-14, 48})}, 2.4f, pal::goldHi);
  p.stroke({H({48, -6}), H({30, -30}), H({4, -40})}, 2.4f, pal::goldHi);
  // The ink line comes first, so that the cyan one wraps around it; swapped, the ink would enclose
  // the glow.
  p.outline(3);
  // A faint magic glow around the whole dragon.
  p.outline(5, withA(pal::cyan, 0.35f));
}

}  // namespace

// Registers each painter under its sprite name and size. The Pen gets the same numbers as the
// registration, because the painters' coordinates are written for exactly that space; changing one
// size alone would shift or crop the drawing.
void registerWorldSprites(eng::RenderSystem& r) {
  r.registerSprite("enemy1", 96, 96, [](Canvas& c) {
    Pen p(c, 96);
    drawImp(p);
  });
  r.registerSprite("enemy2", 110, 110, [](Canvas& c) {
    Pen p(c, 110);
    drawBeetle(p);
  });
  r.registerSprite("enemy3", 130, 130, [](Canvas& c) {
    Pen p(c, 130);
    drawGolem(p);
  });
  const char* boss[3] = {"boss1a", "boss1b", "boss1c"};
  const char* card[3] = {"bosspic1a", "bosspic1b", "bosspic1c"};
  for (int i = 0; i < 3; ++i) {
    // i is captured by value, so the painter keeps its own row number even when it runs after the
    // loop has ended.
    r.registerSprite(boss[i], 220, 220, [i](Canvas& c) {
      Pen p(c, 220);
      drawBoss(p, kBoss[i]);
    });
    r.registerSprite(card[i], 400, 300, [i](Canvas& c) { drawBossCard(c, kBoss[i]); });
  }
  r.registerSprite("ufo1", 160, 90, [](Canvas& c) {
    Pen p(c, 160, 90);
    drawUfo(p);
  });
  r.registerSprite("Naga", 300, 150, [](Canvas& c) {
    Pen p(c, 300, 150);
    drawNaga(p);
  });
}

}  // namespace art
