/*
 * Turns the command line into one run mode and an exit code. run answers --version first, then
 * parses the arguments and starts the first mode whose option is set, or the interactive game.
 * Modes hand back an error text or nothing, which becomes exit code 1 or 0; rendering modes pass
 * check_picture_size before their work starts.
 */
#include "kelvrun/main/entry.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "kelv-data/say.hpp"
#include "kelvrun/main/interactive.hpp"
#include "kelvrun/main/record_audio.hpp"
#include "kelvrun/main/shot.hpp"
#include "kelvrun/main/tools.hpp"
#include "kelvview/render/gpu.hpp"

namespace kelvrun::main {
namespace {

// A run mode gives nothing on success or the message to print.
using ModeResult = std::optional<std::string>;

// The modes that render a W x H picture refuse a size no buffer can hold
// before anything is loaded.
template <typename Mode>
ModeResult rendering_mode(const Options& o, Mode mode) {
  if (auto bad = check_picture_size(o.width, o.height)) return bad;
  return mode();
}

}  // namespace

std::optional<std::string> check_picture_size(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return fmt::format("picture size {}x{} is empty", width, height);
  if (width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE)
    return fmt::format("picture size {}x{} is too large", width, height);
  // Two sides within the cap can still make too large a buffer together, so the total is checked
  // as well.
  const uint64_t bytes = kelvview::render::capture_bytes(width, height),
                 limit = kelvview::render::max_capture_bytes();
  if (bytes > limit)
    return fmt::format(
        "picture size {}x{} is too large: its read-back buffer of {} bytes exceeds the limit of {} "
        "bytes",
        width, height, bytes, limit);
  return std::nullopt;
}

int run(const std::vector<std::string>& argv, GameFinder find_game, MessageBox message_box) {
  // --version wins wherever it stands, before anything else is looked at.
  for (const std::string& a : argv) {
    if (a == "--version") {
      kelv_data::say::out("kelvrun {}", version::VERSION);
      return 0;
    }
  }
  // Skips the program's own path; an empty argv gives an empty list instead of stepping past its
  // end.
  std::vector<std::string> args(argv.size() > 1 ? argv.begin() + 1 : argv.end(), argv.end());
  auto parsed = parse_args(std::move(args), find_game);
  if (!parsed) {
    kelv_data::say::lines(stderr, parsed.error());
    // The rejection is recognised by its text, so the parser must return exactly no_game_message()
    // for the box to appear.
    if (parsed.error() == no_game_message()) message_box(NO_GAME);
    return 2;
  }
  const Options& o = *parsed;
  ModeResult result;
  // The order decides when several mode options are set. Audio recording makes no picture and
  // skips the size check.
  if (o.record_audio)
    result = record_audio(o, *o.record_audio);
  else if (o.rev_meter_sheet)
    result = rendering_mode(o, [&] { return rev_meter_sheet(o, *o.rev_meter_sheet); });
  else if (o.font_specimen)
    result = rendering_mode(o, [&] { return font_specimen(o, *o.font_specimen); });
  else if (o.shot)
    result = rendering_mode(o, [&] { return run_shot(o, o.shot->screen, o.shot->png); });
  else
    run_interactive(o);
  if (result) {
    kelv_data::say::lines(stderr, *result);
    return 1;
  }
  return 0;
}

}  // namespace kelvrun::main
