#pragma once
// The modern league table: one division's standings of the league in play
// with a tab per division, and the card of the player's own league (status,
// ladder, next race, place, points, best lap, totals). Draws only; the
// division shown (Game::shown_division) is stepped by the front end's keys.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/glass/layout.hpp"
#include "kelvrun/menu_modern/league/load/league_load.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::menu_modern::league_table {

using menu_modern::Batch;
using menu_modern::Colour;
using menu_modern::MenuLayout;
using menu_modern::Rect;

/// The standings card and the league card.
inline constexpr Rect TABLE{62, 228, 776, 372};
inline constexpr Rect CARD{854, 228, 364, 372};
inline constexpr float TABLE_INNER = 774;
inline constexpr float CARD_INNER = 362;
/// Tab and card titles by division.
inline constexpr std::array<std::string_view, 4> NAMES = {"THE FINAL", "DIVISION 1", "DIVISION 2",
                                                          "DIVISION 3"};
/// What each division's table decides.
inline constexpr std::array<std::string_view, 4> RULES = {
    "ONE RACE · THE WINNER TAKES THE LEAGUE", "THE WINNER GOES TO THE FINAL · BOTTOM 2 GO DOWN",
    "TOP 2 GO UP · BOTTOM 2 GO DOWN", "TOP 2 GO UP"};
/// The columns of a division's rows and of the Final's two big rows.
inline const league_load::Cols COLS{46, 106, 17, 296, 430, 50, 40, 586.0f, 650, 80};
inline const league_load::Cols COLS_FINAL{84, 152, 24, 340, 470, 50, 40, 600.0f, 650, 80};

// The zone of a place: 1 up, 0 down, 2 none; the Final's second seat goes
// down.
uint32_t zone(size_t division, size_t place);

// The zone legend under a division's table (the Final's included).
std::vector<std::pair<std::string_view, Colour>> legend(size_t division);

// The header of the standings card: the shown division's rounds (on the
// player's division) or where the player races.
std::string header_text(size_t shown, const league::LeagueStatus& status);

// The card's subtitle: "DIVISION {}" or "THE FINAL", then the creation
// date unless it is 0.
std::string subtitle(const league::League& league, size_t division);
// "{} RACE(S) · {} LAP(S) IN ALL" and the season time when there is one.
std::string totals(const league::League& league);

// One run of the Final's paragraph.
struct Run {
  std::string text;
  bool highlighted = false;
};
// The paragraph under the Final's table for the player's division.
std::vector<Run> final_paragraph(const front::Game& game, const league::League& league,
                                 size_t player_division);
// A laid-out line: segments (text, highlighted) drawn one space apart.
using Line = std::vector<Run>;
// Lays the runs out in lines of at most `measure` design px.
std::vector<Line> lay_out(const Batch& batch, const MenuLayout& layout, std::span<const Run> runs,
                          float measure);

// The glass cards (canvas units): logo block, tab strip, table, card.
std::vector<Rect> glass_cards(const MenuLayout& layout);
void draw(const front::Game& game, Batch& batch, const MenuLayout& layout);
std::vector<front::ScreenLayer> draw_screen(const front::Game& game, uint32_t width,
                                            uint32_t height);

}  // namespace kelvrun::menu_modern::league_table
