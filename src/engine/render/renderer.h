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
// renderer_draw.cpp the drawing, renderer_internal.h the state behind this interface (SDL's
// surface and renderer, the sprites, the caches), so that what only draws never sees SDL;
// image_ops.h resamples and turns pixels, variant_cache.h keeps the copies made with it,
// text_cache.h the rendered lines and fonts, png_file.h writes images.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/math.h"
#include "engine/render/raster.h"

namespace eng {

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
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The offscreen surface (no video driver needed) and the fonts; false with a one-line
  // *problem, the renderer left shut down.
  bool init(int width, int height, std::string* problem);
  void shutdown();
  bool ready() const;

  int width() const;
  int height() const;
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

  // ---- drawing (between beginFrame and finishFrame)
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
  void setFinishedCopies(bool on);

  // Runs drawing calls without drawing: every picture, resized copy and text line they would use
  // is made (painted, resampled, stored on disk where large), and the frame is left as it was.
  // For art wanted soon, made in a quiet moment rather than in the frame that first shows it.
  void dryRun(const std::function<void()>& draws);

  // The same, but new art is made only for about `seconds` (one picture, line or band of a
  // large copy at least): what would take longer is left for the next call. True when nothing
  // was left, so the drawing calls would make nothing new.
  bool dryRunFor(double seconds, const std::function<void()>& draws);

  // Appends every drawing step from now on to *out (nullptr stops). For benchmarks and tools.
  void recordDraws(std::vector<DrawStep>* out);

  // Textures held by the sprite and text caches.
  size_t textureCount() const;
  // Resized, mirrored or turned copies held now, and their bytes.
  size_t variantCount() const;
  size_t variantBytes() const;
  size_t textCacheSize() const;
  const std::string& lastProblem() const;

 private:
  // The SDL side: the surface, its software renderer, the painted sprites and the caches
  // (renderer_internal.h), so that nothing that only draws sees SDL.
  struct Impl;
  std::unique_ptr<Impl> im_;
  static bool diskCache_;
};

}  // namespace eng
