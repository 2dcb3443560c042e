/*
 * Draws sprites, shapes and text into an offscreen 32-bit surface through SDL's software renderer,
 * then copies the finished frame to an optional window or encodes it as a PNG. Callers give
 * positions with y pointing up, and the drawing code flips them against height_ just before
 * handing them to SDL. A successful init comes first; then each frame runs beginFrame, the draw
 * calls, and present or savePNG. Sprite textures, fonts and rendered text lines are made on first
 * use and cached, and shutdown releases them, also when init fails halfway.
 */
#include "platform/renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#ifndef HERORUN_FONT_DIR
#define HERORUN_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace eng {
namespace {

// Bounds the screen and encoded pictures. At the limit the raw data is about 805 million bytes
// (16384 * 16384 * 3), so positions still fit the int tables in zlibCompress.
constexpr int kMaxSide = 16384;
constexpr size_t kTextCacheSoft = 256;   // past this, lines unused for a second are dropped
constexpr size_t kTextCacheHard = 2048;  // past this, the oldest are dropped down to half
constexpr uint64_t kTextIdleFrames = 60;

inline uint8_t toByte(float v) {
  if (!(v > 0)) return 0;
  return static_cast<uint8_t>(std::min(v, 1.0f) * 255.0f + 0.5f);
}

// SDL errors sometimes carry newlines; a problem is always one line.
std::string oneLine(std::string s) {
  for (char& ch : s)
    if (ch == '\n' || ch == '\r') ch = ' ';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // Trailing spaces, including those just made from line breaks, are gone by now, so a message of
  // nothing but newlines gets the fallback too.
  return s.empty() ? std::string("unknown SDL error") : s;
}

// Callers that don't want the reason pass null.
void setProblem(std::string* problem, const std::string& msg) {
  if (problem) *problem = oneLine(msg);
}

// The result has at least one entry: an empty string gives one empty line, and "a\n" gives "a" and
// "". The text layout relies on this when it computes lines.size() - 1, which would wrap around at
// zero.
std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = s.find('\n', start);
    lines.push_back(s.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// ---- PNG writing: our own, so there is no alpha channel and no dependency on how SDL_image
// was built. Deflate with fixed Huffman codes and LZ77 matches keeps screenshots small.

std::array<uint32_t, 256> makeCrcTable() {
  // Each entry is the remainder for one byte value, worked out bit by bit with the reflected
  // polynomial, so crc32 can take a whole byte per step.
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}

// The value is inverted on entry and on exit, so passing an earlier result as crc continues that
// sum over more data.
uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = makeCrcTable();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// a is 1 plus the sum of the bytes and b is the sum of the values a passes through, both modulo
// 65521. The single byte 97 gives a = 98 and b = 98, so 0x00620062.
uint32_t adler32(const std::vector<uint8_t>& d) {
  uint32_t a = 1, b = 0;
  size_t i = 0;
  while (i < d.size()) {
    size_t end = std::min(d.size(), i + 5552);  // largest run without overflow before modulo
    for (; i < end; ++i) {
      a += d[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return (b << 16) | a;
}

// Gathers bits in acc_ from the low end and appends a byte whenever eight are ready. It holds a
// reference to the output, so the vector must outlive it, and nothing else may append to the
// vector before flush or the bytes would land inside the bit stream.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  // value must have no bits set at or above count, as they would be ORed into the place of the
  // next code. bits(1, 1) followed by bits(1, 2) leaves acc_ = 3 with n_ = 3.
  void bits(uint32_t value, int count) {  // LSB first, as deflate wants
    acc_ |= static_cast<uint64_t>(value) << n_;
    n_ += count;
    while (n_ >= 8) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      n_ -= 8;
    }
  }
  // Reverses the code and hands it to bits, so that its top bit leaves first: the 3-bit code 110
  // is stored as 011.
  void huffman(uint32_t code, int len) {  // Huffman codes go MSB first
    uint32_t rev = 0;
    for (int i = 0; i < len; ++i) rev |= ((code >> i) & 1) << (len - 1 - i);
    bits(rev, len);
  }
  // Pads the last partial byte with zero bits. It has to run before whole bytes, such as the
  // checksum, are appended.
  void flush() {
    if (n_ > 0) out_.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    n_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int n_ = 0;
};

// Symbols 0 to 255 are plain bytes, 256 ends the block and those from 257 on stand for match
// lengths. The four ranges follow deflate's fixed code: 65 becomes 0x30 + 65 = 0x71 in 8 bits, and
// 256 becomes 0 in 7 bits.
void fixedLiteral(BitWriter& bw, int v) {
  if (v < 144) bw.huffman(0x30 + v, 8);
  else if (v < 256) bw.huffman(0x190 + (v - 144), 9);
  else if (v < 280) bw.huffman(v - 256, 7);
  else bw.huffman(0xC0 + (v - 280), 8);
}

// Entry i is the shortest length that symbol 257 + i can stand for; kLenExtra says how many extra
// bits then give the distance above it. 258 has a symbol of its own without extra bits.
constexpr uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Works like the length table, for how far back a match starts: entry i is the smallest distance
// of code i, and kDistExtra holds its extra bit count.
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                    1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385,
                                    24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// len must be 3..258 and dist at least 1, or the downward searches would run past the start of the
// tables. Length 20 at distance 100 finds li = 12 (base 19), so symbol 269 and extra value 1 in 2
// bits, then di = 13 (base 97) and extra value 3 in 5 bits.
void writeMatch(BitWriter& bw, int len, int dist) {
  int li = 28;
  while (kLenBase[li] > len) --li;
  fixedLiteral(bw, 257 + li);
  bw.bits(len - kLenBase[li], kLenExtra[li]);
  int di = 29;
  while (kDistBase[di] > dist) --di;
  // The distance code is a Huffman code of fixed length 5 and goes out reversed, while its extra
  // bits are a plain number sent low bit first.
  bw.huffman(di, 5);
  bw.bits(dist - kDistBase[di], kDistExtra[di]);
}

// Packs the whole input into one deflate block. The search is greedy: at each position the longest
// match found is taken at once, and a literal byte is written when there is none of three bytes or
// more.
std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out = {0x78, 0x01};
  BitWriter bw(out);
  bw.bits(1, 1);  // final block
  bw.bits(1, 2);  // fixed Huffman codes
  // kMaxChain caps how many earlier positions are tried per step, trading a little size for speed
  // on repetitive input.
  constexpr int kWindow = 32768, kHashBits = 15, kMaxChain = 24, kMaxLen = 258;
  // head holds the newest position for each hash, and prev, a ring indexed by position modulo the
  // window, holds the one before it with the same hash. -1 ends a chain.
  std::vector<int> head(1 << kHashBits, -1), prev(kWindow, -1);
  auto hashAt = [&](size_t i) {
    uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    // Multiplying mixes the three bytes into the high bits, and the top 15 pick the slot.
    // Different triples can share a slot, so the search still compares the bytes themselves.
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  auto insert = [&](size_t i) {
    // The last two positions have no three bytes to hash, so they never start a match.
    if (i + 2 >= in.size()) return;
    uint32_t h = hashAt(i);
    prev[i % kWindow] = head[h];
    head[h] = static_cast<int>(i);
  };
  size_t i = 0;
  while (i < in.size()) {
    int bestLen = 0, bestDist = 0;
    if (i + 2 < in.size()) {
      int cand = head[hashAt(i)];
      // Stops the comparison at the end of the input as well as at the longest length deflate can
      // code.
      int maxLen = static_cast<int>(std::min<size_t>(kMaxLen, in.size() - i));
      for (int chain = 0; cand >= 0 && chain < kMaxChain; ++chain) {
        int dist = static_cast<int>(i) - cand;
        // Chains run from newer to older positions, so the remaining ones would be too far back as
        // well.
        if (dist > kWindow - 1) break;
        // A match may run past i and overlap itself. After one zero byte, a long run of zeros
        // matches at distance 1, up to 258 bytes at a time.
        int len = 0;
        while (len < maxLen && in[cand + len] == in[i + len]) ++len;
        // Only a longer match replaces the current one, so among equals the nearest stays, which
        // never needs more extra bits than a farther one.
        if (len > bestLen) {
          bestLen = len;
          bestDist = dist;
          if (len == maxLen) break;
        }
        int next = prev[cand % kWindow];
        if (next >= cand) break;  // slot was reused by a newer position
        cand = next;
      }
    }
    // Hash collisions can yield matches of one or two bytes, which deflate has no code for.
    if (bestLen >= 3) {
      writeMatch(bw, bestLen, bestDist);
      // Every position inside the match is entered too, so that later data can match from the
      // middle of it.
      for (int k = 0; k < bestLen; ++k) insert(i + k);
      i += bestLen;
    } else {
      fixedLiteral(bw, in[i]);
      insert(i);
      ++i;
    }
  }
  // Symbol 256 marks the end of the block. The flush must follow it, because the checksum starts
  // on a whole byte.
  fixedLiteral(bw, 256);
  bw.flush();
  // The checksum covers the uncompressed input and is stored high byte first, as zlib wants.
  uint32_t ad = adler32(in);
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(ad >> s));
  return out;
}

// High byte first, the order PNG uses for its numbers.
void putU32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}

// The length field counts only the data, while the checksum covers the type and the data. That is
// why start is taken after the length has been written.
void putChunk(std::vector<uint8_t>& png, const char type[4], const std::vector<uint8_t>& data) {
  putU32(png, static_cast<uint32_t>(data.size()));
  size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  putU32(png, crc32(&png[start], png.size() - start));
}

// Predicts a byte from its left (a), upper (b) and upper-left (c) neighbours by taking the one
// closest to a + b - c. Ties go to a, then b, and decoders depend on that order. With a = 10, b =
// 20, c = 12 the estimate is 18, so 20 is chosen.
uint8_t paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

}  // namespace

// Returns an empty vector when a side is out of range or rgb does not hold exactly w * h * 3
// bytes.
std::vector<uint8_t> Renderer::encodePNG(const std::vector<uint8_t>& rgb, int w, int h) {
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide ||
      rgb.size() != static_cast<size_t>(w) * h * 3)
    return {};
  const size_t stride = static_cast<size_t>(w) * 3;
  // Each row gets the filter that leaves the smallest residuals (the usual PNG heuristic).
  std::vector<uint8_t> raw;
  raw.reserve((stride + 1) * h);
  // One filtered copy of the row per PNG filter; the index is the filter number written to the
  // file: none, left, up, average, Paeth.
  std::vector<uint8_t> cand[5];
  for (auto& c : cand) c.resize(stride);
  // Stands in for the row above the first one, which PNG defines as zeros.
  std::vector<uint8_t> zero(stride, 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = &rgb[y * stride];
    const uint8_t* up = y > 0 ? &rgb[(y - 1) * stride] : zero.data();
    for (size_t x = 0; x < stride; ++x) {
      // The neighbours are the same colour channel one pixel away, hence three bytes back. The
      // first pixel has nothing to its left and uses 0.
      int a = x >= 3 ? row[x - 3] : 0, b = up[x], c = x >= 3 ? up[x - 3] : 0;
      cand[0][x] = row[x];
      // Differences wrap modulo 256, and a decoder adds them back the same way: 5 - 10 is stored
      // as 251.
      cand[1][x] = static_cast<uint8_t>(row[x] - a);
      cand[2][x] = static_cast<uint8_t>(row[x] - b);
      cand[3][x] = static_cast<uint8_t>(row[x] - ((a + b) >> 1));
      cand[4][x] = static_cast<uint8_t>(row[x] - paeth(a, b, c));
    }
    int best = 0;
    uint64_t bestSum = UINT64_MAX;
    for (int f = 0; f < 5; ++f) {
      uint64_t sum = 0;
      // Counts each byte by its distance from zero as a signed value, so 251 adds 5. Small sums
      // tend to compress better.
      for (uint8_t v : cand[f]) sum += v < 128 ? v : 256 - v;
      if (sum < bestSum) {
        bestSum = sum;
        best = f;
      }
    }
    // A decoder needs the filter number at the head of each row to undo it.
    raw.push_back(static_cast<uint8_t>(best));
    raw.insert(raw.end(), cand[best].begin(), cand[best].end());
  }
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  putU32(ihdr, static_cast<uint32_t>(w));
  putU32(ihdr, static_cast<uint32_t>(h));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit, truecolour RGB, deflate, no interlace
  putChunk(png, "IHDR", ihdr);
  putChunk(png, "IDAT", zlibCompress(raw));
  putChunk(png, "IEND", {});
  return png;
}

