#pragma once
// The front end's screens, in their fixed order.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvrun {

enum class Screen : uint8_t {
  // clang-format off
  Main, Single, Track, Car, Options, Graphics, Sound, Controls, Personal, Statistics,
  PauseGfx, PauseSfx, PauseHud, PauseControls, PauseCam, Credits, Intro, LeagueMovie,
  Loading, Race, Pause, Results, Rankings, League, LeagueTable, LeagueLoad, LeagueResults,
  Replays, Analysis, Multi,
  // clang-format on
};

// One more than the last screen; the screen table lists exactly this many.
inline constexpr size_t SCREEN_COUNT = size_t(Screen::Multi) + 1;

// The screen names of the command line (small letters, in Screen order) and
// the value names used in messages ("Main", "PauseGfx", ...), both read from
// the screen table.
extern const std::array<std::string_view, SCREEN_COUNT> SCREEN_NAMES;
extern const std::array<std::string_view, SCREEN_COUNT> SCREEN_VALUE_NAMES;

// The screen of a command-line name, compared byte for byte.
inline std::optional<Screen> screen_from_name(std::string_view name) {
  for (size_t i = 0; i < SCREEN_COUNT; ++i)
    if (SCREEN_NAMES[i] == name) return Screen(i);
  return std::nullopt;
}

}  // namespace kelvrun
