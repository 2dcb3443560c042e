#pragma once
// SDL events of the desktop window turned into the engine's input state: keys, the left mouse
// button as the first finger, touch-screen fingers as fingers of their own, and the game pad
// (through the desktop controls). Positions go through the display's fit of the frame; the
// engine says whether an ad takes a tap. F11 toggles the display's full screen. May use SDL and
// the engine; never the game.
#include <SDL.h>

#include <map>

#include "platform/platform.h"
#include "platform/sdl/desktop_controls.h"

namespace plat {

class SdlWindow : public Window {
 public:
  explicit SdlWindow(eng::Engine& e);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  void pollEvents(eng::Engine& e) override;
  bool active() const override { return focused_; }
  void beforeFrame(eng::Engine& e, const ControlLocator& find) override;
  bool takeResize(int* width, int* height) override;

  // One event, as pollEvents hands each on (tests feed their own).
  void handle(eng::Engine& e, const SDL_Event& ev);

  // Engine ids of touch-screen fingers: above the mouse's 0, below the desktop controls' own.
  static constexpr int kFirstTouchFinger = 1;
  static constexpr int kLastTouchFinger = DesktopControls::kStickFinger - 1;

 private:
  void pointer(eng::Engine& e, int kind, int id, eng::Vec2 screen);
  void releaseAll(eng::Engine& e);

  SDL_GameController* pad_ = nullptr;
  bool padSubsystem_ = false;
  DesktopControls desk_;
  bool focused_ = true;
  int resizedW_ = 0, resizedH_ = 0;  // the window's size after a change not yet taken
  bool mouseDown_ = false;
  std::map<SDL_FingerID, int> fingers_;  // SDL finger -> engine finger, while down
};

}  // namespace plat