// ---------------------------------------------------------------------------------------------
// Lifetime

Renderer::~Renderer() { shutdown(); }

// Can be called again at any time: it first releases what an earlier call made, while registered
// sprites stay. On failure everything is released again and problem gets one line.
bool Renderer::init(int width, int height, bool window, const std::string& title,
                    std::string* problem) {
  shutdown();
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    setProblem(problem, "bad screen size " + std::to_string(width) + "x" +
                            std::to_string(height) + " (each side must be 1.." +
                            std::to_string(kMaxSide) + ")");
    return false;
  }
  if (TTF_Init() != 0) {
    setProblem(problem, std::string("cannot start font rendering: ") + TTF_GetError());
    return false;
  }
  // Set at once, so that shutdown balances TTF_Init even if a later step fails.
  ttfInit_ = true;
  width_ = width;
  height_ = height;
  // Four bytes per pixel without alpha. readRGB unpacks this layout and present uploads it
  // unconverted, so the three must change together.
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  if (surface_) soft_ = SDL_CreateSoftwareRenderer(surface_);
  if (!soft_) {
    // Copied before shutdown, whose own SDL calls could replace the error text.
    std::string err = SDL_GetError();
    shutdown();
    setProblem(problem, "cannot create the offscreen frame: " + err);
    return false;
  }
  // Applies to rectangles and lines; without it their alpha would be ignored. Textures carry their
  // own blend mode.
  SDL_SetRenderDrawBlendMode(soft_, SDL_BLENDMODE_BLEND);

  if (window) {
    // Reads the error first and cleans up afterwards, for each of the window steps below.
    auto fail = [&](const std::string& what) {
      std::string err = SDL_GetError();
      shutdown();
      setProblem(problem, "cannot open a window: " + what + (what.empty() ? "" : ": ") + err);
      return false;
    };
    // Only a window needs the video subsystem, so a run without one starts no display.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("");
    videoInit_ = true;
    // Start at the logical size, shrunk to fit the desktop if it is smaller.
    int ww = width, wh = height;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
      // Leaves some room for borders and the title bar, and never enlarges. A 1920x1080 screen on
      // a 1280x720 desktop gets min(1, 0.633, 0.6) = 0.6, so about 1152x648.
      float s = std::min({1.0f, usable.w * 0.95f / width, usable.h * 0.9f / height});
      ww = std::max(1, static_cast<int>(width * s));
      wh = std::max(1, static_cast<int>(height * s));
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww,
                               wh, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return fail("");
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync_ ? SDL_RENDERER_PRESENTVSYNC : 0);
    windowRenderer_ = SDL_CreateRenderer(window_, -1, flags);
    // Without usable acceleration the window still works, drawn by SDL's software renderer.
    if (!windowRenderer_) windowRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!windowRenderer_) return fail("no renderer for it");
    // Same size and pixel format as surface_, so that present can copy the pixels straight in.
    stream_ = SDL_CreateTexture(windowRenderer_, SDL_PIXELFORMAT_RGB888,
                                SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!stream_) return fail("no frame texture");
    SDL_SetTextureScaleMode(stream_, smooth_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  }
  // Paints the frame black, so a present or screenshot before the first real frame has defined
  // contents.
  beginFrame({0, 0, 0, 1});
  return true;
}

