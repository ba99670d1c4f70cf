/*
 * Formats times for the menus and makes text fit a width by wrapping, dropping characters or
 * adding an ellipsis. The fitting functions work on a measuring callback, and the Batch versions
 * wrap them with the widths of a real font.
 */
#include "kelvrun/glass/menu_text.hpp"

#include <fmt/format.h>

#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {

std::string format_lap_time(uint32_t ms) {
  // Zero stands for no time. Hundredths are cut off, not rounded: 83456 gives "1:23,45".
  if (ms == 0) return "-";
  return fmt::format("{}:{:02},{:02}", ms / 60000, ms / 1000 % 60, ms % 1000 / 10);
}

std::string format_race_time(uint32_t ms) {
  // Zero is a real time here, and minutes run on past an hour: 3600000 gives "60:00:00".
  return fmt::format("{:02}:{:02}:{:02}", ms / 60000, ms / 1000 % 60, ms % 1000 / 10);
}

std::vector<std::string> wrap_lines(const kelvview::ui::Batch& batch, std::string_view text,
                                    float width) {
  return wrap_words(text, width,
                    [&](std::string_view s) { return batch.classic_menu_text_width(s, 1.0f); });
}

std::string fit_words(std::string_view text, float width, bool from_front,
                      const TextWidth& measure) {
  std::string s(text);
  // UTF-8 continuation bytes have the form 10xxxxxx; skipping them removes whole characters and
  // never splits one.
  const auto continuation = [](char c) { return (uint8_t(c) & 0xC0) == 0x80; };
  // The width is measured again after each removal, and the result is empty if not even one
  // character fits.
  while (!s.empty() && measure(s) > width) {
    if (from_front) {
      size_t n = 1;
      while (n < s.size() && continuation(s[n])) ++n;
      s.erase(0, n);
    } else {
      size_t start = s.size() - 1;
      while (start > 0 && continuation(s[start])) --start;
      s.erase(start);
    }
  }
  return s;
}

std::string fit_text(const kelvview::ui::Batch& batch, std::string_view text, float width,
                     bool from_front) {
  return fit_words(text, width, from_front,
                   [&](std::string_view s) { return batch.classic_menu_text_width(s, 1.0f); });
}

std::string ellipsize_words(std::string_view text, float width, const TextWidth& measure) {
  if (measure(text) <= width) return std::string(text);
  // Byte offsets where each character starts.
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if ((uint8_t(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  // Tries the longest prefix first: "abcd" is tested as "abc", "ab" and "a", each with the
  // ellipsis counted in. If none fits, the bare ellipsis is returned without a check.
  for (size_t k = starts.size() - 1; k >= 1; --k) {
    std::string candidate = std::string(text.substr(0, starts[k])) + "\u2026";
    if (measure(candidate) <= width) return candidate;
  }
  return "\u2026";
}

std::string ellipsize(const kelvview::ui::Batch& batch, kelvview::ui::font::HudFont font,
                      const kelvview::ui::TextStyle& style, std::string_view text, float width) {
  // The style stores spacing relative to the size, so this converts it to canvas units; one such
  // gap is taken off each measured width.
  const float spacing = style.spacing * style.size / 16.0f;
  return ellipsize_words(
      text, width, [&](std::string_view s) { return batch.text_width(font, s, style) - spacing; });
}

}  // namespace kelvrun::front
