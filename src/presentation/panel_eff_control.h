#pragma once
// The boss announcement: slides in, shows its effect, slides out, over 111 frames with the game
// frozen. Counted in frames so it plays the same whatever the time scale.
#include "engine/objects/game_object.h"
#include "engine/objects/math.h"
#include "engine/objects/ref.h"

namespace game {

class PanelEffControl : public eng::Behaviour {
 public:
  // Local positions on the canvas, in reference pixels.
  eng::Vec2 _startPoint, _targetPoint, _endPoint;
  eng::Ref<eng::GameObject> efff;  // shown while the panel rests
  int a = 0;                       // frames since enabled
  bool _checka = false;            // running

  PanelEffControl();
  void onEnable() override;
  void update() override;
  void onDisable() override;
  void Backtotop();

 private:
  long enabledFrame_ = -1;
};

}  // namespace game
