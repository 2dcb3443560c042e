#include "engine/render/renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/render/sprite_cache.h"

#ifndef HERORUN_FONT_DIR
#define HERORUN_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace eng {
namespace {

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
  return s.empty() ? std::string("unknown SDL error") : s;
}

void setProblem(std::string* problem, const std::string& msg) {
  if (problem) *problem = oneLine(msg);
}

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

bool finite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

// ---- The copy cache: resized, mirrored and turned copies of sprites and text lines.
constexpr int kTurnStep = 2;  // degrees between cached turns
constexpr int kTurns = 360 / kTurnStep;
constexpr uint64_t kVariantIdleFrames = 300;       // dropped after ~5 s unused
constexpr size_t kVariantBudget = 64u << 20;       // bytes of copies kept at most
constexpr long kVariantMaxPixels = 2048L * 2048L;  // larger copies are drawn directly

struct Premul {
  float a, r, g, b;
};

inline Premul premul(uint32_t p) {
  float a = static_cast<float>(p >> 24) * (1.0f / 255);
  return {a, ((p >> 16) & 0xFF) * a, ((p >> 8) & 0xFF) * a, (p & 0xFF) * a};
}

inline uint32_t straight(float a, float r, float g, float b) {
  if (!(a > 0.5f / 255)) return 0;
  float inv = 1.0f / a;
  auto ch = [&](float v) {
    long c = std::lround(v * inv);
    return static_cast<uint32_t>(std::clamp(c, 0L, 255L));
  };
  uint32_t ab = static_cast<uint32_t>(std::clamp(std::lround(a * 255), 0L, 255L));
  return (ab << 24) | (ch(r) << 16) | (ch(g) << 8) | ch(b);
}

// Filter taps along one axis from n source pixels to m: a tent widened when shrinking, so a
// smaller copy averages what it covers instead of skipping pixels. Edges are clamped.
struct Taps {
  std::vector<int> first, count;
  std::vector<int> index;
  std::vector<float> weight;
};

Taps makeTaps(int n, int m) {
  Taps t;
  t.first.resize(m);
  t.count.resize(m);
  const double scale = static_cast<double>(m) / n;
  const double radius = std::max(1.0, 1.0 / scale);
  for (int i = 0; i < m; ++i) {
    const double c = (i + 0.5) / scale - 0.5;
    const int lo = static_cast<int>(std::floor(c - radius)) + 1;
    const int hi = static_cast<int>(std::ceil(c + radius)) - 1;
    t.first[i] = static_cast<int>(t.index.size());
    double sum = 0;
    const size_t start = t.weight.size();
    for (int j = lo; j <= hi; ++j) {
      double w = 1.0 - std::fabs(j - c) / radius;
      if (w <= 0) continue;
      t.index.push_back(std::clamp(j, 0, n - 1));
      t.weight.push_back(static_cast<float>(w));
      sum += w;
    }
    if (t.weight.size() ==
        start) {  // c sits exactly between taps that both weigh 0: never, but safe
      t.index.push_back(std::clamp(static_cast<int>(std::lround(c)), 0, n - 1));
      t.weight.push_back(1);
      sum = 1;
    }
    for (size_t k = start; k < t.weight.size(); ++k)
      t.weight[k] = static_cast<float>(t.weight[k] / sum);
    t.count[i] = static_cast<int>(t.weight.size() - start);
  }
  return t;
}

// src (straight ARGB, pitch in pixels) resized to w x h, mirrored as asked; straight ARGB out.
std::vector<uint32_t> resizeArgb(const uint32_t* src, int pitch, int sw, int sh, int w, int h,
                                 bool fx, bool fy, uint32_t orMask) {
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  if (w == sw && h == sh) {  // only mirrored
    for (int y = 0; y < h; ++y) {
      const uint32_t* row = src + static_cast<size_t>(fy ? h - 1 - y : y) * pitch;
      uint32_t* o = &out[static_cast<size_t>(y) * w];
      for (int x = 0; x < w; ++x) o[x] = row[fx ? w - 1 - x : x] | orMask;
    }
    return out;
  }
  const Taps tx = makeTaps(sw, w), ty = makeTaps(sh, h);
  // Rows first (premultiplied, so clear pixels lend no colour), then columns.
  std::vector<Premul> rows(static_cast<size_t>(w) * sh);
  std::vector<Premul> line(sw);
  for (int y = 0; y < sh; ++y) {
    const uint32_t* row = src + static_cast<size_t>(y) * pitch;
    for (int x = 0; x < sw; ++x) line[x] = premul(row[x] | orMask);
    Premul* o = &rows[static_cast<size_t>(y) * w];
    for (int x = 0; x < w; ++x) {
      Premul acc{0, 0, 0, 0};
      const int f = tx.first[x];
      for (int k = 0; k < tx.count[x]; ++k) {
        const Premul& p = line[tx.index[f + k]];
        const float wt = tx.weight[f + k];
        acc.a += p.a * wt;
        acc.r += p.r * wt;
        acc.g += p.g * wt;
        acc.b += p.b * wt;
      }
      o[x] = acc;
    }
  }
  for (int y = 0; y < h; ++y) {
    uint32_t* o = &out[static_cast<size_t>(fy ? h - 1 - y : y) * w];
    const int f = ty.first[y];
    for (int x = 0; x < w; ++x) {
      Premul acc{0, 0, 0, 0};
      for (int k = 0; k < ty.count[y]; ++k) {
        const Premul& p = rows[static_cast<size_t>(ty.index[f + k]) * w + x];
        const float wt = ty.weight[f + k];
        acc.a += p.a * wt;
        acc.r += p.r * wt;
        acc.g += p.g * wt;
        acc.b += p.b * wt;
      }
      o[fx ? w - 1 - x : x] = straight(acc.a, acc.r, acc.g, acc.b);
    }
  }
  return out;
}

// The bounding box of a w x h image turned by deg.
void turnedSize(int w, int h, float deg, int* tw, int* th) {
  const double r = deg * 3.14159265358979323846 / 180;
  const double c = std::fabs(std::cos(r)), s = std::fabs(std::sin(r));
  *tw = std::max(1, static_cast<int>(std::ceil(w * c + h * s - 1e-3)));
  *th = std::max(1, static_cast<int>(std::ceil(w * s + h * c - 1e-3)));
}

