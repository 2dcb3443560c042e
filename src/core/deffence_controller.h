#pragma once
// The shield: held by its button, it blocks the hero's attacks, shows the shield object and
// stops every enemy that runs into it at the shield's own cost in heart points. Released, the
// hero runs again at once and the shield stays up one more second.
#include "engine/objects/game_object.h"
#include "engine/objects/ref.h"
#include "engine/objects/routine.h"

namespace eng {
class Collider2D;
}

namespace game {

// Shows and hides the shield object; one per scene.
class DeffenceController : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> Deffence;  // set in the scene; hidden at the start

  void start() override;
  void SetDeffence(bool setDeffence);
  bool lastRequest() const { return setDeffence; }

 private:
  eng::Routine DefenceBackTime();
  bool setDeffence = false;
};

// The button: held down raises the shield, lifted lowers it.
class DeffenceButton : public eng::Behaviour {
 public:
  bool onPointerDown(const eng::PointerEvent&) override;
  bool onPointerUp(const eng::PointerEvent&) override;
};

// Contact handling on the shield object.
class DefenceCol : public eng::Behaviour {
 public:
  float dame = 2;  // heart points lost for each enemy the shield stops
  DefenceCol() = default;
  explicit DefenceCol(float damage) : dame(damage) {}
  void onTriggerEnter2D(eng::Collider2D& other) override;
};

}  // namespace game
