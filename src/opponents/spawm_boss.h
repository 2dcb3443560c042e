#pragma once
// The boss encounter: at every score ending in 99 with no boss on the field, the announcement
// plays and a boss of growing strength appears, hops between lanes and fires bursts.
#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/math.h"
#include "engine/objects/ref.h"
#include "opponents/lanes.h"

namespace eng {
class Image;
class SpriteRenderer;
}  // namespace eng

namespace game {

class SpawmBoss : public eng::Behaviour {
 public:
  std::string Boss = "boss1";
  eng::Ref<eng::GameObject> PanelEff;  // holds the announcement panel
  std::vector<std::string> spr;        // boss look per ordinal
  eng::Ref<eng::GameObject> sprpar;    // health bar panel, off between bosses
  eng::Ref<eng::GameObject> sprchil;   // the bar itself (bossbarcontrol)

  SpawmBoss();
  void start() override;
  void update() override;
  void HienBoss();
};

class BossControl : public eng::Behaviour {
 public:
  float timemove = 3;  // rest after each burst
  int countBullet = 0;
  std::vector<eng::Ref<eng::GameObject>> eff;  // effect child per look, off at first
  // The warning before each burst: a glow charging up at the boss and a strip along the lane
  // the shots will fly down. Only shown; the burst keeps its own clock.
  eng::Ref<eng::SpriteRenderer> chargeTell;
  eng::Ref<eng::SpriteRenderer> laneTell;
  static constexpr float kTellSeconds = 0.5f;  // how long before a burst the warning shows

  BossControl();
  void start() override;
  void update() override;
  // Game time of the next burst while one is being waited for, else a negative value.
  double burstAt() const { return burstAt_; }
  void getPos();
  Pos lane() const { return _pos; }
  eng::Vec2 nextPoint() const { return nextpoint; }

 private:
  eng::Routine move();
  double burstAt_ = -1;
  eng::Vec2 nextpoint;
  Pos _pos = Pos::mid;
};

class bossbarcontrol : public eng::Behaviour {
 public:
  eng::Ref<eng::GameObject> par;  // the boss it follows
  void onEnable() override;
  void update() override;

 private:
  eng::Image* lb = nullptr;
  float maxvlue = 0;
  float vlue = 0;
};

// The boss picture on the announcement panel, by the number of earlier bosses.
class imgBossControl : public eng::Behaviour {
 public:
  std::vector<std::string> nameBoss;
  std::vector<eng::Vec2> SIZEZZ;
  void onEnable() override;

 private:
  eng::Image* SPr = nullptr;
};

// Look index for the k-th boss (k = bosses before it): 0, 1, then 2 for every later one.
inline int bossLook(int k) {
  return k <= 1 ? k : 2;
}

}  // namespace game
