// HUD, buttons, panels and the logo. Buttons are glossy with a darker lip at the bottom and the
// ink outline; panels are dark so white labels read on them.
#include <cmath>

#include "art/glyphs.h"
#include "art/style.h"
#include "art/ui_icons.h"
#include "engine/render/render_system.h"

namespace art {

namespace {

// A glossy pill: body gradient, darker lip, highlight band, ink outline.
void pill(Canvas& c, Color top, Color bottom, float inset) {
  const float w = c.width(), h = c.height();
  // A 260x90 button with inset 4 gets a body of 252x82 and a corner radius of about 34.
  const float x = inset, y = inset, bw = w - 2 * inset, bh = h - 2 * inset, r = bh * 0.42f;
  // The lip goes down first and reaches the full height; the body above it stops at 90 percent, so
  // about 8 pixels of dark edge stay visible on a button 90 high.
  c.fillRoundRect(x, y + bh * 0.06f, bw, bh * 0.94f, r, darker(bottom, 0.35f));
  c.fillRoundRect(x, y, bw, bh * 0.9f, r, Paint::linear({0, y}, {0, y + bh * 0.9f}, top, bottom));
  // The highlight's gradient ends at 0.42 of the height, exactly where the band does (0.08 +
  // 0.34), so it has nearly faded out at its lower edge.
  c.fillRoundRect(x + bh * 0.12f, y + bh * 0.08f, bw - bh * 0.24f, bh * 0.34f, r * 0.7f,
                  Paint::linear({0, y}, {0, y + bh * 0.42f}, withA(pal::white, 0.55f),
                                withA(pal::white, 0.08f)));
  // Last, so that one rim encloses lip and body together. The inset is what leaves room for it:
  // about 3.2 pixels at height 90.
  c.outline(pal::ink, std::max(2.5f, h / 28));
}

// A glossy round button base.
void roundBase(Canvas& c, Color light, Color deep, float inset) {
  // Size and centre both come from the width, so the canvas must be square.
  const float w = static_cast<float>(c.width());
  const Vec2 m{w / 2, w / 2};
  const float r = w / 2 - inset;
  // The dark disc sits 5 percent lower and is slightly larger than the face. At width 120 with
  // inset 5 it shows about 5 pixels below the face and nothing at the top.
  c.fillCircle(m + Vec2{0, r * 0.05f}, r, darker(deep, 0.35f));
  c.fillCircle(m, r * 0.96f, Paint::radial(m + Vec2{-r * 0.3f, -r * 0.4f}, r * 1.5f, light, deep));
  c.ring(m, r * 0.82f, r * 0.96f, withA(pal::white, 0.22f));
  c.fillEllipse(m + Vec2{0, -r * 0.5f}, r * 0.62f, r * 0.3f, withA(pal::white, 0.3f));
  c.outline(pal::ink, std::max(2.5f, w / 40));
}

// A skill button: coloured base with a white icon in the middle.
void skillButton(Canvas& c, Color light, Color deep, IconFn icon) {
  roundBase(c, light, deep, 5);
  const float w = static_cast<float>(c.width());
  // The icon has its own canvas so that its rim follows the icon and not the button's edge.
  Canvas ic(64, 64);
  icon(ic);
  ic.outline(withA(pal::ink, 0.85f), 3);
  // The icon box fills 62 percent of the button: at width 120 the scale is 1.1625. The rim was
  // added before this and grows with it, from 3 to about 3.5 pixels.
  c.blitTransformed(ic, {w / 2, w / 2}, w * 0.62f / 64.0f);
}

void gaugeFrame(Canvas& c) {
  const float w = c.width(), h = c.height();
  // Transparent channel so the fill shows whether it is drawn under or over the frame.
  c.fillRoundRect(
      2, 2, w - 4, h - 4, (h - 4) / 2,
      Paint::linear({0, 0}, {0, h}, {0.95f, 0.85f, 0.55f, 1}, {0.65f, 0.45f, 0.15f, 1}));
  c.setBlend(eng::Blend::Erase);
  // At 400x40 this opens a channel of 380x28, the size of the horizontal gauge fills. Change one
  // and the other has to follow.
  c.fillRoundRect(10, 6, w - 20, h - 12, (h - 12) / 2, pal::white);
  // Must be restored before the strokes, which would otherwise cut the frame instead of inking it.
  c.setBlend(eng::Blend::Over);
  c.strokeRoundRect(2, 2, w - 4, h - 4, (h - 4) / 2, 2.5f, pal::ink);
  c.strokeRoundRect(10, 6, w - 20, h - 12, (h - 12) / 2, 2, pal::ink);
  // Gloss across the top of the channel.
  c.fillRoundRect(16, 8, w - 32, (h - 16) * 0.35f, 4, withA(pal::white, 0.18f));
}

void gaugeFill(Canvas& c, Color light, Color mid, Color deep) {
  const float w = c.width(), h = c.height();
  c.fillRoundRect(0, 0, w, h, h / 2,
                  Paint::linear({0, 0}, {0, h}, {{0, light}, {0.45f, mid}, {1, deep}}));
  // Pulled in by 0.3 of the height at both ends to stay within the rounded caps.
  c.fillRoundRect(h * 0.3f, h * 0.14f, w - h * 0.6f, h * 0.26f, h * 0.13f,
                  withA(pal::white, 0.45f));
  // Segment ticks every tenth.
  for (int i = 1; i < 10; ++i)
    c.line({w * i / 10, h * 0.55f}, {w * i / 10, h * 0.85f}, 1.5f, withA(deep, 0.6f));
}

// The same fill standing upright for fill-from-the-bottom use: the bottom is the horizontal
// fill's left end and the gloss runs down the left side (the top once turned clockwise).
void gaugeFillUpright(Canvas& c, Color light, Color mid, Color deep) {
  // Width and height are swapped, so the horizontal painter can be reused as it is.
  Canvas flat(c.height(), c.width());
  gaugeFill(flat, light, mid, deep);
  // Row y reads column height - 1 - y of the flat fill. At 28x380 the bottom row 379 reads column
  // 0 and the top row reads column 379, while x picks the flat row, so no read leaves the canvas.
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) c.setPixel(x, y, flat.pixel(c.height() - 1 - y, x));
}

void panel(Canvas& c, float radius, Color top, Color bottom, Color border) {
  // The inner shapes take up to 12 off the radius, so pass more than that. The title band is 16
  // percent of the height up to 70 pixels: 67.2 on a panel 420 high, 70 on one 450 high.
  const float w = c.width(), h = c.height();
  c.fillRoundRect(4, 4, w - 8, h - 8, radius, Paint::linear({0, 0}, {0, h}, top, bottom));
  // Both strokes follow the same edge, so the wide border has to come first; drawn after the ink,
  // it would hide it.
  c.strokeRoundRect(4, 4, w - 8, h - 8, radius, 8, border);
  c.strokeRoundRect(4, 4, w - 8, h - 8, radius, 3, pal::ink);
  c.strokeRoundRect(14, 14, w - 28, h - 28, radius - 9, 2, withA(pal::white, 0.18f));
  // A lighter band across the top for a title.
  c.fillRoundRect(18, 18, w - 36, std::min(70.0f, h * 0.16f), radius - 12,
                  withA(pal::white, 0.07f));
}

// A fingertip pointing up, the rest of the hand below it: the player's own finger on the
// how-to cards.
void fingertip(Canvas& c) {
  Pen p(c, 80, 120);
  const Paint skin = p.lin({20, 0}, {60, 0}, pal::skin, pal::skinShade);
  p.rrect(8, 76, 64, 44, 18, skin);                     // the hand
  p.rrect(23, 4, 34, 96, 17, skin);                     // the finger
  p.rrect(29, 9, 22, 24, 9, lighter(pal::skin, 0.5f));  // the nail
  p.line({30, 62}, {50, 62}, 2.5f, pal::skinShade);
  p.line({30, 69}, {50, 69}, 2.5f, pal::skinShade);
  p.outline(3);
}

// Short strokes bursting out round a point: a tap landing.
void tapMarks(Canvas& c) {
  Pen p(c, 160);
  const Vec2 m{80, 80};
  for (int i = 0; i < 8; ++i) {
    const float a = i * 45.0f + 22.5f;
    p.line(polar(m, 56, a), polar(m, 74, a), 8, pal::goldHi);
  }
  p.outline(2.5f);
}

// An arrow pointing down at the control under it.
void hintArrow(Canvas& c) {
  Pen p(c, 64, 80);
  p.poly({{21, 4}, {43, 4}, {43, 40}, {60, 40}, {32, 75}, {4, 40}, {21, 40}},
         p.lin({0, 4}, {0, 75}, pal::goldHi, pal::orange));
  p.outline(3.5f);
}

// A ring drawn round a control.
void hintRing(Canvas& c) {
  Pen p(c, 256);
  const Vec2 m{128, 128};
  p.ring(m, 104, 108, withA(pal::ink, 0.85f));
  p.ring(m, 108, 120, pal::gold);
  p.ring(m, 120, 124, withA(pal::ink, 0.85f));
}

void drawLogo(Canvas& c) {
  // Speed streaks trailing behind the bolt, left of the words.
  for (int i = 0; i < 6; ++i) {
    const float y = 50 + i * 26.0f;
    // The left ends cycle through x 4, 18 and 32 and the right ends alternate between 96 and 80,
    // so the streaks look uneven without any random numbers.
    c.line({4 + (i % 3) * 14.0f, y}, {96 - (i % 2) * 16.0f, y}, 6, withA(pal::cyan, 0.45f));
  }
  const float h = 94, weight = 26;
  const std::string text = "HERO RUN";
  // Centred in height and then raised by 4: y is 59 on the 220-high canvas. Starting at x 112
  // keeps the letters right of the bolt, which reaches x 106.
  const float x = 112, y = (c.height() - h) / 2 - 4;
  // The words are built in four passes from back to front: shadow, ink, gradient and a thin
  // highlight. Height and weight stay the same so the letters line up; only the offset, the paint
  // and the last argument change, from 36 for the ink to 24 for the gradient, which leaves an ink
  // edge around it.
  strokeText(c, text, x + 6, y + 8, h, weight, withA(pal::ink, 0.7f), weight + 10);
  strokeText(c, text, x, y, h, weight, pal::ink, weight + 10);
  strokeText(c, text, x, y, h, weight,
             Paint::linear({0, y}, {0, y + h},
                           {{0, pal::goldHi}, {0.5f, pal::gold}, {1, pal::orangeDeep}}),
             weight - 2);
  strokeText(c, text, x - 2, y - 3, h, weight, withA(pal::white, 0.55f), 6);
  // A lightning bolt cutting through, the hero's mark.
  std::vector<Vec2> bolt{{62, 14}, {14, 116}, {54, 110}, {30, 206}, {106, 82}, {66, 90}, {100, 14}};
  // A separate canvas keeps the 5-pixel outline on the bolt alone. It has the same size as c, so
  // the points need no shifting when it is laid over the words.
  Canvas b(c.width(), c.height());
  b.fillPolygon(bolt, Paint::linear({0, 20}, {0, 206}, pal::white, pal::cyan));
  b.outline(pal::ink, 5);
  c.blit(b, 0, 0);
  for (Vec2 s : {Vec2{640, 30}, Vec2{672, 180}, Vec2{150, 200}})
    c.fillPolygon(starPoints(s, 14, 4, 4), pal::white);
}

void bossBarFrame(Canvas& c) {
  const float w = c.width(), h = c.height();
  c.fillRoundRect(14, 6, w - 28, h - 12, 12,
                  Paint::linear({0, 0}, {0, h}, pal::grey, pal::greyDeep));
  c.setBlend(eng::Blend::Erase);
  // At 520x50 the opening is 476x28, starting at {22, 11}.
  c.fillRoundRect(22, 11, w - 44, h - 22, 8, pal::white);
  c.setBlend(eng::Blend::Over);
  // Horned end caps.
  for (int s = 0; s < 2; ++s) {
    // d mirrors the horns: their tips lie at x - d * 14, which is 2 on the left and w - 2 on the
    // right.
    const float x = s ? w - 16 : 16, d = s ? -1.0f : 1.0f;
    c.fillPolygon({{x, 6}, {x - d * 14, 0}, {x + d * 6, 14}}, pal::cream);
    c.fillPolygon({{x, h - 6}, {x - d * 14, h}, {x + d * 6, h - 14}}, pal::cream);
    // The highlight is not mirrored by d, so both orbs look lit from the upper left.
    c.fillCircle({x, h / 2}, 12, Paint::radial({x - 3, h / 2 - 4}, 14, pal::red, pal::redDeep));
  }
  // Drawn after the caps, so bar, horns and orbs share one rim.
  c.outline(pal::ink, 2.5f);
}

}  // namespace

