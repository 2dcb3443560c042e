#pragma once
// A time limit for making art ahead of its first showing (Renderer::dryRunFor): each cache asks
// it before making something new, and past the limit leaves that for a later quiet moment,
// noting that something was left. The first thing asked for is always made, so every call
// gets somewhere.
#include <chrono>

namespace eng {

class MakeBudget {
 public:
  explicit MakeBudget(double seconds)
      : until_(std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(seconds))) {}
  // True when the time is up: the caller leaves what it was about to make.
  bool spent() {
    if (!started_) {
      started_ = true;
      return false;
    }
    if (std::chrono::steady_clock::now() < until_) return false;
    left_ = true;
    return true;
  }
  // For work that can stop part way (a large copy made a band of rows at a time): whether
  // there is time for more, without starting anything.
  bool timeLeft() const { return std::chrono::steady_clock::now() < until_; }
  void leave() { left_ = true; }
  bool left() const { return left_; }

 private:
  std::chrono::steady_clock::time_point until_;
  bool started_ = false;
  bool left_ = false;
};

}  // namespace eng
