#pragma once
// A strip behind a button group that slides open when enabled and shut when told to.
#include "engine/objects/game_object.h"
#include "engine/ui/ui.h"

namespace game {

class slideControl : public eng::Behaviour {
 public:
  eng::Ref<eng::Image> spr;
  // Shared by every strip: true while opening or open, false while closing.
  static constexpr float kSpeed = 4;  // fill per second: a full slide takes 0.25 s

  void onEnable() override;
  void update() override;
};

}  // namespace game
