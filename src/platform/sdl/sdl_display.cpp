#include "platform/sdl/sdl_display.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/sdl/window_system.h"

namespace plat {

namespace {

using plat::oneLine;

double seconds() {
  return SDL_GetPerformanceCounter() / static_cast<double>(SDL_GetPerformanceFrequency());
}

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

std::unique_ptr<SdlDisplay> SdlDisplay::open(int width, int height, const std::string& title,
                                             std::string* problem) {
  std::unique_ptr<SdlDisplay> d(new SdlDisplay(width, height));
  auto fail = [&](const std::string& what) -> std::unique_ptr<SdlDisplay> {
    const std::string err = SDL_GetError();
    if (problem)
      *problem = oneLine("cannot open a window: " + what + (what.empty() ? "" : ": ") + err);
    return nullptr;
  };
  if (width <= 0 || height <= 0) return fail("no frame size");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("");
  d->videoInit_ = true;
  // Start at the frame's size, shrunk to fit the desktop if it is smaller.
  int ww = width, wh = height;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    float s = std::min({1.0f, usable.w * 0.95f / width, usable.h * 0.9f / height});
    ww = std::max(1, static_cast<int>(width * s));
    wh = std::max(1, static_cast<int>(height * s));
  }
  Uint32 windowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#ifndef __EMSCRIPTEN__
  windowFlags |= SDL_WINDOW_HIDDEN;  // shown once its first hand-overs are done (warmUp)
#endif
  d->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww,
                                wh, windowFlags);
  if (!d->window_) return fail("");
  Uint32 flags = SDL_RENDERER_ACCELERATED | (d->vsync_ ? SDL_RENDERER_PRESENTVSYNC : 0);
  d->renderer_ = SDL_CreateRenderer(d->window_, -1, flags);
  if (!d->renderer_) d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!d->renderer_) return fail("no renderer for it");
  d->stream_ = SDL_CreateTexture(d->renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
  if (!d->stream_) return fail("no frame texture");
  SDL_SetTextureScaleMode(d->stream_, SDL_ScaleModeNearest);
#ifndef __EMSCRIPTEN__
  d->warmUp();
  SDL_ShowWindow(d->window_);
#endif
  return d;
}

void SdlDisplay::warmUp() {
  // A GL driver that draws in software (Mesa's, as under Xvfb) builds the code of its drawing at
  // the first hand-over of a kind and again a few hand-overs later: 20-45 ms of processor time
  // in the first and the fifth frame a window showed. Made here with black frames while the
  // window is hidden, they are out of play's frames.
  std::vector<uint32_t> black(static_cast<size_t>(width_) * height_, 0);
  for (int i = 0; i < kWarmPresents; ++i) {
    draw(black.data(), width_ * 4);
    SDL_RenderPresent(renderer_);
  }
}

SdlDisplay::~SdlDisplay() {
  if (stream_) SDL_DestroyTexture(stream_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// One copy of a finished frame into the streaming texture (same format, no conversion), put on
// the window's back buffer where the fit places it.
void SdlDisplay::draw(const void* pixels, int pitch) {
  SDL_UpdateTexture(stream_, nullptr, pixels, pitch);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  const FrameFit fit = FrameFit::of(width_, height_, ow, oh);
  const SDL_FRect dst{fit.x, fit.y, fit.w, fit.h};
  SDL_RenderCopyF(renderer_, stream_, nullptr, &dst);
}

void SdlDisplay::present(const void* pixels, int pitch) {
  if (!pixels) return;
  draw(pixels, pitch);
  const Uint64 handOver = SDL_GetPerformanceCounter();
  SDL_RenderPresent(renderer_);
  // The window loop relies on vsync for its pace. A renderer that did not get vsync (a software
  // window, a driver that refuses it) would spin: wait out the display's frame time instead.
  SDL_RendererInfo info;
  const bool synced =
      SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  const double now = seconds();
  if (vsync_ && !synced) {
    SDL_DisplayMode mode;
    int hz = 60;
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
      hz = mode.refresh_rate;
    const double wait = lastPresent_ + 1.0 / hz - now;
    if (wait > 0.0005 && wait < 0.1) SDL_Delay(static_cast<Uint32>(wait * 1000));
    lastPresent_ = seconds();
  } else {
    lastPresent_ = now;
  }
  presentWait_ = static_cast<double>(SDL_GetPerformanceCounter() - handOver) /
                 static_cast<double>(SDL_GetPerformanceFrequency());
}

bool SdlDisplay::resizeFrame(int width, int height) {
  if (width == width_ && height == height_) return true;
  if (width <= 0 || height <= 0) return false;
  SDL_Texture* stream = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                          SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!stream) return false;
  SDL_SetTextureScaleMode(stream, SDL_ScaleModeNearest);
  SDL_DestroyTexture(stream_);
  stream_ = stream;
  width_ = width;
  height_ = height;
  return true;
}

std::string SdlDisplay::setFullscreen(bool on) {
  if (on == fullscreen_) return "";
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
      std::string why = oneLine(std::string("cannot change full screen: ") + SDL_GetError());
      if (!warnedFullscreen_) std::fprintf(stderr, "display: %s\n", why.c_str());
      warnedFullscreen_ = true;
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

std::array<int, 4> SdlDisplay::place() const {
  const SDL_Rect r = windowRect(window_);
  return {r.x, r.y, r.w, r.h};
}

void SdlDisplay::setIcon(const uint8_t* rgba, int width, int height) {
  if (!rgba || width <= 0 || height <= 0) return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32,
                                                      width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  SDL_SetWindowIcon(window_, s);  // SDL keeps its own copy
  SDL_FreeSurface(s);
}

void SdlDisplay::setVsync(bool on) {
  vsync_ = on;
  SDL_RenderSetVSync(renderer_, on ? 1 : 0);
}

FrameFit SdlDisplay::windowFit() const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  return FrameFit::of(width_, height_, ww, wh);
}

eng::Vec2 SdlDisplay::windowToFrame(int wx, int wy) const {
  return windowFit().toFrame(wx, wy);
}

eng::Vec2 SdlDisplay::frameToWindow(eng::Vec2 p) const {
  return windowFit().toWindow(p);
}

}  // namespace plat
