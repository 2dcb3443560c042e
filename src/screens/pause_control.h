#pragma once
// The run's one pause: the corner button of the play scene, the browser's Back and Escape, all
// open the same panel, which holds the game (time scale 0) with RESUME and MENU. RESUME, and a
// run coming back after the page held it (hidden, held upright), go on only after a short
// 3-2-1 count-in, so the run does not start again under the player's thumbs. While the panel or
// the count-in is up the game's clock stays held even if something else (the boss announcement)
// hands the time back.
#include "engine/objects/game_object.h"
#include "engine/objects/ref.h"
#include "engine/ui/ui.h"

namespace game {

class PauseControl : public eng::Behaviour {
 public:
  static constexpr int kCount = 3;           // 3, 2, 1
  static constexpr float kCountStep = 0.4f;  // seconds each number shows
  eng::Ref<eng::GameObject> panel;           // shown while paused
  eng::Ref<eng::GameObject> button;          // the corner button, hidden while paused
  eng::Ref<eng::Label> count;                // the count-in's number

  PauseControl();
  void Pause();
  void Resume();  // the count-in, then the run
  void ToMenu();
  // The back key of a run: the panel, and when it is up (or the run is over) the menu.
  void Back();
  // The run comes back after something outside the game held it: the count-in, unless the
  // panel is up (then RESUME starts it) or the run is over.
  void CountIn();
  bool paused() const { return paused_; }  // the panel or the count-in holds the run
  bool panelUp() const { return paused_ && !counting(); }
  bool counting() const { return left_ > 0; }
  void start() override;
  void update() override;

 private:
  void hold();
  void showCount();
  bool paused_ = false;
  float before_ = 1;  // the time scale the pause found
  float left_ = 0;    // seconds of count-in left, 0 when none runs
};

}  // namespace game
