#pragma once
// Starts a scene's music loop on its first frame; the sound switch mutes it with everything else.
#include <string>

#include "engine/objects/game_object.h"

namespace game {

class MusicPlayer : public eng::Behaviour {
 public:
  std::string clip;
  float volume = 1;
  explicit MusicPlayer(std::string c = "", float v = 1) : clip(std::move(c)), volume(v) {}
  void start() override;
  bool wantsUpdate() const override { return false; }
};

}  // namespace game
