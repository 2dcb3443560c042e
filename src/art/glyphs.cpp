/*
 * Turns capital letters, and the exclamation mark, into polylines in a unit box and paints strings
 * with them on a Canvas. strokeText walks the text, fetches the polylines of each character,
 * scales them from the pen position and then moves the pen on. The letter shapes and the advance
 * widths sit in two separate switches, so a new letter needs strokes in one and, if it is
 * unusually wide or narrow, a case in the other.
 */
#include "art/glyphs.h"

#include <cmath>

namespace art {

namespace {

using Strokes = std::vector<std::vector<Vec2>>;

// Angles are in degrees, and y points down, so -90 is the top, 0 the right and 90 the bottom. The
// result has n + 1 points with both ends included, and from may exceed to, which reverses the
// direction. n must be at least 1 because it is a divisor.
std::vector<Vec2> arc(Vec2 c, float rx, float ry, float from, float to, int n = 10) {
  std::vector<Vec2> v;
  for (int i = 0; i <= n; ++i) {
    const float a = (from + (to - from) * i / n) * 3.14159265f / 180.0f;
    v.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
  return v;
}

// Pen step as a fraction of the letter height. Characters without strokes still take the default,
// so a lowercase letter leaves a gap of 0.78 h.
float advance(char ch) {
  switch (ch) {
    case ' ':
      return 0.45f;
    case 'I':
    case '!':
      return 0.35f;
    case 'M':
    case 'W':
      return 1.0f;
    default:
      return 0.78f;
  }
}

}  // namespace

Strokes glyphStrokes(char ch) {
  switch (ch) {
    case 'A':
      return {{{0, 1}, {0.35f, 0}, {0.7f, 1}}, {{0.15f, 0.62f}, {0.55f, 0.62f}}};
    case 'B': {
      auto top = arc({0.38f, 0.25f}, 0.25f, 0.25f, -90, 90);
      auto bot = arc({0.40f, 0.74f}, 0.28f, 0.26f, -90, 90);
      Strokes s{{{0.12f, 0}, {0.12f, 1}}};
      top.insert(top.begin(), {0.12f, 0});
      top.push_back({0.12f, 0.5f});
      bot.insert(bot.begin(), {0.12f, 0.48f});
      bot.push_back({0.12f, 1});
      s.push_back(top);
      s.push_back(bot);
      return s;
    }
    case 'C':
      return {arc({0.38f, 0.5f}, 0.34f, 0.5f, -50, -310, 14)};
    case 'D': {
      auto a = arc({0.3f, 0.5f}, 0.38f, 0.5f, -90, 90, 14);
      a.insert(a.begin(), {0.08f, 0});
      a.push_back({0.08f, 1});
      return {{{0.08f, 0}, {0.08f, 1}}, a};
    }
    case 'E':
      return {{{0.62f, 0}, {0.1f, 0}, {0.1f, 1}, {0.62f, 1}}, {{0.1f, 0.5f}, {0.5f, 0.5f}}};
    case 'G': {
      // Runs from the upper right over the top, left and bottom to -345, which is 15 degrees below
      // the middle on the right; the added point draws the bar inwards.
      auto a = arc({0.38f, 0.5f}, 0.34f, 0.5f, -50, -345, 14);
      a.push_back({0.42f, 0.55f});
      return {a};
    }
    case 'H':
      return {{{0.1f, 0}, {0.1f, 1}}, {{0.62f, 0}, {0.62f, 1}}, {{0.1f, 0.5f}, {0.62f, 0.5f}}};
    case 'I':
      return {{{0.15f, 0}, {0.15f, 1}}};
    case 'K':
      return {{{0.1f, 0}, {0.1f, 1}}, {{0.62f, 0}, {0.12f, 0.58f}}, {{0.3f, 0.42f}, {0.64f, 1}}};
    case 'L':
      return {{{0.1f, 0}, {0.1f, 1}, {0.6f, 1}}};
    case 'M':
      return {{{0.08f, 1}, {0.08f, 0}, {0.45f, 0.65f}, {0.82f, 0}, {0.82f, 1}}};
    case 'N':
      return {{{0.1f, 1}, {0.1f, 0}, {0.62f, 1}, {0.62f, 0}}};
    case 'O':
      return {arc({0.36f, 0.5f}, 0.32f, 0.5f, 0, 360, 20)};
    case 'P': {
      auto a = arc({0.36f, 0.27f}, 0.26f, 0.27f, -90, 90);
      a.insert(a.begin(), {0.1f, 0});
      a.push_back({0.1f, 0.54f});
      return {{{0.1f, 0}, {0.1f, 1}}, a};
    }
    case 'R': {
      auto a = arc({0.36f, 0.27f}, 0.26f, 0.27f, -90, 90);
      a.insert(a.begin(), {0.1f, 0});
      a.push_back({0.1f, 0.54f});
      return {{{0.1f, 0}, {0.1f, 1}}, a, {{0.34f, 0.54f}, {0.64f, 1}}};
    }
    case 'S': {
      // The upper arc ends at (0.36, 0.5) and the lower one starts at (0.36, 0.48), so joining
      // them in this order gives one continuous stroke.
      auto a = arc({0.36f, 0.26f}, 0.26f, 0.24f, -20, -270, 10);
      auto b = arc({0.36f, 0.74f}, 0.28f, 0.26f, -90, 160, 10);
      a.insert(a.end(), b.begin(), b.end());
      return {a};
    }
    case 'T':
      return {{{0, 0}, {0.7f, 0}}, {{0.35f, 0}, {0.35f, 1}}};
    case 'U': {
      // Falling from 180 to 0 passes through 90, the bottom of the box.
      auto a = arc({0.36f, 0.68f}, 0.28f, 0.32f, 180, 0, 12);
      a.insert(a.begin(), {0.08f, 0});
      a.push_back({0.64f, 0});
      return {a};
    }
    case 'V':
      return {{{0, 0}, {0.35f, 1}, {0.7f, 0}}};
    case 'W':
      return {{{0, 0}, {0.22f, 1}, {0.45f, 0.35f}, {0.68f, 1}, {0.9f, 0}}};
    case 'X':
      return {{{0.05f, 0}, {0.65f, 1}}, {{0.65f, 0}, {0.05f, 1}}};
    case '!':
      return {{{0.15f, 0}, {0.15f, 0.62f}}, {{0.15f, 0.98f}, {0.15f, 1}}};
    default:
      return {};
  }
}

float strokeTextWidth(const std::string& text, float h, float weight) {
  float w = 0;
  for (char ch : text) w += advance(ch) * h;
  return w + weight;
}

float strokeText(Canvas& c, const std::string& text, float x, float y, float h, float weight,
                 const Paint& paint, float thickness) {
  if (thickness <= 0) thickness = weight;
  float pen = x + weight / 2;
  // Centre lines are inset by half the weight so the ink fills the height: with h 100 and weight
  // 20 they span y + 10 to y + 90. This needs h greater than weight.
  const float ox = 0, top = y + weight / 2, gh = h - weight;
  for (char ch : text) {
    for (const auto& s : glyphStrokes(ch)) {
      std::vector<Vec2> pts;
      pts.reserve(s.size());
      for (Vec2 v : s) pts.push_back({pen + ox + v.x * gh, top + v.y * gh});
      if (pts.size() == 1) pts.push_back(pts[0]);
      c.stroke(pts, thickness, paint);
    }
    pen += advance(ch) * h;
  }
  return pen - x;
}

}  // namespace art
