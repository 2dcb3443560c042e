#include "engine/render/variant_cache.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/image_ops.h"
#include "engine/render/make_budget.h"
#include "engine/render/run_image.h"

namespace eng {
namespace {
constexpr uint64_t kIdleFrames = 300;       // dropped after ~5 s unused
constexpr size_t kBudget = 64u << 20;       // bytes of copies kept at most
constexpr long kMaxPixels = 2048L * 2048L;  // larger copies are drawn directly
constexpr long kDiskPixels = 256L * 1024;   // plain copies this large are kept on disk
constexpr long kBandPixels = 256L * 1024;   // widened copies this large are made in bands
constexpr int kBandRows = 16;
constexpr uint32_t kCopyFormat = 0x59504F43u;  // "COPY": a copy's straight ARGB pixels
// Tinted copies made in one frame at most (pixels): a frame that shows many new looks at once
// draws the rest tinted by SDL rather than stall.
constexpr long kFinishPixelsPerFrame = 1L << 20;

// What SDL's colour and alpha modulation do to a straight ARGB pixel, done once.
inline uint32_t tinted(uint32_t p, uint32_t t) {
  const uint32_t a = (p >> 24) * (t >> 24) / 255, r = ((p >> 16) & 0xFF) * ((t >> 16) & 0xFF) / 255,
                 g = ((p >> 8) & 0xFF) * ((t >> 8) & 0xFF) / 255, b = (p & 0xFF) * (t & 0xFF) / 255;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Clears what lies outside a clockwise pie from 12 o'clock of `steps` out of kWedgeSteps, with
// the pie's centre at the middle of the w x h picture (rows top first). A pixel at angle p
// (clockwise from up) is kept when p < limit, told by which side of the limit's ray it is on.
void cutWedge(std::vector<uint32_t>& px, int w, int h, int steps) {
  const double limit = 2 * 3.14159265358979323846 * steps / Finish::kWedgeSteps;
  const double sl = std::sin(limit), cl = std::cos(limit);
  const bool pastHalf = steps * 2 > Finish::kWedgeSteps;
  for (int y = 0; y < h; ++y) {
    const double up = h * 0.5 - (y + 0.5);
    uint32_t* row = &px[static_cast<size_t>(y) * w];
    for (int x = 0; x < w; ++x) {
      const double right = x + 0.5 - w * 0.5;
      // Right half (0..180 degrees) or left half; before the limit when sin(p - limit) < 0.
      const bool rightHalf = right > 0 || (right == 0 && up >= 0);
      const bool before = right * cl - up * sl < 0;
      const bool keep = pastHalf ? (rightHalf || before) : (rightHalf && before);
      if (!keep) row[x] = 0;
    }
  }
}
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
  if (k.tint != 0xFFFFFFFF || k.wedge != 0)
    h ^= (static_cast<size_t>(k.tint) * 0x27D4EB2Fu) ^ (static_cast<size_t>(k.wedge) << 40);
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
  asked_.clear();
  sources_.clear();
  bands_.clear();
  bytes_ = 0;
}

void VariantCache::drop(const void* src) {
  for (auto it = copies_.begin(); it != copies_.end();) {
    auto next = std::next(it);
    if (it->first.src == src) erase(it);
    it = next;
  }
  std::erase_if(asked_, [src](const auto& a) { return a.first.src == src; });
  std::erase_if(sources_, [src](const auto& a) { return a.first.src == src; });
  std::erase_if(bands_, [src](const auto& a) { return a.first.src == src; });
}

void VariantCache::trim(uint64_t frame) {
  const bool over = bytes_ > kBudget;
  if (!over && frame % 30 != 0) return;
  std::erase_if(asked_, [frame](const auto& a) { return a.second.last + 1 < frame; });
  std::erase_if(sources_,
                [frame](const auto& a) { return a.second.lastUsed + kIdleFrames < frame; });
  std::erase_if(bands_, [frame](const auto& a) { return a.second.lastUsed + kIdleFrames < frame; });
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

namespace {

// Grown by a hair (a tile drawn a pixel or two wider, so no seam shows between tiles): each
// pixel taken from the nearest source pixel, which repeats a column or row here and there. A
// filtered resample of a full-screen backdrop for two pixels took longer than the rest of the
// frame, and blurred every pixel of it by a fraction.
bool nearlyItsSize(int sw, int sh, int w, int h) {
  // At most two pixels, and at most half a percent: a small picture is resampled, as it is cheap.
  auto near = [](int from, int to) {
    return to >= from && to - from <= 2 && (to - from) * 200 <= from;
  };
  return near(sw, w) && near(sh, h);
}

std::vector<uint32_t> growByAHair(const uint32_t* src, int pitch, int sw, int sh, int w, int h,
                                  bool fx, bool fy, uint32_t orMask) {
  std::vector<int> cols(w);
  for (int x = 0; x < w; ++x) {
    const int from = static_cast<int>((static_cast<int64_t>(x) * 2 + 1) * sw / (2 * w));
    cols[x] = fx ? sw - 1 - from : from;
  }
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const int from = static_cast<int>((static_cast<int64_t>(y) * 2 + 1) * sh / (2 * h));
    const uint32_t* row = src + static_cast<size_t>(fy ? sh - 1 - from : from) * pitch;
    uint32_t* o = &out[static_cast<size_t>(y) * w];
    for (int x = 0; x < w; ++x) o[x] = row[cols[x]] | orMask;
  }
  return out;
}

}  // namespace

bool VariantCache::render(const Picture& base, bool opaque, int w, int h, int turn, int flip,
                          std::vector<uint32_t>* out, int* tw, int* th) {
  const float deg = static_cast<float>(turn * kTurnStep);
  *tw = w;
  *th = h;
  if (turn != 0) turnedSize(w, h, deg, tw, th);
  if (static_cast<long>(w) * h > kMaxPixels || static_cast<long>(*tw) * *th > kMaxPixels)
    return false;
  const auto resize = turn == 0 && nearlyItsSize(base.w, base.h, w, h) ? growByAHair : resizeArgb;
  if (base.runs) {
    std::vector<uint32_t> px(static_cast<size_t>(base.w) * base.h);
    base.runs->decode(px.data());
    *out = resize(px.data(), base.w, base.w, base.h, w, h, flip & 1, flip & 2,
                  opaque ? 0xFF000000u : 0);
  } else {
    if (SDL_LockSurface(base.surf) != 0) return false;
    *out = resize(static_cast<const uint32_t*>(base.surf->pixels), base.surf->pitch / 4,
                  base.surf->w, base.surf->h, w, h, flip & 1, flip & 2, opaque ? 0xFF000000u : 0);
    SDL_UnlockSurface(base.surf);
  }
  if (turn != 0) *out = turnArgb(*out, w, h, deg, *tw, *th);
  return true;
}

bool VariantCache::plainPixels(const Key& plain, std::vector<uint32_t>* out, int* w, int* h) const {
  auto it = copies_.find(plain);
  if (it == copies_.end() || !it->second.surf) return false;
  const Variant& v = it->second;
  const size_t n = static_cast<size_t>(v.w) * v.h;
  if (v.mapped) {  // straight ARGB, as it was stored
    const auto* px = reinterpret_cast<const uint32_t*>(v.mapped.data());
    out->assign(px, px + n);
  } else {
    // SDL may hold a copy drawn often run-length encoded; its pixels are then not at hand.
    SDL_Surface* s = v.surf;
    if (SDL_HasSurfaceRLE(s) || !s->pixels || s->format->BytesPerPixel != 4) return false;
    out->resize(n);
    for (int y = 0; y < v.h; ++y)
      std::memcpy(out->data() + static_cast<size_t>(y) * v.w,
                  static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                  static_cast<size_t>(v.w) * 4);
  }
  *w = v.w;
  *h = v.h;
  return true;
}

bool VariantCache::makeBand(const Key& key, const Picture& base, bool opaque, uint64_t frame,
                            std::vector<uint32_t>* out) {
  Band& b = bands_[key];
  b.lastUsed = frame;
  if (b.px.empty()) {
    b.px.resize(static_cast<size_t>(key.w) * key.h);
    b.src.resize(static_cast<size_t>(base.w) * base.h);
    if (base.runs) {
      base.runs->decode(b.src.data());
    } else {
      if (SDL_LockSurface(base.surf) != 0) {
        bands_.erase(key);
        return false;
      }
      for (int y = 0; y < base.h; ++y)
        std::memcpy(&b.src[static_cast<size_t>(y) * base.w],
                    static_cast<const uint8_t*>(base.surf->pixels) +
                        static_cast<size_t>(y) * base.surf->pitch,
                    static_cast<size_t>(base.w) * 4);
      SDL_UnlockSurface(base.surf);
    }
  }
  do {
    const int y1 = std::min(key.h, b.next + kBandRows);
    stretchRowsArgb(b.src.data(), base.w, base.w, key.w, key.h, key.flip & 1, key.flip & 2,
                    opaque ? 0xFF000000u : 0, b.next, y1, b.px.data());
    b.next = y1;
  } while (b.next < key.h && budget_->timeLeft());
  if (b.next < key.h) {
    budget_->leave();
    return false;
  }
  *out = std::move(b.px);
  bands_.erase(key);
  return true;
}

const VariantCache::Variant* VariantCache::get(const void* src, const Picture& base, bool opaque,
                                               int w, int h, int turn, int flip, uint64_t frame,
                                               const Finish& finish, const std::string* diskName) {
  Key key{src, w, h, turn, flip, finish.tint, finish.wedge};
  auto it = copies_.find(key);
  if (it != copies_.end()) {
    it->second.lastUsed = frame;
    return it->second.surf ? &it->second : nullptr;
  }
  std::vector<uint32_t> img;
  int tw = w, th = h;
  // Past the budget of a making ahead, what is not made yet waits; a refused tint (below) is
  // not something left.
  if (budget_ && finish.plain() && budget_->spent()) return nullptr;
  if (!finish.plain()) {
    if (frame != buildFrame_) {
      buildFrame_ = frame;
      builtPixels_ = 0;
    }
    if (finish.wedge == 0) {
      // A tint must hold for frames in a row first, the longer the larger the picture: a fade
      // passes each tint once, and even a slow one holds a tint for a frame or two.
      Asked& a = asked_[key];
      if (a.last + 1 == frame)
        ++a.streak;
      else if (a.last != frame)
        a.streak = 1;
      a.last = frame;
      const long wanted = std::max(3L, static_cast<long>(w) * h / 65536);
      if (a.streak < wanted) return nullptr;
    }
    if (budget_ && budget_->spent()) return nullptr;
    if (builtPixels_ + static_cast<long>(w) * h > kFinishPixelsPerFrame) return nullptr;
    builtPixels_ += static_cast<long>(w) * h;
    asked_.erase(key);
    if (finish.wedge != 0) {
      // A gauge's wedge changes every frame or so: its pixels are kept to cut each step from,
      // rather than read back from a picture SDL keeps run-length encoded.
      const Key plainKey{src, w, h, turn, flip, 0xFFFFFFFF, 0};
      auto [s, fresh] = sources_.try_emplace(plainKey);
      if (fresh &&
          !render(base, opaque, w, h, turn, flip, &s->second.px, &s->second.w, &s->second.h)) {
        sources_.erase(s);
        return nullptr;
      }
      s->second.lastUsed = frame;
      img = s->second.px;
      tw = s->second.w;
      th = s->second.h;
      cutWedge(img, tw, th, finish.wedge);
    }
  }
  Variant v;
  v.opaque = opaque && turn == 0 && finish.wedge == 0 && (finish.tint >> 24) == 0xFF;
  v.lastUsed = frame;
  std::string diskKey;
  if (diskName && finish.plain() && img.empty()) {
    if (turn != 0) turnedSize(w, h, static_cast<float>(turn * kTurnStep), &tw, &th);
    if (static_cast<long>(tw) * th >= kDiskPixels && tw * th <= kMaxPixels) {
      diskKey = *diskName + "--copy-f" + std::to_string(flip) + "-t" + std::to_string(turn);
      v.mapped =
          SpriteCache::shared().map(diskKey, w, h, kCopyFormat, static_cast<size_t>(tw) * th * 4);
      if (v.mapped) v.surf = wrapImage(v.mapped.data(), tw, th, v.opaque);
      if (!v.surf) v.mapped = SpriteCache::Mapped();
    }
  }
  // A tint of a look already copied starts from that copy's pixels: resizing or turning the
  // picture again is what stalled the frame a full-screen tint first held in (15 ms here).
  if (!v.surf && img.empty() && finish.wedge == 0 && finish.tint != 0xFFFFFFFF)
    plainPixels(Key{src, w, h, turn, flip, 0xFFFFFFFF, 0}, &img, &tw, &th);
  if (!v.surf && img.empty() && budget_ && finish.plain() && turn == 0 && h == base.h &&
      w != base.w && static_cast<long>(w) * h >= kBandPixels && w * h <= kMaxPixels &&
      !nearlyItsSize(base.w, base.h, w, h) && !makeBand(key, base, opaque, frame, &img))
    return nullptr;
  if (!v.surf) {
    if (img.empty() && !render(base, opaque, w, h, turn, flip, &img, &tw, &th)) return nullptr;
    if (finish.tint != 0xFFFFFFFF)
      for (uint32_t& p : img) p = tinted(p, finish.tint);
    if (!diskKey.empty())
      SpriteCache::shared().store(diskKey, w, h, kCopyFormat,
                                  reinterpret_cast<const uint8_t*>(img.data()), img.size() * 4);
    v.surf = makeImage(img.data(), tw, th, v.opaque);
  }
  if (!v.surf) return nullptr;  // not remembered: the direct draw stands in, and it is retried
  v.w = tw;
  v.h = th;
  v.bytes = static_cast<size_t>(tw) * th * 4;
  bytes_ += v.bytes;
  auto [pos, _] = copies_.emplace(key, std::move(v));
  return &pos->second;
}

}  // namespace eng
