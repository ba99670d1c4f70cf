#pragma once
// A message in a window of its own, for a player who started the program
// from a desktop menu and sees no terminal: SDL's simple message box, which
// needs no GPU, no renderer and no window of the game. It blocks the calling
// thread until the player closes it. Main thread only.

#include <string_view>

namespace kelvrun::shell::message_box {

// The title of the program's message boxes.
inline constexpr std::string_view TITLE = "Kelvrun";

// Shows text as an error box titled TITLE and waits until it is closed.
// Gives false, having shown nothing and printed nothing, when no desktop can
// show it: no X or Wayland display is named ($DISPLAY, $WAYLAND_DISPLAY),
// SDL's video does not start, or it starts on a driver without a screen
// (offscreen, dummy), where SDL would otherwise look for an X display of its
// own and could open the box there after all.
bool show_error(std::string_view text);

}  // namespace kelvrun::shell::message_box