// src (straight ARGB, w x h) turned counter-clockwise (as seen) about its centre into tw x th,
// bilinear, clear outside the image so the edges come out smooth.
std::vector<uint32_t> turnArgb(const std::vector<uint32_t>& src, int w, int h, float deg, int tw,
                               int th) {
  std::vector<uint32_t> out(static_cast<size_t>(tw) * th, 0);
  const double r = deg * 3.14159265358979323846 / 180;
  const float c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
  auto at = [&](int x, int y) -> Premul {
    if (x < 0 || y < 0 || x >= w || y >= h) return {0, 0, 0, 0};
    return premul(src[static_cast<size_t>(y) * w + x]);
  };
  for (int y = 0; y < th; ++y) {
    const float py = y + 0.5f - th * 0.5f;
    for (int x = 0; x < tw; ++x) {
      const float px = x + 0.5f - tw * 0.5f;
      // Where this pixel was before the turn (y down, so a visual counter-clockwise turn).
      const float sx = px * c - py * s + w * 0.5f - 0.5f;
      const float sy = px * s + py * c + h * 0.5f - 0.5f;
      if (sx <= -1 || sy <= -1 || sx >= w || sy >= h) continue;
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const float ax = sx - x0, ay = sy - y0;
      const Premul p00 = at(x0, y0), p10 = at(x0 + 1, y0), p01 = at(x0, y0 + 1),
                   p11 = at(x0 + 1, y0 + 1);
      const float w00 = (1 - ax) * (1 - ay), w10 = ax * (1 - ay), w01 = (1 - ax) * ay,
                  w11 = ax * ay;
      out[static_cast<size_t>(y) * tw + x] =
          straight(p00.a * w00 + p10.a * w10 + p01.a * w01 + p11.a * w11,
                   p00.r * w00 + p10.r * w10 + p01.r * w01 + p11.r * w11,
                   p00.g * w00 + p10.g * w10 + p01.g * w01 + p11.g * w11,
                   p00.b * w00 + p10.b * w10 + p01.b * w01 + p11.b * w11);
    }
  }
  return out;
}

// An image kept for blitting: opaque ones in the frame's own format (copied row by row), the
// others with alpha, run-length encoded so clear runs cost nothing and solid runs are copies.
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

int turnIndex(float deg) {
  double a = std::fmod(static_cast<double>(deg), 360.0);
  if (a < 0) a += 360;
  return static_cast<int>(std::lround(a / kTurnStep)) % kTurns;
}

// ---- PNG writing: our own, so there is no alpha channel and no dependency on how SDL_image
// was built. Deflate with fixed Huffman codes and LZ77 matches keeps screenshots small.

std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}

uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = makeCrcTable();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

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

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void bits(uint32_t value, int count) {  // LSB first, as deflate wants
    acc_ |= static_cast<uint64_t>(value) << n_;
    n_ += count;
    while (n_ >= 8) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      n_ -= 8;
    }
  }
  void huffman(uint32_t code, int len) {  // Huffman codes go MSB first
    uint32_t rev = 0;
    for (int i = 0; i < len; ++i) rev |= ((code >> i) & 1) << (len - 1 - i);
    bits(rev, len);
  }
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

void fixedLiteral(BitWriter& bw, int v) {
  if (v < 144)
    bw.huffman(0x30 + v, 8);
  else if (v < 256)
    bw.huffman(0x190 + (v - 144), 9);
  else if (v < 280)
    bw.huffman(v - 256, 7);
  else
    bw.huffman(0xC0 + (v - 280), 8);
}

constexpr uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void writeMatch(BitWriter& bw, int len, int dist) {
  int li = 28;
  while (kLenBase[li] > len) --li;
  fixedLiteral(bw, 257 + li);
  bw.bits(len - kLenBase[li], kLenExtra[li]);
  int di = 29;
  while (kDistBase[di] > dist) --di;
  bw.huffman(di, 5);
  bw.bits(dist - kDistBase[di], kDistExtra[di]);
}

std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out = {0x78, 0x01};
  BitWriter bw(out);
  bw.bits(1, 1);  // final block
  bw.bits(1, 2);  // fixed Huffman codes
  constexpr int kWindow = 32768, kHashBits = 15, kMaxChain = 24, kMaxLen = 258;
  std::vector<int> head(1 << kHashBits, -1), prev(kWindow, -1);
  auto hashAt = [&](size_t i) {
    uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  auto insert = [&](size_t i) {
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
      int maxLen = static_cast<int>(std::min<size_t>(kMaxLen, in.size() - i));
      for (int chain = 0; cand >= 0 && chain < kMaxChain; ++chain) {
        int dist = static_cast<int>(i) - cand;
        if (dist > kWindow - 1) break;
        int len = 0;
        while (len < maxLen && in[cand + len] == in[i + len]) ++len;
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
    if (bestLen >= 3) {
      writeMatch(bw, bestLen, bestDist);
      for (int k = 0; k < bestLen; ++k) insert(i + k);
      i += bestLen;
    } else {
      fixedLiteral(bw, in[i]);
      insert(i);
      ++i;
    }
  }
  fixedLiteral(bw, 256);
  bw.flush();
  uint32_t ad = adler32(in);
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(ad >> s));
  return out;
}

void putU32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}

void putChunk(std::vector<uint8_t>& png, const char type[4], const std::vector<uint8_t>& data) {
  putU32(png, static_cast<uint32_t>(data.size()));
  size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  putU32(png, crc32(&png[start], png.size() - start));
}

uint8_t paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

}  // namespace

