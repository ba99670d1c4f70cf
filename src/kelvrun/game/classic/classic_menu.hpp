#pragma once
// The small drawing routines of the classic menus: the slide phase, the roll
// of a focused item, the dial layouts, stepping arrows, tab rows, scrolling
// lists, the colour strip and times. Everything draws on the 640 x 400 menu
// canvas in FONT1 or menu sprites and only appends to the frame's Batch.
// The sprite-at-a-slot routines are members of the Game (game/game.hpp).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/game/installed.hpp"
#include "kelvrun/screen.hpp"
#include "kelvview/render/frame.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {

struct Game;

// The classic menu colours; FONT1 colour numbers 1 to 5 name them.
inline constexpr std::array<kelvview::ui::Colour, 5> MENU_PALETTE = {{
    {1.0f, 100.0f / 255.0f, 0.0f, 1.0f},
    {1.0f, 1.0f, 1.0f, 1.0f},
    {96.0f / 255.0f, 96.0f / 255.0f, 192.0f / 255.0f, 1.0f},
    {186.0f / 255.0f, 186.0f / 255.0f, 248.0f / 255.0f, 1.0f},
    {0.0f, 0.0f, 0.0f, 1.0f},
}};
inline constexpr uint32_t MENU_ORANGE = 1;  // values
inline constexpr uint32_t MENU_WHITE = 2;
inline constexpr uint32_t MENU_BLUE = 3;  // labels
inline constexpr uint32_t MENU_LAVENDER = 4;
inline constexpr uint32_t MENU_BLACK = 5;
// The palette entry of a colour number 1..5 (out of range: orange).
kelvview::ui::Colour menu_colour(uint32_t number);

// The menu font's stepping arrows, characters U+0087 and U+0088 (texts are
// UTF-8: a lone byte 0x87 would decode as U+FFFD, the font's last glyph).
inline constexpr std::string_view ARROW_LEFT = "\xC2\x87";
inline constexpr std::string_view ARROW_RIGHT = "\xC2\x88";

// Where a dial screen's pieces sit in Data/sprpos.dta.
struct DialLayout {
  uint32_t set, title, screen_box, msel, first;
  std::optional<uint32_t> info;
  bool operator==(const DialLayout&) const = default;
};
inline constexpr uint32_t SINGLE_SET = 10;
inline constexpr uint32_t OPTIONS_SET = 7;
inline constexpr uint32_t LEAGUE_SET = 12;
inline constexpr DialLayout MAIN_DIAL{0, 5, 2, 3, 6, std::nullopt};
inline constexpr DialLayout SINGLE_DIAL{SINGLE_SET, 4, 2, 3, 5, 10};
inline constexpr DialLayout LEAGUE_DIAL{LEAGUE_SET, 5, 2, 3, 6, 11};
inline constexpr DialLayout OPTIONS_DIAL{OPTIONS_SET, 2, 3, 4, 5, std::nullopt};
DialLayout dial_layout(Screen screen);

inline constexpr std::string_view KNOCKOUT_LABEL = "tknoc";  // no sprite: drawn as text
inline constexpr std::array<std::string_view, 5> MAIN_ITEMS = {"tone", "tmul", "tran", "topt",
                                                               "tcre"};
inline constexpr std::array<std::string_view, 6> SINGLE_ITEMS = {"tquic", "tsing",        "tleag",
                                                                 "tatta", KNOCKOUT_LABEL, "tghos"};
inline constexpr std::array<std::string_view, 4> OPTION_ITEMS = {"tpers", "tgro", "tcon", "tso"};

// The frame of a focused item, 1..7 on a 0.53 s cycle from the screen's
// opening: 1, rolling up to 7 in 50 ms, holding, rolling back.
uint32_t roll_frame(float screen_time);

// The first line a list of n lines shows with the cursor on line `cursor`.
size_t scroll_first(size_t n, size_t cursor, size_t rows);

// The blinking arrows on both sides of a value of `width` centred on x; each
// shows for 128 ms in turn.
void draw_step_arrows(float time, kelvview::ui::Batch& batch, float x, float y, float width,
                      bool left, bool right);
// Labels in a row from x; the selected one black on a bar. colour: palette
// entry 0..4.
void draw_tab_row(kelvview::ui::Batch& batch, std::span<const std::string_view> labels,
                  size_t selected, float x, float y, size_t colour, bool enabled);
// At most `rows` lines from scroll_first, 15 units apart; the cursor line
// black on a bar.
void draw_scroll_list(kelvview::ui::Batch& batch, std::span<const std::string> lines, size_t cursor,
                      float x, float y, size_t rows, size_t colour);
// A time in three right-aligned pieces ending at x + 80, 104 and 124; colour
// number 1..5.
void draw_time(kelvview::ui::Batch& batch, uint32_t ms, float x, float y, uint32_t colour);

// The index of the strip cell nearest to `rgb` (least sum of squared channel
// differences; the first of equals).
size_t nearest_strip_cell(std::span<const StripRgb, STRIP_CELLS> strip, StripRgb rgb);
// A frame and swatch of `rgb` at (x, y), then the 32 cells from
// x + 44, the nearest one framed; the frame white when selected, else orange.
void draw_palette_colour(kelvview::ui::Batch& batch, std::span<const StripRgb, STRIP_CELLS> strip,
                         StripRgb rgb, float x, float y, bool selected);

// Appends a car's four wheels after its body: mesh car * 5 + first + i + 1,
// matrix body * translate(wheel i), both column-major.
void push_wheel_instances(std::vector<kelvview::render::Instance>& out,
                          std::span<const std::array<float, 3>, 4> wheels, uint32_t car,
                          uint32_t first, const kelvview::render::Mat4& body);

// A rectangle of the 640 x 400 menu canvas in window pixels (left, top,
// width, height): stretched to the window, or scaled by the smaller ratio
// and centred when the menu picture keeps its shape.
std::array<float, 4> menu_box_in_window(std::array<float, 4> box, float width, float height,
                                        bool stretch);

// A text in the classic font's characters: U+00B7 becomes "-", the rest of
// Latin-1 stays, everything above it becomes "?".
std::string latin1_fold(std::string_view text);
// The source rows of a flip-counter column at roll position v: the frame
// strip's and the digit strip's.
std::array<uint32_t, 2> flip_rows(float v);

// A text on a highlight bar (x - 4, y - 1, width + 8, 12).
void on_bar(kelvview::ui::Batch& batch, std::string_view text, float x, float y,
            kelvview::ui::Colour bar, kelvview::ui::Colour ink);

}  // namespace kelvrun::front
