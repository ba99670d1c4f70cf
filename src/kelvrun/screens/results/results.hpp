#pragma once
// The modern results screen: a page of tabs (classification, laps, race
// chart, records, league) over the finished race's view. The tab, cursor
// and scroll live in the Game (results_state[0] the tab index,
// results_state[1] the laps scroll, results_view the hidden UI) and are read
// through clamps; the rows are rebuilt from the classification every frame.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kelv-sim/sheet.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/glass/layout.hpp"

namespace kelvrun::front {
struct Game;
}
namespace kelv_sim::session {
struct RaceCar;
}

namespace kelvrun::screens::results {

using menu_modern::Batch;
using menu_modern::MenuLayout;
using menu_modern::Rect;

// Tab codes.
inline constexpr uint8_t CLASSIFICATION = 0, LAPS = 1, RACE_CHART = 2, RECORDS = 3, LEAGUE = 4;
// The time of a driver without one.
inline constexpr std::string_view DASH = "--:--.---";
// The LAPS table's shared row height, design px.
inline constexpr float ROWS_H = 222;

// One driver's row of the results pages.
struct ResultRow {
  std::string short_name, name, car_name, picture_key;
  std::optional<uint32_t> points;  // absent in a time attack
  bool finished = false;
  uint32_t race_time = 0;  // ms
  std::optional<uint32_t> best_lap;
  std::optional<uint32_t> knocked_out;  // the lap
  size_t place = 0;                     // 0 the winner
  const kelv_sim::sheet::LapRow* laps = nullptr;
  uint32_t colour = 0;  // 0xRRGGBB
  bool player = false;
};

// The tab codes of the finished race, in display order (never empty).
std::vector<uint8_t> tabs(const front::Game& game);
// The code of the tab shown.
uint8_t current_tab(const front::Game& game);
// Up / Down inside the shown tab.
void scroll(front::Game& game, bool down);
// Left / Right: the shown driver on LAPS and RACE CHART.
void move_cursor(front::Game& game, bool next);
// Shows the LEAGUE tab when the race has it.
void open_league_tab(front::Game& game);

// The LAPS table's row pitch for a driver of `laps` completed laps.
float laps_pitch(size_t laps);
// The largest first row of the LAPS table.
size_t last_laps_scroll(size_t laps);

// The TIME text: own time, or with mode 1 the gap to the winner after the
// first row; the dash for a row that has not finished.
std::string time_text(bool mode, uint32_t winner, const ResultRow& row, bool first_row);
// "{:02}:{:02}.{:03}", or the dash without a time.
std::string lap_text(std::optional<uint32_t> ms);

// The rows of the first 8 classification lines.
std::vector<ResultRow> build_rows(std::span<const front::ClassRow> classification,
                                  std::span<const kelv_sim::session::RaceCar> cars,
                                  const front::Game& game, bool time_attack);

// The name broken at spaces into at most two lines of Glass 21 px within
// max_width canvas units (the second takes every remaining word).
std::vector<std::string> wrap_lines(const Batch& batch, const MenuLayout& layout,
                                    std::string_view text, float max_width);

// The record cards' design rectangles for n records.
std::vector<Rect> record_cards(size_t n);

// The status strip's path of the shown tab ("SINGLE RACE // RESULTS //
// CLASSIFICATION", "LEAGUE // FINAL RESULTS // DIVISION 2", ...).
std::string status_path(const front::Game& game);
// The title's subtitle: "{track} · {laps} LAPS · {difficulty}".
std::string subtitle(const front::Game& game);

// The canvas rectangles of the glass cards the race view frosts (at most
// FROST_CARDS): the logo block, the shown tab's panels and cards, the tab bar.
std::vector<Rect> glass_cards(const front::Game& game, const MenuLayout& layout);

// The whole UI into the batch.
void draw(const front::Game& game, Batch& batch, float px);
std::vector<front::ScreenLayer> draw_screen(const front::Game& game, uint32_t width,
                                            uint32_t height);

// "+1.234", "-0.500", "0.000": a signed gap in seconds.
std::string format_delta(int64_t ms);

// The widgets of the results pages.
// The line above a driver's details; right aligned: x is its right end.
void draw_driver_header(Batch& batch, const MenuLayout& layout, const ResultRow& row, size_t index,
                        size_t count, float x, float mid_y, bool right_aligned,
                        std::string subtitle);

}  // namespace kelvrun::screens::results
