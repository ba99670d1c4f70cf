#pragma once
// The settings row list of the modern menus and the control each of its rows
// carries: a choice between step arrows, an on/off switch, a value bar, a
// pair of binding chips, a text field, a colour choice or an output device.
// Pages build their rows afresh every frame and hand them to draw_rows,
// which scrolls the list so that the cursor row stays in view; nothing is
// kept between frames.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kelvrun/glass/layout.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::menu_modern {

// `text` as it fits into `width` canvas units in the font and style (a text
// fits when its width less the style's spacing is within width): unchanged
// when it fits; else, keeping the end, the shortest loss of leading
// characters that fits, or, keeping the start, the longest start followed by
// ".." that fits; empty when nothing fits.
std::string fit_text(const Batch& batch, HudFont font, const TextStyle& style,
                     std::string_view text, float width, bool keep_end);

}  // namespace kelvrun::menu_modern

namespace kelvrun::menu_modern::pause_settings {

// One chip of a binding row: a glyph of the Glyphs font in its tint, or a
// key name ("-" when nothing is bound).
struct ChipGlyph {
  Colour tint{1, 1, 1, 1};
  char32_t code = 0;
  bool operator==(const ChipGlyph&) const = default;
};
struct ChipKey {
  std::string text;
  bool operator==(const ChipKey&) const = default;
};
using BindingChip = std::variant<ChipGlyph, ChipKey>;

// The controls of a row, one value per item row.
struct ChoiceControl {
  std::vector<std::string> options;  // at least one
  size_t index = 0;
  bool operator==(const ChoiceControl&) const = default;
};
struct SwitchControl {
  bool on = false;
  bool operator==(const SwitchControl&) const = default;
};
struct BarControl {
  std::string text;  // the value as shown
  float value = 0;   // 0..1; clamped when drawn
  bool operator==(const BarControl&) const = default;
};
struct BindingControl {
  BindingChip first, second;
  bool dim_second = false;  // the second chip is faded
  bool capture = false;     // a new binding is being captured for this row
  bool operator==(const BindingControl&) const = default;
};
struct TextControl {
  std::string text;
  size_t max = 0;  // the longest text allowed, characters
  bool editing = false;
  bool operator==(const TextControl&) const = default;
};
struct ColourControl {
  std::string name;
  bool left_dim = false, right_dim = false;
  std::array<uint8_t, 3> rgb{};
  bool operator==(const ColourControl&) const = default;
};
struct DeviceControl {
  std::string name;
  bool left_dim = false, right_dim = false;
  bool unavailable = false;
  bool dimmed = false;
  bool operator==(const DeviceControl&) const = default;
};
using RowControl = std::variant<ChoiceControl, SwitchControl, BarControl, BindingControl,
                                TextControl, ColourControl, DeviceControl>;

// One row of a settings list: an item (selectable) or a section caption.
struct RowItem {
  std::string label;  // shown upper-cased
  std::string help;   // shown by the page's info card
  RowControl control;
  float alpha = 1;  // 0.4 for a row whose setting has no effect
  bool operator==(const RowItem&) const = default;
};
struct RowCaption {
  std::string text;
  bool operator==(const RowCaption&) const = default;
};
using SettingsRow = std::variant<RowItem, RowCaption>;

// Design px.
inline constexpr float ROW_H = 36.0f;
inline constexpr float HEAD_H = 30.0f;
inline constexpr float LIST_H = 352.0f;
inline constexpr float CTL_W = 210.0f;
inline constexpr Rect ROWS_CARD{62.0f, 228.0f, 700.0f, 372.0f};
inline constexpr Rect INFO_CARD{782.0f, 228.0f, 436.0f, 372.0f};
/// The device row's control reaches this far left of the column's right end.
inline constexpr float DEVICE_W = 340.0f;

// The first row shown of rows of the given heights so that row `selected`
// is in a window `view` high: row 0 while everything fits or the selection's
// centred window would start above the list, else the fewest rows whose
// heights reach that window's top, never past the latest start from which
// the remaining rows fit.
size_t first_visible_row(std::span<const float> heights, size_t selected, float view);

// The row index of the cursor-th item (captions skipped), 0 without one.
size_t item_row(std::span<const SettingsRow> rows, size_t cursor);
// The number of items.
size_t item_count(std::span<const SettingsRow> rows);
// The cursor-th item, or none.
const RowItem* item_at(std::span<const SettingsRow> rows, size_t cursor);

// The text field's counter "{}/{}" (characters, not bytes) when max is 15
// or less.
std::optional<std::string> text_counter(std::string_view text, size_t max);
// Whether the text caret shows at t s: the first half of every second.
bool caret_visible(float t);

// The width of a binding chip of height h (canvas units).
float binding_chip_width(const Batch& batch, float scale, const BindingChip& chip, float h,
                         bool capture);
// One binding chip in the rectangle (x, centre y, w, h); column 0 the key
// chip, 1 the pad chip.
void draw_binding_chip(Batch& batch, const MenuLayout& layout, const BindingChip& chip,
                       std::array<float, 4> rect, uint32_t column, bool capture, float alpha,
                       bool selected);

// One control between x0 and x1 on the centre line y (canvas units).
void draw_row_control(const front::Game& game, Batch& batch, const MenuLayout& layout,
                      const RowControl& control, float x0, float x1, float y, bool selected,
                      float alpha);

// The row list in its glass card (design px, centred anchoring): rows
// `row_w` wide in a window `list_h` high, the cursor-th item highlighted.
void draw_rows(const front::Game& game, Batch& batch, const MenuLayout& layout, Rect card,
               float row_w, float list_h, std::span<const SettingsRow> rows, size_t cursor,
               float pulse);

}  // namespace kelvrun::menu_modern::pause_settings

namespace kelvrun::menu_modern::table {

// What visible_rows reads of a table: its row count, its panel (design px),
// the selected row, the first row's top inside the panel and the row height.
struct Table {
  size_t rows = 0;
  Rect rect{};
  size_t selected = 0;
  float rows_y = 0;
  float row_h = 0;
};

// The first shown row and how many rows show: rows of pitch row_h + 1 in a
// window of rect.h - rows_y.
std::pair<size_t, size_t> visible_rows(const Table& table);

}  // namespace kelvrun::menu_modern::table
