#pragma once
// The process entry: the version request, the command line and the choice of
// run mode. Gives the process exit code: 0 done, 1 a mode failed, 2 the
// command line was rejected (or help was asked for).

#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/main/options.hpp"
#include "kelvrun/version.hpp"

namespace kelvrun::main {

// Shows a message in a window of its own (shell::message_box::show_error);
// gives whether it was shown. Tests give a stand-in.
using MessageBox = bool (*)(std::string_view text);

// argv includes the program's own path first. When no game folder is given
// or found, the message goes to standard error as every rejection does and
// also to message_box, for a player who started the program from a desktop
// menu; the exit code stays 2 whether a box could be shown or not.
int run(const std::vector<std::string>& argv, GameFinder find_game, MessageBox message_box);

// The widest and tallest picture the rendering modes make (px): the largest
// texture every device creates (a side past it would fail only after all the
// work of the run).
inline constexpr uint32_t MAX_PICTURE_SIDE = 16384;

// Refuses a picture size the rendering modes cannot make: an empty one, one
// with a side past MAX_PICTURE_SIDE, or one whose read-back buffer (rows
// padded to 256 bytes) is larger than the device's buffer limit
// (kelvview::render::max_capture_bytes, 256 MiB).
std::optional<std::string> check_picture_size(uint32_t width, uint32_t height);

}  // namespace kelvrun::main
