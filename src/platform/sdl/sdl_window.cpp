/*
 * Feeds SDL events into the engine's input. pollEvents() drains SDL's queue through handle(),
 * which passes keys on at once and turns mouse and touch presses into numbered fingers by way of
 * pointer(). The pad is only opened and closed on its events; beforeFrame() hands it to desk_
 * together with the input. mouseDown_ and fingers_ record which presses the game was given, so
 * moves and lifts of any other press are dropped.
 */
#include "platform/sdl/sdl_window.h"

#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "engine/services/ad_sdk.h"
#include "platform/frame_fit.h"

namespace plat {

namespace {

// Passed to pointer() as a plain int, since the header declares its kind parameter that way.
enum PointerKind { kDown, kMove, kUp };

// Desktop keys that the game reads through the same input state as the script's `key` command.
eng::KeyCode mapKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return eng::KeyCode::Escape;
    case SDLK_SPACE:
      return eng::KeyCode::Space;
    case SDLK_RETURN:
      return eng::KeyCode::Return;
    case SDLK_UP:
      return eng::KeyCode::Up;
    case SDLK_DOWN:
      return eng::KeyCode::Down;
    case SDLK_LEFT:
      return eng::KeyCode::Left;
    case SDLK_RIGHT:
      return eng::KeyCode::Right;
    case SDLK_w:
      return eng::KeyCode::W;
    case SDLK_a:
      return eng::KeyCode::A;
    case SDLK_s:
      return eng::KeyCode::S;
    case SDLK_d:
      return eng::KeyCode::D;
    case SDLK_j:
      return eng::KeyCode::J;
    case SDLK_k:
      return eng::KeyCode::K;
    case SDLK_l:
      return eng::KeyCode::L;
    case SDLK_i:
      return eng::KeyCode::I;
    case SDLK_u:
      return eng::KeyCode::U;
    case SDLK_o:
      return eng::KeyCode::O;
    case SDLK_q:
      return eng::KeyCode::Q;
    case SDLK_e:
      return eng::KeyCode::E;
    case SDLK_r:
      return eng::KeyCode::R;
    case SDLK_f:
      return eng::KeyCode::F;
    case SDLK_m:
      return eng::KeyCode::M;
    case SDLK_p:
      return eng::KeyCode::P;
    case SDLK_1:
      return eng::KeyCode::Num1;
    case SDLK_2:
      return eng::KeyCode::Num2;
    case SDLK_3:
      return eng::KeyCode::Num3;
    case SDLK_4:
      return eng::KeyCode::Num4;
    case SDLK_5:
      return eng::KeyCode::Num5;
    case SDLK_6:
      return eng::KeyCode::Num6;
    case SDLK_F11:
      return eng::KeyCode::F11;
    // Keys not listed become Unknown, which handle() keeps from the engine's input but still
    // passes to desk_.
    default:
      return eng::KeyCode::Unknown;
  }
}

// Window pixels to the frame's, through the fit of the window that shows it.
eng::Vec2 toScreen(eng::Engine& e, int wx, int wy) {
  if (const Display* d = e.rendering().display()) return d->windowToFrame(wx, wy);
  return FrameFit::of(e.config().width, e.config().height, 0, 0).toFrame(wx, wy);
}

// A touch is given as a fraction of the window it landed on.
eng::Vec2 touchToScreen(eng::Engine& e, const SDL_TouchFingerEvent& t) {
  // Tries the touch's own window, then the one under the mouse, then the one with the keyboard; if
  // none gives a usable size, the configured frame size stands in.
  SDL_Window* w = SDL_GetWindowFromID(t.windowID);
  if (!w) w = SDL_GetMouseFocus();
  if (!w) w = SDL_GetKeyboardFocus();
  int ww = 0, wh = 0;
  if (w) SDL_GetWindowSize(w, &ww, &wh);
  if (ww <= 0 || wh <= 0) {
    ww = e.config().width;
    wh = e.config().height;
  }
  // A touch at x 0.25 in a window 800 wide becomes window pixel 200, which toScreen() then maps to
  // the frame.
  return toScreen(e, static_cast<int>(t.x * ww), static_cast<int>(t.y * wh));
}

}  // namespace

