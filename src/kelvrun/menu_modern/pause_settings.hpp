#pragma once
// The settings pages of the modern menus: the graphics, camera, HUD, sound
// and controls pages of the pause menu and the bodies of the Graphics, Sound
// and Controls screens. Each frame a page builds its rows from the Game,
// draws them as a row list in the rows card and tells about the selected row
// in the info card (icon, name, position, help and a value panel, the HUD
// preview or the output list). Reads the Game only.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kelvrun/game/option_rows.hpp"
#include "kelvrun/game/settings.hpp"
#include "kelvrun/glass/layout.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/row_controls.hpp"
#include "kelvrun/screen.hpp"

namespace kelvview::drive {
struct Session;
}

namespace kelvrun::menu_modern::pause_settings {

// The state chip of a sound output, its right edge at right_x and its middle
// at centre_y: "IN USE" or "UNAVAILABLE". Returns its width.
float draw_output_state(Batch& batch, const MenuLayout& layout, bool unavailable, float right_x,
                        float centre_y);

// One option before it becomes a row: its label (with the option table's
// trailing colon), value, help text and opacity.
using OptionValue = std::variant<front::OptionRowView::Choice, front::OptionRowView::Slider,
                                 front::OptionRowView::Switch>;
struct OptionView {
  std::string label;
  OptionValue value{front::OptionRowView::Switch{}};
  std::string help;
  float alpha = 1;
};

// The row of an option: the label without trailing colons, Off/On choices
// and toggles as switches, texts as bars, other choices with trimmed words.
RowItem make_row(const OptionView& view, std::string_view help);
std::vector<SettingsRow> rows_from_options(std::span<const OptionView> views);
// Each text without spaces, '<' and '>' at either end.
std::vector<std::string> trimmed_labels(std::span<const std::string> texts);

// ---- graphics, camera and HUD pages ----
std::vector<std::string> monitor_names(const front::Game& game);
std::vector<std::string> resolution_names(std::span<const front::Resolution> sizes);
// The rows of the graphics, pausegfx, pausecam or pausehud page; `fit` is the
// scale the HUD is drawn at in the race (none outside a race).
std::vector<SettingsRow> gfx_page_rows(const front::Game& game, Screen screen,
                                       std::optional<float> fit);
// The GfxRow of each item of those rows, in order.
std::vector<front::GfxRow> gfx_page_items(const front::Game& game, Screen screen);

// The pieces of the HUD preview, 1280 x 720 units, and their labels.
struct HudPiece {
  float x, y, w, h;
  std::string_view label;
};
inline constexpr std::array<HudPiece, 11> HUD_PIECES = {{
    {28, 18, 316, 212, "SPEED"},
    {1008, 22, 236, 38, "TOTAL"},
    {1008, 64, 236, 38, "LAP TIME"},
    {1008, 106, 236, 38, "BEST"},
    {1124, 216, 120, 54, "LAP"},
    {1124, 154, 120, 54, "POS"},
    {1051, 495, 184, 180, "MAP"},
    {520, 470, 240, 120, "ARROWS"},
    {540, 236, 200, 34, "NAMES"},
    {36, 590, 250, 94, "SPLITS"},
    {540, 40, 200, 56, "LAP TIMES"},
}};
// The preview's thumbnail below the rule r: design px from the info card's
// top-left (16:9, at most 209 high, centred in the card).
Rect hud_thumbnail(float rule);
// Bit i: piece i lit by the row.
uint32_t hud_lit(front::GfxRow row);
// Bit i: piece i shown by the settings.
uint32_t hud_pieces_shown(const front::Settings& settings);
// The six piece switches (Speed and revs .. Position) as the HUD draws them.
std::array<bool, 6> hud_piece_switches(const front::Settings& settings);

// ---- sound page ----
std::vector<OptionView> sound_rows(const front::Game& game);
std::vector<std::string> track_names(std::span<const uint32_t> numbers);
// The options at the positions, in their order; each position taken once.
std::vector<OptionView> sound_item(std::span<const OptionView> options,
                                   std::span<const size_t> positions);

// The outputs list's first shown entry of n with the selected one k (the
// selection third from the top where the list allows) and its counter
// "{}-{} OF {}" when n is 7 or more.
std::pair<size_t, std::optional<std::string>> output_window(size_t n, size_t k);

// ---- controls page ----
std::vector<std::string> layout_names(std::span<const controls::ControlLayout> layouts);
// The help of every task row.
std::string binding_help(const front::Game& game);
std::vector<SettingsRow> task_rows(const front::Game& game);
std::vector<SettingsRow> controls_rows(const front::Game& game);

// The rows of the current screen's page; empty without one.
// The HUD page's Scale help names the fitted scale on a canvas canvas_w wide
// when a race is given.
std::vector<SettingsRow> page_rows(const front::Game& game, const kelvview::drive::Session* race,
                                   float canvas_w);

// The page's icon, title and whether the NOT APPLIED chip can show.
struct PageInfo {
  char32_t icon = 0;
  std::string title;
};
PageInfo page_info(const front::Game& game);

// The position line of the info card: "{}{} · {} OF {}".
std::string position_line(std::span<const SettingsRow> rows, std::string_view title, size_t cursor);
// The info card's rule y below its top (design px).
float rule_y(size_t help_lines, Screen screen, const RowControl& control);

// One option chip of the value panel at its top-left corner (canvas units).
void draw_option_chip(Batch& batch, const MenuLayout& layout, std::string_view text, float x,
                      float y, bool selected);

// The whole page: rows, info card and the NOT APPLIED chip. True when the
// selected row is a binding row.
bool draw(const front::Game& game, Batch& batch, const MenuLayout& layout,
          const kelvview::drive::Session* race, float pulse);

// The hint items of a settings page on `screen` (b: a binding row is selected).
std::vector<HintItem> page_hints(Screen screen, bool binding);
// The page and its hint bar (no race view).
void draw_hints(const front::Game& game, Batch& batch, const MenuLayout& layout, float pulse);

}  // namespace kelvrun::menu_modern::pause_settings

namespace kelvrun::menu_modern {

// One key of a compact hint item, with its own prompt family.
struct CompactKey {
  PromptFamily family;
  HintKey key;
  bool operator==(const CompactKey&) const = default;
};
// One hint item whose keys come from different families, centred at the
// hint line (design y 626).
void draw_hint_bar_compact(Batch& batch, const MenuLayout& layout, std::span<const CompactKey> keys,
                           std::string_view label);
// The keys of the capture hint: the keyboard's Esc and the menu button of
// the PlayStation-style pad when that family is in use, else the Xbox-style.
std::array<CompactKey, 2> capture_keys(PromptFamily family);
// The hint shown while a binding is captured: Esc and the pad's menu button.
void draw_capture_hint(const front::Game& game, Batch& batch, const MenuLayout& layout);

}  // namespace kelvrun::menu_modern
