#pragma once
// The very first run teaches one control at a time: a ring round the stick, then an arrow over
// the fire button, then one over the shield, each with its line, each gone once that control was
// used (in any order: a control already used is not taught again). When all are used, or the
// run ends, the saved flag "hintsDone" is set and no later run shows them.
#include <array>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/ref.h"
#include "engine/ui/ui.h"

namespace game {

class FirstRunHints : public eng::Behaviour {
 public:
  enum Step { Stick, Attack, Shield, kSteps };
  std::array<eng::Ref<eng::GameObject>, kSteps> hints;     // each with its line and pointer
  std::array<eng::Ref<eng::GameObject>, kSteps> pointers;  // the ring or arrow, which moves
  std::vector<eng::Ref<eng::Button>> attacks;              // any of them pressed counts
  eng::Ref<eng::GameObject> shield;                        // up means the shield button was held
  static constexpr float kBob = 10;       // reference pixels an arrow bobs towards its control
  static constexpr float kPulse = 0.06f;  // how much a ring grows and shrinks

  // The step shown now; kSteps when none is.
  int showing() const;
  void start() override;
  void update() override;

 private:
  void done();
  void show(int step);
  bool finished_ = false;
  std::array<bool, kSteps> learned_{};
  std::array<eng::Vec3, kSteps> rest_{};  // each pointer's place and size at rest
  std::array<eng::Vec3, kSteps> restScale_{};
  int showing_ = -1;
  float t_ = 0;
};

}  // namespace game
