#pragma once
// The same work as our engine does for a play frame and a rendered frame, with nothing of ours
// in between: what the libraries alone cost. Our figures are reported as ratios to these.
#include <cstdint>

namespace baseline {

// N sensor bodies (dynamic, gravity 0, fixed rotation, no sleep) moving left through a field of
// N/4 static-position sensor areas, one world step per call, contacts collected.
class Box2DField {
 public:
  explicit Box2DField(int n);
  ~Box2DField();
  long step();  // returns the contacts reported so far
 private:
  struct Impl;
  Impl* impl_;
};

// A software renderer on a 1280x720 RGB surface drawing N textured quads per frame.
class SdlQuads {
 public:
  SdlQuads(int n, int width = 1280, int height = 720);
  ~SdlQuads();
  void frame();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace baseline
