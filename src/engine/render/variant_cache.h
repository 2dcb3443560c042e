#pragma once
// VariantCache: resized, mirrored and turned copies of sprites and text lines, each built once
// (image_ops.h) and then blitted 1:1, which is what the software blitters are fast at.
//
// A copy is keyed by what it was made from (any stable pointer: the sprite or text entry), its
// size before turning, the turn in kTurnStep-degree steps and the flips, and how it is finished:
// a tint multiplied in, and for round gauges a wedge cut out of it. Copies unused for about
// five seconds are dropped, and past a byte budget the least recently used go first.
//
// Why tinted copies: SDL blits a tinted picture through its generic per-pixel path, several
// times slower than an untinted one, which also keeps its run-length encoding. A tint that holds
// (a dimmed button, a translucent joystick base) is worth a copy; one that changes every frame
// (a flash fading out) is not, so a tinted copy is only made for a tint asked for in a few frames
// in a row (more for a larger picture), and no more than about a million pixels a frame.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/sprite_cache.h"

struct SDL_Surface;

namespace eng {

class MakeBudget;
class RunImage;

// A picture to draw: a sprite's runs or pixels, or a text line's pixels.
struct Picture {
  SDL_Surface* surf = nullptr;
  const RunImage* runs = nullptr;
  int w = 0, h = 0;
  explicit operator bool() const { return surf || runs; }
};

// A picture kept for blitting, copied from straight ARGB: opaque ones in the frame's own format
// (copied row by row), the others with alpha. nullptr when SDL cannot make it.
SDL_Surface* makeImage(const uint32_t* argb, int w, int h, bool opaque);
// The same around pixels that stay put (a mapped cache file), without copying them.
SDL_Surface* wrapImage(const uint8_t* argb, int w, int h, bool opaque);

// How a copy is finished after resizing and turning.
struct Finish {
  uint32_t tint = 0xFFFFFFFF;  // ARGB bytes multiplied into every pixel, as SDL's colour mod does
  int wedge = 0;               // 1..kWedgeSteps-1: only this many steps of a clockwise pie from
                               // 12 o'clock are kept; 0: all of it
  static constexpr int kWedgeSteps = 720;
  bool plain() const { return tint == 0xFFFFFFFF && wedge == 0; }
};

class VariantCache {
 public:
  struct Variant {
    SDL_Surface* surf = nullptr;
    int w = 0, h = 0;  // its size (the turned bounding box)
    bool opaque = false;
    uint64_t lastUsed = 0;
    size_t bytes = 0;
    SpriteCache::Mapped mapped;  // the disk cache file behind surf, if any
  };

  VariantCache() = default;
  ~VariantCache() { clear(); }
  VariantCache(const VariantCache&) = delete;
  VariantCache& operator=(const VariantCache&) = delete;

  // The copy of `base` at w x h, turned and mirrored (flip: 1 x, 2 y); built on first use. nullptr
  // if it cannot be made (too big, out of memory).
  // A finished copy (tinted or cut) may be refused for now (see above): draw without it then.
  // `diskName`: the picture's name in the disk cache, where large plain copies are kept between
  // starts (a backdrop stretched to the screen takes tens of milliseconds to resample).
  const Variant* get(const void* src, const Picture& base, bool opaque, int w, int h, int turn,
                     int flip, uint64_t frame, const Finish& finish = {},
                     const std::string* diskName = nullptr);
  // While set, a copy not made yet is made only while the budget lasts (see make_budget.h); a
  // large one that only widens its picture is made a band of rows at a time, over calls, and
  // comes out as it would at once. nullptr: everything asked for is made.
  void setBudget(MakeBudget* budget) { budget_ = budget; }
  // Forgets every copy made from src (it is being replaced or freed).
  void drop(const void* src);
  // Drops what has been idle too long, or more while over budget. Cheap on most frames.
  void trim(uint64_t frame);
  void clear();

  size_t count() const { return copies_.size(); }
  size_t bytes() const { return bytes_; }

 private:
  struct Key {
    const void* src;
    int w, h;  // size before turning
    int turn;  // counter-clockwise, in kTurnStep-degree steps
    int flip;  // 1 x, 2 y
    uint32_t tint;
    int wedge;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  void erase(std::unordered_map<Key, Variant, KeyHash>::iterator it);
  // base at w x h, mirrored and turned, as straight ARGB (tw x th); false if too big or unreadable.
  static bool render(const Picture& base, bool opaque, int w, int h, int turn, int flip,
                     std::vector<uint32_t>* out, int* tw, int* th);
  // The pixels (straight ARGB, w x h) of the copy made for `plain`, if there is one to read.
  bool plainPixels(const Key& plain, std::vector<uint32_t>* out, int* w, int* h) const;
  struct Source {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    uint64_t lastUsed = 0;
  };

  std::unordered_map<Key, Variant, KeyHash> copies_;
  size_t bytes_ = 0;
  MakeBudget* budget_ = nullptr;
  // Large widened copies being made a band at a time: the source's pixels, the copy so far and
  // its next row.
  struct Band {
    std::vector<uint32_t> src, px;
    int next = 0;
    uint64_t lastUsed = 0;
  };
  std::unordered_map<Key, Band, KeyHash> bands_;
  // Makes more of `key`'s copy while the budget lasts (one band at least); true once it is whole,
  // its pixels then in *out.
  bool makeBand(const Key& key, const Picture& base, bool opaque, uint64_t frame,
                std::vector<uint32_t>* out);
  // Tinted looks asked for without a copy: the last frame, and for how many frames in a row.
  struct Asked {
    uint64_t last = 0;
    long streak = 0;
  };
  std::unordered_map<Key, Asked, KeyHash> asked_;
  // Pixels of gauges being cut, by their plain look.
  std::unordered_map<Key, Source, KeyHash> sources_;
  uint64_t buildFrame_ = 0;
  long builtPixels_ = 0;  // finished copies made in buildFrame_
};

}  // namespace eng
