#pragma once
// The game-over panel: drops in from above when the run ends; its buttons lead to the shop,
// the menu or a new run, at once.
#include "engine/objects/game_object.h"
#include "engine/objects/math.h"

namespace game {

class panelOvercontrol : public eng::Behaviour {
 public:
  // World units of the play camera: above the view, and its centre.
  eng::Vec3 startPos{0, 10, 0};
  eng::Vec3 endPos{0, 0, 0};
  float dropTime = 0.5f;

  panelOvercontrol();
  void onEnable() override;
  void Shop();
  void home();
  void rePlay();

 private:
  // A panel on a pixel canvas lives in screen pixels; one in the world stays in world units.
  eng::Vec3 placeFor(eng::Vec3 world) const;
};

// The run's score.
class textOverControl : public eng::Behaviour {
 public:
  void onEnable() override;
};

// Raises the saved best score if this run beat it, then shows the best.
class BestOverText : public eng::Behaviour {
 public:
  void onEnable() override;
};

// The saved gold.
class goldOvercontrol : public eng::Behaviour {
 public:
  void onEnable() override;
};

}  // namespace game
