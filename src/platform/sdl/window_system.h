#pragma once
// What the window system itself says of a window. SDL takes a full screen request as done the
// moment it is sent and reports the display's size, but under a bare X server (no window manager)
// nobody acts on it and the window stays as it was: only the X server knows.
#include <SDL.h>

namespace plat {

// The window's place and size on the screen as the window system has it, top-left origin.
// False where there is no way to ask (not X11): then SDL's own figures are all there is.
bool windowSystemRect(SDL_Window* window, SDL_Rect* out);

// False only when the window system is known to run no window manager (an X server without an
// EWMH one): full screen and border requests then go unanswered.
bool windowManagerRunning(SDL_Window* window);

}  // namespace plat
