#include "kelvrun/shell/message_box.hpp"

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace kelvrun::shell::message_box {

namespace {

// SDL's video drivers that draw into memory, not onto a screen.
bool headless_driver(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

// An X or Wayland display to show a box on. Without one SDL could not show
// it either, and its Wayland attempt would print a complaint of its own.
bool display_named() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

}  // namespace

bool show_error(std::string_view text) {
  if (!display_named()) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  bool shown = false;
  if (driver && !headless_driver(driver)) {
    const std::string title(TITLE), message(text);
    shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(),
                                     nullptr) == 0;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return shown;
}

}  // namespace kelvrun::shell::message_box
