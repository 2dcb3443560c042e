// The hero: a cartoon runner facing right, built from upright part pictures hung on bones.
//
// Skeleton units are world units (use unitScale 1): the hero stands about 1.7 tall, the root is
// the middle of the body, the feet are near y = -0.84. Every bone rests at rotation 0, so each
// part picture is painted upright and the animations only turn joints.
#include <memory>

#include "art/art.h"
#include "art/style.h"
#include "engine/animation/skeleton.h"
#include "engine/render/render_system.h"

namespace art {

namespace {

using eng::Ease;

// Part pictures are painted a little above their on-screen size so a scaled-up hero stays crisp.
constexpr float kPartRes = 1.25f;

struct Part {
  const char* sprite;
  float w, h;  // design size = skeleton units * 100
};

constexpr Part kTorso{"hero_torso", 46, 54};
constexpr Part kHead{"hero_head", 62, 62};
constexpr Part kHeadKal{"hero_headkal", 62, 62};
constexpr Part kHair{"hero_hair", 70, 50};
constexpr Part kHairKal{"hero_hairkal", 92, 80};
constexpr Part kAura{"hero_aura", 190, 220};
constexpr Part kUpperArm{"hero_upperarm", 16, 28};
constexpr Part kForearm{"hero_forearm", 15, 26};
constexpr Part kHand{"hero_hand", 17, 17};
constexpr Part kThigh{"hero_thigh", 20, 32};
constexpr Part kShin{"hero_shin", 18, 30};
constexpr Part kFoot{"hero_foot", 29, 16};
constexpr Part kScarf{"hero_scarf", 60, 24};
constexpr Part kZap{"hero_zap", 44, 34};

void reg(eng::RenderSystem& r, const Part& p, const std::function<void(Pen&)>& draw) {
  const float w = p.w, h = p.h;
  r.registerSprite(p.sprite, eng::roundNonNegative(w * kPartRes),
                   eng::roundNonNegative(h * kPartRes), [draw, w, h](Canvas& c) {
                     Pen pen(c, w, h);
                     draw(pen);
                   });
}

constexpr float kInk = 2.4f;  // outline of hero parts, design px

void drawTorso(Pen& p) {
  // Gi top: wide shoulders, narrowing to the belt; the front (right) carries the collar.
  Path body;
  body.moveTo({6, 12}).quadTo({6, 4}, {15, 4}).lineTo({33, 4}).quadTo({41, 4}, {41, 12});
  body.lineTo({38, 44}).lineTo({9, 44}).close();
  p.fill(body,
         p.lin({0, 0}, {46, 0},
               {{0, pal::orangeDeep}, {0.45f, pal::orange}, {1, lighter(pal::orange, 0.25f)}}));
  // Collar: skin V at the neck, white lapel edge.
  p.poly({{22, 4}, {36, 4}, {31, 16}}, pal::skin);
  p.stroke({{22, 4}, {31, 16}, {36, 4}}, 2.2f, pal::cream);
  // Chest emblem: a gold disc with a bolt, so the hero reads as a hero at a glance.
  p.circle({27, 26}, 6.5f, p.rad({25, 24}, 8, pal::goldHi, pal::goldDeep));
  p.poly({{28.5f, 20.5f}, {24, 27}, {27, 27}, {25.5f, 31.5f}, {30.5f, 25}, {27.5f, 25}},
         pal::redDeep);
  // Belt with buckle at the front.
  p.rrect(7, 40, 33, 10, 3, p.lin({0, 40}, {0, 50}, pal::blue, pal::blueDeep));
  p.rrect(29, 39.5f, 8, 11, 2, pal::gold);
  p.outline(kInk);
}

void drawHead(Pen& p, bool kal) {
  const Vec2 c{31, 33};
  // Ear at the back.
  p.circle({19, 36}, 5.5f, pal::skinShade);
  p.circle(c, 23, p.rad({36, 26}, 30, lighter(pal::skin, 0.2f), pal::skinShade));
  // Chin line towards the front.
  p.ellipse({40, 46}, 11, 8, pal::skin);
  // Cheek.
  p.circle({40, 42}, 4, withA({1, 0.45f, 0.45f, 1}, 0.45f));
  // Eye: big cartoon eye looking ahead.
  p.ellipse({42, 30}, 5.2f, 6.8f, pal::white);
  const Color iris = kal ? Color{0.10f, 0.75f, 0.80f, 1} : Color{0.25f, 0.45f, 0.85f, 1};
  p.circle({44, 31}, 3.6f, iris);
  p.circle({44.5f, 31.5f}, 1.8f, pal::ink);
  p.circle({45.5f, 29.2f}, 1.2f, pal::white);
  // Brow: level when calm, angled down when powered.
  if (kal)
    p.line({36, 21}, {48, 24.5f}, 2.6f, pal::ink);
  else
    p.line({37, 22}, {48, 22.5f}, 2.4f, pal::hair);
  // Nose and mouth.
  p.line({52, 34}, {54, 36}, 1.8f, pal::skinShade);
  if (kal)
    p.stroke({{42, 45}, {46, 44}, {50, 45}}, 2, pal::ink);
  else
    p.stroke({{42, 44}, {46, 46}, {50, 44}}, 2, pal::ink);
  p.outline(kInk);
}

void drawHair(Pen& p) {
  // Head centre in this picture is (40, 40), radius 23.
  p.circle({40, 39}, 25, p.lin({0, 14}, {0, 50}, pal::hairHi, pal::hair));
  // Tufts sweeping back and up.
  const Paint tuft = p.lin({0, 0}, {0, 40}, pal::hairHi, pal::hair);
  p.poly({{20, 34}, {1, 26}, {18, 22}}, tuft);
  p.poly({{19, 26}, {4, 11}, {26, 17}}, tuft);
  p.poly({{27, 18}, {20, 1}, {38, 14}}, tuft);
  p.poly({{38, 15}, {44, 1}, {50, 17}}, tuft);
  p.poly({{52, 20}, {64, 16}, {60, 28}}, tuft);
  // Face cut out: the fringe stops above the eye.
  // Face cut out (the fringe stops above the eye) and the hairline at the nape kept inside the
  // picture, so the ink outline closes the hair everywhere.
  Canvas& c = p.canvas();
  c.setBlend(eng::Blend::Erase);
  p.circle({53, 50}, 21, pal::white);
  p.poly({{0, 50}, {14, 46}, {40, 44}, {70, 40}, {70, 50}}, pal::white);
  c.setBlend(eng::Blend::Over);
  // Front fringe spikes hanging over the brow.
  p.poly({{46, 26}, {55, 33}, {52, 24}}, pal::hair);
  p.poly({{53, 25}, {63, 31}, {59, 22}}, pal::hair);
  // Highlight.
  p.stroke({{26, 24}, {34, 19}, {44, 18}}, 2.2f, withA(pal::white, 0.35f));
  // The ear sits over the hair at the back of the head.
  p.circle({29, 43}, 5, pal::skinShade);
  p.circle({29.5f, 43}, 2.2f, darker(pal::skinShade, 0.2f));
  p.outline(kInk);
}

void drawHairKal(Pen& p) {
  // Head centre here is (55, 65): tall golden spikes blowing up and back.
  const Paint gold =
      p.lin({0, 0}, {0, 80}, {{0, pal::goldHi}, {0.5f, pal::gold}, {1, pal::goldDeep}});
  p.circle({55, 62}, 26, gold);
  p.poly({{34, 56}, {6, 44}, {34, 44}}, gold);
  p.poly({{34, 48}, {10, 20}, {42, 38}}, gold);
  p.poly({{40, 40}, {25, 7}, {52, 34}}, gold);
  p.poly({{50, 36}, {51, 5}, {62, 36}}, gold);
  p.poly({{58, 38}, {75, 10}, {70, 42}}, gold);
  p.poly({{66, 44}, {86, 28}, {76, 50}}, gold);
  p.poly({{32, 62}, {7, 64}, {32, 70}}, gold);
  Canvas& c = p.canvas();
  c.setBlend(eng::Blend::Erase);
  p.circle({66, 77}, 22, pal::white);
  p.poly({{0, 80}, {20, 74}, {44, 73}, {92, 66}, {92, 80}}, pal::white);
  c.setBlend(eng::Blend::Over);
  p.poly({{60, 52}, {72, 60}, {68, 50}}, gold);
  p.poly({{68, 51}, {80, 58}, {76, 48}}, gold);
  // Shine streaks along the spikes.
  p.line({44, 36}, {30, 12}, 2.2f, withA(pal::white, 0.7f));
  p.line({55, 32}, {52, 10}, 2.2f, withA(pal::white, 0.7f));
  p.circle({44, 68}, 5, pal::skinShade);
  p.circle({44.5f, 68}, 2.2f, darker(pal::skinShade, 0.2f));
  p.outline(kInk);
  // Golden rim light behind the ink.
  p.outline(3.5f, withA(pal::gold, 0.55f));
}

void drawAura(Pen& p) {
  // Flame-shaped golden aura with a hot centre; translucent so the hero stays readable.
  Path flame;
  flame.moveTo({95, 216});
  flame.cubicTo({30, 214}, {12, 150}, {28, 96});
  flame.lineTo({14, 60}).lineTo({44, 76}).lineTo({40, 26}).lineTo({68, 58});
  flame.lineTo({80, 6}).lineTo({100, 50}).lineTo({124, 10}).lineTo({130, 60});
  flame.lineTo({160, 28}).lineTo({154, 80}).lineTo({180, 62}).lineTo({164, 104});
  flame.cubicTo({180, 150}, {160, 214}, {95, 216});
  flame.close();
  p.fill(flame, p.rad({95, 135}, 105,
                      {{0, withA({1, 1, 0.85f, 1}, 0.85f)},
                       {0.4f, withA({1, 0.93f, 0.35f, 1}, 0.8f)},
                       {0.8f, withA({1, 0.72f, 0.1f, 1}, 0.75f)},
                       {1, withA({1, 0.45f, 0.05f, 1}, 0.7f)}}));
  p.canvas().blur(p.s(1.5f));
  // A brighter inner flame.
  Path inner;
  inner.moveTo({95, 200}).cubicTo({55, 198}, {45, 150}, {52, 112});
  inner.lineTo({62, 80}).lineTo({76, 98}).lineTo({92, 52}).lineTo({108, 96});
  inner.lineTo({126, 76}).lineTo({138, 112}).cubicTo({146, 150}, {135, 198}, {95, 200}).close();
  p.fill(inner, withA({1, 1, 0.9f, 1}, 0.45f));
  p.outline(3, withA({1, 0.55f, 0.05f, 1}, 0.5f));
}

void drawUpperArm(Pen& p) {
  p.rrect(2.5f, 2.5f, 11, 23, 5.5f, p.lin({2, 0}, {14, 0}, pal::skinShade, pal::skin));
  // Short sleeve.
  p.rrect(1.5f, 1.5f, 13, 11, 5, p.lin({1, 0}, {15, 0}, pal::orangeDeep, pal::orange));
  p.outline(kInk);
}

void drawForearm(Pen& p) {
  p.rrect(2.5f, 2, 10, 22, 5, p.lin({2, 0}, {13, 0}, pal::skinShade, pal::skin));
  p.rrect(1.8f, 15, 11.4f, 8, 3, p.lin({0, 15}, {0, 23}, pal::blue, pal::blueDeep));
  p.outline(kInk);
}

void drawHand(Pen& p) {
  p.circle({8.5f, 8.5f}, 6.3f, p.rad({7, 6}, 8, lighter(pal::skin, 0.2f), pal::skinShade));
  p.line({5, 9}, {10, 9}, 1.2f, pal::skinShade);
  p.outline(kInk);
}

void drawThigh(Pen& p) {
  p.rrect(2.5f, 2, 15, 27, 7, p.lin({2, 0}, {18, 0}, pal::blueDeep, pal::blue));
  p.line({13, 8}, {13, 24}, 1.6f, withA(pal::white, 0.25f));
  p.outline(kInk);
}

void drawShin(Pen& p) {
  p.rrect(3, 2, 12, 22, 6, p.lin({3, 0}, {15, 0}, pal::blueDeep, pal::blue));
  // Boot top: red cuff with a white band.
  p.rrect(2, 15, 14, 13, 4, p.lin({2, 0}, {16, 0}, pal::redDeep, pal::red));
  p.rect(2.5f, 15, 13, 3, pal::cream);
  p.outline(kInk);
}

void drawFoot(Pen& p) {
  Path boot;
  boot.moveTo({3, 3}).lineTo({15, 3}).quadTo({26, 5}, {27, 11}).lineTo({27, 13});
  boot.lineTo({3, 13}).close();
  p.fill(boot, p.lin({0, 2}, {0, 13}, pal::red, pal::redDeep));
  p.rrect(2.5f, 10.5f, 25, 3.5f, 1.5f, pal::cream);
  p.outline(kInk);
}

void drawScarf(Pen& p) {
  // Knot at the right end (the neck), two tails streaming left.
  Path a;
  a.moveTo({58, 6}).quadTo({40, 2}, {24, 8}).quadTo({12, 12}, {2, 6});
  a.lineTo({8, 14}).quadTo({24, 18}, {38, 13}).quadTo({48, 11}, {58, 16}).close();
  p.fill(a, p.lin({0, 0}, {60, 0}, pal::redDeep, pal::red));
  Path b;
  b.moveTo({56, 12}).quadTo({40, 16}, {28, 18}).lineTo({18, 22}).lineTo({26, 14});
  b.quadTo({42, 10}, {56, 8}).close();
  p.fill(b, p.lin({0, 0}, {60, 0}, darker(pal::redDeep, 0.1f), pal::redDeep));
  p.circle({55, 11}, 5, pal::red);
  p.outline(kInk);
}

void drawZap(Pen& p) {
  // A crackle of electric blue lightning: it stands out against the golden aura.
  const std::vector<Vec2> bolt{{3, 18}, {13, 7}, {18, 19}, {28, 6}, {32, 18}, {41, 11}};
  p.stroke(bolt, 7, withA(pal::blueDeep, 0.8f));
  p.stroke(bolt, 4.5f, pal::cyan);
  p.stroke(bolt, 1.8f, pal::white);
  p.stroke({{18, 19}, {21, 30}}, 3.2f, pal::cyan);
  p.stroke({{18, 19}, {21, 30}}, 1.2f, pal::white);
}

// --------------------------------------------------------------------------------------------
// Skeleton

// Slot with its picture hung below (or around) the bone's pivot.
void addSlot(eng::SkeletonData& d, const std::string& name, const std::string& bone,
             const Part& part, Vec2 offset, Color tint = {}) {
  d.slot(name, bone, part.sprite, {part.w / 100.0f, part.h / 100.0f}, offset, 0, tint);
}

// Far limbs sit a little in shadow (the rest colour of a slot is applied on top of its tint,
// so this is the square root of the shade we want).
constexpr Color kBackTint{0.88f, 0.88f, 0.93f, 1};

// Slots that belong to one mode only.
void modeKeys(eng::AnimationBuilder& a, bool kal, float len) {
  a.visible("hairNor", 0, !kal);
  a.visible("hairKal", 0, kal);
  a.visible("head", 0, !kal);
  a.visible("headKal", 0, kal);
  a.visible("aura", 0, kal);
  // Crackles flicker in turn around the powered hero, and never show in the normal mode.
  const int flickers = 6;
  for (int i = 0; i < flickers; ++i) {
    const float t = len * i / flickers;
    a.visible("zap1", t, kal && i % 2 == 0);
    a.visible("zap2", t, kal && i % 3 == 1);
  }
  if (kal) {
    // The aura breathes: scale and brightness pulse twice per animation.
    const float h = len / 4;
    for (int i = 0; i <= 4; ++i) {
      const bool big = i % 2 == 1;
      a.scale("aura", i * h, big ? Vec2{1.06f, 1.1f} : Vec2{0.96f, 0.94f}, Ease::SineInOut);
      a.color("aura", i * h, big ? Color{1, 1, 1, 1} : Color{1, 1, 1, 0.7f}, Ease::SineInOut);
    }
  }
}

struct Stance {
  float thighF, shinF, thighB, shinB, footF, footB;
};

void legs(eng::AnimationBuilder& a, float t, const Stance& s, eng::Curve c = Ease::QuadOut) {
  a.rotate("thighF", t, s.thighF, c).rotate("shinF", t, s.shinF, c);
  a.rotate("thighB", t, s.thighB, c).rotate("shinB", t, s.shinB, c);
  a.rotate("footF", t, s.footF, c).rotate("footB", t, s.footB, c);
}

struct Arms {
  float upperF, foreF, upperB, foreB;
};

void arms(eng::AnimationBuilder& a, float t, const Arms& s, eng::Curve c = Ease::QuadOut) {
  a.rotate("armF", t, s.upperF, c).rotate("foreF", t, s.foreF, c);
  a.rotate("armB", t, s.upperB, c).rotate("foreB", t, s.foreB, c);
}

void buildRun(eng::SkeletonData& d, const std::string& name, bool kal) {
  // Kaltor runs faster and leans harder into the wind.
  const float len = kal ? kKaltorRunLength : kRunLength;
  const float lean = kal ? -14.0f : -8.0f;
  const float swing = kal ? 42.0f : 36.0f;
  auto a = d.animation(name, len);
  modeKeys(a, kal, len);
  const float q = len / 4;
  const eng::Curve io = Ease::SineInOut;
  // Front leg: forward at 0, back at half; the knee tucks high while the leg swings forward.
  a.rotate("thighF", 0, swing, io).rotate("thighF", 2 * q, -swing, io).rotate("thighF", len, swing);
  a.rotate("shinF", 0, -12, io).rotate("shinF", q, -22, io).rotate("shinF", 2 * q, -35, io);
  a.rotate("shinF", 3 * q, -100, io).rotate("shinF", len, -12);
  a.rotate("thighB", 0, -swing, io)
      .rotate("thighB", 2 * q, swing, io)
      .rotate("thighB", len, -swing);
  a.rotate("shinB", 0, -35, io).rotate("shinB", q, -100, io).rotate("shinB", 2 * q, -12, io);
  a.rotate("shinB", 3 * q, -22, io).rotate("shinB", len, -35);
  a.rotate("footF", 0, 10, io).rotate("footF", 2 * q, -20, io).rotate("footF", len, 10);
  a.rotate("footB", 0, -20, io).rotate("footB", 2 * q, 10, io).rotate("footB", len, -20);
  // Arms swing against the legs, elbows bent.
  const float as = kal ? 55.0f : 45.0f;
  a.rotate("armF", 0, -as, io).rotate("armF", 2 * q, as, io).rotate("armF", len, -as);
  a.rotate("armB", 0, as, io).rotate("armB", 2 * q, -as, io).rotate("armB", len, as);
  a.rotate("foreF", 0, 60, io).rotate("foreF", 2 * q, 95, io).rotate("foreF", len, 60);
  a.rotate("foreB", 0, 95, io).rotate("foreB", 2 * q, 60, io).rotate("foreB", len, 95);
  // Body bobs twice per stride.
  for (int i = 0; i <= 4; ++i) a.translate("pelvis", i * q, {0, (i % 2) ? 0.055f : 0.0f}, io);
  a.rotate("torso", 0, lean);
  a.rotate("head", 0, -lean * 0.5f, io).rotate("head", q, -lean * 0.5f - 3, io);
  a.rotate("head", 2 * q, -lean * 0.5f, io).rotate("head", 3 * q, -lean * 0.5f - 3, io);
  a.rotate("head", len, -lean * 0.5f);
  // Scarf flutters.
  for (int i = 0; i <= 4; ++i) a.rotate("scarf", i * q, (i % 2) ? 10.0f : -6.0f, io);
}

// Single shot: the front arm snaps forward, the fist recoils, and the pose holds with the arm
// out, because the bolt leaves the hand when the animation completes.
void buildSkill1(eng::SkeletonData& d, const std::string& name, bool kal) {
  const float len = kSkill1Length;
  auto a = d.animation(name, len);
  modeKeys(a, kal, len);
  legs(a, 0, {22, -12, -24, -18, 0, 0});
  const float snap = len * 0.4f, recoil = len * 0.67f;
  arms(a, 0, {-30, 100, 20, 70});
  arms(a, snap, {92, 0, -35, 80}, Ease::BackOut);
  arms(a, recoil, {84, 6, -35, 80}, Ease::QuadOut);
  arms(a, len, {90, 0, -35, 80}, Ease::QuadOut);
  a.rotate("torso", 0, -4).rotate("torso", snap, 4, Ease::BackOut).rotate("torso", len, 2);
  a.rotate("head", 0, 2).rotate("head", len, -2);
  a.translate("pelvis", 0, {0, -0.03f});
  a.rotate("scarf", 0, 4, Ease::SineInOut).rotate("scarf", len, -6);
  a.scale("handF", 0, {1, 1}).scale("handF", snap, {1.35f, 1.35f}, Ease::BackOut);
  a.scale("handF", len, {1.15f, 1.15f});
}

// Burst: both hands forward in a low, wide stance; the pose holds while the bolts stream out.
void buildSkill2(eng::SkeletonData& d, const std::string& name, bool kal) {
  const float len = kSkill2Length;
  auto a = d.animation(name, len);
  modeKeys(a, kal, len);
  const float windUp = len * 0.34f, crouch = len * 0.43f, thrust = len * 0.74f;
  legs(a, 0, {20, -15, -20, -15, 0, 0});
  legs(a, crouch, {38, -40, -38, -10, 20, 10});
  legs(a, len, {38, -40, -38, -10, 20, 10});
  arms(a, 0, {-20, 80, -10, 90});
  arms(a, windUp, {-60, 130, -55, 130}, Ease::QuadOut);  // wind up at the hip
  arms(a, thrust, {92, 0, 84, 4}, Ease::BackOut);
  arms(a, len, {90, 0, 84, 4});
  a.translate("pelvis", 0, {0, 0}).translate("pelvis", crouch, {0, -0.08f}, Ease::QuadOut);
  a.translate("pelvis", len, {0, -0.08f});
  a.rotate("torso", 0, 0).rotate("torso", windUp, 10).rotate("torso", thrust, -10, Ease::BackOut);
  a.rotate("torso", len, -8);
  a.rotate("head", 0, 0).rotate("head", thrust, 8).rotate("head", len, 8);
  a.rotate("scarf", 0, -6).rotate("scarf", len, 12, Ease::SineInOut);
  a.scale("handF", windUp, {1, 1}).scale("handF", thrust, {1.3f, 1.3f}, Ease::BackOut);
  a.scale("handB", windUp, {1, 1}).scale("handB", thrust, {1.3f, 1.3f}, Ease::BackOut);
}

// Beam: hands cupped back at the hip (the pose that freezes while the beam charges), then a
// fast thrust of both palms forward that holds while the beam fires.
void buildSkill3(eng::SkeletonData& d, const std::string& name, bool kal) {
  const float len = kSkill3Length;
  auto a = d.animation(name, len);
  modeKeys(a, kal, len);
  legs(a, 0, {15, -10, -15, -15, 0, 0});
  legs(a, kSkill3ChargeTime, {30, -55, -30, -20, 25, 10}, Ease::QuadOut);
  legs(a, kSkill3ChargeTime + 0.2f, {46, -10, -46, -12, 0, 20}, Ease::BackOut);
  legs(a, len, {46, -10, -46, -12, 0, 20});
  arms(a, 0, {-20, 80, -10, 90});
  arms(a, kSkill3ChargeTime, {-75, 150, -70, 150}, Ease::QuadOut);
  arms(a, kSkill3ChargeTime + 0.2f, {96, -4, 90, -2}, Ease::BackOut);
  arms(a, len, {94, -2, 89, 0});
  a.translate("pelvis", 0, {0, 0});
  a.translate("pelvis", kSkill3ChargeTime, {-0.06f, -0.1f}, Ease::QuadOut);
  a.translate("pelvis", kSkill3ChargeTime + 0.2f, {0.04f, -0.09f}, Ease::BackOut);
  a.translate("pelvis", len, {0.04f, -0.09f});
  a.rotate("torso", 0, 0).rotate("torso", kSkill3ChargeTime, 16, Ease::QuadOut);
  a.rotate("torso", kSkill3ChargeTime + 0.2f, -14, Ease::BackOut).rotate("torso", len, -12);
  a.rotate("head", 0, 0).rotate("head", kSkill3ChargeTime, -10).rotate("head", len, 10);
  a.rotate("scarf", 0, 0).rotate("scarf", kSkill3ChargeTime, -15);
  a.rotate("scarf", kSkill3ChargeTime + 0.2f, 20, Ease::BackOut).rotate("scarf", len, 14);
  a.scale("handF", kSkill3ChargeTime, {1.2f, 1.2f}).scale("handB", kSkill3ChargeTime, {1.2f, 1.2f});
  a.scale("handF", len, {1.3f, 1.3f}).scale("handB", len, {1.3f, 1.3f});
}

std::shared_ptr<eng::SkeletonData> buildHero() {
  auto d = std::make_shared<eng::SkeletonData>();
  d->name = "hero";
  d->bone("pelvis", "", {0, -0.18f});
  d->bone("aura", "", {0, 0.02f});
  d->bone("torso", "pelvis", {0, 0});
  d->bone("head", "torso", {0.03f, 0.48f});
  d->bone("scarf", "torso", {-0.04f, 0.45f});
  d->bone("armF", "torso", {0.05f, 0.40f}, 0, 0.22f);
  d->bone("foreF", "armF", {0, -0.22f}, 0, 0.21f);
  d->bone("handF", "foreF", {0, -0.21f});
  d->bone("armB", "torso", {-0.04f, 0.40f}, 0, 0.22f);
  d->bone("foreB", "armB", {0, -0.22f}, 0, 0.21f);
  d->bone("handB", "foreB", {0, -0.21f});
  d->bone("thighF", "pelvis", {0.06f, -0.02f}, 0, 0.27f);
  d->bone("shinF", "thighF", {0, -0.27f}, 0, 0.25f);
  d->bone("footF", "shinF", {0, -0.25f});
  d->bone("thighB", "pelvis", {-0.05f, -0.02f}, 0, 0.27f);
  d->bone("shinB", "thighB", {0, -0.27f}, 0, 0.25f);
  d->bone("footB", "shinB", {0, -0.25f});

  // Back to front.
  addSlot(*d, "aura", "aura", kAura, {0, 0.04f});
  addSlot(*d, "scarf", "scarf", kScarf, {-0.27f, -0.03f});
  addSlot(*d, "upperB", "armB", kUpperArm, {0, -0.11f}, kBackTint);
  addSlot(*d, "foreB", "foreB", kForearm, {0, -0.10f}, kBackTint);
  addSlot(*d, "handB", "handB", kHand, {0, -0.04f}, kBackTint);
  addSlot(*d, "thighB", "thighB", kThigh, {0, -0.13f}, kBackTint);
  addSlot(*d, "shinB", "shinB", kShin, {0, -0.12f}, kBackTint);
  addSlot(*d, "footB", "footB", kFoot, {0.05f, -0.04f}, kBackTint);
  addSlot(*d, "thighF", "thighF", kThigh, {0, -0.13f});
  addSlot(*d, "shinF", "shinF", kShin, {0, -0.12f});
  addSlot(*d, "footF", "footF", kFoot, {0.05f, -0.04f});
  addSlot(*d, "torso", "torso", kTorso, {0, 0.25f});
  addSlot(*d, "head", "head", kHead, {0.03f, 0.25f});
  addSlot(*d, "headKal", "head", kHeadKal, {0.03f, 0.25f});
  addSlot(*d, "hairNor", "head", kHair, {-0.02f, 0.40f});
  addSlot(*d, "hairKal", "head", kHairKal, {-0.06f, 0.50f});
  d->slot("zap1", "torso", kZap.sprite, {kZap.w / 100.0f, kZap.h / 100.0f}, {-0.26f, 0.42f}, 35);
  d->slot("zap2", "pelvis", kZap.sprite, {kZap.w / 100.0f, kZap.h / 100.0f}, {0.24f, -0.25f}, -50);
  addSlot(*d, "upperF", "armF", kUpperArm, {0, -0.11f});
  addSlot(*d, "foreF", "foreF", kForearm, {0, -0.10f});
  addSlot(*d, "handF", "handF", kHand, {0, -0.04f});

  buildRun(*d, "norrun", false);
  buildRun(*d, "kaltorrun", true);
  buildSkill1(*d, "norskill1", false);
  buildSkill1(*d, "kaltorskill1", true);
  buildSkill2(*d, "norskill2", false);
  buildSkill2(*d, "kaltorskill2", true);
  buildSkill3(*d, "norskill3", false);
  buildSkill3(*d, "kaltorskill3", true);
  return d;
}

}  // namespace

void registerHeroSprites(eng::RenderSystem& r) {
  reg(r, kTorso, drawTorso);
  reg(r, kHead, [](Pen& p) { drawHead(p, false); });
  reg(r, kHeadKal, [](Pen& p) { drawHead(p, true); });
  reg(r, kHair, drawHair);
  reg(r, kHairKal, drawHairKal);
  reg(r, kAura, drawAura);
  reg(r, kUpperArm, drawUpperArm);
  reg(r, kForearm, drawForearm);
  reg(r, kHand, drawHand);
  reg(r, kThigh, drawThigh);
  reg(r, kShin, drawShin);
  reg(r, kFoot, drawFoot);
  reg(r, kScarf, drawScarf);
  reg(r, kZap, drawZap);
}

std::shared_ptr<const eng::SkeletonData> heroSkeleton() {
  static const std::shared_ptr<const eng::SkeletonData> hero = buildHero();
  return hero;
}

eng::Vec2 heroHandPoint() {
  // Where the front fist ends up when the single shot completes.
  static const Vec2 point = [] {
    auto d = heroSkeleton();
    eng::Pose pose;
    pose.setToRest(*d);
    applyAnimation(*d, *d->findAnimation("norskill1"), kSkill1Length, pose);
    pose.updateWorld(*d);
    return pose.slotWorld(*d, d->slotIndex("handF")).position;
  }();
  return point;
}

}  // namespace art
