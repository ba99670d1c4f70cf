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

// A screen's names: the command line's (small letters) and the messages'
// ("Main", "PauseGfx", ...).
struct ScreenName {
  std::string_view name;
  std::string_view value_name;
};

// The names of every screen, in Screen order. They need none of the front end,
// so the command line's parser reads them on its own.
inline constexpr std::array<ScreenName, SCREEN_COUNT> SCREEN_NAMING = {{
    {"main", "Main"},
    {"single", "Single"},
    {"track", "Track"},
    {"car", "Car"},
    {"options", "Options"},
    {"graphics", "Graphics"},
    {"sound", "Sound"},
    {"controls", "Controls"},
    {"personal", "Personal"},
    {"statistics", "Statistics"},
    {"pausegfx", "PauseGfx"},
    {"pausesfx", "PauseSfx"},
    {"pausehud", "PauseHud"},
    {"pausecontrols", "PauseControls"},
    {"pausecam", "PauseCam"},
    {"credits", "Credits"},
    {"intro", "Intro"},
    {"leaguemovie", "LeagueMovie"},
    {"loading", "Loading"},
    {"race", "Race"},
    {"pause", "Pause"},
    {"results", "Results"},
    {"rankings", "Rankings"},
    {"league", "League"},
    {"leaguetable", "LeagueTable"},
    {"leagueload", "LeagueLoad"},
    {"leagueresults", "LeagueResults"},
    {"replays", "Replays"},
    {"analysis", "Analysis"},
    {"multi", "Multi"},
}};

namespace detail {

template <std::string_view ScreenName::*Field>
constexpr std::array<std::string_view, SCREEN_COUNT> screen_names() {
  std::array<std::string_view, SCREEN_COUNT> out{};
  for (size_t i = 0; i < SCREEN_COUNT; ++i) out[i] = SCREEN_NAMING[i].*Field;
  return out;
}

constexpr char small(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The command-line name is the value name in small letters.
constexpr bool names_match() {
  for (const ScreenName& n : SCREEN_NAMING) {
    if (n.name.empty() || n.name.size() != n.value_name.size()) return false;
    for (size_t i = 0; i < n.name.size(); ++i)
      if (n.name[i] != small(n.value_name[i]) || small(n.name[i]) != n.name[i]) return false;
  }
  return true;
}

constexpr bool names_differ() {
  for (size_t i = 0; i < SCREEN_COUNT; ++i)
    for (size_t j = i + 1; j < SCREEN_COUNT; ++j)
      if (SCREEN_NAMING[i].name == SCREEN_NAMING[j].name) return false;
  return true;
}

static_assert(names_match(), "a screen's command-line name is its value name in small letters");
static_assert(names_differ(), "no two screens share a name");

}  // namespace detail

inline constexpr std::array<std::string_view, SCREEN_COUNT> SCREEN_NAMES =
    detail::screen_names<&ScreenName::name>();
inline constexpr std::array<std::string_view, SCREEN_COUNT> SCREEN_VALUE_NAMES =
    detail::screen_names<&ScreenName::value_name>();

// The screen of a command-line name, compared byte for byte.
inline std::optional<Screen> screen_from_name(std::string_view name) {
  for (size_t i = 0; i < SCREEN_COUNT; ++i)
    if (SCREEN_NAMES[i] == name) return Screen(i);
  return std::nullopt;
}

}  // namespace kelvrun
