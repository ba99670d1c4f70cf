#pragma once
// Key prompts of the modern screens: the glyph of a hint key in the prompt
// family of the last input, icons, the key chip (a key cap or a pad glyph),
// the hint bar, the tab bar and the navigation hint row of the race-setup
// screens. Positions follow the MenuLayout; nothing is kept between frames.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/controls/controls.hpp"
#include "kelvrun/glass/glyphs.hpp"
#include "kelvrun/glass/layout.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::menu_modern {

// The prompt family: 0 keyboard, 1 the first pad family, 2 the second.
using PromptFamily = controls::PadFamily;

// The keys a hint can show (stored as a 64-bit value in hint lists).
enum class HintKey : uint64_t {
  Left = 0,
  Right = 1,
  Confirm = 2,
  Back = 3,
  PrevTab = 4,
  NextTab = 5,
  Space = 6,
  R = 7,
  Menu = 8,
  Up = 9,
  Down = 10,
  A = 11,
  Z = 12,
  X = 13,
  LeftTrigger = 14,
  RightTrigger = 15,
  Delete = 16,
  F = 17,
};
inline constexpr uint64_t HINT_KEY_COUNT = 18;

// One hint: its keys side by side and its label.
struct HintItem {
  std::vector<HintKey> keys;
  std::string label;
};

// One tab of a tab bar: label, optional icon of the Icons font, and a marker
// that puts a small blue dot after the label.
struct Tab {
  std::string label;
  std::optional<char32_t> icon;
  bool marker = false;
};

// The glyph (a code point of the Glyphs font) and tint of a hint key in a
// family; a key outside the table shows like R.
HintGlyph hint_glyph(PromptFamily family, HintKey key);

// One icon of the Icons font, its em box's top-left at (x, y), em `size`
// canvas units: the baseline lies at y + size.
void draw_icon(Batch& batch, char32_t code, float x, float y, float size, Colour colour);

// One prompt centred on (x, y): a key cap with the key text for the
// keyboard, else the pad glyph of the key.
void draw_key_chip(PromptFamily family, Batch& batch, float scale, float pixel, Point centre,
                   std::string_view key_text, HintKey key);

// One centred row of hints. centre_x and the line top y are design px of the
// centred anchoring; gap in design px; k scales the sizes (screens pass 1);
// items whose positions are listed in `dimmed` are drawn at 0.35 in place.
void draw_hint_bar(Batch& batch, const MenuLayout& layout, PromptFamily family,
                   std::span<const HintItem> items, float centre_x, float y, float k, float gap,
                   std::span<const size_t> dimmed);

// The tab strip of the options and results screens with the selected tab lit
// and the previous / next tab chips at its ends.
void draw_tab_bar(const front::Game& game, Batch& batch, const MenuLayout& layout,
                  std::span<const Tab> tabs, size_t selected);

// The fixed row LEFT, RIGHT, SELECT, BACK with its line top at design y;
// dim_select draws SELECT at 0.35.
void draw_nav_hints(Batch& batch, float scale, float width, PromptFamily family, float y,
                    bool dim_select);

// The UTF-8 form of one code point.
std::string utf8_of(char32_t code);

}  // namespace kelvrun::menu_modern

namespace kelvrun::menu_modern {
// Whether anything stands over the screen that hides its hints: a question,
// the display countdown, the text requester or the on-screen keyboard.
bool overlay_open(const front::Game& game);
}  // namespace kelvrun::menu_modern
