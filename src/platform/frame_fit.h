#pragma once
// How a frame fits a window: as large as it goes with its shape kept, centred, black bars on
// the rest. The one place that decides it: a display draws the frame into fit.rect and maps
// pointer positions through the same fit, so a tap lands on what the player sees. Plain
// arithmetic, no window system: back-ends and tests share it.
#include <algorithm>

#include "engine/objects/math.h"

namespace plat {

struct FrameFit {
  int frameW = 0, frameH = 0;
  float x = 0, y = 0, w = 0, h = 0;  // the frame's rectangle in the window, top-left origin

  // A frameW x frameH frame in a window of outW x outH (window pixels, or the output's own
  // pixels on a HiDPI screen: the fit is the same shape either way).
  static FrameFit of(int frameW, int frameH, int outW, int outH) {
    FrameFit f;
    f.frameW = frameW;
    f.frameH = frameH;
    if (frameW <= 0 || frameH <= 0) return f;
    const float s = std::min(static_cast<float>(outW) / frameW, static_cast<float>(outH) / frameH);
    f.w = frameW * s;
    f.h = frameH * s;
    f.x = (outW - f.w) / 2;
    f.y = (outH - f.h) / 2;
    return f;
  }

  // Window pixel (wx, wy) to frame pixels (bottom-left origin); the pixel's centre is mapped.
  // A window with no size maps as the frame itself, only flipped.
  eng::Vec2 toFrame(int wx, int wy) const {
    const float px = wx + 0.5f, py = wy + 0.5f;
    const float s = frameW > 0 ? w / frameW : 0;
    if (!(s > 0)) return {px, frameH - py};
    return {(px - x) / s, frameH - (py - y) / s};
  }

  // Where a frame point shows in the window (top-left origin).
  eng::Vec2 toWindow(eng::Vec2 p) const {
    const float s = frameW > 0 ? w / frameW : 0;
    if (!(s > 0)) return {p.x, frameH - p.y};
    return {x + p.x * s, y + (frameH - p.y) * s};
  }
};

}  // namespace plat
