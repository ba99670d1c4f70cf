#pragma once
// The lap analysis screen: two laps side by side (A in ice blue, B in gold)
// with a map card, a chart card, the lap picker, the notice box and the drop
// target; and its key handler. Drawing reads the Game's AnalysisData only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kelvrun/controls/controls.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/glass/layout.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::menu_modern::analysis {

using analysis_data::AnalysisNotice;
using analysis_data::AnalysisSide;
using analysis_data::CompareLap;
using analysis_data::LapRow;

/// Side colours: A ice, B gold.
inline constexpr std::array<uint32_t, 2> SIDE_COL = {0x8fd0ff, 0xffd54a};
inline constexpr std::array<std::string_view, 2> KEY = {"A", "B"};
inline constexpr uint32_t TIE = 0xe6f6ff;
/// Rows the picker shows at once.
inline constexpr size_t PICK_ROWS = 9;
/// Grid points Q and E move the chart cursor.
inline constexpr size_t CURSOR_STEP = 8;

struct NoticeSpan {
  std::string text;
  bool highlighted = false;
  bool operator==(const NoticeSpan&) const = default;
};
struct NoticeButton {
  char32_t icon = 0;
  std::string label;
  bool operator==(const NoticeButton&) const = default;
};

// "no lap" without a value; "{}.{:03}" up to 59,999 ms; else "{}:{:02}.{:03}".
std::string lap_time_text(std::optional<uint32_t> ms);
std::vector<NoticeSpan> notice_spans(const AnalysisNotice& notice);
std::vector<NoticeButton> notice_buttons(const AnalysisNotice& notice);
// "GHOST", "RACE REPLAY" or "DEMO · L{}".
std::string kind_text(const CompareLap& lap);
// The first row of the side's recording (and car, for an analysed row).
std::optional<size_t> find_row(std::span<const LapRow> rows, const AnalysisSide& side);
// The picker's first shown entry for R rows (plus the browse row) and cursor c.
size_t picker_first(size_t rows, size_t cursor);

// One key on the analysis screen; sets the Game's pending menu sound
// (front::sound::NONE when the key is not handled).
void handle_key(front::Game& game, controls::KeyCode key);

// ---- drawing ----

// The whole screen into the foreground batch.
void draw(const MenuLayout& layout, const front::Game& game, Batch& batch);
// The screen's layers (backdrop, 3D menu view, foreground).
std::vector<front::ScreenLayer> draw_screen(front::Game& game, uint32_t width, uint32_t height);
// The side's key badge (22 x 22 design units at design (x, y)).
void draw_side_key(Batch& batch, const MenuLayout& layout, uint8_t side, float x, float y,
                   bool outline);

// A closed polygon's cumulative edge lengths (n + 1 values).
std::vector<float> cumulative_lengths(std::span<const Point> points);
// The point that far along the closed polygon.
Point point_at_length(std::span<const Point> points, std::span<const float> lengths, float l);
// Appends the corners whose cumulative length lies strictly between a and b.
void points_in_window(std::span<const Point> points, std::span<const float> lengths, float a,
                      float b, std::vector<Point>& out);
// A dashed closed outline whose dashes and gaps fill the perimeter exactly.
void dashed_outline(Mesh& mesh, std::span<const Point> points, float dash, float gap, float width,
                    Colour colour, float feather);

// The outline's point at distance d (x, z, height) and its stretch a..b.
std::array<float, 3> outline_point(const kelv_sim::race::TrackAnalysis& outline, float d);
std::vector<std::array<float, 3>> outline_stretch(const kelv_sim::race::TrackAnalysis& outline,
                                                  float a, float b);

// The map card (middle) and the chart card (bottom).
void draw_map_card(Batch& batch, const MenuLayout& layout, const front::Game& game);
void draw_chart_card(Batch& batch, const MenuLayout& layout, const front::Game& game);
// The lap picker over the cards.
void draw_picker(Batch& batch, const MenuLayout& layout, const front::Game& game);

}  // namespace kelvrun::menu_modern::analysis
