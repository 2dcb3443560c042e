/*
 * Turns registered art code into pictures that can be drawn, doing the costly work once per
 * sprite. Registering stores just a size and a painter; readySprite then fills in either runs or
 * surf, and one of those being set is what marks a sprite as ready. A failure to paint or keep the
 * art sets failed, which stops further attempts until the name is registered again. The prepare
 * calls run the same path ahead of drawing, and spriteTexture adds an SDL texture on top of it.
 */
#include <SDL2/SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/renderer_internal.h"

// The renderer's sprites: registered with their art code, painted on first use (or taken from
// the art pack or the disk cache), kept as runs where that is smaller, and left out when they
// fall wholly off the frame.

namespace eng {
using render_detail::finite;

void Renderer::Impl::registerSprite(const std::string& name, int w, int h,
                                    std::function<void(Canvas&)> draw) {
  // A refused call leaves an earlier sprite of the same name untouched. At the largest size the
  // pixels take 4096 * 4096 * 4 bytes, 64 MiB.
  if (name.empty() || w <= 0 || h <= 0 || w > 4096 || h > 4096 || !draw) {
    warnOnce("register:" + name, "sprite '" + name + "' not registered: needs a name, a size of " +
                                     "1..4096 per side (got " + std::to_string(w) + "x" +
                                     std::to_string(h) + ") and art code");
    return;
  }
  auto it = sprites_.find(name);
  if (it != sprites_.end()) {
    // The map entry is reused at the same address, so what variants_ holds under that pointer must
    // go before new art moves in. The texture and surface are raw pointers that Sprite does not
    // free itself, so they go before the reset below overwrites them.
    variants_.drop(&it->second);
    if (it->second.tex) SDL_DestroyTexture(it->second.tex);
    if (it->second.surf) SDL_FreeSurface(it->second.surf);
  }
  Sprite& s = sprites_[name];
  s = Sprite{};
  s.w = w;
  s.h = h;
  s.draw = std::move(draw);
  // Lets the new art report its own failure, even if this name has already been warned about.
  warned_.erase("sprite:" + name);
}

bool Renderer::Impl::hasSprite(const std::string& name) const {
  return sprites_.count(name) != 0;
}

Vec2 Renderer::Impl::spriteSize(const std::string& name) const {
  auto it = sprites_.find(name);
  if (it == sprites_.end()) return {0, 0};
  return {static_cast<float>(it->second.w), static_cast<float>(it->second.h)};
}

void Renderer::Impl::prepareSprites() {
  std::vector<std::string> names;
  for (const auto& [name, s] : sprites_) names.push_back(name);
  for (const auto& n : names) readySprite(n);
}

// The clock is read after each sprite, so a call with 0 seconds still prepares one, and slow art
// can overrun the limit. Ready and failed sprites are skipped, so repeated calls move forward
// until one gets through the whole map and returns true.
bool Renderer::Impl::prepareSpritesFor(double seconds) {
  const Uint64 start = SDL_GetPerformanceCounter();
  const auto hz = static_cast<double>(SDL_GetPerformanceFrequency());
  for (auto& [name, s] : sprites_) {
    if (!s.runs.empty() || s.surf || s.failed) continue;
    readySprite(name);
    if (static_cast<double>(SDL_GetPerformanceCounter() - start) / hz >= seconds) return false;
  }
  return true;
}

bool Renderer::diskCache_ = false;

void Renderer::Impl::record(DrawStep::Kind kind, int x, int y, int w, int h, const SDL_Color& c,
                            bool opaque) {
  if (record_) record_->push_back({kind, x, y, w, h, c.r, c.g, c.b, c.a, opaque, false, 1});
}

void Renderer::useDiskCache(bool on) {
  diskCache_ = on;
  TextCache::useDiskCache(on);
}

namespace {
// Cache format tag of a picture kept as runs ("RUNS").
constexpr uint32_t kRunsFormat = 0x534E5552u;
// Runs are kept when they take at most a quarter of the pixels' bytes: a run is two pixels'
// worth, so one run per eight pixels.
size_t maxRuns(size_t pixels) {
  // For 64x64 that is 4096 / 8 = 512 runs, 4096 bytes against 16384 for the pixels; the row table
  // comes on top.
  return pixels / 8;
}

}  // namespace

bool Renderer::Impl::offFrame(const Sprite& s, const DrawSprite& d) const {
  float w = d.size.x, h = d.size.y;
  if (w == 0 && h == 0) {
    w = static_cast<float>(s.w);
    h = static_cast<float>(s.h);
  }
  w = std::fabs(w);
  h = std::fabs(h);
  // Half the sides of the box around it as turned, and two pixels for the rounding of corners.
  float hx = w / 2, hy = h / 2;
  // A 100x20 sprite turned by 90 degrees gets hx = 10 and hy = 50, before the margin.
  if (d.rotationDeg != 0) {
    const float c = std::fabs(std::cos(d.rotationDeg * kDeg2Rad));
    const float sn = std::fabs(std::sin(d.rotationDeg * kDeg2Rad));
    hx = (w * c + h * sn) / 2;
    hy = (w * sn + h * c) / 2;
  }
  hx += 2;
  hy += 2;
  // Sprite positions count y upwards and SDL counts it downwards: with a height of 720, y = 700
  // becomes 20.
  const float cx = d.center.x, cy = static_cast<float>(height_) - d.center.y;
  if (!std::isfinite(hx) || !std::isfinite(hy) || !finite(d.center))
    return false;  // draw() refuses
  return cx + hx < 0 || cy + hy < 0 || cx - hx > static_cast<float>(width_) ||
         cy - hy > static_cast<float>(height_);
}

Renderer::Impl::Sprite* Renderer::Impl::readySprite(const std::string& name) {
  return readySprite(name, sprites_.find(name));
}

Renderer::Impl::Sprite* Renderer::Impl::readySprite(
    const std::string& name, std::unordered_map<std::string, Sprite>::iterator it) {
  if (it == sprites_.end()) {
    warnOnce("sprite:" + name, "unknown sprite '" + name + "'");
    return nullptr;
  }
  Sprite& s = it->second;
  // Checked first, so a finished sprite is still returned when the budget is spent. Having no
  // soft_ or no budget left does not set failed, so a later call tries again.
  if (!s.runs.empty() || s.surf) return &s;
  if (s.failed || !soft_) return nullptr;
  if (budget_ && budget_->spent()) return nullptr;  // painted in a later quiet moment
  const size_t pixels = static_cast<size_t>(s.w) * s.h, bytes = pixels * 4;
  auto keepRuns = [&s] {
    s.opaque = s.runs.opaque();
    s.uniform = s.runs.uniform();
    s.colour = s.runs.firstColour();
  };
  auto keepPixels = [&s, pixels](const uint32_t* px) {
    s.opaque = true;
    s.uniform = true;
    // Stops as soon as both answers are no; a see-through picture of one colour is scanned to its
    // end.
    for (size_t i = 0; i < pixels && (s.opaque || s.uniform); ++i) {
      if ((px[i] >> 24) != 0xFF) s.opaque = false;
      if (px[i] != px[0]) s.uniform = false;
    }
    s.colour = pixels ? px[0] : 0;
  };
  // Art painted by an earlier start of the same build is used straight from the mapped file.
  if (diskCache_) {
    const SpriteCache& cache = SpriteCache::shared();
    // The length of packed runs is not known beforehand, so 0 is passed here and view() checks the
    // size it gets.
    SpriteCache::Mapped m = cache.map(name, s.w, s.h, kRunsFormat, 0);
    if (m && s.runs.view(m.data(), m.size(), s.w, s.h)) {
      // The runs point into the mapped bytes, so the mapping has to live as long as the sprite
      // does.
      s.mapped = std::move(m);
      keepRuns();
      return &s;
    }
    m = cache.map(name, s.w, s.h, SDL_PIXELFORMAT_ARGB8888, bytes);
    if (m) {
      // Goes before wrapImage, which needs s.opaque.
      keepPixels(reinterpret_cast<const uint32_t*>(m.data()));
      s.surf = wrapImage(m.data(), s.w, s.h, s.opaque);
      if (s.surf) {
        s.mapped = std::move(m);
        return &s;
      }
    }
  }
  std::vector<uint32_t> argb(pixels);
  {
    // The inner scope frees the canvas before the picture is packed.
    Canvas canvas(s.w, s.h);
    try {
      s.draw(canvas);
    } catch (const std::exception& e) {
      s.failed = true;
      warnOnce("sprite:" + name, "art for sprite '" + name + "' failed: " + e.what());
      return nullptr;
    } catch (...) {
      s.failed = true;
      warnOnce("sprite:" + name, "art for sprite '" + name + "' failed");
      return nullptr;
    }
    // The canvas holds bytes in R, G, B, A order, while the runs and the checks above expect alpha
    // in the top byte of each word.
    if (SDL_ConvertPixels(s.w, s.h, SDL_PIXELFORMAT_RGBA32, canvas.data(), s.w * 4,
                          SDL_PIXELFORMAT_ARGB8888, argb.data(), s.w * 4) != 0) {
      s.failed = true;
      warnOnce("sprite:" + name, "cannot convert sprite '" + name + "': " + SDL_GetError());
      return nullptr;
    }
  }
  std::vector<uint8_t> packed;
  // Encoding gives up once the picture needs more runs than allowed, and the pixels are kept
  // instead. The store comes before adopt(), which takes the buffer away.
  if (RunImage::encode(argb.data(), s.w, s.h, maxRuns(pixels), &packed)) {
    if (diskCache_)
      SpriteCache::shared().store(name, s.w, s.h, kRunsFormat, packed.data(), packed.size());
    if (s.runs.adopt(std::move(packed), s.w, s.h)) {
      keepRuns();
      return &s;
    }
  }
  if (diskCache_)
    SpriteCache::shared().store(name, s.w, s.h, SDL_PIXELFORMAT_ARGB8888,
                                reinterpret_cast<const uint8_t*>(argb.data()), bytes);
  keepPixels(argb.data());
  s.surf = makeImage(argb.data(), s.w, s.h, s.opaque);
  if (!s.surf) {
    s.failed = true;
    warnOnce("sprite:" + name, "cannot keep sprite '" + name + "': " + SDL_GetError());
    return nullptr;
  }
  return &s;
}

// *out is set even when no texture can be made, so a null result with a sprite in *out means only
// the texture failed.
SDL_Texture* Renderer::Impl::spriteTexture(const std::string& name, Sprite** out) {
  Sprite* sp = readySprite(name);
  *out = sp;
  if (!sp) return nullptr;
  Sprite& s = *sp;
  if (!s.tex) {
    SDL_Surface* from = s.surf;
    if (!from) {  // runs: back to pixels for the texture, which keeps its own copy
      from = SDL_CreateRGBSurfaceWithFormat(0, s.w, s.h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (from) s.runs.decode(static_cast<uint32_t*>(from->pixels));
    }
    if (from) s.tex = SDL_CreateTextureFromSurface(soft_, from);
    // Frees just the temporary surface decoded from runs; s.surf still belongs to the sprite.
    if (from && from != s.surf) SDL_FreeSurface(from);
    if (!s.tex) {
      warnOnce("texture:" + name,
               "cannot make a texture for sprite '" + name + "': " + SDL_GetError());
      return nullptr;
    }
    SDL_SetTextureScaleMode(s.tex, SDL_ScaleModeLinear);
  }
  SDL_SetTextureBlendMode(s.tex, SDL_BLENDMODE_BLEND);
  return s.tex;
}

}  // namespace eng
