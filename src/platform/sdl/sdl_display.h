#pragma once
// The desktop window on SDL2 that shows the game's frames: the finished frame is uploaded to a
// streaming texture and drawn into the window as frame_fit.h fits it (black bars, shape kept,
// HiDPI output at its own pixels), resized by the player at will; full screen, the icon and
// vsync. The browser shows its canvas through the same class. May use SDL and the platform seam.
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/frame_fit.h"
#include "platform/platform.h"

namespace plat {

class SdlDisplay : public Display {
 public:
  // Starts SDL's video and opens a resizable window of the frame's size, shrunk to fit the
  // desktop if it is smaller; nullptr with a one-line *problem when that cannot be done.
  static std::unique_ptr<SdlDisplay> open(int width, int height, const std::string& title,
                                          std::string* problem);
  ~SdlDisplay() override;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  void present(const void* pixels, int pitch) override;
  bool resizeFrame(int width, int height) override;
  double lastPresentWait() const override { return presentWait_; }
  std::string setFullscreen(bool on) override;
  bool isFullscreen() const override { return fullscreen_; }
  void setIcon(const uint8_t* rgba, int width, int height) override;
  void setVsync(bool on) override;
  std::array<int, 4> place() const override;
  eng::Vec2 windowToFrame(int wx, int wy) const override;
  eng::Vec2 frameToWindow(eng::Vec2 frame) const override;

  SDL_Window* window() const { return window_; }

 private:
  SdlDisplay(int width, int height) : width_(width), height_(height) {}
  // The frame's fit in the window as SDL measures it (window pixels, as its events give them).
  FrameFit windowFit() const;
  // Hands black frames to the hidden window, so the driver's first-use work is done before play.
  void warmUp();
  // A frame put on the window's back buffer where it fits, not yet handed over.
  void draw(const void* pixels, int pitch);
  static constexpr int kWarmPresents = 6;

  int width_, height_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* stream_ = nullptr;
  bool videoInit_ = false;
  bool fullscreen_ = false, vsync_ = true;
  bool coverWindow_ = false;  // full screen made by hand, see setFullscreen
  bool warnedFullscreen_ = false;
  struct {
    int x = 0, y = 0, w = 0, h = 0;
  } restore_;
  double lastPresent_ = 0;  // seconds, for pacing when the window cannot wait for vsync
  double presentWait_ = 0;
};

}  // namespace plat
