#pragma once
// The same work as our engine does for a play frame and a rendered frame, with nothing of ours
// in between: what the libraries alone cost. Our figures are reported as ratios to these.
#include <cstdint>
#include <vector>

namespace baseline {

// The play frame's physics with nothing of ours in between: a camera-sized sensor area, the
// hero's box, and N circle sensors of the game's sizes and speeds (a third each of opponents,
// shots and coins) moved left by their transform every step, one world step per call, contacts
// collected. Whatever leaves the camera's area comes back at a random place in the same field
// the play-frame benchmark spawns into, as that benchmark tops its scene up; so the two worlds
// hold about the same pairs and touching contacts (both are reported as counters).
class Box2DField {
 public:
  explicit Box2DField(int n);
  ~Box2DField();
  long step();  // returns the contacts reported so far
  int pairs() const;
  int touching() const;
  int bodies() const;
  float treeQuality() const;
  int treeHeight() const;

 private:
  struct Impl;
  Impl* impl_;
};

// The same world on Debian's shared libbox2d (the module plain_box2d_field, loaded on its own
// so its Box2D does not meet the one linked into the benchmark). ok() is false, and step()
// does nothing, when the module or the library cannot be loaded.
class PlainBox2DField {
 public:
  explicit PlainBox2DField(int n);
  ~PlainBox2DField();
  PlainBox2DField(const PlainBox2DField&) = delete;
  PlainBox2DField& operator=(const PlainBox2DField&) = delete;
  bool ok() const { return field_ != nullptr; }
  long step();
  int bodies() const;
  int pairs() const;
  int touching() const;
  int treeHeight() const;

 private:
  int stat(int i) const;
  void* lib_ = nullptr;
  void* field_ = nullptr;
  long (*step_)(void*) = nullptr;
  void (*delete_)(void*) = nullptr;
  void (*stats_)(void*, int*) = nullptr;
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

// One draw of a real frame, as the game made it (measured, not invented): a picture copied 1:1,
// a fill, a small shape (line or outline) or a gauge (a picture partly shown).
struct Step {
  enum Kind : uint8_t { Copy, Runs, Fill, Gauge, Shape };
  Kind kind = Copy;
  int x = 0, y = 0, w = 0, h = 0;              // destination, pixels from the top-left
  uint8_t r = 255, g = 255, b = 255, a = 255;  // tint, or colour of a fill or shape
  bool opaque = false;
  bool radial = false;
  float amount = 1;
};

// A plain SDL software renderer on a 1280x720 RGB surface making the given draws the way a
// program written straight on SDL would: a static texture per picture size, colour and alpha
// modulation for tints, a cut source rectangle for straight gauges, a triangle fan for round
// ones. Textures are made before the first frame that needs them is timed (prepare()).
class SdlReplay {
 public:
  SdlReplay(int width = 1280, int height = 720);
  ~SdlReplay();
  void prepare(const std::vector<Step>& frame);
  // untinted: every picture copied plain and whole (no tints, gauges as full copies), the
  // cheapest frame of the same pictures SDL can make.
  void frame(const std::vector<Step>& steps, bool untinted = false);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace baseline
