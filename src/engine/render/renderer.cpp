/*
 * Keeps one software renderer and the surface it paints into, from start through resizing to stop,
 * and gives finished pixels out as a borrowed pointer, packed RGB bytes or a PNG. The public class
 * only forwards to Impl, and a non-null soft_ is what marks it as running. beginFrame() merely
 * notes the clear colour, so each way of reading pixels first settles that clear and flushes SDL's
 * queue. Start and stop problems go to the caller's string, while resize problems go through
 * warnOnce().
 */
#include "engine/render/renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>

#include "engine/render/png_file.h"
#include "engine/render/renderer_internal.h"
#include "platform/platform.h"

// The renderer's frame: start and stop, the offscreen surface, finishing a frame and
// screenshots. Drawing is in renderer_draw.cpp.

namespace eng {
using render_detail::kMaxSide;
using render_detail::toByte;

namespace {

using plat::oneLine;

void setProblem(std::string* problem, const std::string& msg) {
  if (problem) *problem = oneLine(msg);
}

}  // namespace

Renderer::Impl::~Impl() {
  shutdown();
}

// Restarts from nothing on each call, so a failed init also ends whatever was running before.
bool Renderer::Impl::init(int width, int height, std::string* problem) {
  shutdown();
  // Checked before anything is created, so this failure has nothing to undo.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    setProblem(problem, "bad screen size " + std::to_string(width) + "x" + std::to_string(height) +
                            " (each side must be 1.." + std::to_string(kMaxSide) + ")");
    return false;
  }
  if (TTF_Init() != 0) {
    setProblem(problem, std::string("cannot start font rendering: ") + TTF_GetError());
    return false;
  }
  // Set only once TTF_Init() has succeeded, so shutdown() calls TTF_Quit() exactly once for it.
  ttfInit_ = true;
  text_.setFontsOn(true);
  width_ = width;
  height_ = height;
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  if (surface_) soft_ = SDL_CreateSoftwareRenderer(surface_);
  // Catches both failures: shutdown() left soft_ null, and it stays null when the surface could
  // not be made.
  if (!soft_) {
    // Copied before shutdown(), whose SDL calls could replace the error text.
    std::string err = SDL_GetError();
    shutdown();
    setProblem(problem, "cannot create the offscreen frame: " + err);
    return false;
  }
  // SDL's default draw mode ignores alpha; with this, translucent shapes mix with what lies below.
  SDL_SetRenderDrawBlendMode(soft_, SDL_BLENDMODE_BLEND);
  beginFrame({0, 0, 0, 1});
  return true;
}

// Builds the new surface and renderer completely before touching the old pair, so a failure leaves
// the current frame usable.
bool Renderer::Impl::resizeFrame(int width, int height) {
  if (!soft_) return false;
  // An unchanged size returns early, keeping the pixels and the clip; a real resize loses both.
  if (width == width_ && height == height_) return true;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    warnOnce("resize", "bad screen size " + std::to_string(width) + "x" + std::to_string(height));
    return false;
  }
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* soft = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!soft) {
    warnOnce("resize", std::string("cannot resize the frame: ") + SDL_GetError());
    if (soft) SDL_DestroyRenderer(soft);
    if (surface) SDL_FreeSurface(surface);
    return false;
  }
  // Textures belong to the renderer that made them: the few made for partial fills go with it
  // and are made again on their next use.
  for (auto& [name, sp] : sprites_)
    if (sp.tex) {
      // Done while the old renderer still exists: destroying it frees its textures too and would
      // leave these pointers dangling.
      SDL_DestroyTexture(sp.tex);
      sp.tex = nullptr;
    }
  // The renderer draws into the surface, so it goes first.
  SDL_DestroyRenderer(soft_);
  SDL_FreeSurface(surface_);
  surface_ = surface;
  soft_ = soft;
  SDL_SetRenderDrawBlendMode(soft_, SDL_BLENDMODE_BLEND);
  width_ = width;
  height_ = height;
  clipOn_ = false;
  beginFrame({0, 0, 0, 1});
  return true;
}

