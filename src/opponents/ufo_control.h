#pragma once
// The UFO attacker: at most one on the field; it hops between lanes and fires one shot after
// each hop.
#include <string>

#include "engine/objects/game_object.h"
#include "engine/objects/math.h"
#include "opponents/lanes.h"

namespace game {

class UFOSpawm : public eng::Behaviour {
 public:
  std::string ufo = "ufo1";  // the template; the one-at-a-time check goes by this name
  UFOSpawm();
  void start() override;

 private:
  eng::Routine spawm();
};

class ufoControl : public eng::Behaviour {
 public:
  ufoControl();
  void start() override;
  void getPos();
  Pos lane() const { return _pos; }
  eng::Vec2 nextPoint() const { return nextpoint; }

 private:
  eng::Routine move();
  eng::Vec2 nextpoint;
  Pos _pos = Pos::mid;
};

}  // namespace game
