#pragma once
// Times as the front end writes them, and texts broken or shortened to a
// width. Widths are measured by the caller's function (the classic menu font
// in the menus), so the rules stay free of drawing.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/text_style.hpp"
#include "kelvview/ui/wrap.hpp"

namespace kelvview::ui {
class Batch;
}

namespace kelvrun::front {

// The width of a text in canvas units.
using TextWidth = std::function<float(std::string_view)>;

// "{m}:{s:02},{h:02}" (minutes, seconds, hundredths) or "-" for 0:
// 65,330 ms is "1:05,33".
std::string format_lap_time(uint32_t ms);
// "{m:02}:{s:02}:{h:02}": 65,330 ms is "01:05:33".
std::string format_race_time(uint32_t ms);

// Greedy breaking at single spaces: a word that does not fit starts the next
// line; a word wider than the width stands alone. An empty text gives one
// empty line.
using kelvview::ui::wrap_words;
// wrap_words in the classic menu font at scale 1.
std::vector<std::string> wrap_lines(const kelvview::ui::Batch& batch, std::string_view text,
                                    float width);

// Removes whole characters, from the front or the end, until the text fits.
std::string fit_words(std::string_view text, float width, bool from_front,
                      const TextWidth& measure);
// fit_words in the classic menu font at scale 1.
std::string fit_text(const kelvview::ui::Batch& batch, std::string_view text, float width,
                     bool from_front);

// The text unchanged when it fits, else its first k characters and "…" for
// the largest k (count - 1 down to 1) that fits, else "…" alone.
std::string ellipsize_words(std::string_view text, float width, const TextWidth& measure);
// ellipsize_words in an embedded font and style (the last letter's spacing
// does not count).
std::string ellipsize(const kelvview::ui::Batch& batch, kelvview::ui::font::HudFont font,
                      const kelvview::ui::TextStyle& style, std::string_view text, float width);

}  // namespace kelvrun::front
