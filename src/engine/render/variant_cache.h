#pragma once
// VariantCache: resized, mirrored and turned copies of sprites and text lines, each built once
// (image_ops.h) and then blitted 1:1, which is what the software blitters are fast at.
//
// A copy is keyed by what it was made from (any stable pointer: the sprite or text entry), its
// size before turning, the turn in kTurnStep-degree steps and the flips. Copies unused for about
// five seconds are dropped, and past a byte budget the least recently used go first.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

struct SDL_Surface;

namespace eng {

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

class VariantCache {
 public:
  struct Variant {
    SDL_Surface* surf = nullptr;
    int w = 0, h = 0;  // its size (the turned bounding box)
    bool opaque = false;
    uint64_t lastUsed = 0;
    size_t bytes = 0;
  };

  VariantCache() = default;
  ~VariantCache() { clear(); }
  VariantCache(const VariantCache&) = delete;
  VariantCache& operator=(const VariantCache&) = delete;

  // The copy of `base` at w x h, turned and mirrored (flip: 1 x, 2 y); built on first use. nullptr
  // if it cannot be made (too big, out of memory).
  const Variant* get(const void* src, const Picture& base, bool opaque, int w, int h, int turn,
                     int flip, uint64_t frame);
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
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  void erase(std::unordered_map<Key, Variant, KeyHash>::iterator it);

  std::unordered_map<Key, Variant, KeyHash> copies_;
  size_t bytes_ = 0;
};

}  // namespace eng
