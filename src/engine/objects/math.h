#pragma once
// Small value types shared by every layer: vectors, colours, rectangles, and how a picture is
// filled and a text lined up (the UI sets them, the renderer draws them).
#include <algorithm>
#include <cmath>

namespace eng {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr Vec2 xy() const { return {x, y}; }
  float length() const { return std::sqrt(x * x + y * y + z * z); }
};

// Colour channels 0..1, as the game's data gives them.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
};

enum class FillMethod {
  None,
  Vertical,   // only the bottom fillAmount of the sprite is drawn (in the sprite's own frame)
  Radial360,  // a pie wedge from 12 o'clock clockwise, fillAmount * 360 degrees of it
};

enum class Align { Left, Center, Right };

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  // x, y: bottom-left corner
  constexpr bool contains(Vec2 p) const {
    return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
  }
};

constexpr float kDeg2Rad = 3.14159265358979323846f / 180.0f;

inline float clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

// Nearest whole number of a value that is never negative (a colour channel times 255, a size in
// pixels), halves up. The pixel loops call it per channel, where std::lround would be a library
// call; for v >= 0 the truncating cast rounds correctly.
constexpr int roundNonNegative(float v) {
  return static_cast<int>(v + 0.5f);  // NOLINT(bugprone-incorrect-roundings): v >= 0
}

}  // namespace eng
