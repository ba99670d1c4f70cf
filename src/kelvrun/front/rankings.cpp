// The hiscore tables as the Game reads them: the rankings view's table and
// the headless run's hiscores folder.

#include <algorithm>

#include "kelvrun/game/game.hpp"
#include "kelvrun/menu_modern/rankings.hpp"

namespace kelvrun::front {

namespace {

// The RANK_LAPS column of a lap count: the places of 1, 3, 5, 10, 15, 25.
size_t laps_column(uint32_t laps) {
  if (laps < 2) return 0;
  if (laps < 4) return 1;
  if (laps < 6) return 2;
  if (laps < 11) return 3;
  if (laps < 16) return 4;
  return 5;
}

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

std::pair<hiscore::HiscoreTable, hiscore::HiscoreTable> Game::load_hiscore_table(
    hiscore::Kind kind, std::string_view track_name, uint32_t laps, uint8_t difficulty) const {
  const std::string name = hiscore::file_name(kind, track_name, laps, difficulty);
  const uint32_t factor = default_factor(kind, laps);
  const auto dir = hiscores_override ? hiscores_override : hiscore::hiscores_dir(keep_data);
  return {hiscore::load(game_dir, dir, name, factor), hiscore::default_table(game_dir, factor)};
}

void Game::set_hiscores_dir(const std::filesystem::path& dir,
                            std::optional<std::string> player_name) {
  hiscores_override = dir;
  if (player_name) settings.player_name = std::move(*player_name);
}

void Game::enter_rankings() {
  const bool modern = modern_menus();
  rank_view.kind = kind == GameKind::QuickRace || kind == GameKind::LeagueRace ? 2 : 1;
  if (kind != GameKind::LeagueRace) {
    rank_view.track = tracks.empty() ? 0 : std::min(settings.track, tracks.size() - 1);
    rank_view.difficulty = settings.difficulty == 3 && !modern ? 0 : settings.difficulty;
    rank_view.laps = laps_column(settings.laps);
  }
  if (modern) {
    rank_view.style = 2;
    rank_view.division = 2;
  }
  load_rankings();
}

void Game::load_rankings() {
  if (rank_view.track >= tracks.size()) return;
  const hiscore::Kind kind = rank_view.kind < RANK_LEAGUE
                                 ? hiscore::Kind(rank_view.kind)
                                 : RANK_DIVISIONS[std::min<size_t>(rank_view.division, 2)];
  const uint32_t laps = RANK_LAPS[std::min<size_t>(rank_view.laps, RANK_LAPS.size() - 1)];
  rank_table =
      load_hiscore_table(kind, tracks[rank_view.track].name, laps, rank_view.difficulty).first;
  rank_cards = menu_modern::rankings::load_cards(*this);
}

}  // namespace kelvrun::front
