#pragma once
// Text operations of the modern screens: upper-casing, the vertical anchor
// of a line in a box, greedy word wrap, ordinals and the small value labels.
// Stateless; measuring goes through Batch::text_width.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvrun/glass/layout.hpp"

namespace kelvrun::menu_modern {

// UTF-8 upper-cased code point by code point with Unicode's simple case
// mapping (one code point to one, so "ß" stays); malformed bytes become
// U+FFFD. Every upper-casing of shown names goes through it.
std::string upper(std::string_view text);

// The first character of a UTF-8 text, all of its bytes; empty for an
// empty text.
std::string_view first_character(std::string_view text);

// The y to pass to Batch::text for a line of `font` at em `size` design px
// in a box whose top is y (canvas units) and whose height is box_h design
// px: the cap line, with the font's line box (ascent to descent) centred in
// the box when centre is set, else starting at y.
float text_anchor(const float& scale, HudFont font, float size, float y, bool centre, float box_h);

// Greedy word wrap at single spaces: a line grows by " word" while its
// width, less the style's spacing value, stays within max_width (canvas
// units). An empty text gives one empty line; a word too wide stands alone.
std::vector<std::string> wrap_text(const Batch& batch, HudFont font, const TextStyle& style,
                                   std::string_view text, float max_width);

// "1ST", "2ND", "3RD", else the number and "TH" ("11TH", "21TH", "0TH").
std::string place_ordinal(uint32_t place);

// (value / 100, "{}%"), or "Off" for 0.
std::pair<float, std::string> volume_label(uint32_t value);

// "{} %" with the fraction in whole percent; "-" without a value.
std::string percent_label(std::optional<float> fraction);

// A name row's text of the classic menu pages, fitted to 440 units of the
// classic menu font at scale 1. On the row under edit the text loses
// characters from its front until it fits with room for "_" and the suffix
// (the blinking cursor) follows it; elsewhere it loses them from its end.
std::string fit_card_text(const Batch& batch, bool edited_row, std::string_view suffix,
                          std::string_view text);

// Where a settings row's value starts after its label (canvas units): 22
// design px plus the upper-cased label's width in Glass 15, spacing 1.
float label_end_x(const Batch& batch, float scale, std::string_view label);

}  // namespace kelvrun::menu_modern
