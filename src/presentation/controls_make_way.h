#pragma once
// The in-run controls step back for what flies under them: while an opponent or a shot is drawn
// over a group of controls (the button row, the cost plates, the stick), that group fades
// nearly out, and comes back once the field above it is clear. The controls still take taps.
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/ref.h"

namespace eng {
class CanvasGroup;
}

namespace game {

class ControlsMakeWay : public eng::Behaviour {
 public:
  struct Group {
    eng::Ref<eng::GameObject> root;  // carries the CanvasGroup that fades
    float alpha = 1;                 // its alpha with nothing under it
  };
  std::vector<Group> groups;
  float fadedAlpha = 0.18f;
  float perSecond = 8;  // alpha change a second, both ways

  void update() override;
  // Whether something that hurts is drawn over this group now.
  bool covered(const eng::GameObject& root) const;

 private:
  // The screen boxes of everything that hurts, as drawn now.
  void threatBoxes(std::vector<eng::Rect>& out) const;
  static bool coveredBy(const eng::GameObject& root, const std::vector<eng::Rect>& threats);
  std::vector<eng::Rect> threats_;  // update()'s scratch
};

}  // namespace game
