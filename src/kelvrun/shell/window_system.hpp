#pragma once
// What the shell learns from the window system beneath SDL. On X11 it is
// two things SDL's own events do not tell: the size the window really has
// (without a window manager a fullscreen request changes SDL's idea of the
// size but not the window), and the window's destruction from outside
// (another program may destroy it; the X errors that follow about it must
// not end the process). Other window systems answer with SDL's view: the
// drawable size, and a window that is never lost this way.
// Main thread only, except lost(), which may be read anywhere.

#include <SDL.h>

#include <cstdint>
#include <utility>

namespace kelvrun::shell::window_system {

// Starts watching the window: its destruction becomes lost(), and errors the
// window system reports about it are taken as that loss instead of ending
// the process. Turns on SDL's window-system events (SDL_SYSWMEVENT), which
// the shell hands to on_system_event.
void watch(SDL_Window* window);
// Destroys the window. A window lost from outside stays watched until the
// window system has answered every request about it, so the errors those
// answers bring are taken here and not by the handler SDL puts back when it
// shuts down.
void destroy(SDL_Window* window);

// Looks at one SDL_SYSWMEVENT: a destroy notice of the watched window.
void on_system_event(const SDL_SysWMmsg* message);

// The watched window is gone (destroyed from outside).
bool lost();

// The window's client area in pixels as the window system has it now.
std::pair<uint32_t, uint32_t> pixel_size(SDL_Window* window);

}  // namespace kelvrun::shell::window_system
