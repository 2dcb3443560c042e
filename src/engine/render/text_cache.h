#pragma once
// TextCache: lines of text rendered once with SDL2_ttf (DejaVu Sans, regular or bold) and kept,
// with the fonts and their line metrics, in memory and in the disk cache (sprite_cache.h), so
// a start draws words it drew before without loading a font at all.
//
// A line is keyed by its text, pixel size, weight, outline and colour: glyphs are rendered in
// their own colour, so drawing a line needs no colour change. Lines come out as runs when that
// is smaller (words are mostly clear space), else as ARGB pixels. Past a few hundred lines the
// ones unused for a second are dropped, and past a couple of thousand the oldest half.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/objects/math.h"
#include "engine/render/run_image.h"
#include "engine/render/sprite_cache.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace eng {

class MakeBudget;
class VariantCache;

// s split at '\n' (an empty string is one empty line).
std::vector<std::string> splitLines(const std::string& s);

class TextCache {
 public:
  // Reports a problem: once per key is enough (see Renderer::lastProblem()).
  using Warn = std::function<void(const std::string& key, const std::string& message)>;

  struct Line {
    RunImage runs;                // the line as runs, or
    SDL_Surface* surf = nullptr;  // as pixels
    SpriteCache::Mapped mapped;   // the cache file behind either, if any
    bool ready() const { return surf || !runs.empty(); }
    int w = 0, h = 0;
    uint64_t lastUsed = 0;
  };
  struct Metrics {
    int lineSkip = 0, height = 0, ascent = 0;
  };

  explicit TextCache(Warn warn) : warn_(std::move(warn)) {}
  ~TextCache() { clear(); }
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // Whether fonts may be opened (SDL2_ttf is initialised); off, nothing new can be rendered.
  void setFontsOn(bool on) { fontsOn_ = on; }
  // Whether lines and metrics go to and come from the disk cache.
  static void useDiskCache(bool on) { diskCache_ = on; }
  // While set, a line or a font's metrics not at hand yet are made only while the budget lasts
  // (see make_budget.h); nullptr: everything asked for is made.
  void setBudget(MakeBudget* budget) { budget_ = budget; }
  // Frees every line and closes every font.
  void clear();

  // The line, rendered on first use; nullptr if empty or it cannot be rendered. The pointer
  // stays valid until the line is trimmed.
  const Line* line(const std::string& text, int size, bool bold, int outline, uint32_t rgb,
                   uint64_t frame);
  // A font's line metrics, from the cache when an earlier start measured them.
  bool metrics(int size, bool bold, Metrics* out) const;
  // Size of the text block (lines at '\n') at scale 1, without outline or shadow.
  Vec2 measure(const std::string& utf8, float pixelSize, bool bold) const;
  // Drops lines (and their copies in `copies`) unused for a while, when there are many.
  void trim(uint64_t frame, VariantCache& copies);

  size_t size() const { return lines_.size(); }
  size_t readyCount() const;

 private:
  struct Key {
    std::string text;
    int size;
    bool bold;
    int outline;
    uint32_t rgb;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct FontKey {
    int size;
    bool bold;
    int outline;
    bool operator==(const FontKey&) const = default;
  };
  struct FontKeyHash {
    size_t operator()(const FontKey& k) const {
      return std::hash<int>()(k.size * 8 + (k.bold ? 1 : 0) + k.outline * 4096);
    }
  };

  TTF_Font* font(int size, bool bold, int outline) const;
  // What names a rendered line in the disk cache ("" when the font file cannot be told).
  static std::string diskKey(const Key& k);
  // Renders a line with its font into `e` (and the disk cache, if `cacheName` is given).
  void render(const std::string& line, const Key& key, const std::string& cacheName,
              const std::string& cacheKey, Line* e);
  void free(Line& e);

  static bool diskCache_;
  Warn warn_;
  MakeBudget* budget_ = nullptr;
  bool fontsOn_ = false;
  std::unordered_map<Key, Line, KeyHash> lines_;
  mutable std::unordered_map<FontKey, TTF_Font*, FontKeyHash> fonts_;
  mutable std::unordered_map<FontKey, Metrics, FontKeyHash> metrics_;
};

}  // namespace eng