// May be called repeatedly or before init(): each handle is tested, then nulled.
void Renderer::Impl::shutdown() {
  // Resized copies are looked up by the address of their sprite or text line, so they go before
  // those sources do.
  variants_.clear();
  for (auto& [name, s] : sprites_) {
    if (s.tex) SDL_DestroyTexture(s.tex);
    if (s.surf) SDL_FreeSurface(s.surf);
    s.tex = nullptr;
    s.surf = nullptr;
    s.runs = RunImage();
    s.mapped = SpriteCache::Mapped();
    s.failed = false;  // registrations survive, so a re-init (say, headless) paints them again
  }
  text_.clear();  // lines and fonts
  clipOn_ = false;
  if (soft_) SDL_DestroyRenderer(soft_);
  if (surface_) SDL_FreeSurface(surface_);
  soft_ = nullptr;
  surface_ = nullptr;
  // Comes after text_.clear(), because fonts must be closed while SDL_ttf is still running.
  if (ttfInit_) TTF_Quit();
  ttfInit_ = false;
  text_.setFontsOn(false);
  width_ = height_ = 0;
}

// lastProblem_ takes every message, but stderr gets only the first for a key. Both resize failures
// share "resize", so a later one is recorded without being printed.
void Renderer::Impl::warnOnce(const std::string& key, const std::string& message) const {
  lastProblem_ = oneLine(message);
  if (warned_.insert(key).second) std::fprintf(stderr, "renderer: %s\n", lastProblem_.c_str());
}

// ---------------------------------------------------------------------------------------------
// Output

