/*
 * Turns SDL mouse and touch events into finger calls on the engine's input. A press is mapped to
 * screen coordinates and offered to the ad layer first, and it reaches the game only if the ads
 * decline it. mouseDown_ and touches_ remember the presses that were taken on, so moves and lifts
 * without a known press are dropped until the next one.
 */
#include "platform/web/web_pointer.h"

#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/services/ad_sdk.h"

namespace web {

eng::Vec2 PointerInput::toScreen(eng::Engine& e, float wx, float wy) const {
  eng::Renderer* r = e.rendering().renderer();
  return r ? r->windowToScreen(static_cast<int>(wx), static_cast<int>(wy)) : eng::Vec2{wx, wy};
}

bool PointerInput::adTap(eng::Engine& e, eng::Vec2 p, int refHeight) const {
  // At refHeight 1080 the scale is 1.5, so a press at (300, 150) is offered to the ads as (200,
  // 100).
  const float refScale = static_cast<float>(refHeight) / 720.0f;
  return e.ads().tap({p.x / refScale, p.y / refScale});
}

bool PointerInput::handle(const SDL_Event& ev, eng::Engine& e, int refHeight) {
  switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return true;
      const eng::Vec2 p = toScreen(e, ev.button.x, ev.button.y);
      if (ev.type == SDL_MOUSEBUTTONDOWN && !mouseDown_) {
        // mouseDown_ stays false when the ad takes the press, so the motion and release that
        // follow are dropped as well.
        if (adTap(e, p, refHeight)) return true;
        mouseDown_ = true;
        e.input.fingerDown(kMouseFinger, p);
      } else if (ev.type == SDL_MOUSEBUTTONUP && mouseDown_) {
        mouseDown_ = false;
        e.input.fingerUp(kMouseFinger, p);
      }
      return true;
    }
    case SDL_MOUSEMOTION:
      if (ev.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return true;
      e.input.fingerMove(kMouseFinger, toScreen(e, ev.motion.x, ev.motion.y));
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Touch points come as 0..1 of the window.
      if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
      int ww = 0, wh = 0;
      if (SDL_Window* w = SDL_GetWindowFromID(ev.tfinger.windowID)) SDL_GetWindowSize(w, &ww, &wh);
      const eng::Vec2 p = toScreen(e, ev.tfinger.x * ww, ev.tfinger.y * wh);
      auto it = touches_.find(ev.tfinger.fingerId);
      if (ev.type == SDL_FINGERDOWN) {
        if (it != touches_.end()) return true;  // a repeated down: already held
        if (adTap(e, p, refHeight)) {
          // The entry marks the finger as held, so its moves and lift stop at the id < 0 check,
          // and -1 blocks no number in the search below.
          touches_[ev.tfinger.fingerId] = -1;
          return true;
        }
        int id = kFirstTouch;
        // With fingers 1 and 3 held, the search stops at 2.
        for (; id <= kLastTouch; ++id) {
          bool used = false;
          for (const auto& [sdl, game] : touches_) used = used || game == id;
          if (!used) break;
        }
        if (id > kLastTouch) return true;  // more fingers than the game follows
        touches_[ev.tfinger.fingerId] = id;
        e.input.fingerDown(id, p);
      } else if (it != touches_.end()) {
        const int id = it->second;
        // Erased before the ad check so that a lifted ad finger is forgotten too; id is a copy
        // because erasing invalidates the iterator.
        if (ev.type == SDL_FINGERUP) touches_.erase(it);
        if (id < 0) return true;
        if (ev.type == SDL_FINGERUP)
          e.input.fingerUp(id, p);
        else
          e.input.fingerMove(id, p);
      }
      return true;
    }
    default:
      return false;
  }
}

void PointerInput::reset() {
  mouseDown_ = false;
  touches_.clear();
}

}  // namespace web