// Releases things in dependency order: textures before the renderer that made them, renderers
// before their window or surface, fonts before TTF_Quit. Pointers and flags are reset, so a second
// call finds nothing left to release.
void Renderer::shutdown() {
  for (auto& [name, s] : sprites_) {
    if (s.tex) SDL_DestroyTexture(s.tex);
    s.tex = nullptr;
    s.failed = false;  // registrations survive, so a re-init (say, headless) paints them again
  }
  for (auto& [key, e] : text_)
    if (e.tex) SDL_DestroyTexture(e.tex);
  text_.clear();
  for (auto& [key, f] : fonts_)
    if (f) TTF_CloseFont(f);
  fonts_.clear();
  if (stream_) SDL_DestroyTexture(stream_);
  if (windowRenderer_) SDL_DestroyRenderer(windowRenderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (soft_) SDL_DestroyRenderer(soft_);
  if (surface_) SDL_FreeSurface(surface_);
  stream_ = nullptr;
  windowRenderer_ = nullptr;
  window_ = nullptr;
  soft_ = nullptr;
  surface_ = nullptr;
  fullscreen_ = false;
  // The flags make sure that only subsystems init started are stopped, and just once each.
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoInit_ = false;
  if (ttfInit_) TTF_Quit();
  ttfInit_ = false;
  width_ = height_ = 0;
}

// lastProblem_ is updated on every call, but each key is printed only the first time, so a fault
// repeated every frame does not flood stderr.
void Renderer::warnOnce(const std::string& key, const std::string& message) const {
  lastProblem_ = oneLine(message);
  if (warned_.insert(key).second) std::fprintf(stderr, "renderer: %s\n", lastProblem_.c_str());
}

// ---------------------------------------------------------------------------------------------
// Sprites

void Renderer::registerSprite(const std::string& name, int w, int h,
                              std::function<void(Canvas&)> draw) {
  // A refused call leaves an earlier sprite of the same name in place. The art code does not run
  // here; spriteTexture runs it on first use.
  if (name.empty() || w <= 0 || h <= 0 || w > 4096 || h > 4096 || !draw) {
    warnOnce("register:" + name, "sprite '" + name + "' not registered: needs a name, a size of " +
                                     "1..4096 per side (got " + std::to_string(w) + "x" +
                                     std::to_string(h) + ") and art code");
    return;
  }
  auto it = sprites_.find(name);
  // The entry is overwritten below, which would lose the old texture without freeing it.
  if (it != sprites_.end() && it->second.tex) SDL_DestroyTexture(it->second.tex);
  Sprite& s = sprites_[name];
  s = Sprite{};
  s.w = w;
  s.h = h;
  s.draw = std::move(draw);
  // Lets a failure of the new art be reported even if the old art already used up its warning.
  warned_.erase("sprite:" + name);
}

bool Renderer::hasSprite(const std::string& name) const { return sprites_.count(name) != 0; }

// Gives the registered size without painting the sprite, or 0 x 0 for an unknown name.
Vec2 Renderer::spriteSize(const std::string& name) const {
  auto it = sprites_.find(name);
  if (it == sprites_.end()) return {0, 0};
  return {static_cast<float>(it->second.w), static_cast<float>(it->second.h)};
}

// Paints every sprite now, so slow or failing art shows up here and not in the middle of a frame.
// The names are copied first, so the walk does not depend on the map staying unchanged while art
// code runs.
void Renderer::prepareSprites() {
  Sprite* unused;
  std::vector<std::string> names;
  for (const auto& [name, s] : sprites_) names.push_back(name);
  for (const auto& n : names) spriteTexture(n, &unused);
}

// Paints the sprite on first use and returns its texture, or null on failure. out is set as soon
// as the name is found, even if null is returned, and left alone for an unknown name.
SDL_Texture* Renderer::spriteTexture(const std::string& name, Sprite** out) {
  auto it = sprites_.find(name);
  if (it == sprites_.end()) {
    warnOnce("sprite:" + name, "unknown sprite '" + name + "'");
    return nullptr;
  }
  Sprite& s = it->second;
  *out = &s;
  // Failed art is not run again each frame; registering the sprite anew or a shutdown clears the
  // mark.
  if (s.tex || s.failed || !soft_) return s.tex;
  Canvas canvas(s.w, s.h);
  try {
    s.draw(canvas);
  } catch (const std::exception& e) {
    // Exceptions from art code stop here, so one bad sprite is missing from the picture while the
    // frame goes on.
    s.failed = true;
    warnOnce("sprite:" + name, "art for sprite '" + name + "' failed: " + e.what());
    return nullptr;
  } catch (...) {
    s.failed = true;
    warnOnce("sprite:" + name, "art for sprite '" + name + "' failed");
    return nullptr;
  }
  SDL_Texture* tex =
      SDL_CreateTexture(soft_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, s.w, s.h);
  // The canvas stores bytes in the order R, G, B, A while the texture wants ARGB8888 words, so the
  // pixels are converted first.
  std::vector<uint8_t> argb(static_cast<size_t>(s.w) * s.h * 4);
  if (!tex || SDL_ConvertPixels(s.w, s.h, SDL_PIXELFORMAT_RGBA32, canvas.data(), s.w * 4,
                                SDL_PIXELFORMAT_ARGB8888, argb.data(), s.w * 4) != 0 ||
      SDL_UpdateTexture(tex, nullptr, argb.data(), s.w * 4) != 0) {
    if (tex) SDL_DestroyTexture(tex);
    s.failed = true;
    warnOnce("sprite:" + name, "cannot make a texture for sprite '" + name + "': " + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  s.tex = tex;
  return tex;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void Renderer::beginFrame(Color clear) {
  if (!soft_) return;
  // frame_ is the clock of the text cache; textLine stamps entries with it.
  ++frame_;
  // Done before any drawing, when no caller still holds a pointer to a cached line.
  trimTextCache();
  // A clip set in the last frame must not carry over into this one.
  SDL_RenderSetClipRect(soft_, nullptr);
  SDL_SetRenderDrawColor(soft_, toByte(clear.r), toByte(clear.g), toByte(clear.b), 255);
  SDL_RenderClear(soft_);
}

void Renderer::draw(const DrawSprite& d) {
  if (!soft_) return;
  Sprite* sp = nullptr;
  SDL_Texture* tex = spriteTexture(d.sprite, &sp);
  if (!tex) return;
  float w = d.size.x, h = d.size.y;
  // Only 0 x 0 asks for the registered size. If just one side is zero, the check below drops the
  // sprite.
  if (w == 0 && h == 0) {
    w = static_cast<float>(sp->w);
    h = static_cast<float>(sp->h);
  }
  // The two ways of mirroring cancel out: flipX with a negative width draws the sprite unmirrored.
  bool fx = d.flipX != (w < 0), fy = d.flipY != (h < 0);  // a negative size mirrors too
  w = std::fabs(w);
  h = std::fabs(h);
  if (!(w > 0 && h > 0) || !finite(d.center) || !std::isfinite(w) || !std::isfinite(h) ||
      !std::isfinite(d.rotationDeg))
    return;
  SDL_Color tint{toByte(d.tint.r), toByte(d.tint.g), toByte(d.tint.b), toByte(d.tint.a)};
  if (tint.a == 0) return;
  float amount = d.fillAmount > 0 ? std::min(d.fillAmount, 1.0f) : 0;  // NaN counts as empty
  FillMethod fill = d.fill;
  // A full fill is the whole sprite, so it takes the plain copy below instead of the triangles.
  if (fill != FillMethod::None && amount >= 1) fill = FillMethod::None;
  if (fill != FillMethod::None && amount <= 0) return;

  if (fill == FillMethod::None) {
    // The texture is shared by all draws of this sprite, so tint and alpha are set afresh each
    // time.
    SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(tex, tint.a);
    // Turns the y-up centre into SDL's top-left corner. On a 720 high screen, a centre at y = 100
    // with h = 40 gives 720 - 100 - 20 = 600.
    SDL_FRect dst{d.center.x - w / 2, height_ - d.center.y - h / 2, w, h};
    if (d.rotationDeg == 0 && !fx && !fy) {
      SDL_RenderCopyF(soft_, tex, nullptr, &dst);
    } else {
      int flip = (fx ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0);
      // Angles are counterclockwise here but clockwise in SDL, hence the minus. The null centre
      // makes it turn about the middle of dst.
      SDL_RenderCopyExF(soft_, tex, nullptr, &dst, -d.rotationDeg, nullptr,
                        static_cast<SDL_RendererFlip>(flip));
    }
    return;
  }

  // Partial fills are textured triangles: the visible part as a polygon in the sprite's own
  // frame (centre origin, y up), with texture coordinates from where each corner lies.
  float hw = w / 2, hh = h / 2;
  std::vector<Vec2> poly;
  if (fill == FillMethod::Vertical) {
    // Fills from the bottom up: h = 40 and amount 0.25 put the top edge at -20 + 10 = -10.
    float top = -hh + h * amount;
    poly = {{-hw, -hh}, {hw, -hh}, {hw, top}, {-hw, top}};
  } else {
    // Fan from the centre: 12 o'clock, every corner passed, then where the sweep ends.
    auto edgePoint = [&](float deg) {
      // Angles run clockwise from 12 o'clock, so sine gives x and cosine gives y. The ray is
      // stretched until it meets the nearer of the side and top or bottom edges; 1e30 rules out an
      // edge it runs parallel to.
      float dx = std::sin(deg * kDeg2Rad), dy = std::cos(deg * kDeg2Rad);
      float tx = std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f;
      float ty = std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f;
      float t = std::min(tx, ty);
      return Vec2{dx * t, dy * t};
    };
    // Angle from 12 o'clock to the top right corner, 45 degrees for a square; the other three
    // follow by symmetry.
    float corner = std::atan2(hw, hh) / kDeg2Rad;
    float end = amount * 360;
    // For a square at amount 0.5, end is 180 and the corners at 45 and 135 are passed. The polygon
    // is then the centre, top middle, top right, bottom right and bottom middle.
    poly = {{0, 0}, {0, hh}};
    const float corners[4] = {corner, 180 - corner, 180 + corner, 360 - corner};
    const Vec2 cornerPts[4] = {{hw, hh}, {hw, -hh}, {-hw, -hh}, {-hw, hh}};
    for (int i = 0; i < 4; ++i)
      if (corners[i] < end) poly.push_back(cornerPts[i]);
    poly.push_back(edgePoint(end));
  }
  float ca = std::cos(d.rotationDeg * kDeg2Rad), sa = std::sin(d.rotationDeg * kDeg2Rad);
  std::vector<SDL_Vertex> verts;
  verts.reserve(poly.size());
  for (Vec2 p : poly) {
    // Texture rows run downwards, so v is measured from the top edge.
    float u = (p.x + hw) / w, v = (hh - p.y) / h;
    // Mirroring changes only the picture, not the polygon, so a flipped sprite still fills from
    // the bottom or from 12 o'clock.
    if (fx) u = 1 - u;
    if (fy) v = 1 - v;
    // Rotates counterclockwise in y-up space and then moves to the centre; y is flipped only when
    // the vertex is stored.
    float sx = d.center.x + p.x * ca - p.y * sa;
    float sy = d.center.y + p.x * sa + p.y * ca;
    verts.push_back({{sx, height_ - sy}, tint, {u, v}});
  }
  std::vector<int> idx;
  if (fill == FillMethod::Vertical) {
    idx = {0, 1, 2, 0, 2, 3};
  } else {
    // Each triangle joins the centre, vertex 0, with two neighbouring outline points, so five
    // vertices make three triangles.
    for (size_t i = 1; i + 1 < verts.size(); ++i) idx.insert(idx.end(), {0, int(i), int(i + 1)});
  }
  SDL_RenderGeometry(soft_, tex, verts.data(), static_cast<int>(verts.size()), idx.data(),
                     static_cast<int>(idx.size()));
}

void Renderer::drawRect(Rect r, Color c, bool filled) {
  if (!soft_ || !std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.w) ||
      !std::isfinite(r.h))
    return;
  // A negative size reaches the other way from the corner: x = 10 with w = -4 becomes x = 6 with w
  // = 4.
  if (r.w < 0) {
    r.x += r.w;
    r.w = -r.w;
  }
  if (r.h < 0) {
    r.y += r.h;
    r.h = -r.h;
  }
  SDL_SetRenderDrawColor(soft_, toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
  // r.y is the bottom edge, while SDL wants the top one, at r.y + r.h.
  SDL_FRect fr{r.x, height_ - (r.y + r.h), r.w, r.h};
  if (filled) SDL_RenderFillRectF(soft_, &fr);
  else SDL_RenderDrawRectF(soft_, &fr);
}

void Renderer::drawLine(Vec2 a, Vec2 b, Color c, float thickness) {
  if (!soft_ || !finite(a) || !finite(b) || !std::isfinite(thickness)) return;
  SDL_Color col{toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
  if (thickness <= 1) {
    SDL_SetRenderDrawColor(soft_, col.r, col.g, col.b, col.a);
    // A hair under the edge, so y = 10 lands in pixel row 10 like everything else.
    const float e = 1e-3f;
    SDL_RenderDrawLineF(soft_, a.x, height_ - a.y - e, b.x, height_ - b.y - e);
    return;
  }
  Vec2 dir = b - a;
  float len = dir.length();
  // A line without length has no direction, and the division below would be by zero.
  if (len <= 0) return;
  // The vector across the line, half the thickness long. From (0, 0) to (10, 0) at thickness 4 it
  // is (0, 10) * 0.2 = (0, 2), so the corners lie 2 above and 2 below.
  Vec2 n = Vec2{-dir.y, dir.x} * (thickness / 2 / len);
  Vec2 q[4] = {a + n, b + n, b - n, a - n};
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = {{q[i].x, height_ - q[i].y}, col, {0, 0}};
  int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(soft_, nullptr, v, 4, idx, 6);
}

// Rounds the edges and not the width, so two clips that share an edge at 10.5 both put it at 11,
// with no gap or overlap.
void Renderer::setClip(Rect r) {
  if (!soft_) return;
  long x0 = std::lround(r.x), x1 = std::lround(r.x + r.w);
  long y0 = std::lround(r.y), y1 = std::lround(r.y + r.h);
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  SDL_Rect sr{static_cast<int>(x0), static_cast<int>(height_ - y1), static_cast<int>(x1 - x0),
              static_cast<int>(y1 - y0)};
  SDL_RenderSetClipRect(soft_, &sr);
}

void Renderer::clearClip() {
  if (soft_) SDL_RenderSetClipRect(soft_, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Text

size_t Renderer::TextKeyHash::operator()(const TextKey& k) const {
  size_t h = std::hash<std::string>()(k.text);
  // Bold takes the lowest bit and size the bits above it. drawText caps size at 1000, so these
  // stay below 4096 and outline does not mix with them before hashing.
  return h ^ (std::hash<int>()(k.size * 2 + (k.bold ? 1 : 0) + k.outline * 4096) * 0x9E3779B97F4A7C15ull);
}

// Opens each combination once and keeps it until shutdown. The outline is a setting of the opened
// font, so outlined text needs a handle of its own.
TTF_Font* Renderer::font(int size, bool bold, int outline) const {
  FontKey key{size, bold, outline};
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  std::string path = std::string(HERORUN_FONT_DIR) + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
  TTF_Font* f = ttfInit_ ? TTF_OpenFont(path.c_str(), size) : nullptr;
  if (!f) {
    // The key is the path without the size, so a missing file is reported once and not for each
    // size.
    warnOnce("font:" + path, "cannot open font " + path + ": " + TTF_GetError());
  } else if (outline > 0) {
    TTF_SetFontOutline(f, outline);
  }
  fonts_[key] = f;  // a missing font is remembered too, so it is not retried every frame
  return f;
}

// Finds or renders one line. Null means the line is empty or failed to render; failures are cached
// with a null texture and not retried while the entry lasts. The pointer must not be kept past the
// frame, since beginFrame may drop the entry.
const Renderer::TextEntry* Renderer::textLine(const std::string& line, int size, bool bold,
                                              int outline) {
  if (line.empty()) return nullptr;
  TextKey key{line, size, bold, outline};
  auto it = text_.find(key);
  if (it != text_.end()) {
    // Marks the line as in use, so that trimTextCache spares it.
    it->second.lastUsed = frame_;
    return it->second.tex ? &it->second : nullptr;
  }
  TextEntry e;
  e.lastUsed = frame_;
  if (TTF_Font* f = font(size, bold, outline)) {
    // White glyphs, coloured at draw time, so one texture serves every colour.
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, line.c_str(), SDL_Color{255, 255, 255, 255});
    if (s) {
      e.tex = SDL_CreateTextureFromSurface(soft_, s);
      e.w = s->w;
      e.h = s->h;
      SDL_FreeSurface(s);
    }
    if (e.tex) SDL_SetTextureBlendMode(e.tex, SDL_BLENDMODE_BLEND);
    else warnOnce("text:" + line, "cannot render text '" + line + "': " + TTF_GetError());
  }
  auto [pos, _] = text_.emplace(std::move(key), e);
  return pos->second.tex ? &pos->second : nullptr;
}

void Renderer::trimTextCache() {
  if (text_.size() <= kTextCacheSoft) return;
  for (auto it = text_.begin(); it != text_.end();) {
    // A line last used in frame 100 is dropped from frame 161 on.
    if (it->second.lastUsed + kTextIdleFrames < frame_) {
      if (it->second.tex) SDL_DestroyTexture(it->second.tex);
      it = text_.erase(it);
    } else {
      ++it;
    }
  }
  if (text_.size() <= kTextCacheHard) return;
  // Reached only if too many lines are in recent use. The keys are copied out because the map has
  // no order by age.
  std::vector<std::pair<uint64_t, TextKey>> byAge;
  for (const auto& [k, e] : text_) byAge.push_back({e.lastUsed, k});
  std::sort(byAge.begin(), byAge.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // Cuts down to 1024 entries, so 2100 lose their oldest 1076. Going to half keeps this sort from
  // running again every frame.
  for (size_t i = 0; i < byAge.size() - kTextCacheHard / 2; ++i) {
    auto it = text_.find(byAge[i].second);
    if (it->second.tex) SDL_DestroyTexture(it->second.tex);
    text_.erase(it);
  }
}

void Renderer::drawText(const std::string& utf8, Vec2 anchorPos, float pixelSize, Color c,
                        Align align, bool bold, float rotationDeg, Vec2 scale) {
  // Shorthand without outline or shadow arguments; the other style fields keep their defaults.
  TextStyle st;
  st.align = align;
  st.bold = bold;
  st.rotationDeg = rotationDeg;
  st.scale = scale;
  drawText(utf8, anchorPos, pixelSize, c, st);
}

// Paints the text up to three times, back to front: shadow, outline, then the text itself.
void Renderer::drawText(const std::string& utf8, Vec2 anchorPos, float pixelSize, Color c,
                        const TextStyle& st) {
  if (!soft_ || utf8.empty() || !(pixelSize >= 1) || !std::isfinite(pixelSize) ||
      !finite(anchorPos) || !finite(st.scale) || !std::isfinite(st.rotationDeg))
    return;
  // Fonts are cached by whole pixel size. The cap keeps glyph textures within reason, and
  // measureText must round and cap the same way to agree with what is drawn.
  int size = static_cast<int>(std::lround(std::min(pixelSize, 1000.0f)));
  std::vector<std::string> lines = splitLines(utf8);
  int outline = static_cast<int>(std::lround(std::clamp(st.outlinePx, 0.0f, 32.0f)));
  // The shadow is as thick as the outlined text, so it matches the whole shape in front of it.
  if (st.shadowOffset.x != 0 || st.shadowOffset.y != 0)
    drawTextLines(lines, anchorPos, size, st, st.shadowColor, outline, st.shadowOffset);
  if (outline > 0) drawTextLines(lines, anchorPos, size, st, st.outlineColor, outline, {0, 0});
  drawTextLines(lines, anchorPos, size, st, c, 0, {0, 0});
}

void Renderer::drawTextLines(const std::vector<std::string>& lines, Vec2 anchor, int size,
                             const TextStyle& st, Color c, int outline, Vec2 offset) {
  Uint8 a = toByte(c.a);
  if (a == 0) return;
  // The layout is measured with the plain font in every pass, so shadow, outline and text share
  // the same line positions.
  TTF_Font* f = font(size, st.bold, 0);
  if (!f) return;
  // Layout in SDL's y-down pixels relative to the anchor, before scaling.
  float lineSkip = static_cast<float>(TTF_FontLineSkip(f));
  // One font height plus one line skip for each further line.
  float blockH = TTF_FontHeight(f) + lineSkip * (lines.size() - 1);
  float top = 0;
  switch (st.valign) {
    case VAlign::Top: top = 0; break;
    case VAlign::Middle: top = -blockH / 2; break;
    case VAlign::Bottom: top = -blockH; break;
    // Puts the baseline of the first line on the anchor.
    case VAlign::Baseline: top = -static_cast<float>(TTF_FontAscent(f)); break;
  }
  // The size of the scale sets the extent of each line, and its sign becomes a mirror flag.
  float sx = std::fabs(st.scale.x), sy = std::fabs(st.scale.y);
  int flip = (st.scale.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (st.scale.y < 0 ? SDL_FLIP_VERTICAL : 0);
  float ax = anchor.x + offset.x, ay = height_ - (anchor.y + offset.y);
  for (size_t i = 0; i < lines.size(); ++i) {
    const TextEntry* e = textLine(lines[i], size, st.bold, outline);
    if (!e) continue;
    // An outlined texture is wider by the outline on both sides. At width 106 and outline 3 the
    // text itself is 100 wide, so centring starts it at -50 and the texture at -53.
    float lineW = static_cast<float>(e->w - 2 * outline);
    float left = st.align == Align::Left ? 0 : st.align == Align::Center ? -lineW / 2 : -lineW;
    float ox = left - outline, oy = top + lineSkip * i - outline;
    // Offsets are scaled from the anchor, so the anchor stays put whatever the scale.
    SDL_FRect dst{ax + ox * sx, ay + oy * sy, e->w * sx, e->h * sy};
    SDL_SetTextureColorMod(e->tex, toByte(c.r), toByte(c.g), toByte(c.b));
    SDL_SetTextureAlphaMod(e->tex, a);
    if (st.rotationDeg == 0 && flip == 0) {
      SDL_RenderCopyF(soft_, e->tex, nullptr, &dst);
    } else {
      SDL_FPoint pivot{ax - dst.x, ay - dst.y};  // turn about the anchor, not the line's centre
      SDL_RenderCopyExF(soft_, e->tex, nullptr, &dst, -st.rotationDeg, &pivot,
                        static_cast<SDL_RendererFlip>(flip));
    }
  }
}

// Gives the widest line and the height of the block, unscaled and without outline or shadow. An
// empty string measures zero wide and one line high.
Vec2 Renderer::measureText(const std::string& utf8, float pixelSize, bool bold) const {
  if (!ttfInit_ || !(pixelSize >= 1) || !std::isfinite(pixelSize)) return {0, 0};
  int size = static_cast<int>(std::lround(std::min(pixelSize, 1000.0f)));
  TTF_Font* f = font(size, bold, 0);
  if (!f) return {0, 0};
  std::vector<std::string> lines = splitLines(utf8);
  int maxW = 0;
  for (const auto& line : lines) {
    int w = 0, h = 0;
    if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0) maxW = std::max(maxW, w);
  }
  float h = TTF_FontHeight(f) + static_cast<float>(TTF_FontLineSkip(f)) * (lines.size() - 1);
  return {static_cast<float>(maxW), h};
}

// ---------------------------------------------------------------------------------------------
// Output

std::vector<uint8_t> Renderer::readRGB() const {
  if (!soft_) return {};
  // SDL may hold back queued draws; without the flush the surface could lack the latest ones.
  SDL_RenderFlush(soft_);
  std::vector<uint8_t> out(static_cast<size_t>(width_) * height_ * 3);
  if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
  for (int y = 0; y < height_; ++y) {
    // Rows start pitch bytes apart, which can be more than width_ * 4.
    const uint32_t* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) +
                                          static_cast<size_t>(y) * surface_->pitch);
    uint8_t* o = &out[static_cast<size_t>(y) * width_ * 3];
    for (int x = 0; x < width_; ++x) {
      uint32_t p = row[x];  // RGB888: 0x00RRGGBB
      o[x * 3 + 0] = static_cast<uint8_t>(p >> 16);
      o[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
      o[x * 3 + 2] = static_cast<uint8_t>(p);
    }
  }
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  return out;
}

bool Renderer::savePNG(const std::string& path, std::string* problem) const {
  if (!soft_) {
    setProblem(problem, "cannot save a screenshot: the renderer is not running");
    return false;
  }
  std::vector<uint8_t> png = encodePNG(readRGB(), width_, height_);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Closing writes out buffered data, so the check after it also catches errors that appear only
  // then.
  if (out) out.close();
  if (!out) {
    setProblem(problem, "cannot write screenshot '" + path + "': " + std::strerror(errno));
    return false;
  }
  return true;
}

// Fits the frame into the output at its own aspect ratio and centres it. A 1280x720 frame in
// 1920x1200 gets scale 1.5, so 1920x1080 at (0, 60).
void Renderer::letterbox(int outW, int outH, float* x, float* y, float* w, float* h) const {
  float s = std::min(static_cast<float>(outW) / width_, static_cast<float>(outH) / height_);
  *w = width_ * s;
  *h = height_ * s;
  *x = (outW - *w) / 2;
  *y = (outH - *h) / 2;
}

void Renderer::present() {
  if (!soft_) return;
  SDL_RenderFlush(soft_);
  // Without a window the finished surface is the result, and there is nothing more to do.
  if (!windowRenderer_) return;
  SDL_UpdateTexture(stream_, nullptr, surface_->pixels, surface_->pitch);
  // This black stays visible as the bars beside or above and below the frame.
  SDL_SetRenderDrawColor(windowRenderer_, 0, 0, 0, 255);
  SDL_RenderClear(windowRenderer_);
  int ow = 0, oh = 0;
  // The size in real pixels, which on a high-DPI display can exceed the window size.
  SDL_GetRendererOutputSize(windowRenderer_, &ow, &oh);
  SDL_FRect dst;
  letterbox(ow, oh, &dst.x, &dst.y, &dst.w, &dst.h);
  SDL_RenderCopyF(windowRenderer_, stream_, nullptr, &dst);
  SDL_RenderPresent(windowRenderer_);
}

void Renderer::setFullscreen(bool on) {
  if (!window_) return;
  // fullscreen_ follows only a change that SDL accepted.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    fullscreen_ = on;
  else
    warnOnce("fullscreen", std::string("cannot change fullscreen: ") + SDL_GetError());
}

void Renderer::setSmoothScaling(bool linear) {
  // Kept even without a window, as init applies it when it creates the stream texture.
  smooth_ = linear;
  if (stream_) SDL_SetTextureScaleMode(stream_, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

void Renderer::setVsync(bool on) {
  // Stored for the next init as well, which picks its renderer flags from it.
  vsync_ = on;
  if (windowRenderer_) SDL_RenderSetVSync(windowRenderer_, on ? 1 : 0);
}

Vec2 Renderer::windowToScreen(int wx, int wy) const {
  // Aims at the middle of the pixel, so without a window row 0 of a 720 high screen maps to y =
  // 719.5.
  float px = wx + 0.5f, py = wy + 0.5f;
  if (!window_ || width_ == 0) return {px, height_ - py};
  int ww = 0, wh = 0;
  // Uses window units, not pixels as present does, because wx and wy are in window units.
  SDL_GetWindowSize(window_, &ww, &wh);
  float x, y, w, h;
  letterbox(ww, wh, &x, &y, &w, &h);
  float s = w / width_;
  if (!(s > 0)) return {px, height_ - py};
  // Undoes letterbox and flips y. Points on the bars come out beyond the screen's range and are
  // not clamped.
  return {(px - x) / s, height_ - (py - y) / s};
}

// Counts painted sprites and cached text lines; the window's stream texture is left out.
size_t Renderer::textureCount() const {
  size_t n = 0;
  for (const auto& [name, s] : sprites_) n += s.tex ? 1 : 0;
  for (const auto& [k, e] : text_) n += e.tex ? 1 : 0;
  return n;
}

}  // namespace eng
