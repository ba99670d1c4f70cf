#pragma once
// The rankings screen: its choices, the table they show and the modern
// menus' summary cards.
//
// One of the parts the Game owns (Game::rankings); main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "kelvrun/game/screen_models.hpp"
#include "kelvrun/hiscore.hpp"

namespace kelvrun::front {

// The rankings screen's choices.
struct RankView {
  uint8_t kind = 2;        // 0 BestLap, 1 BestRace, 2 SingleRace, RANK_LEAGUE the league view
  size_t track = 0;        // track index
  size_t division = 0;     // index into RANK_DIVISIONS
  size_t laps = 1;         // index into RANK_LAPS
  uint8_t difficulty = 1;  // difficulty byte
  uint8_t style = 1;       // 2 in the modern menus
};
inline constexpr uint8_t RANK_LEAGUE = 3;
inline constexpr std::array<uint32_t, 6> RANK_LAPS = {1, 3, 5, 10, 15, 25};
inline constexpr std::array<hiscore::Kind, 3> RANK_DIVISIONS = {
    hiscore::Kind::LeagueDiv3, hiscore::Kind::LeagueDiv23, hiscore::Kind::LeagueTotal};

struct Rankings {
  RankView rank_view;
  std::optional<hiscore::HiscoreTable> rank_table;
  // One summary per circuit (three on the league tab) in the modern menus.
  std::vector<RankCard> rank_cards;
};

}  // namespace kelvrun::front