std::vector<uint8_t> Renderer::encodePNG(const std::vector<uint8_t>& rgb, int w, int h) {
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide ||
      rgb.size() != static_cast<size_t>(w) * h * 3)
    return {};
  const size_t stride = static_cast<size_t>(w) * 3;
  // Each row gets the filter that leaves the smallest residuals (the usual PNG heuristic).
  std::vector<uint8_t> raw;
  raw.reserve((stride + 1) * h);
  std::vector<uint8_t> cand[5];
  for (auto& c : cand) c.resize(stride);
  std::vector<uint8_t> zero(stride, 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = &rgb[y * stride];
    const uint8_t* up = y > 0 ? &rgb[(y - 1) * stride] : zero.data();
    for (size_t x = 0; x < stride; ++x) {
      int a = x >= 3 ? row[x - 3] : 0, b = up[x], c = x >= 3 ? up[x - 3] : 0;
      cand[0][x] = row[x];
      cand[1][x] = static_cast<uint8_t>(row[x] - a);
      cand[2][x] = static_cast<uint8_t>(row[x] - b);
      cand[3][x] = static_cast<uint8_t>(row[x] - ((a + b) >> 1));
      cand[4][x] = static_cast<uint8_t>(row[x] - paeth(a, b, c));
    }
    int best = 0;
    uint64_t bestSum = UINT64_MAX;
    for (int f = 0; f < 5; ++f) {
      uint64_t sum = 0;
      for (uint8_t v : cand[f]) sum += v < 128 ? v : 256 - v;
      if (sum < bestSum) {
        bestSum = sum;
        best = f;
      }
    }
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

Renderer::~Renderer() {
  shutdown();
}

bool Renderer::init(int width, int height, bool window, const std::string& title,
                    std::string* problem) {
  shutdown();
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    setProblem(problem, "bad screen size " + std::to_string(width) + "x" + std::to_string(height) +
                            " (each side must be 1.." + std::to_string(kMaxSide) + ")");
    return false;
  }
  if (TTF_Init() != 0) {
    setProblem(problem, std::string("cannot start font rendering: ") + TTF_GetError());
    return false;
  }
  ttfInit_ = true;
  width_ = width;
  height_ = height;
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  if (surface_) soft_ = SDL_CreateSoftwareRenderer(surface_);
  if (!soft_) {
    std::string err = SDL_GetError();
    shutdown();
    setProblem(problem, "cannot create the offscreen frame: " + err);
    return false;
  }
  SDL_SetRenderDrawBlendMode(soft_, SDL_BLENDMODE_BLEND);

  if (window) {
    auto fail = [&](const std::string& what) {
      std::string err = SDL_GetError();
      shutdown();
      setProblem(problem, "cannot open a window: " + what + (what.empty() ? "" : ": ") + err);
      return false;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("");
    videoInit_ = true;
    // Start at the logical size, shrunk to fit the desktop if it is smaller.
    int ww = width, wh = height;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
      float s = std::min({1.0f, usable.w * 0.95f / width, usable.h * 0.9f / height});
      ww = std::max(1, static_cast<int>(width * s));
      wh = std::max(1, static_cast<int>(height * s));
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww,
                               wh, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return fail("");
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync_ ? SDL_RENDERER_PRESENTVSYNC : 0);
    windowRenderer_ = SDL_CreateRenderer(window_, -1, flags);
    if (!windowRenderer_) windowRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!windowRenderer_) return fail("no renderer for it");
    stream_ = SDL_CreateTexture(windowRenderer_, SDL_PIXELFORMAT_RGB888,
                                SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!stream_) return fail("no frame texture");
    SDL_SetTextureScaleMode(stream_, smooth_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  }
  beginFrame({0, 0, 0, 1});
  return true;
}

void Renderer::shutdown() {
  for (auto& [key, v] : variants_)
    if (v.surf) SDL_FreeSurface(v.surf);
  variants_.clear();
  variantBytes_ = 0;
  for (auto& [name, s] : sprites_) {
    if (s.tex) SDL_DestroyTexture(s.tex);
    if (s.surf) SDL_FreeSurface(s.surf);
    s.tex = nullptr;
    s.surf = nullptr;
    s.runs = RunImage();
    s.mapped = SpriteCache::Mapped();
    s.failed = false;  // registrations survive, so a re-init (say, headless) paints them again
  }
  for (auto& [key, e] : text_)
    if (e.surf) SDL_FreeSurface(e.surf);
  text_.clear();
  clipOn_ = false;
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
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoInit_ = false;
  if (ttfInit_) TTF_Quit();
  ttfInit_ = false;
  width_ = height_ = 0;
}

void Renderer::warnOnce(const std::string& key, const std::string& message) const {
  lastProblem_ = oneLine(message);
  if (warned_.insert(key).second) std::fprintf(stderr, "renderer: %s\n", lastProblem_.c_str());
}

// ---------------------------------------------------------------------------------------------
// Sprites

void Renderer::registerSprite(const std::string& name, int w, int h,
                              std::function<void(Canvas&)> draw) {
  if (name.empty() || w <= 0 || h <= 0 || w > 4096 || h > 4096 || !draw) {
    warnOnce("register:" + name, "sprite '" + name + "' not registered: needs a name, a size of " +
                                     "1..4096 per side (got " + std::to_string(w) + "x" +
                                     std::to_string(h) + ") and art code");
    return;
  }
  auto it = sprites_.find(name);
  if (it != sprites_.end()) {
    dropVariants(&it->second);
    if (it->second.tex) SDL_DestroyTexture(it->second.tex);
    if (it->second.surf) SDL_FreeSurface(it->second.surf);
  }
  Sprite& s = sprites_[name];
  s = Sprite{};
  s.w = w;
  s.h = h;
  s.draw = std::move(draw);
  warned_.erase("sprite:" + name);
}

bool Renderer::hasSprite(const std::string& name) const {
  return sprites_.count(name) != 0;
}

Vec2 Renderer::spriteSize(const std::string& name) const {
  auto it = sprites_.find(name);
  if (it == sprites_.end()) return {0, 0};
  return {static_cast<float>(it->second.w), static_cast<float>(it->second.h)};
}

void Renderer::prepareSprites() {
  std::vector<std::string> names;
  for (const auto& [name, s] : sprites_) names.push_back(name);
  for (const auto& n : names) readySprite(n);
}

bool Renderer::diskCache_ = false;

namespace {
// Cache format tag of a picture kept as runs ("RUNS").
constexpr uint32_t kRunsFormat = 0x534E5552u;
// Runs are kept when they take at most a quarter of the pixels' bytes: a run is two pixels'
// worth, so one run per eight pixels.
size_t maxRuns(size_t pixels) {
  return pixels / 8;
}

// Wraps pixels that stay put (a mapped cache file) without copying them; SDL only reads them.
SDL_Surface* wrapImage(const uint8_t* argb, int w, int h, bool opaque) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(argb), w, h, 32, w * 4,
      opaque ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_SetSurfaceBlendMode(s, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  return s;
}
}  // namespace

