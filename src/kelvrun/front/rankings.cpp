// The hiscore tables as the Game reads them: the rankings view's table and
// the headless run's hiscores folder.

#include <algorithm>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/rankings_state.hpp"
#include "kelvrun/menu_modern/rankings.hpp"

namespace kelvrun::front {

namespace {

// The RANK_LAPS column of a lap count: the places of 1, 3, 5, 10, 15, 25.
size_t laps_column(uint32_t laps) {
  // Counts between two columns go to one of their neighbours: 7 laps fails the test for 6 but
  // passes the one for 11, so it gives index 3, the 10-lap column. Zero shares the first column,
  // and 16 or more falls to the last.
  if (laps < 2) return 0;
  if (laps < 4) return 1;
  if (laps < 6) return 2;
  if (laps < 11) return 3;
  if (laps < 16) return 4;
  return 5;
}

// Whole-race kinds scale with the lap count, while a best lap counts as one lap whatever the race
// length.
uint32_t default_factor(hiscore::Kind kind, uint32_t laps) {
  switch (kind) {
    case hiscore::Kind::BestLap:
      return 1;
    case hiscore::Kind::BestRace:
    case hiscore::Kind::SingleRace:
      return laps;
    default:
      return 100;
  }
}

}  // namespace

// The first table is the one loaded by name, the second the defaults; both get the same factor, so
// they stay comparable.
std::pair<hiscore::HiscoreTable, hiscore::HiscoreTable> Game::load_hiscore_table(
    hiscore::Kind kind, std::string_view track_name, uint32_t laps, uint8_t difficulty) const {
  const std::string name = hiscore::file_name(kind, track_name, laps, difficulty);
  const uint32_t factor = default_factor(kind, laps);
  // A folder set through set_hiscores_dir wins over the one derived from keep_data.
  const auto dir = headless->hiscores_override ? headless->hiscores_override
                                               : hiscore::hiscores_dir(prefs->keep_data);
  return {hiscore::load(installed->game_dir, dir, name, factor),
          hiscore::default_table(installed->game_dir, factor)};
}

void Game::set_hiscores_dir(const std::filesystem::path& dir,
                            std::optional<std::string> player_name) {
  headless->hiscores_override = dir;
  if (player_name) prefs->settings.player_name = std::move(*player_name);
}

void Game::enter_rankings() {
  const bool modern = modern_menus();
  rankings->rank_view.kind = kind == GameKind::QuickRace || kind == GameKind::LeagueRace ? 2 : 1;
  // A league race keeps the track, difficulty and laps already in rank_view.
  if (kind != GameKind::LeagueRace) {
    // The empty check must come first, as size() - 1 would wrap around on an unsigned zero.
    rankings->rank_view.track = installed->tracks.empty()
                                    ? 0
                                    : std::min(prefs->settings.track, installed->tracks.size() - 1);
    rankings->rank_view.difficulty =
        prefs->settings.difficulty == 3 && !modern ? 0 : prefs->settings.difficulty;
    rankings->rank_view.laps = laps_column(prefs->settings.laps);
  }
  if (modern) {
    rankings->rank_view.style = 2;
    rankings->rank_view.division = 2;
  }
  // Comes last because it reads the rank_view fields set above.
  load_rankings();
}

void Game::load_rankings() {
  // Leaves the previous table and cards in place.
  if (rankings->rank_view.track >= installed->tracks.size()) return;
  const hiscore::Kind kind =
      rankings->rank_view.kind < RANK_LEAGUE
          ? hiscore::Kind(rankings->rank_view.kind)
          : RANK_DIVISIONS[std::min<size_t>(rankings->rank_view.division, 2)];
  // rank_view.laps is a column index, not a lap count, so a 7-lap setting reads the 10-lap table.
  const uint32_t laps = RANK_LAPS[std::min<size_t>(rankings->rank_view.laps, RANK_LAPS.size() - 1)];
  rankings->rank_table = load_hiscore_table(kind, installed->tracks[rankings->rank_view.track].name,
                                            laps, rankings->rank_view.difficulty)
                             .first;
  rankings->rank_cards = menu_modern::rankings::load_cards(*this);
}

}  // namespace kelvrun::front
