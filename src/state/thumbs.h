#pragma once
// What a thumb needs of a control on a touch screen, in reference pixels of this screen: a
// target at least 48 of the page's CSS pixels across, 8 between targets and 12 from the edges
// of the safe area (the platform's guidance for touch targets). Without a touch screen (the
// desktop, headless) every figure is 0 and the layouts stay as they were drawn. A scene reads
// them when it is built.
#include <algorithm>

#include "engine/objects/math.h"

namespace eng {
class Engine;
}

namespace game {

struct Thumbs {
  float target = 0, gap = 0, edge = 0;

  // A control's size, grown to a target where it is smaller.
  eng::Vec2 size(eng::Vec2 laidOut) const {
    return {std::max(laidOut.x, target), std::max(laidOut.y, target)};
  }
  float size(float laidOut) const { return std::max(laidOut, target); }
  // The distance between the centres of two neighbours of these sizes, at least `laidOut`.
  float step(float laidOut, float a, float b) const {
    return std::max(laidOut, (a + b) * 0.5f + gap);
  }
  // A centre at least `edge` in from an edge for a control `size` across: `laidOut` measured
  // from that edge.
  float fromEdge(float laidOut, float size) const { return std::max(laidOut, edge + size * 0.5f); }
};

// The figures for the screen now (eng::Engine::touchPixel).
Thumbs thumbs(const eng::Engine& e);  // for that engine's screen

}  // namespace game
