#pragma once
// The window layer's physical keys (SDL2 scancodes, which follow the USB HID
// usage table) turned into the game's key vocabulary and back.

#include <optional>

#include "kelvrun/controls/controls.hpp"

namespace kelvrun::controls::sdl_keys {

// The key of an SDL_Scancode value; nothing for a scancode the game has no
// key for (media keys, the non-US hash key, ...).
std::optional<controls::KeyCode> key_from_scancode(int scancode);

// The SDL_Scancode value of a key.
int scancode_of(controls::KeyCode key);

}  // namespace kelvrun::controls::sdl_keys
