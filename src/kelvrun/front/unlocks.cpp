// Which tracks and cars the selection screens list and open, and the
// selection steps that respect those counts.

#include <algorithm>
#include <memory>

#include "kelv-sim/cheats.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/league/league.hpp"

namespace kelvrun::front {

// The result has three shapes: one mark of 1 per installed track when the player and team names
// switch the cheat on, the stored marks, or no value, which league_unlocked takes as no
// restriction.
std::optional<std::vector<uint8_t>> Game::league_unlocks() const {
  if (kelv_sim::cheats::unlocks_all(prefs->settings.player_name, prefs->settings.team_name))
    return std::vector<uint8_t>(installed->tracks.size(), 1);
  return unlock_marks;
}

namespace {

// The size test must come first: std::equal reads as many characters from b as a has. Only A to Z
// are folded.
bool same_ascii_ci(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto low = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return low(x) == low(y);
         });
}

}  // namespace

// Gives one mark per track, in table order, 1 where the track's name is in the comma-separated
// list. Pieces aren't trimmed, so a space after a comma becomes part of the name.
std::vector<uint8_t> locked_track_marks(const std::vector<TrackInfo>& tracks,
                                        std::string_view names) {
  std::vector<std::string_view> pieces;
  for (size_t start = 0;;) {
    const size_t comma = names.find(',', start);
    const auto piece = names.substr(start, comma == std::string_view::npos ? comma : comma - start);
    // The exact lower-case word "none" locks nothing; "none,X" still locks X.
    if (piece != "none") pieces.push_back(piece);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  std::vector<uint8_t> marks;
  marks.reserve(tracks.size());
  for (const TrackInfo& t : tracks)
    marks.push_back(std::any_of(pieces.begin(), pieces.end(),
                                [&](std::string_view p) { return same_ascii_ci(p, t.name); }));
  return marks;
}

// Opening is a prefix of the track table, so the first locked track closes all those after it:
// with 6 open and track 2 locked, 2 stay open. The listed count is unchanged.
Unlocks Game::unlocked() const {
  Unlocks u = league_unlocked();
  for (size_t i = 0; i < locked_tracks.size() && i < u.open_tracks; ++i)
    if (locked_tracks[i]) u.open_tracks = i;
  return u;
}

Unlocks Game::league_unlocked() const {
  std::vector<uint32_t> codes, car_codes;
  for (const TrackInfo& t : installed->tracks) codes.push_back(t.division);
  for (const CarInfo& c : installed->cars) car_codes.push_back(c.division);
  const auto marks = league_unlocks();
  // This count becomes an index bound in car_row_step, so it keeps bonus cars out only where they
  // follow the regular ones in the table.
  const size_t regular_cars = size_t(std::count_if(
      car_codes.begin(), car_codes.end(), [](uint32_t c) { return !league::is_bonus(c); }));
  if (!marks) {
    if (kind == GameKind::LeagueRace)
      return {installed->tracks.size(), installed->tracks.size(), regular_cars, regular_cars};
    return {installed->tracks.size(), installed->tracks.size(), installed->cars.size(),
            installed->cars.size()};
  }
  // A span of bool needs contiguous bools, which std::vector<bool> doesn't provide. Only a mark of
  // exactly 1 counts as open.
  const auto open = std::make_unique<bool[]>(marks->size());
  for (size_t i = 0; i < marks->size(); ++i) open[i] = (*marks)[i] == 1;
  const league::UnlockCounts u =
      league::division_unlocks(codes, std::span<const bool>(open.get(), marks->size()), car_codes);
  // A league race lists and opens every track whatever the marks say; they limit just the cars.
  if (kind == GameKind::LeagueRace)
    return {installed->tracks.size(), installed->tracks.size(), regular_cars,
            std::min(regular_cars, u.cars_open)};
  return {u.tracks_listed, u.tracks_open, u.cars_listed, u.cars_open};
}

void Game::clamp_to_unlocked() {
  const Unlocks u = unlocked();
  // With nothing open the selection stays put, as 0 - 1 would wrap to a huge index. Laps change
  // only when the track is moved.
  if (u.open_tracks > 0 && prefs->settings.track >= u.open_tracks) {
    prefs->settings.track = u.open_tracks - 1;
    if (prefs->settings.track < installed->tracks.size())
      prefs->settings.laps = installed->tracks[prefs->settings.track].laps;
  }
  if (u.open_cars > 0 && prefs->settings.car >= u.open_cars) prefs->settings.car = u.open_cars - 1;
}

void Game::step_track(int64_t step) {
  const Unlocks u = unlocked();
  // The bound is the listed count, so the selection can rest on a track that is listed but not
  // open. An empty list gives last = 0, keeping the clamp range valid.
  const int64_t last = int64_t(std::max<size_t>(u.tracks, 1)) - 1;
  const auto old = prefs->settings.track;
  prefs->settings.track = size_t(std::clamp<int64_t>(int64_t(old) + step, 0, last));
  if (prefs->settings.track == old) menu_sound = sound::SELECT_ERROR;
  if (prefs->settings.track < installed->tracks.size())
    prefs->settings.laps = installed->tracks[prefs->settings.track].laps;
}

void Game::car_row_step(bool right) {
  switch (cursor) {
    case 0: {
      const Unlocks u = unlocked();
      const int64_t last = int64_t(std::max<size_t>(u.cars, 1)) - 1;
      // Saved before the step, since the comparison below detects a stop at either end by it.
      menu->previous_car = prefs->settings.car;
      prefs->settings.car =
          size_t(std::clamp<int64_t>(int64_t(prefs->settings.car) + (right ? 1 : -1), 0, last));
      if (prefs->settings.car == menu->previous_car) menu_sound = sound::SELECT_ERROR;
      break;
    }
    case 1:
      prefs->settings.manual = !prefs->settings.manual;
      break;
    case 2: {
      // Without horns the modulo below would divide by zero.
      if (installed->horns.empty()) break;
      const size_t n = installed->horns.size();
      // Horns wrap round, unlike cars. Adding n before subtracting 1 avoids unsigned wrap: with 4
      // horns, left from 0 gives 3.
      prefs->settings.horn =
          right ? (prefs->settings.horn + 1) % n : (prefs->settings.horn % n + n - 1) % n;
      if (modern_menus()) {
        menu_sounds.push_back({3, uint32_t(prefs->settings.horn)});
        menu->horn_changed_at = anim_time;
      }
      break;
    }
    case 3:
      prefs->settings.record_race = !prefs->settings.record_race;
      break;
    default:
      prefs->settings.ghost_car = !prefs->settings.ghost_car;
      break;
  }
}

}  // namespace kelvrun::front
