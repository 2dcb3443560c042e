#pragma once
// Timed routines as C++20 coroutines. A routine is a member coroutine of a behaviour that
// suspends on one of the waits below; the engine resumes it between frames.
//
//   eng::Routine PlayerControl::PushScore() {
//     while (!die) { co_await eng::WaitForSeconds(0.3f); ... }
//   }
#if __has_include(<coroutine>)
#include <coroutine>
namespace eng::co {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace eng::co
#else
// The browser build's C++ library still has coroutines only under their pre-standard names.
#include <experimental/coroutine>
namespace eng::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace eng::co
#endif
#include <exception>
#include <utility>

namespace eng {

enum class WaitKind { None, Scaled, Unscaled, NextFrame, EndOfFrame };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double until = 0;  // clock value (scaled or unscaled) at which a timed wait is over
    long frame = 0;    // frame in which the wait began (next-frame waits)
    std::exception_ptr error;
    Routine get_return_object() {
      return Routine(co::coroutine_handle<promise_type>::from_promise(*this));
    }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = co::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  Handle handle() const { return h_; }
  bool done() const { return !h_ || h_.done(); }
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }

 private:
  Handle h_{};
};

// Waits. Their clocks come from the running engine (engine.cpp).
double scaledClock();
double unscaledClock();
long frameClock();

struct WaitForSeconds {
  double seconds;
  explicit WaitForSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = WaitKind::Scaled;
    h.promise().until = scaledClock() + seconds;
    h.promise().frame = frameClock();
  }
  void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
  double seconds;
  explicit WaitForSecondsRealtime(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = WaitKind::Unscaled;
    h.promise().until = unscaledClock() + seconds;
    h.promise().frame = frameClock();
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = WaitKind::NextFrame;
    h.promise().frame = frameClock();
  }
  void await_resume() const noexcept {}
};

struct WaitForEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = WaitKind::EndOfFrame;
    h.promise().frame = frameClock();
  }
  void await_resume() const noexcept {}
};

}  // namespace eng
