#pragma once
// What another X client sees of an SDL window, for the shell's tests under
// an X server (Xvfb). Nothing on other video drivers.

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace kelv_test::x_window {

// The window's size as the X server has it.
std::optional<std::pair<uint32_t, uint32_t>> size(SDL_Window* window);

// Destroys the window from a connection of its own, as xdotool windowclose
// does; false without an X window.
bool destroy_from_outside(SDL_Window* window);

}  // namespace kelv_test::x_window
