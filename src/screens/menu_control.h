#pragma once
// The menu's controller: asks once for advertising consent, shows the menu banner, flies in the
// logo, the play button and the group toggle, stores the starting maxima, quits on Escape.
#include "engine/objects/game_object.h"
#include "engine/objects/math.h"
#include "engine/objects/routine.h"

namespace game {

class MenuControl : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> logo;
  eng::Ref<eng::GameObject> PlayButton;
  eng::Ref<eng::GameObject> ButtonOpen;
  eng::Ref<eng::GameObject> GDPRDialog;  // starts inactive; its confirm button calls GDPROk

  // Where the entrance brings them, in world units of the menu camera.
  static constexpr eng::Vec3 kLogoTarget{3.5f, 2.25f, 0};
  static constexpr eng::Vec3 kPlayTarget{3.5f, -0.12f, 0};
  static constexpr eng::Vec3 kOpenTarget{1.5f, -1, 0};
  static constexpr float kFlyTime = 0.6f;

  MenuControl();
  void start() override;
  void update() override;
  void GDPROk();
  eng::Routine _start();
};

}  // namespace game