void registerUiSprites(eng::RenderSystem& r) {
  r.registerSprite("joybase", 220, 220, [](Canvas& c) {
    const Vec2 m{110, 110};
    // See-through, so the hero running behind it stays visible.
    c.fillCircle(m, 104, Paint::radial(m, 104, withA(pal::ink, 0.08f), withA(pal::ink, 0.32f)));
    c.ring(m, 93, 103, withA(pal::white, 0.6f));
    c.ring(m, 103, 106, withA(pal::ink, 0.55f));
    c.ring(m, 89, 93, withA(pal::ink, 0.3f));
    for (int i = 0; i < 4; ++i) {
      const float a = i * 90.0f;
      c.fillPolygon({polar(m, 82, a), polar(m, 66, a - 12), polar(m, 66, a + 12)},
                    withA(pal::white, 0.7f));
    }
  });
  r.registerSprite("joyknob", 110, 110, [](Canvas& c) {
    const Vec2 m{55, 55};
    c.fillCircle(m + Vec2{0, 3}, 48, withA(pal::ink, 0.5f));
    c.fillCircle(m, 48, Paint::radial({44, 40}, 62, {0.95f, 0.98f, 1, 1}, {0.45f, 0.6f, 0.85f, 1}));
    c.ring(m, 30, 34, withA(pal::white, 0.5f));
    c.fillEllipse({46, 34}, 18, 9, withA(pal::white, 0.6f), -20);
    c.outline(pal::ink, 3);
  });
  r.registerSprite("btnskill1", 120, 120, [](Canvas& c) {
    skillButton(c, {0.45f, 0.75f, 1, 1}, pal::blueDeep, iconBolt);
  });
  r.registerSprite("btnskill2", 120, 120, [](Canvas& c) {
    skillButton(c, {0.5f, 0.95f, 1, 1}, {0.05f, 0.45f, 0.6f, 1}, iconTripleBolt);
  });
  r.registerSprite("btnvexa", 120, 120, [](Canvas& c) {
    skillButton(c, {0.8f, 0.6f, 1, 1}, pal::purpleDeep, iconBeam);
  });
  r.registerSprite("btnultimate", 120, 120, [](Canvas& c) {
    skillButton(c, {0.55f, 1, 0.7f, 1}, {0.05f, 0.42f, 0.3f, 1}, iconDragon);
  });
  r.registerSprite("btnkaltor", 140, 140, [](Canvas& c) {
    roundBase(c, pal::goldHi, pal::orangeDeep, 5);
    Canvas ic(64, 64);
    iconKal(ic);
    ic.outline(withA(pal::ink, 0.85f), 3);
    c.blitTransformed(ic, {70, 70}, 140 * 0.64f / 64.0f);
  });
  r.registerSprite("btnkaltorfill", 140, 140, [](Canvas& c) {
    // Laid over the transformation button while it recharges; white so the scene can tint it.
    const Vec2 m{70, 70};
    c.fillCircle(m, 63, withA(pal::white, 0.55f));
    c.ring(m, 59, 65, pal::white);
  });
  r.registerSprite("btnshield", 120, 120, [](Canvas& c) {
    skillButton(c, {0.6f, 1, 1, 1}, {0.05f, 0.4f, 0.5f, 1}, iconShield);
  });
  r.registerSprite("gaugeframe", 400, 40, gaugeFrame);
  r.registerSprite("gaugeheart", 380, 28, [](Canvas& c) {
    gaugeFill(c, {1, 0.6f, 0.6f, 1}, pal::red, pal::redDeep);
  });
  r.registerSprite("gaugemana", 380, 28, [](Canvas& c) {
    gaugeFill(c, {0.6f, 0.9f, 1, 1}, pal::blue, pal::blueDeep);
  });
  r.registerSprite("gaugeheartv", 28, 380, [](Canvas& c) {
    gaugeFillUpright(c, {1, 0.6f, 0.6f, 1}, pal::red, pal::redDeep);
  });
  r.registerSprite("gaugemanav", 28, 380, [](Canvas& c) {
    gaugeFillUpright(c, {0.6f, 0.9f, 1, 1}, pal::blue, pal::blueDeep);
  });
  r.registerSprite("gaugegoldv", 28, 380,
                   [](Canvas& c) { gaugeFillUpright(c, pal::goldHi, pal::gold, pal::goldDeep); });
  r.registerSprite("btnmask", 120, 120, [](Canvas& c) {
    c.fillCircle({60, 60}, 58, Color{0.14f, 0.14f, 0.18f, 1});
  });
  r.registerSprite("iconheart", 48, 48, [](Canvas& c) {
    Canvas ic(64, 64);
    iconHeartShape(ic, Paint::radial({24, 20}, 40, {1, 0.6f, 0.6f, 1}, pal::redDeep));
    ic.outline(pal::ink, 3.5f);
    c.blitTransformed(ic, {24, 24}, 48 / 64.0f);
  });
  r.registerSprite("iconmana", 48, 48, [](Canvas& c) {
    Canvas ic(64, 64);
    iconDropShape(ic, Paint::radial({26, 26}, 40, {0.7f, 0.95f, 1, 1}, pal::blueDeep));
    ic.outline(pal::ink, 3.5f);
    c.blitTransformed(ic, {24, 24}, 48 / 64.0f);
  });
  r.registerSprite("icongold", 48, 48, [](Canvas& c) {
    Pen p(c, 48);
    p.circle({24, 24}, 19, p.lin({6, 6}, {42, 42}, pal::goldHi, pal::goldDeep));
    p.circle({24, 24}, 14, p.lin({6, 6}, {42, 42}, pal::goldDeep, pal::gold));
    p.poly(starPoints({24, 24}, 10, 4.5f, 5), pal::goldHi);
    p.ellipse({17, 14}, 5, 2.5f, withA(pal::white, 0.8f), -35);
    p.outline(2.5f);
  });
  r.registerSprite("panel", 600, 420, [](Canvas& c) {
    panel(c, 34, {0.20f, 0.24f, 0.50f, 1}, {0.10f, 0.11f, 0.28f, 1}, pal::gold);
  });
  r.registerSprite("dialog", 800, 450, [](Canvas& c) {
    panel(c, 30, {0.18f, 0.30f, 0.55f, 1}, {0.08f, 0.12f, 0.30f, 1}, {0.55f, 0.85f, 1, 1});
  });
  r.registerSprite("button", 260, 90, [](Canvas& c) {
    pill(c, {1, 0.78f, 0.3f, 1}, pal::orangeDeep, 4);
  });
  r.registerSprite("buttongreen", 260, 90, [](Canvas& c) {
    pill(c, {0.6f, 0.95f, 0.4f, 1}, pal::greenDeep, 4);
  });
  r.registerSprite("buttonblue", 260, 90, [](Canvas& c) {
    pill(c, {0.5f, 0.8f, 1, 1}, pal::blueDeep, 4);
  });
  r.registerSprite("roundbutton", 110, 110, [](Canvas& c) {
    roundBase(c, {1, 0.8f, 0.35f, 1}, pal::orangeDeep, 4);
  });
  // Painted large and kept at the size the menu shows it, so drawing it needs no resized copy.
  r.registerSprite("logo", 560, 176, [](Canvas& c) {
    Canvas big(700, 220);
    drawLogo(big);
    c.blitTransformed(big, {c.width() / 2.0f, c.height() / 2.0f}, c.width() / 700.0f);
  });
  r.registerSprite("bossbar", 500, 36, [](Canvas& c) {
    gaugeFill(c, {1, 0.5f, 0.7f, 1}, {0.85f, 0.1f, 0.35f, 1}, {0.45f, 0.02f, 0.2f, 1});
  });
  r.registerSprite("bossbarframe", 520, 50, bossBarFrame);
  // The first minute's teaching: the how-to's cards and what points at a control.
  r.registerSprite("card", 300, 330, [](Canvas& c) {
    panel(c, 26, {0.27f, 0.36f, 0.66f, 1}, {0.13f, 0.16f, 0.38f, 1}, {0.55f, 0.85f, 1, 1});
  });
  r.registerSprite("finger", 80, 120, fingertip);
  r.registerSprite("tapmarks", 160, 160, tapMarks);
  r.registerSprite("hintarrow", 64, 80, hintArrow);
  r.registerSprite("hintring", 256, 256, hintRing);
  r.registerSprite("white", 8, 8, [](Canvas& c) { c.clear(pal::white); });
}

}  // namespace art
