#pragma once
// What an option row shows: its caption and its value as a choice among
// words, a slider or a switch, in the modern and the classic wording; and the
// help lines under an option page. Nothing here draws. The views are small
// owned values built anew each frame.

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kelvrun/game/option_steps.hpp"
#include "kelvrun/game/settings.hpp"
#include "kelvrun/glass/menu_text.hpp"

namespace kelvrun::front {

struct Game;

struct OptionRowView {
  struct Choice {
    std::vector<std::string> words;
    size_t index = 0;
    bool operator==(const Choice&) const = default;
  };
  struct Slider {
    std::string text;
    float level = 0.0f;  // meant to lie in 0..1
    bool operator==(const Slider&) const = default;
  };
  struct Switch {
    bool on = false;
    bool operator==(const Switch&) const = default;
  };
  using Value = std::variant<Choice, Slider, Switch>;
  std::string caption;  // ends in a colon
  Value value;
  bool operator==(const OptionRowView&) const = default;
};

// The choice among words (a range of anything a string is made from) with
// the one at index picked.
template <typename Words>
OptionRowView::Choice choice(const Words& words, size_t index) {
  OptionRowView::Choice c;
  for (const auto& w : words) c.words.emplace_back(w);
  c.index = index;
  return c;
}

// The pages of the graphics options: Screen, Display, Detail, Camera.
inline constexpr size_t GFX_PAGE_COUNT = 4;
// Help lines are broken to this width, canvas units.
inline constexpr float HELP_WIDTH = 470.0f;

// The view of a row; the display rows (Monitor, ScreenMode, ScreenRatio,
// Resolution, VSync) read `shown`, the rest the Game's settings. Rows 69..85
// (the HUD page's own) give an empty view.
OptionRowView option_value_name(const Game& game, GfxRow row, const Settings& shown);
// The same with the classic option pages' captions and words.
OptionRowView classic_option_lines(const Game& game, GfxRow row, const Settings& shown);

// The help text of a row.
std::string_view row_name(GfxRow row);

// The help lines for the cursor on an option page: position 0 the tabs, 1..n
// the page's rows, above n the buttons (0 Apply, 1 OK, 2 Cancel). `measure`
// gives a line's width in the classic HUD font at scale 0.75, or in the menu
// font when `menu_font_wrap` (then the menus' own wrapping is used).
std::vector<std::string> option_help(bool remaster, size_t position, const TextWidth& measure,
                                     size_t button, size_t page, std::span<const GfxRow> rows,
                                     bool menu_font_wrap);
// option_help measured with the batch's classic fonts.
std::vector<std::string> option_help(bool remaster, size_t position, const kelvview::ui::Batch& ui,
                                     size_t button, size_t page, std::span<const GfxRow> rows,
                                     bool menu_font_wrap);

}  // namespace kelvrun::front
