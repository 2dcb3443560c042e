#pragma once
// The glitter of a shop button, which grows denser with every upgrade bought.
#include "engine/objects/game_object.h"
#include "engine/render/render_system.h"

namespace game {

class effShopControl : public eng::Behaviour {
 public:
  eng::Ref<eng::ParticleSystem> par;
  static constexpr float kBaseRate = 5;  // particles per second with nothing bought

  // Particles per second for the levels stored now in that engine's settings.
  static float rateForLevels(eng::Engine& e);
  void start() override;
  void onEnable() override;
};

}  // namespace game