SdlWindow::SdlWindow(eng::Engine& e) {
  // Success is remembered so that the destructor shuts down only what was really started here.
  padSubsystem_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlWindow::~SdlWindow() {
  // The pad must be closed while its subsystem is still up, so this comes before the quit.
  if (pad_) SDL_GameControllerClose(pad_);
  if (padSubsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlWindow::takeResize(int* width, int* height) {
  // A width of 0 means nothing is waiting, and then the outputs are left untouched. handle()
  // stores only positive sizes, so testing the width is enough.
  if (resizedW_ <= 0) return false;
  *width = resizedW_;
  *height = resizedH_;
  // Clearing makes each change reported once; several changes between two calls leave only the
  // last size.
  resizedW_ = resizedH_ = 0;
  return true;
}

void SdlWindow::pollEvents(eng::Engine& e) {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) handle(e, ev);
}

void SdlWindow::pointer(eng::Engine& e, int kind, int id, eng::Vec2 p) {
  if (kind == kDown)
    e.input.fingerDown(id, p);
  else if (kind == kUp)
    e.input.fingerUp(id, p);
  else
    e.input.fingerMove(id, p);
}

void SdlWindow::releaseAll(eng::Engine& e) {
  // With the mouse and finger records gone, a release that arrives after the focus is lost finds
  // no press to end and is ignored.
  mouseDown_ = false;
  fingers_.clear();
  e.setFocused(false);  // fingers, keys and sound stop as under a full screen ad
  desk_.reset();
}

void SdlWindow::handle(eng::Engine& e, const SDL_Event& ev) {
  // A tap on an ad overlay belongs to the ad, not to the game underneath.
  auto adTakes = [&](eng::Vec2 p) { return e.tapAdOnScreen(p); };
  switch (ev.type) {
    case SDL_QUIT:
      e.quit();
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // A held key counts as one press: the system's auto-repeat events stop here.
      if (ev.key.repeat) break;
      const bool down = ev.type == SDL_KEYDOWN;
      const eng::KeyCode k = mapKey(ev.key.keysym.sym);
      Display* d = e.rendering().display();
      if (k == eng::KeyCode::F11 && down && d) {
        // setFullscreen() returns a text that is empty when there is nothing to tell. F11 still
        // goes on to the input and desk_ below.
        if (const std::string note = d->setFullscreen(!d->isFullscreen()); !note.empty())
          e.log(note);
      }
      if (k != eng::KeyCode::Unknown) e.input.keyEvent(k, down);
      desk_.key(k, down);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: {
      const bool motion = ev.type == SDL_MOUSEMOTION;
      // SDL also sends touches as mouse events; those come as fingers below.
      if ((motion ? ev.motion.which : ev.button.which) == SDL_TOUCH_MOUSEID) break;
      if (!motion && ev.button.button != SDL_BUTTON_LEFT) break;
      // Without a press the mouse is no finger, so hovering never reaches the input.
      if (motion && !mouseDown_) break;
      const eng::Vec2 p =
          motion ? toScreen(e, ev.motion.x, ev.motion.y) : toScreen(e, ev.button.x, ev.button.y);
      if (ev.type == SDL_MOUSEBUTTONDOWN && !mouseDown_) {
        // Leaving mouseDown_ false gives the ad the whole press: the moves and the release that
        // follow are dropped too.
        if (adTakes(p)) break;
        mouseDown_ = true;
        pointer(e, kDown, 0, p);
      } else if (ev.type == SDL_MOUSEBUTTONUP && mouseDown_) {
        mouseDown_ = false;
        pointer(e, kUp, 0, p);
      } else if (motion) {
        pointer(e, kMove, 0, p);
      }
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Touches SDL makes up from the mouse are the mouse's, already handled.
      if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      const eng::Vec2 p = touchToScreen(e, ev.tfinger);
      auto it = fingers_.find(ev.tfinger.fingerId);
      if (ev.type == SDL_FINGERDOWN) {
        // A finger already tracked must not go down twice, and one taken by an ad is not recorded,
        // so the rest of its events find no entry.
        if (it != fingers_.end() || adTakes(p)) break;
        // Takes the lowest id that is free both in the engine's input and in fingers_. With 1 and
        // 2 down, lifting 1 lets the next touch have 1 again while 2 keeps its own.
        for (int id = kFirstTouchFinger; id <= kLastTouchFinger; ++id) {
          bool taken = e.input.fingerIsDown(id);
          for (const auto& [sdlId, engId] : fingers_) taken = taken || engId == id;
          if (taken) continue;
          fingers_[ev.tfinger.fingerId] = id;
          pointer(e, kDown, id, p);
          break;
        }  // more fingers than that: the extra ones are ignored
      } else if (it != fingers_.end()) {
        pointer(e, ev.type == SDL_FINGERUP ? kUp : kMove, it->second, p);
        // Erased only after the lift has been sent, because pointer() needs the engine id held in
        // this entry.
        if (ev.type == SDL_FINGERUP) fingers_.erase(it);
      }
      break;
    }
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        focused_ = false;
        releaseAll(e);  // the engine commits the settings: the game waits
      } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        focused_ = true;
        e.setFocused(true);
      } else if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && ev.window.data1 > 0 &&
                 ev.window.data2 > 0) {
        // Only noted here; takeResize() hands it over when the caller asks.
        resizedW_ = ev.window.data1;
        resizedH_ = ev.window.data2;
      }
      break;
    case SDL_CONTROLLERDEVICEADDED:
      // The first pad wins and later ones are ignored while it is open. In this event SDL's which
      // is a device index, not an instance id.
      if (!pad_) pad_ = SDL_GameControllerOpen(ev.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // On removal which is an instance id, so it is compared with the open pad's own; unplugging
      // another pad changes nothing.
      if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == ev.cdevice.which) {
        SDL_GameControllerClose(pad_);
        pad_ = nullptr;
      }
      break;
    default:
      break;
  }
}

void SdlWindow::beforeFrame(eng::Engine& e, const ControlLocator& find) {
  // Under a full screen ad the keys and the pad are not the game's.
  if (e.ads().overlayOpen())
    desk_.reset();
  else
    desk_.apply(e.input, find, pad_);
}

}  // namespace plat
