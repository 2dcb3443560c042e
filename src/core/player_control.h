#pragma once
// The hero: starts the run, follows the joystick inside the camera's view, regenerates mana,
// counts the distance, fires the four attacks, powers up, collects pickups and ends the run.
//
// The run state it resets and drives is in state/run_state.h, which every layer may read.
#include <string>

#include "engine/objects/game_object.h"
#include "engine/objects/math.h"
#include "engine/objects/ref.h"
#include "engine/objects/routine.h"
#include "state/run_state.h"
#include "state/saved_settings.h"

namespace eng {
class Collider2D;
class Rigidbody2D;
class SkeletonAnimation;
class AudioSource;
class Label;
struct TrackEntry;
}  // namespace eng

namespace game {

class PlayerControl final : public Hero {
 public:
  // Lane counter values: top is the highest number.
  enum class _position : int { bot = 1, mid = 2, top = 3 };
  // What the hero is doing.
  enum class status : int { skill1 = 0, skill2 = 1, skill3 = 2, skillUltimate = 3, run = 4 };

  // The hero registered as Player, while it is live.
  static PlayerControl* current(eng::Engine& e);  // the hero of that engine's game

  // ---- set in the scene ----
  float speed = 0.00001f;  // world units per second per screen pixel of joystick deflection
  eng::Ref<eng::GameObject> PanelOver;  // game-over panel, shown at death
  eng::Ref<eng::GameObject> PanelPlay;  // in-run controls, hidden at death
  eng::Ref<eng::GameObject> PanelEff;   // boss announcement, hidden at death
  eng::Ref<eng::AudioSource> audiS;     // lane-step sound
  eng::Ref<eng::SkeletonAnimation> _ske;
  eng::Ref<eng::Label> lb;                 // distance
  eng::Ref<eng::Label> lbGold;             // gold balance
  eng::Ref<eng::GameObject> spawmenemy2;   // second wave spawner, switched on past 200
  eng::Ref<eng::GameObject> KaltorButton;  // its sprite's fill gates the transformation
  eng::Ref<eng::GameObject> EffKaltor;     // powered aura
  eng::Ref<eng::GameObject> EffNor;        // normal aura
  eng::Ref<eng::GameObject> EffSkillVexa;  // beam charge effect (state "vexa")
  eng::Ref<eng::GameObject> EffSkillNagaUltimate;
  eng::Ref<eng::GameObject> skill1;  // hand marker: where shots, the beam and the dragon start

  // ---- live state ---- (the mode, _kal, is in Hero)
  _position _pos = _position::top;
  status _stt = status::run;

  PlayerControl();

  // Lane steps: a teleport swirl and a sound; the hero does not move.
  void Up();
  void Down();

  // Attacks.
  void Skill1();
  void Skill2();
  void Skillvexa();
  void SkillUltimate();
  // false while the shield button is held: attacks blocked, shield pose; true returns to running.
  void CanHitOrSkillCondition(bool canHitOrSkill);

  // Transformation into the powered mode.
  void KaltorBH();

  // Animation events of the hero's skeleton, track 0.
  void MyStartListener(eng::TrackEntry& state, int trackIndex);
  void MyEndListener(eng::TrackEntry& state, int trackIndex);
  void MyLoopListener(eng::TrackEntry& state, int trackIndex, int loopCount);

  // Read-only views for the HUD, tests and tools.
  bool canHit() const { return canHitOrSkill; }
  bool canMoveLanes() const { return _canMove; }
  eng::Rect viewRect() const { return cameraRect; }
  eng::Vec3 size() const { return playerSize; }
  bool backToMenuRequested() const { return isShowBackToMenu; }
  // The attack pressed while another was still playing, waiting to be played ("" none).
  const std::string& queuedSkill() const { return queuedSkill_; }
  // How long such a press is kept: a tap just before the other attack ends is played when it
  // does, an earlier one is let go.
  static constexpr float kSkillQueueSeconds = 0.15f;

  void start() override;
  void update() override;
  void onTriggerEnter2D(eng::Collider2D& other) override;
  // The hero is kept inside the view that is shown, whatever the screen's shape.
  void screenChanged() override { readView(); }

 private:
  void MakeSingleton();
  void readView();
  eng::Routine PushScore();
  void BackToRun();
  void stopani();
  void _skillVexa();
  void SkillUltimateRun();
  void backToNor();
  eng::Routine skill2Routine();
  eng::Routine DelayCanMove();
  void lanePoint(int step);
  std::string mode() const { return text(_kal); }
  void setAnimation(const std::string& name, bool loop);
  void queueSkill(const char* operation);
  void playQueuedSkill();

  bool isShowBackToMenu = false;
  bool canHitOrSkill = true;
  eng::Ref<eng::Rigidbody2D> _rig;
  eng::Vec3 _posGoal;
  bool _canmoveUp = true;
  bool _canmoveDown = true;
  bool _canMove = true;
  float _posY[3] = {-2.1f, 0, 2.1f};
  eng::Rect cameraRect;
  eng::Vec3 playerSize;
  std::string queuedSkill_;
  float queuedUntil_ = 0;
};

}  // namespace game
