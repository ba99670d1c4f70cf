/*
 * Builds each panel afresh from the Game's settings, installed tables, road and league state, and
 * changes none of them. Rows are placed by position: car_info_lines takes the race panel and
 * overwrites two rows by index, so reordering the race rows would break it. Captions are string
 * literals, which keeps the string_view in each InfoLine valid after the function returns.
 */
#include "kelvrun/game/info_panels.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/race_setup.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/league/league.hpp"

namespace kelvrun::front {

namespace {

// Indexed by the numeric value of GameKind, so the order must follow that enum.
constexpr std::array<const char*, 5> MODE_NAMES = {"Single race", "League race", "Time attack",
                                                   "Knockout", "Ghostmode"};
// Indexed by the dial's cursor; "Quick race" in front puts each mode one place later than in
// MODE_NAMES.
constexpr std::array<const char*, 6> DIAL_ITEMS = {"Quick race",  "Single race", "League race",
                                                   "Time attack", "Knockout",    "Ghostmode"};
constexpr std::array<const char*, 4> DIFFICULTY_NAMES = {"Easy", "Medium", "Hard", "Beginner"};

// A stored value above 3 reads as "Beginner" instead of running off the table.
const char* difficulty_name(uint8_t d) {
  return DIFFICULTY_NAMES[std::min<size_t>(d, 3)];
}

const char* transmission(const Settings& s) {
  return s.manual ? "Manual" : "Automatic";
}

std::string track_name(const Game& g, size_t i) {
  return i < g.installed->tracks.size() ? g.installed->tracks[i].name : std::string();
}

}  // namespace

InfoPanel race_info_lines(const Game& g) {
  const bool ghost = g.kind == GameKind::Ghostmode && g.road->ghost_recording;
  size_t track = g.prefs->settings.track;
  // With a ghost recording, track, laps and catch-up come from it. If its track is not installed,
  // the track chosen in the settings stays.
  if (ghost) {
    if (auto found = g.track_index(g.road->ghost_recording->track)) track = *found;
  }
  const uint32_t d = track < g.installed->tracks.size() ? g.installed->tracks[track].division : 0;
  const uint32_t laps = ghost                          ? g.road->ghost_recording->laps
                        : g.kind == GameKind::Knockout ? KNOCKOUT_LAPS
                                                       : g.prefs->settings.laps;
  const bool catch_up = ghost ? g.road->ghost_recording->catch_up != 0 : g.prefs->settings.catchup;
  // The last two digits of the division code decide the class: 203 gives "Division 2", 215 gives
  // "Bonus".
  return {{{"Mode:", MODE_NAMES[size_t(g.kind)]},
           {"Track:", track_name(g, track)},
           {"Class:", d % 100 < 10 ? fmt::format("Division {}", d / 100) : std::string("Bonus")},
           {"Laps:", fmt::format("{}", laps)},
           {"Difficulty:", difficulty_name(g.prefs->settings.difficulty)},
           {"Catch-up:", catch_up ? "On" : "Off"}}};
}

InfoPanel car_info_lines(const Game& g) {
  InfoPanel p = race_info_lines(g);
  constexpr std::array<const char*, 5> CLASSES = {"", "Division 3", "Division 2", "Division 1",
                                                  "Final"};
  const uint32_t d = g.prefs->settings.car < g.installed->cars.size()
                         ? g.installed->cars[g.prefs->settings.car].division
                         : 0;
  // The hundreds of a car's code count upwards to the final: 100 gives "Division 3", 300 "Division
  // 1", 400 and above "Final", and below 100 an empty text.
  p[2] = {"Class:", CLASSES[std::min<uint32_t>(d / 100, 4)]};
  p[5] = {"Transmission:", transmission(g.prefs->settings)};
  return p;
}

InfoPanel single_race_lines(const Game& g) {
  // A cursor past the six dial items is shown as a single race; item 4 is Knockout, with its fixed
  // lap count.
  const size_t item = g.cursor;
  return {{{"Mode:", item <= 5 ? DIAL_ITEMS[item] : "Single race"},
           {"Car:", g.prefs->settings.car < g.installed->cars.size()
                        ? g.installed->cars[g.prefs->settings.car].name
                        : std::string()},
           {"Laps:", fmt::format("{}", item == 4 ? KNOCKOUT_LAPS : g.prefs->settings.laps)},
           {"Difficulty:", difficulty_name(g.prefs->settings.difficulty)},
           {"Transmission:", transmission(g.prefs->settings)},
           {"Track:", track_name(g, g.prefs->settings.track)}}};
}

std::optional<InfoPanel> league_info_lines(const Game& g) {
  if (g.league_play->league_cursor >= g.league_play->leagues.size()) return std::nullopt;
  const league::League& lg = g.league_play->leagues[g.league_play->league_cursor];
  const league::LeagueDriver* you = nullptr;
  size_t place = 0;
  for (size_t i = 0; i < lg.places.size() && !you; ++i)
    if (lg.places[i].human) you = &lg.places[i], place = i;
  // Places count from 0: 0 and 1 are division 0, 2 to 9 division 1, 10 to 17 division 2, the rest
  // division 3. A league without a human driver also shows 3.
  const size_t division = !you ? 3 : place < 2 ? 0 : place < 10 ? 1 : place < 18 ? 2 : 3;
  std::vector<uint32_t> codes;
  for (const TrackInfo& t : g.installed->tracks) codes.push_back(t.division);
  // The codes are in table order, so the results serve as indices for track_name. A race number
  // past the division's tracks shows its first one, and a division without tracks shows "-".
  const auto tracks = league::division_tracks(codes, division);
  std::string next = "-";
  if (!tracks.empty())
    next = track_name(g, lg.race_number < tracks.size() ? tracks[lg.race_number] : tracks[0]);
  return InfoPanel{{{"League:", lg.name},
                    {"Name:", you ? you->name : std::string()},
                    {"Division:", fmt::format("{}", division)},
                    {"Difficulty:", difficulty_name(g.prefs->settings.difficulty)},
                    {"Score:", fmt::format("{}", you ? you->points : 0)},
                    {"Track:", next}}};
}

}  // namespace kelvrun::front
