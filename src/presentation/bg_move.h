#pragma once
// A background tile that scrolls left and, once a full width past the left, jumps two widths
// ahead, so two tiles side by side never show a gap. Stops when the run is over.
#include "engine/objects/game_object.h"

namespace game {

class bgMove : public eng::Behaviour {
 public:
  float speed = 1;     // world units per second
  float size = 12.8f;  // tile width in world units
  bgMove() = default;
  bgMove(float sp, float sz) : speed(sp), size(sz) {}
  void update() override;
};

}  // namespace game