std::vector<uint8_t> Renderer::Impl::readRGB() const {
  if (!soft_) return {};
  // Without this, a frame in which nothing was drawn would still show the previous frame's pixels.
  settleClear();
  SDL_RenderFlush(soft_);
  std::vector<uint8_t> out(static_cast<size_t>(width_) * height_ * 3);
  if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
  for (int y = 0; y < height_; ++y) {
    // Rows are stepped by pitch, which counts bytes and may exceed width * 4.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch);
    uint8_t* o = &out[static_cast<size_t>(y) * width_ * 3];
    for (int x = 0; x < width_; ++x) {
      uint32_t p = row[x];  // RGB888: 0x00RRGGBB
      // The casts keep the low byte: 0x00FF8040 gives 255, 128, 64.
      o[x * 3 + 0] = static_cast<uint8_t>(p >> 16);
      o[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
      o[x * 3 + 2] = static_cast<uint8_t>(p);
    }
  }
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  return out;
}

bool Renderer::Impl::savePNG(const std::string& path, std::string* problem) const {
  if (!soft_) {
    setProblem(problem, "cannot save a screenshot: the renderer is not running");
    return false;
  }
  std::string why;
  if (writePNG(path, readRGB(), width_, height_, &why)) return true;
  setProblem(problem, why);
  return false;
}

// The pointer is borrowed from surface_, so a resize or shutdown invalidates it. When not running,
// the result is null with pitch 0.
Renderer::FramePixels Renderer::Impl::finishFrame() {
  if (!soft_) return {};
  settleClear();
  SDL_RenderFlush(soft_);
  return {surface_->pixels, surface_->pitch};
}

size_t Renderer::Impl::textureCount() const {
  size_t n = 0;
  // A sprite counts twice when it has both a painted picture and a texture: three painted sprites,
  // one with a texture, give 4 before text.
  for (const auto& [name, s] : sprites_) n += (s.surf || !s.runs.empty() ? 1 : 0) + (s.tex ? 1 : 0);
  return n + text_.readyCount();
}

// ---------------------------------------------------------------------------------------------
// The interface, handed on to the state behind it

Renderer::Renderer() : im_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, as unique_ptr needs to delete it.
Renderer::~Renderer() = default;

bool Renderer::init(int width, int height, std::string* problem) {
  return im_->init(width, height, problem);
}
bool Renderer::resizeFrame(int width, int height) {
  return im_->resizeFrame(width, height);
}
void Renderer::shutdown() {
  im_->shutdown();
}
bool Renderer::ready() const {
  return im_->soft_ != nullptr;
}
int Renderer::width() const {
  return im_->width_;
}
int Renderer::height() const {
  return im_->height_;
}
void Renderer::registerSprite(const std::string& name, int w, int h,
                              std::function<void(Canvas&)> draw) {
  im_->registerSprite(name, w, h, std::move(draw));
}
bool Renderer::hasSprite(const std::string& name) const {
  return im_->hasSprite(name);
}
Vec2 Renderer::spriteSize(const std::string& name) const {
  return im_->spriteSize(name);
}
void Renderer::prepareSprites() {
  im_->prepareSprites();
}
bool Renderer::prepareSpritesFor(double seconds) {
  return im_->prepareSpritesFor(seconds);
}
// Also advances the frame number, trims the caches and drops the clip.
void Renderer::beginFrame(Color clear) {
  im_->beginFrame(clear);
}
void Renderer::draw(const DrawSprite& s) {
  im_->draw(s);
}
void Renderer::drawRect(Rect r, Color c, bool filled) {
  im_->drawRect(r, c, filled);
}
void Renderer::drawLine(Vec2 a, Vec2 b, Color c, float thickness) {
  im_->drawLine(a, b, c, thickness);
}
void Renderer::drawText(const std::string& utf8, Vec2 anchorPos, float pixelSize, Color c,
                        Align align, bool bold, float rotationDeg, Vec2 scale) {
  im_->drawText(utf8, anchorPos, pixelSize, c, align, bold, rotationDeg, scale);
}
void Renderer::drawText(const std::string& utf8, Vec2 anchorPos, float pixelSize, Color c,
                        const TextStyle& style) {
  im_->drawText(utf8, anchorPos, pixelSize, c, style);
}
Vec2 Renderer::measureText(const std::string& utf8, float pixelSize, bool bold) const {
  return im_->measureText(utf8, pixelSize, bold);
}
// Edges are rounded, not the size: x 10.4 with w 5.3 spans 10 to 16. An empty result turns
// clipping off.
void Renderer::setClip(Rect r) {
  im_->setClip(r);
}
void Renderer::clearClip() {
  im_->clearClip();
}
std::vector<uint8_t> Renderer::readRGB() const {
  return im_->readRGB();
}
bool Renderer::savePNG(const std::string& path, std::string* problem) const {
  return im_->savePNG(path, problem);
}
Renderer::FramePixels Renderer::finishFrame() {
  return im_->finishFrame();
}
void Renderer::setFinishedCopies(bool on) {
  im_->finishedCopies_ = on;
}
// Recording is suspended during the run, so these draws add no steps.
void Renderer::dryRun(const std::function<void()>& draws) {
  im_->dryRun(draws);
}

bool Renderer::dryRunFor(double seconds, const std::function<void()>& draws) {
  return im_->dryRunFor(seconds, draws);
}
// The vector stays the caller's and must outlive recording, until nullptr is passed.
void Renderer::recordDraws(std::vector<DrawStep>* out) {
  im_->record_ = out;
}
size_t Renderer::textureCount() const {
  return im_->textureCount();
}
size_t Renderer::variantCount() const {
  return im_->variants_.count();
}
size_t Renderer::variantBytes() const {
  return im_->variants_.bytes();
}
size_t Renderer::textCacheSize() const {
  return im_->text_.size();
}
// Refers to the live string, so the next warning changes what the caller sees.
const std::string& Renderer::lastProblem() const {
  return im_->lastProblem_;
}

}  // namespace eng
