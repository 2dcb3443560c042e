#pragma once
// A scripted newcomer for measuring the first minute: it sees the field a quarter of a second
// late, taps at most four times a second, steers away from the nearest threat and raises the
// shield when one is about to touch. It plays the first run from the menu and stops there.
// It plays through the same input a person gives.
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/objects/math.h"

namespace app {

class Harness;

class Novice {
 public:
  static constexpr int kStickFinger = 6;
  static constexpr int kButtonFinger = 7;
  static constexpr int kShieldFinger = 8;
  static constexpr int kReactionFrames = 15;  // 250 ms at 60 frames a second
  static constexpr int kTapGapFrames = 15;    // at most 4 taps a second

  void step(Harness& h);
  // The first run has ended (or the player gave up waiting for one).
  bool done() const { return survived_ >= 0; }
  // Game seconds from the hero's first frame to its death; -1 until then.
  double survivedSeconds() const { return survived_; }
  nlohmann::json json() const;

 private:
  struct Seen {
    eng::Vec2 pos;
    eng::Vec2 half;
  };
  void play(Harness& h);
  void menu(Harness& h);
  void closeAd(Harness& h);
  bool tap(Harness& h, const char* control);
  void steer(Harness& h, eng::Vec2 dir);
  void shield(Harness& h, bool on);
  void liftFingers(Harness& h);

  long frame_ = 0;
  long sceneFrames_ = 0;
  std::string scene_;
  long lastTap_ = -100;
  long closeSeen_ = -1;
  int buttonLift_ = 0;
  eng::Vec2 buttonAt_;
  bool stickDown_ = false;
  eng::Vec2 stickRest_, stickAt_;
  bool shieldDown_ = false;
  eng::Vec2 shieldAt_;
  long shieldSince_ = 0;
  // What the player has seen, oldest first: it acts on the view of kReactionFrames ago.
  std::deque<std::vector<Seen>> seen_;
  bool inRun_ = false;
  double runStart_ = 0;
  double survived_ = -1;
  int taps_ = 0, shields_ = 0;
};

}  // namespace app
