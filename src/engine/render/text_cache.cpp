/*
 * Turns lines of text into pictures ready to draw, looking in order of cost: lines in memory, then
 * mapped cache files, then SDL2_ttf. line() and metrics() both take that path and ask the budget
 * only once memory has missed, while measure() works from an open font. storeText() writes what
 * cachedText() reads back, so the two must agree on the layout. Failures are remembered as well,
 * as lines that are not ready and as null fonts. Pictures are owned by their entry in lines_ and
 * fonts by fonts_, until trim() or clear() releases them.
 */
#include "engine/render/text_cache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/render/make_budget.h"
#include "engine/render/variant_cache.h"

#ifndef HERORUN_FONT_DIR
#define HERORUN_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace eng {
namespace {
constexpr size_t kTextCacheSoft = 256;   // past this, lines unused for a second are dropped
constexpr size_t kTextCacheHard = 2048;  // past this, the oldest are dropped down to half
constexpr uint64_t kTextIdleFrames = 60;
constexpr uint32_t kTextFormat = 0x54584554u;     // "TEXT": a rendered line
constexpr uint32_t kMetricsFormat = 0x5254454Du;  // "METR": a font's line metrics

std::string fontPath(bool bold) {
  return std::string(HERORUN_FONT_DIR) + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
}

// "<size>-<mtime>" of a font file, so pictures of its words are not reused once it changes.
std::string stampOf(const std::string& path) {
  struct stat st {};
  // An empty stamp turns the disk cache off for this font: diskKey() passes it on as an empty key,
  // and metrics() skips both its read and its store.
  if (::stat(path.c_str(), &st) != 0) return "";
  return std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

// Read once a process, by whichever thread asks first (engines on two threads draw words at once).
const std::string& fontStamp(bool bold) {
  // Both stamps are taken on the first call, so a font file replaced while the process runs is not
  // noticed until the next start.
  static const std::string stamp[2] = {stampOf(fontPath(false)), stampOf(fontPath(true))};
  return stamp[bold];
}

std::string hexHash(const std::string& text) {
  uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
  for (unsigned char c : text) h = (h ^ c) * 0x100000001B3ull;
  char buf[17];
  // 16 hex digits and the terminating zero fill the 17 bytes exactly.
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

uint32_t readU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A cached line: uint32 w, h, key length, form (0 pixels, 1 runs); the key (padded to 4 bytes);
// then w x h ARGB pixels or the runs. The payload if `m` holds that for `key`, else nullptr.
const uint8_t* cachedText(const SpriteCache::Mapped& m, const std::string& key, int* w, int* h,
                          uint32_t* form, size_t* bytes) {
  if (!m || m.size() < 16) return nullptr;
  const uint32_t cw = readU32(m.data()), ch = readU32(m.data() + 4), kl = readU32(m.data() + 8);
  *form = readU32(m.data() + 12);
  // The limits come before any multiplication: at most 16384 x 16384 x 4 bytes is 2^30, so the
  // size check below cannot overflow. The length test also keeps the memcmp within `key`.
  if (cw == 0 || ch == 0 || cw > 16384 || ch > 16384 || kl != key.size() || *form > 1)
    return nullptr;
  // Rounded up to a multiple of 4, so a 41-byte key takes 44 bytes and the pixels behind it start
  // on a whole 32-bit word.
  const size_t keyBytes = (static_cast<size_t>(kl) + 3) / 4 * 4;
  if (m.size() < 16 + keyBytes) return nullptr;
  *bytes = m.size() - 16 - keyBytes;
  if (*form == 0 && *bytes != static_cast<size_t>(cw) * ch * 4) return nullptr;
  // The file name holds only a hash of the key, so two lines could share one; comparing the whole
  // key makes that a miss instead of the wrong words.
  if (std::memcmp(m.data() + 16, key.data(), kl) != 0) return nullptr;
  *w = static_cast<int>(cw);
  *h = static_cast<int>(ch);
  // Points into the mapping, so it is good only while the mapping lives.
  return m.data() + 16 + keyBytes;
}

void storeText(const std::string& name, int size, const std::string& key, int w, int h,
               uint32_t form, const uint8_t* payload, size_t bytes) {
  const size_t keyBytes = (key.size() + 3) / 4 * 4;
  // Zero-filled, so the padding after the key has a fixed value.
  std::vector<uint8_t> blob(16 + keyBytes + bytes, 0);
  const uint32_t head[4] = {static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                            static_cast<uint32_t>(key.size()), form};
  std::memcpy(blob.data(), head, 16);
  std::memcpy(blob.data() + 16, key.data(), key.size());
  if (bytes) std::memcpy(blob.data() + 16 + keyBytes, payload, bytes);
  SpriteCache::shared().store(name, size, 1, kTextFormat, blob.data(), blob.size());
}
}  // namespace

// Bold "Hi" at size 24 with outline 2 in 0xFFFFFF gives "<stamp>|24|b|2|16777215|Hi". The text
// comes last, so a '|' inside it cannot be taken for a field boundary.
std::string TextCache::diskKey(const Key& k) {
  const std::string& stamp = fontStamp(k.bold);
  if (stamp.empty()) return "";
  return stamp + "|" + std::to_string(k.size) + "|" + (k.bold ? "b" : "r") + "|" +
         std::to_string(k.outline) + "|" + std::to_string(k.rgb) + "|" + k.text;
}

// False means either that the budget is spent or that the font cannot be opened. Neither is stored
// in metrics_, so a later call tries again.
bool TextCache::metrics(int size, bool bold, Metrics* out) const {
  const FontKey key{size, bold, 0};
  if (auto it = metrics_.find(key); it != metrics_.end()) {
    *out = it->second;
    return true;
  }
  if (budget_ && budget_->spent()) return false;
  const std::string& stamp = fontStamp(bold);
  const std::string name = "font-" + hexHash(stamp + (bold ? "|b" : "|r"));
  if (diskCache_ && !stamp.empty()) {
    SpriteCache::Mapped m = SpriteCache::shared().map(name, size, 1, kMetricsFormat, 12);
    if (m) {
      Metrics fm{static_cast<int>(readU32(m.data())), static_cast<int>(readU32(m.data() + 4)),
                 static_cast<int>(readU32(m.data() + 8))};
      // Values out of range count as a miss: the font is then measured and the file stored anew.
      if (fm.height > 0 && fm.height < 4 * 16384 && std::abs(fm.lineSkip) < 4 * 16384 &&
          std::abs(fm.ascent) < 4 * 16384) {
        metrics_[key] = *out = fm;
        return true;
      }
    }
  }
  TTF_Font* f = font(size, bold, 0);
  if (!f) return false;
  const Metrics fm{TTF_FontLineSkip(f), TTF_FontHeight(f), TTF_FontAscent(f)};
  if (diskCache_ && !stamp.empty()) {
    const uint32_t v[3] = {static_cast<uint32_t>(fm.lineSkip), static_cast<uint32_t>(fm.height),
                           static_cast<uint32_t>(fm.ascent)};
    SpriteCache::shared().store(name, size, 1, kMetricsFormat, reinterpret_cast<const uint8_t*>(v),
                                12);
  }
  metrics_[key] = *out = fm;
  return true;
}

size_t TextCache::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<std::string>()(k.text);
  // Size 24, bold, outline 2 packs to 48 + 1 + 8192 = 8241. Very large sizes can overlap the
  // outline part, which costs only a collision, as Key's == compares each field.
  h ^= std::hash<int>()(k.size * 2 + (k.bold ? 1 : 0) + k.outline * 4096) * 0x9E3779B97F4A7C15ull;
  return h ^ (std::hash<uint32_t>()(k.rgb) * 0xC2B2AE3D27D4EB4Full);
}

TTF_Font* TextCache::font(int size, bool bold, int outline) const {
  FontKey key{size, bold, outline};
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  const std::string path = fontPath(bold);
  TTF_Font* f = fontsOn_ ? TTF_OpenFont(path.c_str(), size) : nullptr;
  if (!f) {
    warn_("font:" + path, "cannot open font " + path + ": " + TTF_GetError());
  } else if (outline > 0) {
    // The outline is a setting of the open font itself, so each outline width has its own handle;
    // sharing one would change how other lines render.
    TTF_SetFontOutline(f, outline);
  }
  fonts_[key] = f;  // a missing font is remembered too, so it is not retried every frame
  return f;
}

// The pointer survives later insertions, since an unordered_map does not move its elements when it
// grows; only erasing the line ends it.
const TextCache::Line* TextCache::line(const std::string& line, int size, bool bold, int outline,
                                       uint32_t rgb, uint64_t frame) {
  if (line.empty()) return nullptr;
  Key key{line, size, bold, outline, rgb};
  auto it = lines_.find(key);
  if (it != lines_.end()) {
    it->second.lastUsed = frame;
    // A line that failed before stays in the map as not ready, so it is not rendered again each
    // frame.
    return it->second.ready() ? &it->second : nullptr;
  }
  // Nothing is stored here, so the line is asked for afresh once the budget allows.
  if (budget_ && budget_->spent()) return nullptr;
  Line e;
  e.lastUsed = frame;
  // A line drawn by an earlier start of the same build with the same font file is used straight
  // from the mapped cache file, so a start draws its words without loading a font at all.
  const std::string cacheKey = diskCache_ ? diskKey(key) : std::string();
  const std::string cacheName = cacheKey.empty() ? std::string() : "text-" + hexHash(cacheKey);
  if (!cacheName.empty()) {
    SpriteCache::Mapped m = SpriteCache::shared().map(cacheName, size, 1, kTextFormat, 0);
    int w = 0, h = 0;
    uint32_t form = 0;
    size_t bytes = 0;
    if (const uint8_t* data = cachedText(m, cacheKey, &w, &h, &form, &bytes)) {
      if (form == 1) {
        if (e.runs.view(data, bytes, w, h)) {
          e.w = w;
          e.h = h;
          e.mapped = std::move(m);
        }
      } else if (SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(
                     const_cast<uint8_t*>(data), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888)) {
        SDL_SetSurfaceBlendMode(surf, SDL_BLENDMODE_BLEND);
        // SDL does not copy pixels handed to it this way, so the mapping must move into the same
        // entry and outlive the surface.
        e.surf = surf;
        e.w = w;
        e.h = h;
        e.mapped = std::move(m);
      }
    }
  }
  // Also reached when the cache file was missing or refused; render() then writes a new one under
  // the same name.
  if (!e.ready()) render(line, key, cacheName, cacheKey, &e);
  auto [pos, _] = lines_.emplace(std::move(key), std::move(e));
  return pos->second.ready() ? &pos->second : nullptr;
}

void TextCache::render(const std::string& line, const Key& key, const std::string& cacheName,
                       const std::string& cacheKey, Line* e) {
  TTF_Font* f = font(key.size, key.bold, key.outline);
  if (!f) return;
  // Glyphs in their own colour: copies then need no colour change.
  SDL_Color col{static_cast<Uint8>(key.rgb >> 16), static_cast<Uint8>(key.rgb >> 8),
                static_cast<Uint8>(key.rgb), 255};
  SDL_Surface* s = TTF_RenderUTF8_Blended(f, line.c_str(), col);
  // The encoder and storeText() read the pixels as one unbroken block, so rows must be exactly w *
  // 4 bytes apart. A failed conversion leaves null, caught just below.
  if (s && (s->format->format != SDL_PIXELFORMAT_ARGB8888 || s->pitch != s->w * 4)) {
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    s = c;
  }
  if (!s || s->pitch != s->w * 4 || SDL_MUSTLOCK(s)) {
    if (s) SDL_FreeSurface(s);
    warn_("text:" + line, "cannot render text '" + line + "': " + TTF_GetError());
    return;
  }
  e->w = s->w;
  e->h = s->h;
  // Words are mostly clear space: as runs they are drawn without touching it.
  std::vector<uint8_t> packed;
  const size_t pixels = static_cast<size_t>(s->w) * s->h;
  // The limit passed is half the pixel count, 3000 for a 200 x 30 line; if encode() returns false,
  // the line is kept as pixels.
  if (RunImage::encode(static_cast<const uint32_t*>(s->pixels), s->w, s->h, pixels / 2, &packed)) {
    // Stored before adopt(), which takes `packed` away.
    if (!cacheName.empty())
      storeText(cacheName, key.size, cacheKey, s->w, s->h, 1, packed.data(), packed.size());
    if (e->runs.adopt(std::move(packed), s->w, s->h)) {
      SDL_FreeSurface(s);
      return;
    }
  }
  if (!cacheName.empty())
    storeText(cacheName, key.size, cacheKey, s->w, s->h, 0, static_cast<const uint8_t*>(s->pixels),
              pixels * 4);
  // Reached when encoding or adopting the runs did not succeed; the surface now belongs to the
  // entry.
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
  e->surf = s;
}

void TextCache::trim(uint64_t frame, VariantCache& copies) {
  if (lines_.size() <= kTextCacheSoft) return;
  for (auto it = lines_.begin(); it != lines_.end();) {
    // At frame 1000 a line last used at 939 goes and one used at 940 stays.
    if (it->second.lastUsed + kTextIdleFrames < frame) {
      // Copies are found by the line's address, which a new line may get after the erase, so they
      // must go first.
      copies.drop(&it->second);
      if (it->second.surf) SDL_FreeSurface(it->second.surf);
      it = lines_.erase(it);
    } else {
      ++it;
    }
  }
  if (lines_.size() <= kTextCacheHard) return;
  std::vector<std::pair<uint64_t, Key>> byAge;
  for (const auto& [k, e] : lines_) byAge.push_back({e.lastUsed, k});
  std::sort(byAge.begin(), byAge.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // With 2100 lines left, the 1076 oldest go and 1024 stay. These may include lines used this very
  // frame, so no pointer from line() should be held across a trim.
  for (size_t i = 0; i < byAge.size() - kTextCacheHard / 2; ++i) {
    auto it = lines_.find(byAge[i].second);
    copies.drop(&it->second);
    if (it->second.surf) SDL_FreeSurface(it->second.surf);
    lines_.erase(it);
  }
}

Vec2 TextCache::measure(const std::string& utf8, float pixelSize, bool bold) const {
  // Written as !(x >= 1) so that NaN is refused too.
  if (!fontsOn_ || !(pixelSize >= 1) || !std::isfinite(pixelSize)) return {0, 0};
  int size = static_cast<int>(std::lround(std::min(pixelSize, 1000.0f)));
  TTF_Font* f = font(size, bold, 0);
  if (!f) return {0, 0};
  std::vector<std::string> lines = splitLines(utf8);
  int maxW = 0;
  for (const auto& line : lines) {
    int w = 0, h = 0;
    // An empty line, or one SDL2_ttf cannot size, adds no width but still counts in the height.
    if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0) maxW = std::max(maxW, w);
  }
  // Three lines with height 28 and skip 27 give 28 + 2 * 27 = 82. splitLines() returns at least
  // one line, so size() - 1 cannot wrap.
  float h = TTF_FontHeight(f) + static_cast<float>(TTF_FontLineSkip(f)) * (lines.size() - 1);
  return {static_cast<float>(maxW), h};
}

// Shared by every TextCache in the process.
bool TextCache::diskCache_ = false;

std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = s.find('\n', start);
    // "a\n" gives "a" and "": after a final newline `start` equals the length, where substr()
    // still returns an empty string.
    lines.push_back(s.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// Line has no destructor that frees its surface, so this must run before an entry is erased.
void TextCache::free(Line& e) {
  if (e.surf) SDL_FreeSurface(e.surf);
  e.surf = nullptr;
}

void TextCache::clear() {
  for (auto& [key, e] : lines_) free(e);
  lines_.clear();
  for (auto& [key, f] : fonts_)
    if (f) TTF_CloseFont(f);
  // Forgets remembered failures too, so a missing font is tried again. metrics_ is kept, being
  // plain numbers that need no open font.
  fonts_.clear();
}

// Can be lower than size(), which also counts lines that failed to render.
size_t TextCache::readyCount() const {
  size_t n = 0;
  for (const auto& [k, e] : lines_) n += e.ready() ? 1 : 0;
  return n;
}

}  // namespace eng
