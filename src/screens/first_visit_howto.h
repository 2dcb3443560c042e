#pragma once
// A new player's first menu: once consent is given and the menu has come in, the how-to panel
// opens by itself, once. Dismissing it sets the saved flag "howtoSeen"; from then on the panel
// only opens from its button. Until consent the dialog is all a new player sees.
#include "engine/objects/game_object.h"
#include "engine/objects/ref.h"
#include "screens/menu_control.h"

namespace game {

class FirstVisitHowTo : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> panel;  // the how-to panel (a `tutorial`), starts inactive
  eng::Ref<eng::GameObject> menu;   // what the panels cover: left alone while one is up

  // The entrance (1 s, two 0.2 s steps, the toggle's flight), then a beat so the menu is seen
  // whole before the panel covers it.
  static constexpr float kEntranceSeconds = 1 + 0.2f + 0.2f + MenuControl::kFlyTime;
  static constexpr float kDelay = kEntranceSeconds + 0.5f;

  void start() override;
  void update() override;

 private:
  bool done_ = false;
  bool shown_ = false;
  float sinceConsent_ = -1;  // seconds of game time since consent was seen; -1 before
};

}  // namespace game
