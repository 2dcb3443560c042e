#pragma once
// A built-in player for demos, soak runs and benchmarks. It plays through the same input as a
// person: a finger dragging the joystick knob, a finger tapping the on-screen buttons and a
// finger holding the shield button. It reads the field (positions of opponents, shots and
// pickups, the run's gauges) but moves nothing itself.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/objects/math.h"

namespace eng {
class GameObject;
}

namespace app {

class Harness;

class AutoPlayer {
 public:
  static constexpr int kStickFinger = 6;
  static constexpr int kButtonFinger = 7;
  static constexpr int kShieldFinger = 8;
  // skill 1 plays as well as it can; below it the player now and then looks away for about a
  // second (about once every 5 / (1 - skill) seconds of play), as a person does, so runs end.
  static constexpr float kDefaultSkill = 0.8f;
  explicit AutoPlayer(uint64_t seed, float skill = kDefaultSkill);
  void step(Harness& h);
  // Finished runs: score, kill counters, attack and shield uses, length.
  const nlohmann::json& runsJson() const { return runs_; }
  // The run in progress (empty object when none).
  nlohmann::json currentRunJson(Harness& h) const;
  // Runs begun so far (finished or not).
  int runsStarted() const { return runsStarted_; }
  // How much of the threats' drawn area (opponents, the boss, the UFO, shots) lay under the
  // in-run controls, sampled every few frames of play: under any control, and under the opaque
  // ones (alpha at least kOpaque).
  nlohmann::json coverJson() const;
  static constexpr float kOpaque = 0.65f;

  // Something on the field, as the player sees it.
  struct Thing {
    int id = 0;
    eng::Vec2 pos;
    eng::Vec2 vel;
    eng::Vec2 half;     // half extents of its area
    float damage = 0;   // what touching it costs the hero
    float heart = 0;    // hit points left
    bool big = false;   // a boss or the UFO: hops between lanes
    bool shot = false;  // an opponent's shot
  };
  struct Pickup {
    eng::Vec2 pos;
    float radius = 0.2f;
    float value = 0;
  };

 private:
  void play(Harness& h);
  void gameOver(Harness& h);
  void menu(Harness& h);
  void shop(Harness& h);
  void look(Harness& h, eng::GameObject& hero);
  float planY(Harness& h, eng::Vec2 hp, eng::Vec2 half, float* hitSoon);
  void steer(Harness& h, eng::Vec2 dir);
  void releaseStick(Harness& h);
  void holdShield(Harness& h, bool on);
  void attack(Harness& h, eng::Vec2 hp);
  bool tap(Harness& h, const char* control);
  void countUses(Harness& h);
  void startRun(Harness& h);
  void finishRun(Harness& h);
  void dropFingers(Harness& h);
  void closeAd(Harness& h);
  void measureCover(Harness& h);

  void planLapse();
  friend struct PlanProbe;  // the planner's tests

  uint64_t rng_;
  float skill_ = kDefaultSkill;
  double nextLapse_ = 0;
  double lapseUntil_ = -1;
  int lapses_ = 0;
  float rand01();

  long frame_ = 0;
  long sceneFrames_ = 0;
  std::string scene_;

  // Fingers.
  bool stickDown_ = false;
  eng::Vec2 stickRest_;  // the finger's place that leaves the knob centred
  eng::Vec2 stickAt_;
  int buttonLift_ = 0;
  eng::Vec2 buttonPos_;
  long lastTapFrame_ = -100;
  int escapeLift_ = 0;
  long adSeenAt_ = -1000;  // last frame a full screen ad was up
  long closeSeenAt_ = -1;  // frame the ad's close control was first seen
  long coverSamples_ = 0, coverUnder_ = 0, coverUnderOpaque_ = 0;
  int adsClosed_ = 0;
  bool shieldHeld_ = false;
  eng::Vec2 shieldPos_;
  double shieldReleasedAt_ = -100;  // game time of the last release
  double shieldPressedAt_ = -100;

  // The field this frame.
  std::vector<Thing> threats_;
  std::vector<Pickup> pickups_;
  std::vector<eng::Vec2> myShots_;  // the hero's projectiles in flight
  const Thing* boss_ = nullptr;
  eng::Vec2 hand_{0.4f, 0.3f};  // the hand marker relative to the hero
  eng::Vec2 heroHalf_{0.4f, 0.75f};
  float heroBoxY_ = 0;  // height of the hero's box centre above its position
  float shieldRadius_ = 1.15f;
  float knobTravel_ = 117;  // screen pixels of full deflection
  float heroRun_ = 5.6f;    // world units a second at full deflection, less a margin
  float targetY_ = -0.3f;
  double now_ = 0;

  // Scratch of planY, kept to spare the allocations.
  struct PlanStep {
    float t = 0, weight = 0;
    bool shielded = false;
    int first = 0, last = 0;  // its entries in planNear_
  };
  // Each entry carries what its vertical test and its price need, so the loop over heights
  // does not go back to the threat or pickup.
  struct PlanNear {
    enum Kind : unsigned char { Threat, Shielded, Pickup } kind = Threat;
    int index = 0;          // a threat, or threats_.size() + a pickup
    float y = 0;            // the thing's height
    float reach = 0;        // Threat, Pickup: farthest vertical distance that still touches
    float dx2 = 0, r2 = 0;  // Shielded: squared horizontal distance and shield reach
    float price = 0;        // added to the cost on a touch (a pickup's is negative)
    float t = 0;            // its step's time
  };
  // The steps one thing is level with the hero at: first to last.
  struct Reach {
    int index = 0;  // as PlanNear's
    int first = 0, last = -1;
  };
  std::vector<float> planStepT_;
  std::vector<Reach> planReach_;
  std::vector<PlanStep> planSteps_;
  std::vector<PlanNear> planNear_;
  std::vector<char> planDone_;                // by thing and height: its first touch is taken
  std::vector<int> planDoneLo_, planDoneHi_;  // by thing: heights all taken already, lo to hi
  std::vector<int> planGuess1_, planGuess2_;  // by thing: where its touches began and ended
  std::vector<float> planHeights_;
  std::vector<float> planCost_;      // by height: its cost so far
  std::vector<float> planFirstHit_;  // by height: the time of its first touch (99: none)
  std::vector<const Thing*> planAim_;
  std::vector<std::vector<eng::GameObject*>> tagged_;  // look()'s scan, by tag

  // The run in progress.
  bool runOpen_ = false;
  double runStart_ = 0;
  long runFrames_ = 0;
  int lastStt_ = 4;
  double skill1ReleasedAt_ = -100;
  double lastDragon_ = -100;
  std::unordered_map<int, bool> dragonsSeen_;
  std::map<std::string, int> uses_;
  std::map<std::string, int> taps_;
  float minHeart_ = 0;
  float damageTaken_ = 0;
  float lastHeart_ = 0;

  // Between runs.
  long overSince_ = -1;
  bool shopped_ = false;
  int runsStarted_ = 0;
  nlohmann::json runs_ = nlohmann::json::array();
};

}  // namespace app
