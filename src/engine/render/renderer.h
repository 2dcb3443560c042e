#pragma once
// Renderer: draws the game into an offscreen software surface of the logical size.
//
// The game always paints into an SDL software renderer on an RGB888 surface of exactly
// width() x height() pixels, headless or not, so screenshots are the logical size and the same
// bytes with or without a window. A window (the back-end's plat::Display) is handed the
// finished surface, finishFrame(), to show.
//
// Screen space: pixels, origin at the BOTTOM-LEFT, y grows UP. Screen pixel (i, j) covers
// [i, i+1) x [j, j+1); pixel (0, 0) is the bottom-left one. Rotations are degrees,
// counter-clockwise positive (as in the game's y-up world).
//
// Sprites are painted by code into a Canvas (see raster.h) once, by name, the first time they are
// drawn (or by prepareSprites()), and then kept as textures.
//
// Speed on the software surface: every copy lands on whole pixels, and the software blitters are
// only fast for 1:1 copies. So a sprite (or text line) drawn at another size, mirrored or turned
// is resampled once into a cached copy of exactly that look (size, 2-degree step, flips) and then
// blitted 1:1; copies unused for a few seconds are dropped and their memory is bounded. Sprites
// found fully opaque when painted are copied without blending, and one-colour sprites are fills.
//
// Problems (unknown sprite, missing font, art code that throws) never stop the frame: the draw is
// skipped, one line goes to stderr once per cause, and lastProblem() holds it.
//
// By job: renderer.cpp holds the frame (start, stop, finishing it, screenshots),
// renderer_draw.cpp the drawing; image_ops.h resamples and turns pixels, variant_cache.h keeps
// the copies made with it, text_cache.h the rendered lines and fonts, png_file.h writes images.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/objects/math.h"
#include "engine/render/raster.h"
#include "engine/render/run_image.h"
#include "engine/render/sprite_cache.h"
#include "engine/render/text_cache.h"
#include "engine/render/variant_cache.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Color;
struct SDL_Rect;

namespace eng {

enum class FillMethod {
  None,
  Vertical,   // only the bottom fillAmount of the sprite is drawn (in the sprite's own frame)
  Radial360,  // a pie wedge from 12 o'clock clockwise, fillAmount * 360 degrees of it
};

struct DrawSprite {
  std::string sprite = {};
  Vec2 center = {0, 0};       // screen pixels
  Vec2 size = {0, 0};         // screen pixels; {0, 0} draws at the sprite's registered size
  float rotationDeg = 0;      // counter-clockwise about the centre
  Color tint = {1, 1, 1, 1};  // multiplies the art; tint.a is the opacity
  bool flipX = false;
  bool flipY = false;
  FillMethod fill = FillMethod::None;
  float fillAmount = 1;  // clamped to 0..1
};

enum class Align { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom, Baseline };

struct TextStyle {
  Align align = Align::Left;
  VAlign valign = VAlign::Middle;  // where anchorPos sits on the text block
  bool bold = false;
  float rotationDeg = 0;  // counter-clockwise about anchorPos
  Vec2 scale = {1, 1};
  float outlinePx = 0;  // > 0: a border of that many pixels around the glyphs
  Color outlineColor = {0, 0, 0, 1};
  Vec2 shadowOffset = {0, 0};  // non-zero: a drop shadow this far away (screen pixels, y up)
  Color shadowColor = {0, 0, 0, 0.6f};
};

// One drawing step as it reached the frame, for measuring what a frame really draws (see
// Renderer::recordDraws()).
struct DrawStep {
  enum Kind : uint8_t { Copy, Runs, Fill, Gauge, Shape };
  Kind kind = Copy;
  int x = 0, y = 0, w = 0, h = 0;              // destination, SDL pixels (origin top-left)
  uint8_t r = 255, g = 255, b = 255, a = 255;  // tint, or the colour of a fill or shape
  bool opaque = false;                         // Copy: the picture has no clear pixel
  bool radial = false;                         // Gauge: a pie wedge rather than a straight cut
  float amount = 1;                            // Gauge: the part shown
};

// Part of a picture to show, for gauges: its bottom rows, or a pie wedge (Finish::wedge).
struct ImageCut {
  int rows = -1;  // -1: all
  int wedge = 0;  // 0: all
};

class Renderer {
 public:
  Renderer() = default;
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The offscreen surface (no video driver needed) and the fonts; false with a one-line
  // *problem, the renderer left shut down.
  bool init(int width, int height, std::string* problem);
  void shutdown();
  bool ready() const { return soft_ != nullptr; }

