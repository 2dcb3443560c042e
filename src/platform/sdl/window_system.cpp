#include "platform/sdl/window_system.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(__linux__)
#include <dlfcn.h>

#include <type_traits>
#define HERORUN_ASK_X11 1
#endif

namespace plat {

#ifdef HERORUN_ASK_X11
namespace {

// SDL brings libX11 into the process when it runs on X11; its functions are looked up there, so
// the game links nothing more and does nothing on Wayland or elsewhere.
struct Xlib {
  decltype(&XGetGeometry) getGeometry = nullptr;
  decltype(&XTranslateCoordinates) translateCoordinates = nullptr;
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&XFree) free = nullptr;
  bool ok = false;
};

const Xlib& xlib() {
  static const Xlib x = [] {
    Xlib l;
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return l;
    auto find = [lib](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      return fn != nullptr;
    };
    l.ok = find(l.getGeometry, "XGetGeometry") &&
           find(l.translateCoordinates, "XTranslateCoordinates") &&
           find(l.internAtom, "XInternAtom") && find(l.getWindowProperty, "XGetWindowProperty") &&
           find(l.free, "XFree");
    return l;  // the library stays loaded: SDL holds it
  }();
  return x;
}

bool x11Of(SDL_Window* window, ::Display** display, ::Window* xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  if (!xlib().ok || !info.info.x11.display) return false;
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return true;
}

}  // namespace

bool windowSystemRect(SDL_Window* window, SDL_Rect* out) {
  ::Display* d = nullptr;
  ::Window w = 0;
  if (!x11Of(window, &d, &w)) return false;
  // Each is a round trip: the server has acted on everything SDL sent before.
  ::Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!xlib().getGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth)) return false;
  if (!xlib().translateCoordinates(d, w, root, 0, 0, &x, &y, &child)) return false;
  *out = {x, y, static_cast<int>(width), static_cast<int>(height)};
  return true;
}

bool windowManagerRunning(SDL_Window* window) {
  ::Display* d = nullptr;
  ::Window w = 0;
  if (!x11Of(window, &d, &w)) return true;
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!xlib().getGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth)) return true;
  // An EWMH window manager names its own window on the root window; the property is gone (or
  // never was) when none runs.
  const Atom check = xlib().internAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const bool named = xlib().getWindowProperty(d, root, check, 0, 1, False, XA_WINDOW, &type,
                                              &format, &items, &after, &data) == Success &&
                     type == XA_WINDOW && items == 1;
  if (data) xlib().free(data);
  return named;
}

#else

bool windowSystemRect(SDL_Window*, SDL_Rect*) {
  return false;
}

bool windowManagerRunning(SDL_Window*) {
  return true;
}

#endif

}  // namespace plat
