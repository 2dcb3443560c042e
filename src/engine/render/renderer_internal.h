#pragma once
// What the renderer's own files share (not part of its interface): its state behind the
// interface, with the SDL types it draws through, and small helpers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/objects/math.h"
#include "engine/render/make_budget.h"
#include "engine/render/renderer.h"
#include "engine/render/run_image.h"
#include "engine/render/sprite_cache.h"
#include "engine/render/text_cache.h"
#include "engine/render/variant_cache.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Color;
struct SDL_Rect;

namespace eng::render_detail {

constexpr int kMaxSide = 16384;

inline uint8_t toByte(float v) {
  if (!(v > 0)) return 0;
  return static_cast<uint8_t>(roundNonNegative(std::min(v, 1.0f) * 255.0f));
}

inline bool finite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace eng::render_detail

namespace eng {

// The renderer's state and the work behind its interface, shared by renderer.cpp (the frame)
// and renderer_draw.cpp (the drawing). Its methods are the renderer's own, of the same names.
struct Renderer::Impl {
  Impl() = default;
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  bool init(int width, int height, std::string* problem);
  bool resizeFrame(int width, int height);
  void shutdown();
  void registerSprite(const std::string& name, int w, int h, std::function<void(Canvas&)> draw);
  bool hasSprite(const std::string& name) const;
  Vec2 spriteSize(const std::string& name) const;
  void prepareSprites();
  bool prepareSpritesFor(double seconds);
  void beginFrame(Color clear);
  void draw(const DrawSprite& s);
  void drawRect(Rect r, Color c, bool filled);
  void drawLine(Vec2 a, Vec2 b, Color c, float thickness);
  void drawText(const std::string& utf8, Vec2 anchorPos, float pixelSize, Color c, Align align,
                bool bold, float rotationDeg, Vec2 scale);
  void drawText(const std::string& utf8, Vec2 anchorPos, float pixelSize, Color c,
                const TextStyle& style);
  Vec2 measureText(const std::string& utf8, float pixelSize, bool bold) const;
  void setClip(Rect r);
  void clearClip();
  std::vector<uint8_t> readRGB() const;
  bool savePNG(const std::string& path, std::string* problem) const;
  FramePixels finishFrame();
  void dryRun(const std::function<void()>& draws);
  bool dryRunFor(double seconds, const std::function<void()>& draws);
  size_t textureCount() const;

  struct Sprite {
    int w = 0, h = 0;
    std::function<void(Canvas&)> draw;
    // The painted picture: as runs when that is much smaller (flat art, clear space), else as
    // pixels blitted straight onto the frame. Either may live in the mapped cache file.
    RunImage runs;
    SDL_Surface* surf = nullptr;
    SpriteCache::Mapped mapped;  // the cache file behind runs or surf, if any
    SDL_Texture* tex = nullptr;  // made from the picture only when needed (partial fills)
    bool failed = false;
    bool opaque = false;   // every pixel fully opaque: copied without blending
    bool uniform = false;  // every pixel the same colour: drawn as a fill
    uint32_t colour = 0;   // that colour, ARGB
  };
  // The sprite, painted (or read from the cache) on first use; nullptr if it cannot be drawn.
  Sprite* readySprite(const std::string& name);
  Sprite* readySprite(const std::string& name,
                      std::unordered_map<std::string, Sprite>::iterator it);
  // Where `d` would put the sprite lies wholly outside the frame, however it is turned.
  bool offFrame(const Sprite& s, const DrawSprite& d) const;
  static Picture imageOf(Sprite& s) {
    return {s.surf, s.runs.empty() ? nullptr : &s.runs, s.w, s.h};
  }
  SDL_Texture* spriteTexture(const std::string& name, Sprite** out);
  void drawTextLines(const std::vector<std::string>& lines, Vec2 anchor, int size,
                     const TextStyle& st, Color c, int outline, Vec2 offset);
  // Blits img 1:1 at dst (SDL pixels) with the tint, after what the renderer has queued; opaque
  // images skip blending when they can. rows >= 0: only that many of its bottom rows. `asked`:
  // the tint the draw asked for, when img is a copy with it already applied (for recordDraws).
  void blit(SDL_Surface* img, bool opaque, SDL_Color tint, const SDL_Rect& dst, int rows = -1,
            const SDL_Color* asked = nullptr);
  // Draws runs 1:1 with the top-left corner at (x, y) (SDL pixels), after what is queued.
  void drawRuns(const RunImage& img, SDL_Color tint, int x, int y, int rows = -1);
  // Fills r (SDL pixels, clipped) with c blended over the frame, after what is queued.
  void fill(const SDL_Rect& r, SDL_Color c);
  // Draws an image as w x h (after scaling) whose centre is at (cx, cy) in SDL pixels, turned
  // counter-clockwise by deg and mirrored, through the copy cache; a steady tint through a
  // tinted copy. `fallback` gives a texture for SDL to stretch when no copy can be made. False
  // when a cut picture could not be drawn (no copy for it): the caller draws it another way.
  bool drawImage(const void* src, const Picture& base, bool opaque, float cx, float cy, float w,
                 float h, float deg, int flip, SDL_Color tint,
                 const std::function<SDL_Texture*()>& fallback, const ImageCut& cut = {},
                 const std::string* diskName = nullptr);
  void warnOnce(const std::string& key, const std::string& message) const;

  int width_ = 0, height_ = 0;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* soft_ = nullptr;
  bool ttfInit_ = false;

  std::unordered_map<std::string, Sprite> sprites_;
  TextCache text_{
      [this](const std::string& key, const std::string& message) { warnOnce(key, message); }};
  uint64_t frame_ = 0;
  VariantCache variants_;
  bool clipOn_ = false;
  int clip_[4] = {0, 0, 0, 0};    // x, y, w, h in SDL pixels, mirrored onto the surface for blits
  bool dry_ = false;              // inside dryRun(): copies are made, nothing is drawn
  MakeBudget* budget_ = nullptr;  // inside dryRunFor(): sprites are painted while it lasts
  std::vector<DrawStep>* record_ = nullptr;
  // The frame's clear is held until something draws: when that is an opaque picture over the
  // whole frame (a backdrop) the clear would be painted over at once, so it is dropped.
  mutable bool clearPending_ = false;
  uint8_t clearRgb_[3] = {0, 0, 0};
  void settleClear() const;
  bool finishedCopies_ = true;
  void record(DrawStep::Kind kind, int x, int y, int w, int h, const SDL_Color& c,
              bool opaque = false);
  mutable std::unordered_set<std::string> warned_;
  mutable std::string lastProblem_;
};

}  // namespace eng
