#pragma once
// The leagues on disk, the one in play, its last race's outcome and the
// league screens' dialog and typed name.
//
// One of the parts the Game owns (Game::league_play); main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/league/league.hpp"

namespace kelvrun::front {

struct LeaguePlay {
  size_t shown_division = 3;  // the league table's division
  bool league_to_main = false;
  bool standings_after_movie = false;
  std::vector<league::League> leagues;
  size_t league_cursor = 0;                             // the league in play
  std::optional<league::LeagueOutcome> league_outcome;  // of the last league race
  std::vector<league::DivisionRow> division_results;    // the player's division after it
  std::shared_ptr<std::jthread> league_writer;          // the running save, joined when released
  LeagueDialog league_dialog;
  std::string league_name;  // the league name being typed
};

}  // namespace kelvrun::front
