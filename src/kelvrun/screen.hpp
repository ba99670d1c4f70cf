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

inline constexpr size_t SCREEN_COUNT = 30;

// The screen names of the command line (small letters, in Screen order).
inline constexpr std::array<std::string_view, SCREEN_COUNT> SCREEN_NAMES = {
    "main",        "single",        "track",         "car",        "options",  "graphics",
    "sound",       "controls",      "personal",      "statistics", "pausegfx", "pausesfx",
    "pausehud",    "pausecontrols", "pausecam",      "credits",    "intro",    "leaguemovie",
    "loading",     "race",          "pause",         "results",    "rankings", "league",
    "leaguetable", "leagueload",    "leagueresults", "replays",    "analysis", "multi",
};

// The value names used in messages ("Main", "PauseGfx", ...).
inline constexpr std::array<std::string_view, SCREEN_COUNT> SCREEN_VALUE_NAMES = {
    "Main",        "Single",        "Track",         "Car",        "Options",  "Graphics",
    "Sound",       "Controls",      "Personal",      "Statistics", "PauseGfx", "PauseSfx",
    "PauseHud",    "PauseControls", "PauseCam",      "Credits",    "Intro",    "LeagueMovie",
    "Loading",     "Race",          "Pause",         "Results",    "Rankings", "League",
    "LeagueTable", "LeagueLoad",    "LeagueResults", "Replays",    "Analysis", "Multi",
};

// The screen of a command-line name, compared byte for byte.
inline std::optional<Screen> screen_from_name(std::string_view name) {
  for (size_t i = 0; i < SCREEN_COUNT; ++i)
    if (SCREEN_NAMES[i] == name) return Screen(i);
  return std::nullopt;
}

}  // namespace kelvrun
