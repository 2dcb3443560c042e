#pragma once
// Random input for robustness runs: touches anywhere, taps on whatever control is on screen,
// keys and now and then a scene load, all through the same input a player gives.
#include <cstdint>

namespace app {

class Harness;

class Monkey {
 public:
  explicit Monkey(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 0xD1B54A32D192ED03ULL) {}
  void step(Harness& h);
  long actions() const { return actions_; }

 private:
  uint32_t next();
  float unit() { return static_cast<float>(next() % 100000) / 100000.0f; }
  uint64_t state_;
  long actions_ = 0;
  bool fingerDown_[3] = {};
  float fx_[3] = {}, fy_[3] = {};
  int tapLift_ = 0;
  float tapX_ = 0, tapY_ = 0;
  bool keyHeld_[6] = {};
};

}  // namespace app
