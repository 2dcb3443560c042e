// The two parallax layers: a far dusk sky that stays put, and a near strip of hills and forest
// that scrolls and must join seamlessly left to right.
#include <cmath>
#include <cstdint>

#include "art/style.h"
#include "platform/render_system.h"

namespace art {

namespace {

constexpr float kW = 1280, kH = 720;
constexpr float kTau = 6.2831853f;

// Small deterministic generator so the sky is the same every launch.
struct Lcg {
  uint32_t s;
  float next() {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) / 16777216.0f;
  }
};

// Height profile that repeats every kW pixels (integer frequencies only).
float ridge(float x, float base, const std::vector<std::pair<int, float>>& waves, float phase) {
  float y = base;
  for (auto [f, a] : waves) y += a * std::sin(kTau * f * x / kW + phase * f);
  return y;
}

std::vector<Vec2> ridgePolygon(float base, const std::vector<std::pair<int, float>>& waves,
                               float phase, float x0 = 0, float x1 = kW) {
  std::vector<Vec2> pts;
  for (float x = x0; x <= x1 + 0.1f; x += 8) pts.push_back({x, ridge(x, base, waves, phase)});
  pts.push_back({x1, kH});
  pts.push_back({x0, kH});
  return pts;
}

void drawFar(Canvas& c) {
  c.fillRect(0, 0, kW, kH, Paint::linear({0, 0}, {0, kH}, {{0, {0.07f, 0.08f, 0.25f, 1}},
                                                           {0.45f, {0.17f, 0.20f, 0.45f, 1}},
                                                           {0.75f, {0.42f, 0.30f, 0.55f, 1}},
                                                           {1, {0.85f, 0.50f, 0.45f, 1}}}));
  // Stars, fewer near the horizon.
  Lcg rng{7};
  for (int i = 0; i < 140; ++i) {
    const float x = rng.next() * kW, y = rng.next() * rng.next() * kH * 0.6f;
    const float r = 0.8f + rng.next() * 1.6f;
    c.fillCircle({x, y}, r, withA(pal::white, 0.5f + rng.next() * 0.5f));
    if (r > 2.1f) c.glow({x, y}, r * 4, withA(pal::white, 0.25f));
  }
  // Moon with a soft halo and a few craters.
  const Vec2 m{1010, 150};
  c.glow(m, 170, withA({0.85f, 0.85f, 1, 1}, 0.35f));
  c.fillCircle(m, 62, Paint::radial({990, 130}, 80, {1, 0.99f, 0.92f, 1}, {0.85f, 0.84f, 0.90f, 1}));
  for (auto [p, r] : std::vector<std::pair<Vec2, float>>{{{985, 165}, 12}, {{1030, 125}, 9},
                                                         {{1035, 180}, 6}, {{975, 120}, 5}})
    c.fillCircle(p, r, withA({0.72f, 0.72f, 0.82f, 1}, 0.6f));
  // Thin clouds drifting across the moon.
  for (auto [p, s] : std::vector<std::pair<Vec2, float>>{{{900, 210}, 1.0f}, {{300, 170}, 1.3f},
                                                         {{620, 260}, 0.8f}}) {
    for (int k = 0; k < 4; ++k)
      c.fillEllipse(p + Vec2{k * 55 * s - 80 * s, (k % 2) * 6.0f}, 70 * s, 14 * s,
                    withA({0.75f, 0.70f, 0.95f, 1}, 0.18f));
  }
  // Far mountains, two layers, hazy.
  c.fillPolygon(ridgePolygon(480, {{2, 40}, {5, 28}, {11, 14}}, 0.3f),
                Paint::linear({0, 380}, {0, kH}, {0.34f, 0.30f, 0.58f, 1}, {0.45f, 0.35f, 0.60f, 1}));
  // Nearer range, darker.
  c.fillPolygon(ridgePolygon(540, {{3, 38}, {7, 22}, {13, 10}}, 1.7f),
                Paint::linear({0, 470}, {0, kH}, {0.24f, 0.22f, 0.46f, 1}, {0.30f, 0.25f, 0.48f, 1}));
  // Low mist over the valley.
  c.fillRect(0, 560, kW, 160, Paint::linear({0, 560}, {0, kH}, withA({0.85f, 0.6f, 0.7f, 1}, 0),
                                            withA({0.85f, 0.6f, 0.7f, 1}, 0.35f)));
}

void pine(Canvas& c, Vec2 base, float h, Color col) {
  const float w = h * 0.42f;
  for (int k = 0; k < 3; ++k) {
    const float y = base.y - h * (0.25f + k * 0.25f);
    const float ww = w * (1 - k * 0.25f);
    c.fillPolygon({{base.x - ww, y + h * 0.18f}, {base.x, y - h * 0.3f}, {base.x + ww, y + h * 0.18f}},
                  col);
  }
  c.fillRect(base.x - h * 0.04f, base.y - h * 0.12f, h * 0.08f, h * 0.14f, col);
}

void drawNear(Canvas& c) {
  // Back hills with a forest line.
  const Color hillBack{0.16f, 0.22f, 0.40f, 1}, hillMid{0.11f, 0.17f, 0.32f, 1},
      hillFront{0.07f, 0.11f, 0.22f, 1};
  c.fillPolygon(ridgePolygon(560, {{2, 26}, {3, 18}, {7, 8}}, 0.9f), hillBack);
  Lcg rng{11};
  for (int i = 0; i < 46; ++i) {
    const float x = i * (kW / 46) + rng.next() * 14;
    const float y = ridge(x, 560, {{2, 26}, {3, 18}, {7, 8}}, 0.9f) + 6;
    const float h = 40 + rng.next() * 30;
    for (float dx : {-kW, 0.0f, kW}) pine(c, {x + dx, y}, h, hillBack);
  }
  c.fillPolygon(ridgePolygon(630, {{1, 18}, {4, 14}, {9, 6}}, 2.1f), hillMid);
  for (int i = 0; i < 30; ++i) {
    const float x = i * (kW / 30) + rng.next() * 20;
    const float y = ridge(x, 630, {{1, 18}, {4, 14}, {9, 6}}, 2.1f) + 8;
    const float h = 56 + rng.next() * 40;
    for (float dx : {-kW, 0.0f, kW}) pine(c, {x + dx, y}, h, hillMid);
  }
  // Rim light on the middle hills, from the moon.
  std::vector<Vec2> rim;
  for (float x = 0; x <= kW; x += 8) rim.push_back({x, ridge(x, 630, {{1, 18}, {4, 14}, {9, 6}}, 2.1f)});
  c.stroke(rim, 2, withA({0.55f, 0.6f, 0.95f, 1}, 0.5f));
  // Front ground with grass tufts and a path line.
  c.fillPolygon(ridgePolygon(688, {{2, 6}, {5, 4}}, 0.4f), hillFront);
  for (int i = 0; i < 64; ++i) {
    const float x = i * (kW / 64) + rng.next() * 10;
    const float y = ridge(x, 688, {{2, 6}, {5, 4}}, 0.4f) + 2;
    for (float dx : {-kW, 0.0f, kW})
      c.fillPolygon({{x + dx - 6, y}, {x + dx - 2, y - 10 - rng.next() * 6}, {x + dx, y},
                     {x + dx + 4, y - 8}, {x + dx + 6, y}},
                    hillFront);
  }
  // Fireflies over the forest.
  for (int i = 0; i < 24; ++i) {
    const Vec2 p{rng.next() * kW, 520 + rng.next() * 170};
    for (float dx : {-kW, 0.0f, kW}) {
      c.glow(p + Vec2{dx, 0}, 7, withA({0.9f, 1, 0.5f, 1}, 0.6f));
      c.fillCircle(p + Vec2{dx, 0}, 1.5f, Color{1, 1, 0.7f, 1});
    }
  }
}

}  // namespace

void registerBackgroundSprites(eng::RenderSystem& r) {
  r.registerSprite("bgfar", 1280, 720, drawFar);
  r.registerSprite("bgtile", 1280, 720, drawNear);
}

}  // namespace art
