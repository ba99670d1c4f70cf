/*
 * Prepares strings for the modern screens and works out where they stand. Wrapping and fitting
 * leave the search for the break to shared routines and pass on the width limit, with measuring
 * done through the batch. Nothing is kept between calls.
 */
#include "kelvrun/glass/text.hpp"

#include <cmath>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "kelvrun/glass/menu_text.hpp"
#include "kelvview/ui/utf8.hpp"
#include "kelvview/ui/wrap.hpp"

namespace kelvrun::menu_modern {

std::string upper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char buf[4];
  for (kelvview::ui::Utf8 it(text); !it.done();) {
    const auto c = char32_t(u_toupper(UChar32(it.next())));
    out += kelvview::ui::encode_utf8(c, buf);
  }
  return out;
}

std::string_view first_character(std::string_view text) {
  if (text.empty()) return text;
  // Continuation bytes have the form 10xxxxxx, so the loop stops at the next lead byte or at the
  // end.
  size_t n = 1;
  while (n < text.size() && (uint8_t(text[n]) & 0xC0) == 0x80) ++n;
  return text.substr(0, n);
}

float text_anchor(const float& scale, HudFont font, float size, float y, bool centre, float box_h) {
  const auto& f = kelvview::ui::font::font(font);
  // Scales the font's metrics, which count 16 units to the em, to canvas units. With k = 1, ascent
  // 15, descent -5, cap height 11 and a 40 unit box, the centred offset is 10 and the result y +
  // 14.
  const float k = size * scale / 16;
  const float offset = centre ? (scale * box_h - (f.ascent - f.descent) * k) / 2 : 0.0f;
  return y + offset + (f.ascent - f.cap_height) * k;
}

std::vector<std::string> wrap_text(const Batch& batch, HudFont font, const TextStyle& style,
                                   std::string_view text, float max_width) {
  return kelvview::ui::wrap_words(text, max_width, [&](std::string_view s) {
    // The measured width includes spacing after the last letter, which must not push a fitting
    // word to the next line.
    return batch.text_width(font, s, style) - style.spacing;
  });
}

std::string place_ordinal(uint32_t place) {
  switch (place) {
    case 1:
      return "1ST";
    case 2:
      return "2ND";
    case 3:
      return "3RD";
    default:
      return fmt::format("{}TH", place);
  }
}

std::pair<float, std::string> volume_label(uint32_t value) {
  return {float(value) / 100, value == 0 ? std::string("Off") : fmt::format("{}%", value)};
}

std::string percent_label(std::optional<float> fraction) {
  if (!fraction) return "-";
  // Halves round away from zero (fmt alone would round them to even).
  return fmt::format("{:.0f} %", std::round(*fraction * 100));
}

std::string fit_card_text(const Batch& batch, bool edited_row, std::string_view suffix,
                          std::string_view text) {
  constexpr float WIDTH = 440;
  if (!edited_row) return front::fit_text(batch, text, WIDTH, false);
  // The room for "_" is reserved even when the suffix is empty, so the text does not shift as the
  // cursor blinks.
  const float cursor = batch.classic_menu_text_width("_", 1);
  return front::fit_text(batch, text, WIDTH - cursor, true) + std::string(suffix);
}

float label_end_x(const Batch& batch, float scale, std::string_view label) {
  MenuLayout l;
  l.scale = scale;
  const auto st = text_style(l, HudFont::Glass, 15, {1, 1, 1, 1}, 1);
  return 22 * scale + batch.text_width(HudFont::Glass, upper(label), st);
}

}  // namespace kelvrun::menu_modern
