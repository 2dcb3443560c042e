/*
 * Draws two workloads through SDL's software renderer into memory surfaces: SdlQuads moves one
 * blended disc texture over n places, and SdlReplay repeats a given list of draws. Each Impl holds
 * a renderer bound to its surface and textures bound to that renderer, so the destructors release
 * textures first, then the renderer, then the surface. SdlReplay builds its textures on demand in
 * a cache that prepare() can fill beforehand, so that frame() then only looks them up.
 */
#include "baselines.h"

#include <SDL.h>

#include <cmath>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace baseline {

struct SdlQuads::Impl {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* r = nullptr;
  SDL_Texture* tex = nullptr;
  int n = 0, w = 0, h = 0;
  long frameNo = 0;
};

SdlQuads::SdlQuads(int n, int width, int height) : impl_(new Impl) {
  impl_->n = n;
  impl_->w = width;
  impl_->h = height;
  impl_->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  impl_->r = SDL_CreateSoftwareRenderer(impl_->surface);
  SDL_Surface* img = SDL_CreateRGBSurfaceWithFormat(0, 96, 96, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) {
      const int dx = x - 48, dy = y - 48;
      // A disc of radius 46 around (48, 48): the corner (0, 0) gives 2304 + 2304 = 4608, not below
      // 2116, so it is clear.
      const Uint32 a = dx * dx + dy * dy < 46 * 46 ? 255 : 0;
      // The pitch counts bytes and may include padding, so a row is pitch / 4 pixels long, not
      // necessarily 96.
      static_cast<Uint32*>(img->pixels)[y * (img->pitch / 4) + x] =
          (a << 24) | (x * 2 << 16) | (y * 2 << 8) | 128;
    }
  impl_->tex = SDL_CreateTextureFromSurface(impl_->r, img);
  SDL_SetTextureBlendMode(impl_->tex, SDL_BLENDMODE_BLEND);
  SDL_FreeSurface(img);
}

SdlQuads::~SdlQuads() {
  SDL_DestroyTexture(impl_->tex);
  SDL_DestroyRenderer(impl_->r);
  SDL_FreeSurface(impl_->surface);
  delete impl_;
}

void SdlQuads::frame() {
  auto* d = impl_;
  SDL_SetRenderDrawColor(d->r, 20, 24, 40, 255);
  SDL_RenderClear(d->r);
  ++d->frameNo;
  for (int i = 0; i < d->n; ++i) {
    // Quads shift 3 pixels right per frame and wrap; with a width of 1280, i = 1 in frame 1 lands
    // at x = 100 - 48 = 52, y = 61 - 48 = 13. The -48 lets quads hang over the edges, where SDL
    // clips them.
    SDL_Rect dst{static_cast<int>((i * 97 + d->frameNo * 3) % d->w) - 48, (i * 61) % d->h - 48, 96,
                 96};
    SDL_RenderCopy(d->r, d->tex, nullptr, &dst);
  }
  SDL_RenderPresent(d->r);
}

struct SdlReplay::Impl {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* r = nullptr;
  std::map<std::tuple<int, int, bool>, SDL_Texture*> textures;
  // Finds or makes the texture for a size and opacity. Position and tint are not in the key, so
  // different draws share a texture and must set its modulation themselves. Width and height must
  // be positive.
  SDL_Texture* texture(const Step& s) {
    const auto key = std::make_tuple(s.w, s.h, s.opaque);
    auto it = textures.find(key);
    if (it != textures.end()) return it->second;
    // Opaque pictures fully covered; the others an ellipse with clear corners, as art has.
    SDL_Surface* img = SDL_CreateRGBSurfaceWithFormat(0, s.w, s.h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) {
        // Sampled at pixel centres: in a 4x4 picture, (0, 0) gives 0.28 and is clear, while (1, 0)
        // gives 0.16 and is solid.
        const float dx = (x + 0.5f) / s.w - 0.5f, dy = (y + 0.5f) / s.h - 0.5f;
        const Uint32 a = s.opaque || dx * dx + dy * dy < 0.25f ? 255 : 0;
        // The masks keep each colour in its own byte: x = 60 gives 300 & 255 = 44, where 300 would
        // spill into the alpha bits.
        static_cast<Uint32*>(img->pixels)[y * (img->pitch / 4) + x] =
            (a << 24) | ((x * 5 & 255) << 16) | ((y * 3 & 255) << 8) | 128;
      }
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, img);
    SDL_FreeSurface(img);
    SDL_SetTextureBlendMode(t, s.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    textures[key] = t;
    return t;
  }
};

SdlReplay::SdlReplay(int width, int height) : impl_(new Impl) {
  impl_->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  impl_->r = SDL_CreateSoftwareRenderer(impl_->surface);
}