  int width() const { return width_; }
  int height() const { return height_; }
  // The frame takes another size (the screen's shape changed). The art stays painted. False
  // (with the old frame kept) on a bad size.
  bool resizeFrame(int width, int height);

  // ---- sprites
  // Registers (or replaces) art painted by `draw` on a w x h canvas. Painted lazily, once.
  void registerSprite(const std::string& name, int w, int h, std::function<void(Canvas&)> draw);
  bool hasSprite(const std::string& name) const;
  Vec2 spriteSize(const std::string& name) const;  // registered size; {0, 0} if unknown
  // The game's own catalogue may be kept painted on disk between starts (see sprite_cache.h).
  // Off by default: tests register other art under the same names.
  static void useDiskCache(bool on);
  // Paints every registered sprite now, so the first frame that shows one does not stall.
  void prepareSprites();
  // The same a little at a time, for idle frames: paints sprites not painted yet until
  // `seconds` have gone (at least one is painted). True once every one is ready.
  bool prepareSpritesFor(double seconds);

  // ---- drawing (between beginFrame and present)
  void beginFrame(Color clear);
  void draw(const DrawSprite& s);
  void drawRect(Rect r, Color c, bool filled = true);
  void drawLine(Vec2 a, Vec2 b, Color c, float thickness = 1);
  // Text in DejaVu Sans (Bold), `pixelSize` pixels per em. Lines split at '\n'. anchorPos is
  // placed by align horizontally and, in this short form, at the middle of the block vertically.
  void drawText(const std::string& utf8, Vec2 anchorPos, float pixelSize, Color c,
                Align align = Align::Left, bool bold = false, float rotationDeg = 0,
                Vec2 scale = {1, 1});
  void drawText(const std::string& utf8, Vec2 anchorPos, float pixelSize, Color c,
                const TextStyle& style);
  // Size of the text block at scale 1, without outline or shadow.
  Vec2 measureText(const std::string& utf8, float pixelSize, bool bold = false) const;
  // Restricts drawing to r (screen space) until clearClip() or the next beginFrame().
  void setClip(Rect r);
  void clearClip();

  // ---- output
  std::vector<uint8_t> readRGB() const;  // width*height*3, top row first, no alpha
  // readRGB() as an 8-bit RGB PNG of the screen size (png_file.h).
  bool savePNG(const std::string& path, std::string* problem) const;
  // Finishes the frame: what is queued is drawn. The pixels, for a window to show: 32-bit
  // 0x00RRGGBB, `pitch` bytes a row, top row first, good until the next drawing.
  struct FramePixels {
    const void* pixels = nullptr;
    int pitch = 0;
  };
  FramePixels finishFrame();

  // Tinted copies and gauges cut from copies (on by default). Off, tints go through SDL's
  // colour modulation and gauges through its triangles, as they once did: benchmarks measure
  // both in one run.
  void setFinishedCopies(bool on) { finishedCopies_ = on; }

  // Runs drawing calls without drawing: every picture, resized copy and text line they would use
  // is made (painted, resampled, stored on disk where large), and the frame is left as it was.
  // For art wanted soon, made in a quiet moment rather than in the frame that first shows it.
  void dryRun(const std::function<void()>& draws);

  // Appends every drawing step from now on to *out (nullptr stops). For benchmarks and tools.
  void recordDraws(std::vector<DrawStep>* out) { record_ = out; }

  // Textures held by the sprite and text caches.
  size_t textureCount() const;
  // Resized, mirrored or turned copies held now, and their bytes.
  size_t variantCount() const { return variants_.count(); }
  size_t variantBytes() const { return variants_.bytes(); }
  size_t textCacheSize() const { return text_.size(); }
  const std::string& lastProblem() const { return lastProblem_; }

 private:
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

  static bool diskCache_;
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
  int clip_[4] = {0, 0, 0, 0};  // x, y, w, h in SDL pixels, mirrored onto the surface for blits
  bool dry_ = false;            // inside dryRun(): copies are made, nothing is drawn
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
