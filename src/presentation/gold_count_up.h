#pragma once
// A gold label that counts up to the saved balance when a reward lands (a watched video, a
// payout on the game-over panel), so the player sees it arrive where it was earned. Small
// steps (a coin) show at once.
#include "engine/objects/game_object.h"

namespace game {

class GoldCountUp : public eng::Behaviour {
 public:
  float seconds = 0.8f;  // from the old figure to the new one
  // The run's own label: while the run lasts the hero writes it; after the run, rewards count up.
  bool onlyAfterTheRun = false;

  void start() override;
  void update() override;
  float shown() const { return shown_; }
  bool counting() const { return t_ >= 0; }

 private:
  void show(float v, bool exact);
  float shown_ = 0, from_ = 0, to_ = 0;
  float t_ = -1;
};

}  // namespace game
