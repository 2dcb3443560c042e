#pragma once
// The run's own pause: a button in the corner of the play scene opens a panel that holds the
// game (time scale 0) with RESUME and MENU. While it is up, the game's clock stays held even
// if something else (the boss announcement) hands the time back.
#include "engine/objects/game_object.h"
#include "engine/objects/ref.h"

namespace game {

class PauseControl : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> panel;   // shown while paused
  eng::Ref<eng::GameObject> button;  // the corner button, hidden while paused

  PauseControl();
  void Pause();
  void Resume();
  void ToMenu();
  bool paused() const { return paused_; }
  void start() override;
  void update() override;

 private:
  bool paused_ = false;
  float before_ = 1;  // the time scale the pause found
};

}  // namespace game