Renderer::Sprite* Renderer::readySprite(const std::string& name) {
  auto it = sprites_.find(name);
  if (it == sprites_.end()) {
    warnOnce("sprite:" + name, "unknown sprite '" + name + "'");
    return nullptr;
  }
  Sprite& s = it->second;
  if (!s.runs.empty() || s.surf) return &s;
  if (s.failed || !soft_) return nullptr;
  const size_t pixels = static_cast<size_t>(s.w) * s.h, bytes = pixels * 4;
  auto keepRuns = [&s] {
    s.opaque = s.runs.opaque();
    s.uniform = s.runs.uniform();
    s.colour = s.runs.firstColour();
  };
  auto keepPixels = [&s, pixels](const uint32_t* px) {
    s.opaque = true;
    s.uniform = true;
    for (size_t i = 0; i < pixels && (s.opaque || s.uniform); ++i) {
      if ((px[i] >> 24) != 0xFF) s.opaque = false;
      if (px[i] != px[0]) s.uniform = false;
    }
    s.colour = pixels ? px[0] : 0;
  };
  // Art painted by an earlier start of the same build is used straight from the mapped file.
  if (diskCache_) {
    const SpriteCache& cache = SpriteCache::shared();
    SpriteCache::Mapped m = cache.map(name, s.w, s.h, kRunsFormat, 0);
    if (m && s.runs.view(m.data(), m.size(), s.w, s.h)) {
      s.mapped = std::move(m);
      keepRuns();
      return &s;
    }
    m = cache.map(name, s.w, s.h, SDL_PIXELFORMAT_ARGB8888, bytes);
    if (m) {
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
    if (SDL_ConvertPixels(s.w, s.h, SDL_PIXELFORMAT_RGBA32, canvas.data(), s.w * 4,
                          SDL_PIXELFORMAT_ARGB8888, argb.data(), s.w * 4) != 0) {
      s.failed = true;
      warnOnce("sprite:" + name, "cannot convert sprite '" + name + "': " + SDL_GetError());
      return nullptr;
    }
  }
  std::vector<uint8_t> packed;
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

SDL_Texture* Renderer::spriteTexture(const std::string& name, Sprite** out) {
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

// ---------------------------------------------------------------------------------------------
// Drawing

void Renderer::beginFrame(Color clear) {
  if (!soft_) return;
  ++frame_;
  trimTextCache();
  trimVariants();
  SDL_RenderSetClipRect(soft_, nullptr);
  clipOn_ = false;
  SDL_SetRenderDrawColor(soft_, toByte(clear.r), toByte(clear.g), toByte(clear.b), 255);
  SDL_RenderClear(soft_);
}

void Renderer::draw(const DrawSprite& d) {
  if (!soft_) return;
  Sprite* sp = readySprite(d.sprite);
  if (!sp) return;
  float w = d.size.x, h = d.size.y;
  if (w == 0 && h == 0) {
    w = static_cast<float>(sp->w);
    h = static_cast<float>(sp->h);
  }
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
  if (fill != FillMethod::None && amount >= 1) fill = FillMethod::None;
  if (fill != FillMethod::None && amount <= 0) return;

  if (fill == FillMethod::None) {
    const int flip = (fx ? 1 : 0) | (fy ? 2 : 0);
    const float cx = d.center.x, cy = height_ - d.center.y;
    if (sp->uniform && turnIndex(d.rotationDeg) == 0) {
      // One colour: a fill of the snapped rectangle, without touching the texture.
      const int iw = std::max(1, static_cast<int>(std::lround(w)));
      const int ih = std::max(1, static_cast<int>(std::lround(h)));
      SDL_Rect r{static_cast<int>(std::lround(cx - iw * 0.5f)),
                 static_cast<int>(std::lround(cy - ih * 0.5f)), iw, ih};
      const uint32_t c = sp->colour;
      const Uint8 a = static_cast<Uint8>(((c >> 24) * tint.a + 127) / 255);
      if (a == 0) return;
      this->fill(r, SDL_Color{static_cast<Uint8>(((c >> 16) & 0xFF) * tint.r / 255),
                              static_cast<Uint8>(((c >> 8) & 0xFF) * tint.g / 255),
                              static_cast<Uint8>((c & 0xFF) * tint.b / 255), a});
      return;
    }
    const std::string& name = d.sprite;
    drawImage(sp, imageOf(*sp), sp->opaque, cx, cy, w, h, d.rotationDeg, flip, tint, [this, &name] {
      Sprite* unused = nullptr;
      return spriteTexture(name, &unused);
    });
    return;
  }

  // Partial fills are textured triangles: the visible part as a polygon in the sprite's own
  // frame (centre origin, y up), with texture coordinates from where each corner lies.
  float hw = w / 2, hh = h / 2;
  std::vector<Vec2> poly;
  if (fill == FillMethod::Vertical) {
    // A fan from a point inside the filled part: the software renderer turns a two-triangle
    // quad into a plain (unturned) copy, which would lose the rotation of a turned gauge.
    float top = -hh + h * amount;
    poly = {{0, (top - hh) / 2}, {-hw, -hh}, {hw, -hh}, {hw, top}, {-hw, top}, {-hw, -hh}};
  } else {
    // Fan from the centre: 12 o'clock, every corner passed, then where the sweep ends.
    auto edgePoint = [&](float deg) {
      float dx = std::sin(deg * kDeg2Rad), dy = std::cos(deg * kDeg2Rad);
      float tx = std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f;
      float ty = std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f;
      float t = std::min(tx, ty);
      return Vec2{dx * t, dy * t};
    };
    float corner = std::atan2(hw, hh) / kDeg2Rad;
    float end = amount * 360;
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
    float u = (p.x + hw) / w, v = (hh - p.y) / h;
    if (fx) u = 1 - u;
    if (fy) v = 1 - v;
    float sx = d.center.x + p.x * ca - p.y * sa;
    float sy = d.center.y + p.x * sa + p.y * ca;
    verts.push_back({{sx, height_ - sy}, tint, {u, v}});
  }
  std::vector<int> idx;
  for (size_t i = 1; i + 1 < verts.size(); ++i) idx.insert(idx.end(), {0, int(i), int(i + 1)});
  SDL_Texture* tex = spriteTexture(d.sprite, &sp);
  if (!tex) return;
  SDL_RenderGeometry(soft_, tex, verts.data(), static_cast<int>(verts.size()), idx.data(),
                     static_cast<int>(idx.size()));
}

size_t Renderer::VariantKeyHash::operator()(const VariantKey& k) const {
  size_t h = std::hash<const void*>()(k.src);
  h ^= (static_cast<size_t>(k.w) * 0x9E3779B1u + static_cast<size_t>(k.h)) * 0x85EBCA77u;
  h ^= static_cast<size_t>(k.turn * 4 + k.flip) * 0xC2B2AE3Du;
  return h;
}

void Renderer::dropVariants(const void* src) {
  for (auto it = variants_.begin(); it != variants_.end();) {
    if (it->first.src == src) {
      if (it->second.surf) SDL_FreeSurface(it->second.surf);
      variantBytes_ -= it->second.bytes;
      it = variants_.erase(it);
    } else {
      ++it;
    }
  }
}

void Renderer::trimVariants() {
  const bool over = variantBytes_ > kVariantBudget;
  if (!over && frame_ % 30 != 0) return;
  for (auto it = variants_.begin(); it != variants_.end();) {
    if (it->second.lastUsed + kVariantIdleFrames < frame_) {
      if (it->second.surf) SDL_FreeSurface(it->second.surf);
      variantBytes_ -= it->second.bytes;
      it = variants_.erase(it);
    } else {
      ++it;
    }
  }
  if (variantBytes_ <= kVariantBudget) return;
  // Still too much: the least recently used go until three quarters of the budget is left.
  std::vector<std::pair<uint64_t, VariantKey>> byAge;
  byAge.reserve(variants_.size());
  for (const auto& [k, v] : variants_) byAge.push_back({v.lastUsed, k});
  std::sort(byAge.begin(), byAge.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [age, key] : byAge) {
    if (variantBytes_ <= kVariantBudget / 4 * 3) break;
    auto it = variants_.find(key);
    if (it->second.surf) SDL_FreeSurface(it->second.surf);
    variantBytes_ -= it->second.bytes;
    variants_.erase(it);
  }
}

const Renderer::Variant* Renderer::variant(const void* src, const Image& base, bool opaque, int w,
                                           int h, int turn, int flip) {
  VariantKey key{src, w, h, turn, flip};
  auto it = variants_.find(key);
  if (it != variants_.end()) {
    it->second.lastUsed = frame_;
    return it->second.surf ? &it->second : nullptr;
  }
  const float deg = static_cast<float>(turn * kTurnStep);
  int tw = w, th = h;
  if (turn != 0) turnedSize(w, h, deg, &tw, &th);
  if (static_cast<long>(w) * h > kVariantMaxPixels ||
      static_cast<long>(tw) * th > kVariantMaxPixels)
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
  v.lastUsed = frame_;
  v.surf = makeImage(img.data(), tw, th, v.opaque);
  if (!v.surf) return nullptr;  // not remembered: the direct draw stands in, and it is retried
  v.bytes = static_cast<size_t>(tw) * th * 4;
  variantBytes_ += v.bytes;
  auto [pos, _] = variants_.emplace(key, v);
  return &pos->second;
}

void Renderer::blit(SDL_Surface* img, bool opaque, SDL_Color tint, const SDL_Rect& dst) {
  // Straight onto the frame with SDL's blitters: run-length encoded images are only used this
  // way. What the renderer has queued goes first, so the order of drawing is kept.
  SDL_RenderFlush(soft_);
  // Run-length encoding pays off for pictures drawn frame after frame; one shown in a single
  // frame (most of what a start shows first) is drawn plain rather than encoded for nothing.
  if (!opaque && !SDL_HasSurfaceRLE(img)) {
    const auto firstFrame = reinterpret_cast<uintptr_t>(img->userdata);
    if (firstFrame == 0)
      img->userdata = reinterpret_cast<void*>(static_cast<uintptr_t>(frame_));
    else if (firstFrame != frame_)
      SDL_SetSurfaceRLE(img, 1);
  }
  SDL_SetSurfaceColorMod(img, tint.r, tint.g, tint.b);
  SDL_SetSurfaceAlphaMod(img, tint.a);
  SDL_SetSurfaceBlendMode(img, opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_Rect clip{clip_[0], clip_[1], clip_[2], clip_[3]};
  SDL_SetClipRect(surface_, clipOn_ ? &clip : nullptr);
  SDL_Rect r = dst;  // SDL clips it in place
  SDL_BlitSurface(img, nullptr, surface_, &r);
}

void Renderer::drawRuns(const RunImage& img, SDL_Color tint, int x, int y) {
  SDL_RenderFlush(soft_);  // what was queued goes first
  RunImage::Clip clip{0, 0, width_, height_};
  if (clipOn_) {
    clip.x0 = std::max(clip.x0, clip_[0]);
    clip.y0 = std::max(clip.y0, clip_[1]);
    clip.x1 = std::min(clip.x1, clip_[0] + clip_[2]);
    clip.y1 = std::min(clip.y1, clip_[1] + clip_[3]);
  }
  img.draw(static_cast<uint32_t*>(surface_->pixels), surface_->pitch / 4, clip, x, y,
           {tint.r, tint.g, tint.b, tint.a});
}

void Renderer::drawImage(const void* src, const Image& base, bool opaque, float cx, float cy,
                         float w, float h, float deg, int flip, SDL_Color tint,
                         const std::function<SDL_Texture*()>& fallback) {
  // Whole pixels: the size rounded, then the corner, so a sprite keeps its size as it moves.
  const float lim = static_cast<float>(kMaxSide);
  if (!(w < lim && h < lim && std::fabs(cx) < 4 * lim && std::fabs(cy) < 4 * lim)) return;
  const int iw = std::max(1, static_cast<int>(std::lround(w)));
  const int ih = std::max(1, static_cast<int>(std::lround(h)));
  const int turn = turnIndex(deg);
  if (turn == 0 && flip == 0 && iw == base.w && ih == base.h) {
    SDL_Rect r{static_cast<int>(std::lround(cx - iw * 0.5f)),
               static_cast<int>(std::lround(cy - ih * 0.5f)), iw, ih};
    if (base.runs)
      drawRuns(*base.runs, tint, r.x, r.y);
    else
      blit(base.surf, opaque, tint, r);
    return;
  }
  // Off the frame entirely: nothing to build or draw.
  const float reach = 0.75f * (iw + ih);
  if (cx + reach < 0 || cy + reach < 0 || cx - reach > width_ || cy - reach > height_) return;
  if (const Variant* v = variant(src, base, opaque, iw, ih, turn, flip)) {
    SDL_Rect r{static_cast<int>(std::lround(cx - v->w * 0.5f)),
               static_cast<int>(std::lround(cy - v->h * 0.5f)), v->w, v->h};
    blit(v->surf, v->opaque, tint, r);
    return;
  }
  // No copy (far too large): let SDL stretch and turn it.
  SDL_Texture* tex = fallback ? fallback() : nullptr;
  if (!tex) return;
  SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(tex, tint.a);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_FRect dst{cx - w / 2, cy - h / 2, w, h};
  int sdlFlip = (flip & 1 ? SDL_FLIP_HORIZONTAL : 0) | (flip & 2 ? SDL_FLIP_VERTICAL : 0);
  SDL_RenderCopyExF(soft_, tex, nullptr, &dst, -deg, nullptr,
                    static_cast<SDL_RendererFlip>(sdlFlip));
}

void Renderer::drawRect(Rect r, Color c, bool filled) {
  if (!soft_ || !std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.w) ||
      !std::isfinite(r.h))
    return;
  if (r.w < 0) {
    r.x += r.w;
    r.w = -r.w;
  }
  if (r.h < 0) {
    r.y += r.h;
    r.h = -r.h;
  }
  SDL_FRect fr{r.x, height_ - (r.y + r.h), r.w, r.h};
  if (filled && fr.w * fr.h >= 1024 && std::fabs(fr.x) < kMaxSide * 4 &&
      std::fabs(fr.y) < kMaxSide * 4 && fr.w < kMaxSide * 4 && fr.h < kMaxSide * 4) {
    // Whole pixels as SDL takes them (truncated), filled by fill().
    fill(SDL_Rect{static_cast<int>(fr.x), static_cast<int>(fr.y), static_cast<int>(fr.w),
                  static_cast<int>(fr.h)},
         SDL_Color{toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)});
    return;
  }
  SDL_SetRenderDrawColor(soft_, toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
  if (filled)
    SDL_RenderFillRectF(soft_, &fr);
  else
    SDL_RenderDrawRectF(soft_, &fr);
}

void Renderer::fill(const SDL_Rect& rect, SDL_Color c) {
  if (c.a == 0) return;
  SDL_Rect r = rect;
  SDL_Rect frame{0, 0, width_, height_};
  SDL_Rect clip{clip_[0], clip_[1], clip_[2], clip_[3]};
  if (!SDL_IntersectRect(&r, &frame, &r)) return;
  if (clipOn_ && !SDL_IntersectRect(&r, &clip, &r)) return;
  SDL_RenderFlush(soft_);  // what was queued goes first
  uint8_t* base = static_cast<uint8_t*>(surface_->pixels);
  const uint32_t src = (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | c.b;
  if (c.a == 255) {
    SDL_FillRect(surface_, &r, src);
    return;
  }
  // SDL's blended fill goes pixel by pixel through a generic path; a large translucent cover
  // (a dimmed screen) is worth a span blend.
  for (int y = r.y; y < r.y + r.h; ++y)
    blendSpan(reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * surface_->pitch) + r.x,
              r.w, src, c.a);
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
  if (len <= 0) return;
  Vec2 n = Vec2{-dir.y, dir.x} * (thickness / 2 / len);
  Vec2 q[4] = {a + n, b + n, b - n, a - n};
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = {{q[i].x, height_ - q[i].y}, col, {0, 0}};
  int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(soft_, nullptr, v, 4, idx, 6);
}

void Renderer::setClip(Rect r) {
  if (!soft_) return;
  long x0 = std::lround(r.x), x1 = std::lround(r.x + r.w);
  long y0 = std::lround(r.y), y1 = std::lround(r.y + r.h);
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  SDL_Rect sr{static_cast<int>(x0), static_cast<int>(height_ - y1), static_cast<int>(x1 - x0),
              static_cast<int>(y1 - y0)};
  SDL_RenderSetClipRect(soft_, &sr);
  // Blits go straight to the surface (see blit()): they are clipped the same way, including
  // SDL's rule that an empty rectangle turns clipping off.
  clipOn_ = sr.w > 0 && sr.h > 0;
  clip_[0] = sr.x;
  clip_[1] = sr.y;
  clip_[2] = sr.w;
  clip_[3] = sr.h;
}

void Renderer::clearClip() {
  if (soft_) SDL_RenderSetClipRect(soft_, nullptr);
  clipOn_ = false;
}

// ---------------------------------------------------------------------------------------------
// Text

namespace {
constexpr uint32_t kTextFormat = 0x54584554u;     // "TEXT": a rendered line
constexpr uint32_t kMetricsFormat = 0x5254454Du;  // "METR": a font's line metrics

std::string fontPath(bool bold) {
  return std::string(HERORUN_FONT_DIR) + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
}

// "<size>-<mtime>" of a font file, so pictures of its words are not reused once it changes.
const std::string& fontStamp(bool bold) {
  static std::string stamp[2];
  static bool known[2] = {false, false};
  if (!known[bold]) {
    known[bold] = true;
    struct stat st {};
    if (::stat(fontPath(bold).c_str(), &st) == 0)
      stamp[bold] = std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec);
  }
  return stamp[bold];
}

std::string hexHash(const std::string& text) {
  uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
  for (unsigned char c : text) h = (h ^ c) * 0x100000001B3ull;
  char buf[17];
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
  if (cw == 0 || ch == 0 || cw > 16384 || ch > 16384 || kl != key.size() || *form > 1)
    return nullptr;
  const size_t keyBytes = (static_cast<size_t>(kl) + 3) / 4 * 4;
  if (m.size() < 16 + keyBytes) return nullptr;
  *bytes = m.size() - 16 - keyBytes;
  if (*form == 0 && *bytes != static_cast<size_t>(cw) * ch * 4) return nullptr;
  if (std::memcmp(m.data() + 16, key.data(), kl) != 0) return nullptr;
  *w = static_cast<int>(cw);
  *h = static_cast<int>(ch);
  return m.data() + 16 + keyBytes;
}

void storeText(const std::string& name, int size, const std::string& key, int w, int h,
               uint32_t form, const uint8_t* payload, size_t bytes) {
  const size_t keyBytes = (key.size() + 3) / 4 * 4;
  std::vector<uint8_t> blob(16 + keyBytes + bytes, 0);
  const uint32_t head[4] = {static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                            static_cast<uint32_t>(key.size()), form};
  std::memcpy(blob.data(), head, 16);
  std::memcpy(blob.data() + 16, key.data(), key.size());
  if (bytes) std::memcpy(blob.data() + 16 + keyBytes, payload, bytes);
  SpriteCache::shared().store(name, size, 1, kTextFormat, blob.data(), blob.size());
}
}  // namespace

std::string Renderer::textCacheKey(const TextKey& k) {
  const std::string& stamp = fontStamp(k.bold);
  if (stamp.empty()) return "";
  return stamp + "|" + std::to_string(k.size) + "|" + (k.bold ? "b" : "r") + "|" +
         std::to_string(k.outline) + "|" + std::to_string(k.rgb) + "|" + k.text;
}

bool Renderer::fontMetrics(int size, bool bold, FontMetrics* out) const {
  const FontKey key{size, bold, 0};
  if (auto it = metrics_.find(key); it != metrics_.end()) {
    *out = it->second;
    return true;
  }
  const std::string& stamp = fontStamp(bold);
  const std::string name = "font-" + hexHash(stamp + (bold ? "|b" : "|r"));
  if (diskCache_ && !stamp.empty()) {
    SpriteCache::Mapped m = SpriteCache::shared().map(name, size, 1, kMetricsFormat, 12);
    if (m) {
      FontMetrics fm{static_cast<int>(readU32(m.data())), static_cast<int>(readU32(m.data() + 4)),
                     static_cast<int>(readU32(m.data() + 8))};
      if (fm.height > 0 && fm.height < 4 * 16384 && std::abs(fm.lineSkip) < 4 * 16384 &&
          std::abs(fm.ascent) < 4 * 16384) {
        metrics_[key] = *out = fm;
        return true;
      }
    }
  }
  TTF_Font* f = font(size, bold, 0);
  if (!f) return false;
  const FontMetrics fm{TTF_FontLineSkip(f), TTF_FontHeight(f), TTF_FontAscent(f)};
  if (diskCache_ && !stamp.empty()) {
    const uint32_t v[3] = {static_cast<uint32_t>(fm.lineSkip), static_cast<uint32_t>(fm.height),
                           static_cast<uint32_t>(fm.ascent)};
    SpriteCache::shared().store(name, size, 1, kMetricsFormat, reinterpret_cast<const uint8_t*>(v),
                                12);
  }
  metrics_[key] = *out = fm;
  return true;
}

size_t Renderer::TextKeyHash::operator()(const TextKey& k) const {
  size_t h = std::hash<std::string>()(k.text);
  h ^= std::hash<int>()(k.size * 2 + (k.bold ? 1 : 0) + k.outline * 4096) * 0x9E3779B97F4A7C15ull;
  return h ^ (std::hash<uint32_t>()(k.rgb) * 0xC2B2AE3D27D4EB4Full);
}

TTF_Font* Renderer::font(int size, bool bold, int outline) const {
  FontKey key{size, bold, outline};
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  const std::string path = fontPath(bold);
  TTF_Font* f = ttfInit_ ? TTF_OpenFont(path.c_str(), size) : nullptr;
  if (!f) {
    warnOnce("font:" + path, "cannot open font " + path + ": " + TTF_GetError());
  } else if (outline > 0) {
    TTF_SetFontOutline(f, outline);
  }
  fonts_[key] = f;  // a missing font is remembered too, so it is not retried every frame
  return f;
}

const Renderer::TextEntry* Renderer::textLine(const std::string& line, int size, bool bold,
                                              int outline, uint32_t rgb) {
  if (line.empty()) return nullptr;
  TextKey key{line, size, bold, outline, rgb};
  auto it = text_.find(key);
  if (it != text_.end()) {
    it->second.lastUsed = frame_;
    return it->second.ready() ? &it->second : nullptr;
  }
  TextEntry e;
  e.lastUsed = frame_;
  // A line drawn by an earlier start of the same build with the same font file is used straight
  // from the mapped cache file, so a start draws its words without loading a font at all.
  const std::string cacheKey = diskCache_ ? textCacheKey(key) : std::string();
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
        e.surf = surf;
        e.w = w;
        e.h = h;
        e.mapped = std::move(m);
      }
    }
  }
  if (!e.ready()) renderLine(line, key, cacheName, cacheKey, &e);
  auto [pos, _] = text_.emplace(std::move(key), std::move(e));
  return pos->second.ready() ? &pos->second : nullptr;
}

