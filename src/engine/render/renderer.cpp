#include "engine/render/renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>

#include "engine/render/png_file.h"
#include "engine/render/renderer_internal.h"
#include "engine/render/window_system.h"

// The renderer's frame and window: start and stop, the offscreen surface, screenshots, and
// showing the frame letterboxed in a window. Drawing is in renderer_draw.cpp.

namespace eng {
using render_detail::kMaxSide;
using render_detail::toByte;

namespace {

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

}  // namespace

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
  text_.setFontsOn(true);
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

bool Renderer::resizeFrame(int width, int height) {
  if (!soft_) return false;
  if (width == width_ && height == height_) return true;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    warnOnce("resize", "bad screen size " + std::to_string(width) + "x" + std::to_string(height));
    return false;
  }
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* soft = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  SDL_Texture* stream = nullptr;
  if (soft && windowRenderer_)
    stream = SDL_CreateTexture(windowRenderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               width, height);
  if (!soft || (windowRenderer_ && !stream)) {
    warnOnce("resize", std::string("cannot resize the frame: ") + SDL_GetError());
    if (soft) SDL_DestroyRenderer(soft);
    if (surface) SDL_FreeSurface(surface);
    return false;
  }
  // Textures belong to the renderer that made them: the few made for partial fills go with it
  // and are made again on their next use.
  for (auto& [name, sp] : sprites_)
    if (sp.tex) {
      SDL_DestroyTexture(sp.tex);
      sp.tex = nullptr;
    }
  SDL_DestroyRenderer(soft_);
  SDL_FreeSurface(surface_);
  surface_ = surface;
  soft_ = soft;
  SDL_SetRenderDrawBlendMode(soft_, SDL_BLENDMODE_BLEND);
  if (stream) {
    SDL_DestroyTexture(stream_);
    stream_ = stream;
    SDL_SetTextureScaleMode(stream_, smooth_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  }
  width_ = width;
  height_ = height;
  clipOn_ = false;
  beginFrame({0, 0, 0, 1});
  return true;
}

void Renderer::shutdown() {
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
  coverWindow_ = false;
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoInit_ = false;
  if (ttfInit_) TTF_Quit();
  ttfInit_ = false;
  text_.setFontsOn(false);
  width_ = height_ = 0;
}

void Renderer::warnOnce(const std::string& key, const std::string& message) const {
  lastProblem_ = oneLine(message);
  if (warned_.insert(key).second) std::fprintf(stderr, "renderer: %s\n", lastProblem_.c_str());
}

// ---------------------------------------------------------------------------------------------
// Output

std::vector<uint8_t> Renderer::readRGB() const {
  if (!soft_) return {};
  settleClear();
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
  std::string why;
  if (writePNG(path, readRGB(), width_, height_, &why)) return true;
  setProblem(problem, why);
  return false;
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
  settleClear();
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
  const Uint64 handOver = SDL_GetPerformanceCounter();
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
  presentWait_ = static_cast<double>(SDL_GetPerformanceCounter() - handOver) /
                 static_cast<double>(SDL_GetPerformanceFrequency());
}

namespace {

bool covers(const SDL_Rect& window, const SDL_Rect& display) {
  return window.x <= display.x && window.y <= display.y &&
         window.x + window.w >= display.x + display.w &&
         window.y + window.h >= display.y + display.h;
}

// Where the window is, from the window system when it can say (see window_system.h).
SDL_Rect windowRect(SDL_Window* window) {
  SDL_Rect r{0, 0, 0, 0};
  SDL_PumpEvents();
  if (windowSystemRect(window, &r)) return r;
  SDL_GetWindowPosition(window, &r.x, &r.y);
  SDL_GetWindowSize(window, &r.w, &r.h);
  return r;
}

}  // namespace

std::string Renderer::setFullscreen(bool on) {
  if (!window_ || on == fullscreen_) return "";
  if (!on && coverWindow_) {
    // Back from covering the display by hand: the window as it was.
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, restore_.w, restore_.h);
    SDL_SetWindowPosition(window_, restore_.x, restore_.y);
    coverWindow_ = false;
    fullscreen_ = false;
    return "";
  }
  if (on) {
    SDL_GetWindowPosition(window_, &restore_.x, &restore_.y);
    SDL_GetWindowSize(window_, &restore_.w, &restore_.h);
  }
  SDL_Rect display{0, 0, 0, 0};
  const int index = SDL_GetWindowDisplayIndex(window_);
  if (on && SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) != 0) display = {0, 0, 0, 0};
  // Under a bare X server nobody acts on a full screen request (SDL waits for an answer that
  // never comes, then counts it as done): the window covers the display itself.
  const bool manager = !on || display.w <= 0 || windowManagerRunning(window_);
  SDL_Rect now{0, 0, 0, 0};
  if (manager) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      std::string why = std::string("cannot change full screen: ") + SDL_GetError();
      warnOnce("fullscreen", why);
      return why;
    }
    fullscreen_ = on;
    if (!on || display.w <= 0) return "";
    // SDL reports the display's size at once; what the window really became is asked of the
    // window system, and a window manager takes a few frames to answer.
    now = windowRect(window_);
    for (int tries = 0; !covers(now, display) && tries < 25; ++tries) {
      SDL_Delay(10);
      now = windowRect(window_);
    }
    if (covers(now, display)) return "";
    SDL_SetWindowFullscreen(window_, 0);  // SDL's figures must match the window's again
  }
  // Cover the display by hand, borderless.
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, display.x, display.y);
  SDL_SetWindowSize(window_, display.w, display.h);
  fullscreen_ = true;
  coverWindow_ = true;
  now = windowRect(window_);
  const std::string size = std::to_string(display.w) + "x" + std::to_string(display.h);
  const std::string who = manager ? "the window manager did not make the window full screen"
                                  : "no window manager to make the window full screen";
  if (covers(now, display))
    return "full screen: " + who + ", so it covers the " + size + " display without a border";
  return "full screen: " + who + ", and the window stays at " + std::to_string(now.w) + "x" +
         std::to_string(now.h) + " of the " + size + " display";
}

std::array<int, 4> Renderer::windowPlace() const {
  if (!window_) return {0, 0, 0, 0};
  const SDL_Rect r = windowRect(window_);
  return {r.x, r.y, r.w, r.h};
}

void Renderer::setWindowIcon(const Canvas& icon) {
  if (!window_ || icon.empty()) return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon.data()),
                                                      icon.width(), icon.height(), 32,
                                                      icon.width() * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  SDL_SetWindowIcon(window_, s);  // SDL keeps its own copy
  SDL_FreeSurface(s);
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

Vec2 Renderer::screenToWindow(Vec2 p) const {
  int ww = 0, wh = 0;
  if (window_) SDL_GetWindowSize(window_, &ww, &wh);
  if (!window_ || width_ == 0 || ww <= 0) return {p.x, height_ - p.y};
  float x, y, w, h;
  letterbox(ww, wh, &x, &y, &w, &h);
  const float s = w / width_;
  return {x + p.x * s, y + (height_ - p.y) * s};
}

size_t Renderer::textureCount() const {
  size_t n = 0;
  for (const auto& [name, s] : sprites_) n += (s.surf || !s.runs.empty() ? 1 : 0) + (s.tex ? 1 : 0);
  return n + text_.readyCount();
}

}  // namespace eng
