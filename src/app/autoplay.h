#pragma once
// A built-in player for demos, soak runs and benchmarks. It plays through the same input as a
// person: a finger dragging the joystick knob and fingers tapping the on-screen buttons.
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/math.h"

namespace app {

class Harness;

class AutoPlayer {
 public:
  static constexpr int kStickFinger = 6;
  static constexpr int kButtonFinger = 7;
  explicit AutoPlayer(uint64_t seed);
  void step(Harness& h);
  const nlohmann::json& runsJson() const { return runs_; }

 private:
  void play(Harness& h);
  void menu(Harness& h);
  void shop(Harness& h);
  void steer(Harness& h, eng::Vec2 dir);
  void releaseStick(Harness& h);
  bool tap(Harness& h, const char* control);
  void finishRun(Harness& h);

  uint64_t rng_;
  float rand01();
  long frame_ = 0;
  long sceneFrames_ = 0;
  std::string scene_;
  bool stickDown_ = false;
  eng::Vec2 stickRest_;
  int buttonLift_ = 0;
  eng::Vec2 buttonPos_;
  bool shieldHeld_ = false;
  int shieldFrames_ = 0;
  long nextAttack_ = 0;
  long overSince_ = -1;
  bool runOpen_ = false;
  bool shopped_ = false;
  std::map<std::string, int> uses_;
  nlohmann::json runs_ = nlohmann::json::array();
};

}  // namespace app
