/*
 * Both calls get the window's X display and id from SDL first, and give up when SDL isn't running
 * on X11.
 */
#include "x_window.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace kelv_test::x_window {

namespace {

std::optional<std::pair<Display*, Window>> handles(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo checks this version and fails if it isn't filled in first.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return std::nullopt;
  return std::pair{info.info.x11.display, info.info.x11.window};
}

}  // namespace

std::optional<std::pair<uint32_t, uint32_t>> size(SDL_Window* window) {
  const auto h = handles(window);
  if (!h) return std::nullopt;
  XWindowAttributes a;
  if (!XGetWindowAttributes(h->first, h->second, &a)) return std::nullopt;
  return std::pair{uint32_t(a.width), uint32_t(a.height)};
}

bool destroy_from_outside(SDL_Window* window) {
  const auto h = handles(window);
  if (!h) return false;
  // Window ids are server-wide, so the one SDL's connection gave also works on this one.
  Display* other = XOpenDisplay(nullptr);
  if (!other) return false;
  XDestroyWindow(other, h->second);
  // XDestroyWindow only queues the request; this waits until the server has handled it.
  XSync(other, False);
  XCloseDisplay(other);
  return true;
}

}  // namespace kelv_test::x_window
