#pragma once
// Small helpers shared by the renderer's own files (not part of its interface).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/objects/math.h"

namespace eng::render_detail {

constexpr int kMaxSide = 16384;

inline uint8_t toByte(float v) {
  if (!(v > 0)) return 0;
  return static_cast<uint8_t>(roundNonNegative(std::min(v, 1.0f) * 255.0f));
}

inline bool finite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace eng::render_detail
