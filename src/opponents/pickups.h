#pragma once
// Coins and beans put on the lanes at the right edge; they drift left and go once they leave
// the camera's area. Collecting them is the hero's side.
#include <array>
#include <string>
#include <vector>

#include "engine/objects/game_object.h"

namespace game {

class spawmgold : public eng::Behaviour {
 public:
  std::string dau;  // the coin template
  spawmgold();
  explicit spawmgold(std::string coin) : spawmgold() { dau = std::move(coin); }
  void start() override;

 private:
  eng::Routine spawm();
  std::array<float, 3> a;
};

class SpawmDau : public eng::Behaviour {
 public:
  std::vector<std::string> dau;  // bean templates; only the first three are used
  SpawmDau();
  explicit SpawmDau(std::vector<std::string> beans) : SpawmDau() { dau = std::move(beans); }
  void start() override;

 private:
  eng::Routine spawm();
  std::array<float, 3> a;
};

class daucontrol : public eng::Behaviour {
 public:
  static constexpr float kSpeed = 3.5f;
  void update() override;
  void onTriggerExit2D(eng::Collider2D& other) override;
};

}  // namespace game