SdlReplay::~SdlReplay() {
  for (auto& [k, t] : impl_->textures) SDL_DestroyTexture(t);
  SDL_DestroyRenderer(impl_->r);
  SDL_FreeSurface(impl_->surface);
  delete impl_;
}

// Picks the same kinds and sizes for which frame() asks for a texture; one left out would be built
// inside frame() and add to its time.
void SdlReplay::prepare(const std::vector<Step>& frame) {
  for (const Step& s : frame)
    if ((s.kind == Step::Copy || s.kind == Step::Runs || s.kind == Step::Gauge) && s.w > 0 &&
        s.h > 0)
      impl_->texture(s);
}

void SdlReplay::frame(const std::vector<Step>& steps, bool untinted) {
  SDL_Renderer* r = impl_->r;
  SDL_SetRenderDrawColor(r, 20, 24, 40, 255);
  SDL_RenderClear(r);
  for (const Step& s : steps) {
    if (s.w <= 0 || s.h <= 0) continue;
    SDL_Rect dst{s.x, s.y, s.w, s.h};
    if (untinted && (s.kind == Step::Copy || s.kind == Step::Runs || s.kind == Step::Gauge)) {
      SDL_Texture* t = impl_->texture(s);
      // Modulation and blend mode stay on the shared texture after a draw, so an earlier tint or
      // gauge has to be undone here.
      SDL_SetTextureColorMod(t, 255, 255, 255);
      SDL_SetTextureAlphaMod(t, 255);
      SDL_SetTextureBlendMode(t, s.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_RenderCopy(r, t, nullptr, &dst);
      continue;
    }
    switch (s.kind) {
      case Step::Copy:
      case Step::Runs: {
        SDL_Texture* t = impl_->texture(s);
        SDL_SetTextureColorMod(t, s.r, s.g, s.b);
        SDL_SetTextureAlphaMod(t, s.a);
        SDL_RenderCopy(r, t, nullptr, &dst);
        break;
      }
      case Step::Fill:
      case Step::Shape:
        SDL_SetRenderDrawBlendMode(r, s.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, s.r, s.g, s.b, s.a);
        if (s.kind == Step::Fill)
          SDL_RenderFillRect(r, &dst);
        else
          SDL_RenderDrawRect(r, &dst);
        break;
      case Step::Gauge: {
        SDL_Texture* t = impl_->texture(s);
        SDL_SetTextureColorMod(t, s.r, s.g, s.b);
        SDL_SetTextureAlphaMod(t, s.a);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        if (!s.radial) {
          // Shows the bottom part at its own place: h = 40 and amount = 0.25 give 10 rows, from
          // row 30 of both the picture and the destination.
          const int shown = static_cast<int>(std::lround(s.h * s.amount));
          SDL_Rect src{0, s.h - shown, s.w, shown};
          SDL_Rect part{s.x, s.y + s.h - shown, s.w, shown};
          SDL_RenderCopy(r, t, &src, &part);
        } else {
          // A fan from the centre, clockwise from 12 o'clock, one triangle per 10 degrees.
          std::vector<SDL_Vertex> v;
          const float cx = s.x + s.w / 2.0f, cy = s.y + s.h / 2.0f;
          const SDL_Color c{s.r, s.g, s.b, s.a};
          v.push_back({{cx, cy}, c, {0.5f, 0.5f}});
          // Rounded up to whole triangles: 0.25 gives 9, 0.26 gives 10.
          const int n = std::max(1, static_cast<int>(std::ceil(s.amount * 36)));
          for (int i = 0; i <= n; ++i) {
            // The cap stops the rim at one full turn. With y pointing down, i = 0 is the top (0.5,
            // 0) and i = 9 the right edge (1, 0.5).
            const float t = std::min(1.0f, static_cast<float>(i) / 36) * 6.2831853f;
            const float ux = 0.5f + 0.5f * std::sin(t), uy = 0.5f - 0.5f * std::cos(t);
            v.push_back({{s.x + ux * s.w, s.y + uy * s.h}, c, {ux, uy}});
          }
          std::vector<int> idx;
          // Vertex 0 is the centre, so n + 1 rim points make n triangles: (0, 1, 2), (0, 2, 3) and
          // so on.
          for (int i = 1; i + 1 < static_cast<int>(v.size()); ++i)
            idx.insert(idx.end(), {0, i, i + 1});
          SDL_RenderGeometry(r, t, v.data(), static_cast<int>(v.size()), idx.data(),
                             static_cast<int>(idx.size()));
        }
        break;
      }
    }
  }
  // SDL may queue draws; flushing runs them before frame() returns, so a caller's timing includes
  // the pixel work.
  SDL_RenderFlush(r);
}

}  // namespace baseline