void Renderer::renderLine(const std::string& line, const TextKey& key, const std::string& cacheName,
                          const std::string& cacheKey, TextEntry* e) {
  TTF_Font* f = font(key.size, key.bold, key.outline);
  if (!f) return;
  // Glyphs in their own colour: copies then need no colour change.
  SDL_Color col{static_cast<Uint8>(key.rgb >> 16), static_cast<Uint8>(key.rgb >> 8),
                static_cast<Uint8>(key.rgb), 255};
  SDL_Surface* s = TTF_RenderUTF8_Blended(f, line.c_str(), col);
  if (s && (s->format->format != SDL_PIXELFORMAT_ARGB8888 || s->pitch != s->w * 4)) {
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    s = c;
  }
  if (!s || s->pitch != s->w * 4 || SDL_MUSTLOCK(s)) {
    if (s) SDL_FreeSurface(s);
    warnOnce("text:" + line, "cannot render text '" + line + "': " + TTF_GetError());
    return;
  }
  e->w = s->w;
  e->h = s->h;
  // Words are mostly clear space: as runs they are drawn without touching it.
  std::vector<uint8_t> packed;
  const size_t pixels = static_cast<size_t>(s->w) * s->h;
  if (RunImage::encode(static_cast<const uint32_t*>(s->pixels), s->w, s->h, pixels / 2, &packed)) {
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
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
  e->surf = s;
}

void Renderer::trimTextCache() {
  if (text_.size() <= kTextCacheSoft) return;
  for (auto it = text_.begin(); it != text_.end();) {
    if (it->second.lastUsed + kTextIdleFrames < frame_) {
      dropVariants(&it->second);
      if (it->second.surf) SDL_FreeSurface(it->second.surf);
      it = text_.erase(it);
    } else {
      ++it;
    }
  }
  if (text_.size() <= kTextCacheHard) return;
  std::vector<std::pair<uint64_t, TextKey>> byAge;
  for (const auto& [k, e] : text_) byAge.push_back({e.lastUsed, k});
  std::sort(byAge.begin(), byAge.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < byAge.size() - kTextCacheHard / 2; ++i) {
    auto it = text_.find(byAge[i].second);
    dropVariants(&it->second);
    if (it->second.surf) SDL_FreeSurface(it->second.surf);
    text_.erase(it);
  }
}

void Renderer::drawText(const std::string& utf8, Vec2 anchorPos, float pixelSize, Color c,
                        Align align, bool bold, float rotationDeg, Vec2 scale) {
  TextStyle st;
  st.align = align;
  st.bold = bold;
  st.rotationDeg = rotationDeg;
  st.scale = scale;
  drawText(utf8, anchorPos, pixelSize, c, st);
}

void Renderer::drawText(const std::string& utf8, Vec2 anchorPos, float pixelSize, Color c,
                        const TextStyle& st) {
  if (!soft_ || utf8.empty() || !(pixelSize >= 1) || !std::isfinite(pixelSize) ||
      !finite(anchorPos) || !finite(st.scale) || !std::isfinite(st.rotationDeg))
    return;
  int size = static_cast<int>(std::lround(std::min(pixelSize, 1000.0f)));
  std::vector<std::string> lines = splitLines(utf8);
  int outline = static_cast<int>(std::lround(std::clamp(st.outlinePx, 0.0f, 32.0f)));
  if (st.shadowOffset.x != 0 || st.shadowOffset.y != 0)
    drawTextLines(lines, anchorPos, size, st, st.shadowColor, outline, st.shadowOffset);
  if (outline > 0) drawTextLines(lines, anchorPos, size, st, st.outlineColor, outline, {0, 0});
  drawTextLines(lines, anchorPos, size, st, c, 0, {0, 0});
}

void Renderer::drawTextLines(const std::vector<std::string>& lines, Vec2 anchor, int size,
                             const TextStyle& st, Color c, int outline, Vec2 offset) {
  Uint8 a = toByte(c.a);
  if (a == 0) return;
  const uint32_t rgb = (static_cast<uint32_t>(toByte(c.r)) << 16) |
                       (static_cast<uint32_t>(toByte(c.g)) << 8) | toByte(c.b);
  FontMetrics fm;
  if (!fontMetrics(size, st.bold, &fm)) return;
  // Layout in SDL's y-down pixels relative to the anchor, before scaling.
  float lineSkip = static_cast<float>(fm.lineSkip);
  float blockH = fm.height + lineSkip * (lines.size() - 1);
  float top = 0;
  switch (st.valign) {
    case VAlign::Top:
      top = 0;
      break;
    case VAlign::Middle:
      top = -blockH / 2;
      break;
    case VAlign::Bottom:
      top = -blockH;
      break;
    case VAlign::Baseline:
      top = -static_cast<float>(fm.ascent);
      break;
  }
  float sx = std::fabs(st.scale.x), sy = std::fabs(st.scale.y);
  int flip = (st.scale.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (st.scale.y < 0 ? SDL_FLIP_VERTICAL : 0);
  float ax = anchor.x + offset.x, ay = height_ - (anchor.y + offset.y);
  for (size_t i = 0; i < lines.size(); ++i) {
    const TextEntry* e = textLine(lines[i], size, st.bold, outline, rgb);
    if (!e) continue;
    float lineW = static_cast<float>(e->w - 2 * outline);
    float left = st.align == Align::Left ? 0 : st.align == Align::Center ? -lineW / 2 : -lineW;
    float ox = left - outline, oy = top + lineSkip * i - outline;
    const float dx = ax + ox * sx, dy = ay + oy * sy, dw = e->w * sx, dh = e->h * sy;
    SDL_Color tint{255, 255, 255, a};
    int fl = (flip & SDL_FLIP_HORIZONTAL ? 1 : 0) | (flip & SDL_FLIP_VERTICAL ? 2 : 0);
    // The line's centre, turned about the anchor when the text is turned.
    float cx = dx + dw / 2, cy = dy + dh / 2;
    if (st.rotationDeg != 0) {
      const float r = st.rotationDeg * kDeg2Rad, ca = std::cos(r), sa = std::sin(r);
      const float vx = cx - ax, vy = cy - ay;  // y down: a counter-clockwise turn as seen
      cx = ax + vx * ca + vy * sa;
      cy = ay - vx * sa + vy * ca;
    }
    drawImage(e, Image{e->surf, e->runs.empty() ? nullptr : &e->runs, e->w, e->h}, false, cx, cy,
              dw, dh, st.rotationDeg, fl, tint, nullptr);
  }
}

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
  SDL_RenderFlush(soft_);
  std::vector<uint8_t> out(static_cast<size_t>(width_) * height_ * 3);
  if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
  for (int y = 0; y < height_; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch);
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
  if (out)
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  if (out) out.close();
  if (!out) {
    setProblem(problem, "cannot write screenshot '" + path + "': " + std::strerror(errno));
    return false;
  }
  return true;
}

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
  if (!windowRenderer_) return;
  // One copy of the finished frame into the streaming texture (same format, no conversion).
  SDL_UpdateTexture(stream_, nullptr, surface_->pixels, surface_->pitch);
  SDL_SetRenderDrawColor(windowRenderer_, 0, 0, 0, 255);
  SDL_RenderClear(windowRenderer_);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(windowRenderer_, &ow, &oh);
  SDL_FRect dst;
  letterbox(ow, oh, &dst.x, &dst.y, &dst.w, &dst.h);
  SDL_RenderCopyF(windowRenderer_, stream_, nullptr, &dst);
  SDL_RenderPresent(windowRenderer_);
  // The window loop relies on vsync for its pace. A renderer that did not get vsync (a software
  // window, a driver that refuses it) would spin: wait out the display's frame time instead.
  SDL_RendererInfo info;
  const bool synced = SDL_GetRendererInfo(windowRenderer_, &info) == 0 &&
                      (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  const double now =
      SDL_GetPerformanceCounter() / static_cast<double>(SDL_GetPerformanceFrequency());
  if (vsync_ && !synced) {
    SDL_DisplayMode mode;
    int hz = 60;
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
      hz = mode.refresh_rate;
    const double wait = lastPresent_ + 1.0 / hz - now;
    if (wait > 0.0005 && wait < 0.1) SDL_Delay(static_cast<Uint32>(wait * 1000));
    lastPresent_ = SDL_GetPerformanceCounter() / static_cast<double>(SDL_GetPerformanceFrequency());
  } else {
    lastPresent_ = now;
  }
}

void Renderer::setFullscreen(bool on) {
  if (!window_) return;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    fullscreen_ = on;
  else
    warnOnce("fullscreen", std::string("cannot change fullscreen: ") + SDL_GetError());
}

void Renderer::setSmoothScaling(bool linear) {
  smooth_ = linear;
  if (stream_)
    SDL_SetTextureScaleMode(stream_, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

void Renderer::setVsync(bool on) {
  vsync_ = on;
  if (windowRenderer_) SDL_RenderSetVSync(windowRenderer_, on ? 1 : 0);
}

Vec2 Renderer::windowToScreen(int wx, int wy) const {
  float px = wx + 0.5f, py = wy + 0.5f;
  if (!window_ || width_ == 0) return {px, height_ - py};
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  float x, y, w, h;
  letterbox(ww, wh, &x, &y, &w, &h);
  float s = w / width_;
  if (!(s > 0)) return {px, height_ - py};
  return {(px - x) / s, height_ - (py - y) / s};
}

size_t Renderer::textureCount() const {
  size_t n = 0;
  for (const auto& [name, s] : sprites_) n += (s.surf || !s.runs.empty() ? 1 : 0) + (s.tex ? 1 : 0);
  for (const auto& [k, e] : text_) n += e.ready() ? 1 : 0;
  return n;
}

}  // namespace eng
