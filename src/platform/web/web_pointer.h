#pragma once
// SDL's mouse and touch events as the game's fingers. The mouse is finger 0; each touch gets the
// lowest free finger from 1 up, so two thumbs are two fingers. Mouse events that SDL made up
// from touches are skipped, or a touch would press twice. Points go through the letterbox.
#include <SDL.h>

#include <map>

#include "engine/objects/engine.h"

namespace web {

class PointerInput {
 public:
  static constexpr int kMouseFinger = 0;
  static constexpr int kFirstTouch = 1;
  static constexpr int kLastTouch = 7;  // 8 and 9 are the keyboard's virtual fingers

  // Feeds one event to the engine's input; false when it is not a pointer event.
  // `refHeight` is the game's rendering height (ad overlays are laid out for 720 rows).
  bool handle(const SDL_Event& ev, eng::Engine& e, int refHeight);
  // Forgets every pointer (focus lost, page hidden): the caller clears the input itself.
  void reset();
  int touchesDown() const { return static_cast<int>(touches_.size()); }

 private:
  // A pointer that went down on an ad belongs to the ad until it lifts.
  bool adTap(eng::Engine& e, eng::Vec2 screen, int refHeight) const;
  eng::Vec2 toScreen(eng::Engine& e, float wx, float wy) const;

  bool mouseDown_ = false;
  std::map<SDL_FingerID, int> touches_;  // SDL's finger -> the game's finger (-1: ad's)
};

}  // namespace web
