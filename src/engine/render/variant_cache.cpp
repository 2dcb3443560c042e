#include "engine/render/variant_cache.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/render/image_ops.h"
#include "engine/render/run_image.h"

namespace eng {
namespace {
constexpr uint64_t kIdleFrames = 300;       // dropped after ~5 s unused
constexpr size_t kBudget = 64u << 20;       // bytes of copies kept at most
constexpr long kMaxPixels = 2048L * 2048L;  // larger copies are drawn directly
}  // namespace

SDL_Surface* makeImage(const uint32_t* argb, int w, int h, bool opaque) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(
      0, w, h, 32, opaque ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  for (int y = 0; y < h; ++y)
    std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                argb + static_cast<size_t>(y) * w, static_cast<size_t>(w) * 4);
  SDL_SetSurfaceBlendMode(s, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  return s;
}

SDL_Surface* wrapImage(const uint8_t* argb, int w, int h, bool opaque) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(argb), w, h, 32, w * 4,
      opaque ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_SetSurfaceBlendMode(s, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  return s;
}

size_t VariantCache::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<const void*>()(k.src);
  h ^= (static_cast<size_t>(k.w) * 0x9E3779B1u + static_cast<size_t>(k.h)) * 0x85EBCA77u;
  h ^= static_cast<size_t>(k.turn * 4 + k.flip) * 0xC2B2AE3Du;
  return h;
}

void VariantCache::erase(std::unordered_map<Key, Variant, KeyHash>::iterator it) {
  if (it->second.surf) SDL_FreeSurface(it->second.surf);
  bytes_ -= it->second.bytes;
  copies_.erase(it);
}

void VariantCache::clear() {
  for (auto& [key, v] : copies_)
    if (v.surf) SDL_FreeSurface(v.surf);
  copies_.clear();
  bytes_ = 0;
}

void VariantCache::drop(const void* src) {
  for (auto it = copies_.begin(); it != copies_.end();) {
    auto next = std::next(it);
    if (it->first.src == src) erase(it);
    it = next;
  }
}

void VariantCache::trim(uint64_t frame) {
  const bool over = bytes_ > kBudget;
  if (!over && frame % 30 != 0) return;
  for (auto it = copies_.begin(); it != copies_.end();) {
    auto next = std::next(it);
    if (it->second.lastUsed + kIdleFrames < frame) erase(it);
    it = next;
  }
  if (bytes_ <= kBudget) return;
  // Still too much: the least recently used go until three quarters of the budget is left.
  std::vector<std::pair<uint64_t, Key>> byAge;
  byAge.reserve(copies_.size());
  for (const auto& [k, v] : copies_) byAge.push_back({v.lastUsed, k});
  std::sort(byAge.begin(), byAge.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [age, key] : byAge) {
    if (bytes_ <= kBudget / 4 * 3) break;
    erase(copies_.find(key));
  }
}

const VariantCache::Variant* VariantCache::get(const void* src, const Picture& base, bool opaque,
                                               int w, int h, int turn, int flip, uint64_t frame) {
  Key key{src, w, h, turn, flip};
  auto it = copies_.find(key);
  if (it != copies_.end()) {
    it->second.lastUsed = frame;
    return it->second.surf ? &it->second : nullptr;
  }
  const float deg = static_cast<float>(turn * kTurnStep);
  int tw = w, th = h;
  if (turn != 0) turnedSize(w, h, deg, &tw, &th);
  if (static_cast<long>(w) * h > kMaxPixels || static_cast<long>(tw) * th > kMaxPixels)
    return nullptr;
  std::vector<uint32_t> img;
  if (base.runs) {
    std::vector<uint32_t> px(static_cast<size_t>(base.w) * base.h);
    base.runs->decode(px.data());
    img = resizeArgb(px.data(), base.w, base.w, base.h, w, h, flip & 1, flip & 2,
                     opaque ? 0xFF000000u : 0);
  } else {
    if (SDL_LockSurface(base.surf) != 0) return nullptr;
    img =
        resizeArgb(static_cast<const uint32_t*>(base.surf->pixels), base.surf->pitch / 4,
                   base.surf->w, base.surf->h, w, h, flip & 1, flip & 2, opaque ? 0xFF000000u : 0);
    SDL_UnlockSurface(base.surf);
  }
  if (turn != 0) img = turnArgb(img, w, h, deg, tw, th);
  Variant v;
  v.w = tw;
  v.h = th;
  v.opaque = opaque && turn == 0;
  v.lastUsed = frame;
  v.surf = makeImage(img.data(), tw, th, v.opaque);
  if (!v.surf) return nullptr;  // not remembered: the direct draw stands in, and it is retried
  v.bytes = static_cast<size_t>(tw) * th * 4;
  bytes_ += v.bytes;
  auto [pos, _] = copies_.emplace(key, v);
  return &pos->second;
}

}  // namespace eng
