/*
 * Tells the shell when an X11 window has been destroyed from outside and what size it really has.
 * The loss arrives by two routes, an X error caught by the installed handler or a destroy notice
 * passed in as an SDL event, and both set one flag that the size query and the teardown consult.
 * Off X11 nothing is watched and sizes come from SDL.
 */
#include "kelvrun/shell/window_system.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace kelvrun::shell::window_system {

namespace {

// The X error handler has no user data: the watched window lives here.
std::atomic<unsigned long> watched{0};
std::atomic<bool> gone{false};
XErrorHandler previous = nullptr;

// An error about the watched window (a drawable that no longer exists) is
// its loss; once it is lost every further error about it is expected. Other
// errors go to the handler that was there before.
int on_x_error(Display* display, XErrorEvent* error) {
  const unsigned long w = watched.load(std::memory_order_relaxed);
  const bool about_window = w != 0 && error->resourceid == w;
  const bool missing = error->error_code == BadDrawable || error->error_code == BadWindow;
  if ((about_window && missing) || gone.load(std::memory_order_relaxed)) {
    gone.store(true, std::memory_order_relaxed);
    return 0;
  }
  return previous ? previous(display, error) : 0;
}

struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

std::optional<X11Window> x11_of(SDL_Window* window) {
  if (!window) return std::nullopt;
  SDL_SysWMinfo info;
  // SDL requires the version to be filled in before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return X11Window{info.info.x11.display, info.info.x11.window};
}

}  // namespace

void watch(SDL_Window* window) {
  const auto x = x11_of(window);
  if (!x) return;
  gone.store(false, std::memory_order_relaxed);
  watched.store(x->window, std::memory_order_relaxed);
  XErrorHandler before = XSetErrorHandler(&on_x_error);
  // On a second call the handler returned is this one; storing it as previous would make it call
  // itself without end.
  if (before != &on_x_error) previous = before;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void destroy(SDL_Window* window) {
  const auto x = x11_of(window);
  // An ordinary close stops watching first, so errors during it go to the previous handler.
  if (!lost()) watched.store(0, std::memory_order_relaxed);
  SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
  SDL_DestroyWindow(window);
  // Waits until the server has handled every request, so late errors arrive while the window is
  // still watched.
  if (x) XSync(x->display, False);
  watched.store(0, std::memory_order_relaxed);
}

void on_system_event(const SDL_SysWMmsg* message) {
  if (!message || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& e = message->msg.x11.event;
  const unsigned long w = watched.load(std::memory_order_relaxed);
  if (e.type == DestroyNotify && w != 0 && e.xdestroywindow.window == w)
    gone.store(true, std::memory_order_relaxed);
}

bool lost() {
  return gone.load(std::memory_order_relaxed);
}

std::pair<uint32_t, uint32_t> pixel_size(SDL_Window* window) {
  if (const auto x = x11_of(window); x && !lost()) {
    XWindowAttributes a;
    // The call waits for the server's reply, and the error handler may record the loss meanwhile,
    // so the flag is read again.
    if (XGetWindowAttributes(x->display, x->window, &a) && !lost())
      return {uint32_t(std::max(a.width, 0)), uint32_t(std::max(a.height, 0))};
  }
  int w = 0, h = 0;
  if (window) SDL_GL_GetDrawableSize(window, &w, &h);
  return {uint32_t(std::max(w, 0)), uint32_t(std::max(h, 0))};
}

}  // namespace kelvrun::shell::window_system
