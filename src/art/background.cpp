// The two parallax layers: a far dusk sky that stays put, and a near strip of hills and forest
// that scrolls and must join seamlessly left to right.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "art/style.h"
#include "engine/render/render_system.h"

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

// Opaque vertical gradient over the whole canvas, written straight into the pixels: the sky is
// the biggest picture of the game and this keeps its painting cheap at start-up.
void skyGradient(Canvas& c, const Paint& sky) {
  uint8_t* px = c.data();
  auto byte = [](float v) {
    return static_cast<uint8_t>(eng::roundNonNegative(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  for (int y = 0; y < c.height(); ++y) {
    const Color col = sky.at(0, y + 0.5f);
    const uint8_t rgba[4] = {byte(col.r), byte(col.g), byte(col.b), 255};
    uint8_t* row = px + static_cast<size_t>(y) * c.width() * 4;
    for (int x = 0; x < c.width(); ++x) std::copy(rgba, rgba + 4, row + x * 4);
  }
}

void drawFar(Canvas& c) {
  skyGradient(c, Paint::linear({0, 0}, {0, kH},
                               {{0, {0.07f, 0.08f, 0.25f, 1}},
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
  c.fillCircle(m, 62,
               Paint::radial({990, 130}, 80, {1, 0.99f, 0.92f, 1}, {0.85f, 0.84f, 0.90f, 1}));
  for (auto [p, r] : std::vector<std::pair<Vec2, float>>{
           {{985, 165}, 12}, {{1030, 125}, 9}, {{1035, 180}, 6}, {{975, 120}, 5}})
    c.fillCircle(p, r, withA({0.72f, 0.72f, 0.82f, 1}, 0.6f));
  // Thin clouds drifting across the moon.
  for (auto [p, s] : std::vector<std::pair<Vec2, float>>{
           {{900, 210}, 1.0f}, {{300, 170}, 1.3f}, {{620, 260}, 0.8f}}) {
    for (int k = 0; k < 4; ++k)
      c.fillEllipse(p + Vec2{k * 55 * s - 80 * s, (k % 2) * 6.0f}, 70 * s, 14 * s,
                    withA({0.75f, 0.70f, 0.95f, 1}, 0.18f));
  }
  // Far mountains, two hazy ranges with sharp peaks; the far range wears snow caps.
  auto peaks = [](float x, float base, float phase) {
    // |sin| has cusps at its zeros: upside down on the canvas they make pointed summits.
    return base + 70 * (2 * std::fabs(std::sin(3.14159f * (3 * x / kW + phase))) - 1) +
           28 * (2 * std::fabs(std::sin(3.14159f * (7 * x / kW + phase * 2.3f))) - 1) +
           8 * std::sin(kTau * 13 * x / kW);
  };
  auto range = [&](float base, float phase) {
    std::vector<Vec2> pts;
    for (float x = 0; x <= kW + 0.1f; x += 4) pts.push_back({x, peaks(x, base, phase)});
    pts.push_back({kW, kH});
    pts.push_back({0, kH});
    return pts;
  };
  const auto far = range(470, 0.15f);
  c.fillPolygon(
      far, Paint::linear({0, 360}, {0, kH}, {0.36f, 0.32f, 0.60f, 1}, {0.45f, 0.35f, 0.60f, 1}));
  // Snow on the summits: from the ridge down to a wavy line around the snow line.
  {
    const float snowLine = 452;
    auto edge = [&](size_t, Vec2 p) {
      return std::max(p.y, snowLine + 8 * std::sin(p.x * 0.09f) + 5 * std::sin(p.x * 0.23f));
    };
    std::vector<Vec2> cap;
    std::vector<size_t> idx;
    auto flush = [&] {
      if (cap.size() > 2) {
        std::vector<Vec2> poly = cap;
        for (size_t k = cap.size(); k-- > 0;) poly.push_back({cap[k].x, edge(idx[k], cap[k])});
        c.fillPolygon(poly, withA({0.92f, 0.92f, 1, 1}, 0.8f));
      }
      cap.clear();
      idx.clear();
    };
    for (size_t i = 0; i + 2 < far.size(); ++i) {
      if (far[i].y < snowLine + 13) {
        cap.push_back(far[i]);
        idx.push_back(i);
      } else {
        flush();
      }
    }
    flush();
  }
  c.fillPolygon(range(545, 0.62f), Paint::linear({0, 450}, {0, kH}, {0.25f, 0.22f, 0.47f, 1},
                                                 {0.30f, 0.25f, 0.48f, 1}));
  // Low mist over the valley.
  c.fillRect(0, 560, kW, 160,
             Paint::linear({0, 560}, {0, kH}, withA({0.85f, 0.6f, 0.7f, 1}, 0),
                           withA({0.85f, 0.6f, 0.7f, 1}, 0.35f)));
}

void pine(Canvas& c, Vec2 base, float h, Color col) {
  const float w = h * 0.42f;
  for (int k = 0; k < 3; ++k) {
    const float y = base.y - h * (0.25f + k * 0.25f);
    const float ww = w * (1 - k * 0.25f);
    c.fillPolygon(
        {{base.x - ww, y + h * 0.18f}, {base.x, y - h * 0.3f}, {base.x + ww, y + h * 0.18f}}, col);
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
  for (float x = 0; x <= kW; x += 8)
    rim.push_back({x, ridge(x, 630, {{1, 18}, {4, 14}, {9, 6}}, 2.1f)});
  c.stroke(rim, 1.5f, withA({0.55f, 0.6f, 0.95f, 1}, 0.3f));
  // Front ground with grass tufts and a path line.
  c.fillPolygon(ridgePolygon(688, {{2, 6}, {5, 4}}, 0.4f), hillFront);
  for (int i = 0; i < 64; ++i) {
    const float x = i * (kW / 64) + rng.next() * 10;
    const float y = ridge(x, 688, {{2, 6}, {5, 4}}, 0.4f) + 2;
    for (float dx : {-kW, 0.0f, kW})
      c.fillPolygon({{x + dx - 6, y},
                     {x + dx - 2, y - 10 - rng.next() * 6},
                     {x + dx, y},
                     {x + dx + 4, y - 8},
                     {x + dx + 6, y}},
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
