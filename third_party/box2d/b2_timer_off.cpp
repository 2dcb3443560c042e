// Box2D's profile stopwatch, stopped. Box2D reads the clock a handful of times per island per
// step only to fill b2Profile, which the game never reads; with one island per body that was
// over a tenth of a headless run. Built in place of Box2D's own b2_timer.cpp.
#include "box2d/b2_timer.h"

b2Timer::b2Timer() {
  Reset();
}

void b2Timer::Reset() {
  m_start_sec = 0;
  m_start_usec = 0;
}

float b2Timer::GetMilliseconds() const {
  return 0.0f;
}
