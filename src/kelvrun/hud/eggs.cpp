/*
 * Draws the hidden eggs from positions, alphas and line numbers that the simulation's egg model
 * works out on each call. draw_map_eggs chooses by kind between two centred lines and the big
 * letters followed by the scroller. draw_tribute_egg lays down its band first and then up to five
 * text rows over it, through draw_tribute_line when batch.sdf is set and as plain HUD labels
 * otherwise.
 */
#include "kelvrun/hud/eggs.hpp"

#include <algorithm>

#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/utf8.hpp"

namespace kelvrun::hud {

using kelvview::ui::Batch;
using kelvview::ui::Colour;

// draw_tribute_egg skips indices above 14, so that bound has to change together with this length.
const std::string_view TRIBUTE_LINES[15] = {
    "",
    "",
    "",
    "",
    "",
    "Hello there",
    "Here is something for all the oldskool people out there:",
    "A tribute to the glowing grid of the early computer films!",
    "Enjoy the look and feel of the very early 80's --",
    "when hidden-lines were 'in'",
    "and never forget your roots!",
    "",
    "Regards,",
    "the Kelvrun garage crew",
    "",
};

namespace {

void centred_twice(Batch& batch, std::string_view text, float y) {
  const float w = batch.classic_hud_text_width(text, 1);
  const float x = batch.canvas.w / 2 - w / 2;
  batch.classic_hud_text(text, x + 2, y + 2, 1, {0, 0, 0, 1});
  batch.classic_hud_text(text, x, y, 1, {1, 1, 1, 1});
}

}  // namespace

void draw_map_eggs(Batch& batch, uint8_t egg_kind, const kelv_sim::eggs::Eggs& eggs,
                   std::span<const uint8_t> scroller) {
  if (egg_kind == 0) return;
  const float w = batch.canvas.w, h = batch.canvas.h;
  if (egg_kind == 1) {
    centred_twice(batch, CLUB_LINES[0], h / 2);
    centred_twice(batch, CLUB_LINES[1], h / 2 + 14);
    return;
  }
  char buf[4];
  for (const auto& l : kelv_sim::eggs::big_text_letters(eggs, w, h)) {
    // Going through uint8_t keeps a byte above 127 at its Latin-1 code point; a signed char cast
    // directly would become a huge value.
    const std::string_view c = kelvview::ui::encode_utf8(char32_t(uint8_t(l.c)), buf);
    batch.classic_hud_text(c, l.x + 20, l.y + 20, 10, {0, 0, 0, 1});
    batch.classic_hud_text(c, l.x, l.y, 10, BIG_COLOUR);
  }
  for (const auto& sc : kelv_sim::eggs::scroller_layout(eggs, scroller.size(), w)) {
    // The index test comes first so the read stays inside the text; codes up to 32 are controls
    // and the space.
    if (sc.index >= scroller.size() || scroller[sc.index] <= 32) continue;
    const std::string_view c = kelvview::ui::encode_utf8(char32_t(scroller[sc.index]), buf);
    const float cw = batch.classic_hud_text_width(c, 1);
    batch.classic_hud_text(c, sc.x - cw / 2, sc.y, 1, {1, 1, 1, 1});
  }
}

// The branches meet at 12: a countdown of 3 gives 9, race second 2.5 gives 14.5. Countdowns above
// 12 hold the clock at 0.
float tribute_time(float countdown, float race_s) {
  return countdown > 0 ? std::max(12 - countdown, 0.0f) : race_s + 12;
}

void draw_tribute_egg(Batch& batch, float t, const glass::GlassScale& view) {
  const auto banner = kelv_sim::eggs::banner_timing(t);
  if (banner.state == 2) return;
  const float w = batch.canvas.w, h = batch.canvas.h;
  batch.rect_gradient(0, 0.88f * h, w, 0.02f * h, {0, 0, 0, 0}, {0, 0, 0, banner.alpha});
  batch.rect(0, 0.9f * h, w, 0.1f * h, {0, 0, 0, banner.alpha});
  if (banner.state != 1) return;
  // With slide 0 the rows stand from 0.77 h (k = 0) to 0.97 h (k = 4), 0.05 h apart.
  for (uint64_t k = 0; k < 5; ++k) {
    const uint64_t i = banner.line + k;
    if (i > 14 || TRIBUTE_LINES[i].empty()) continue;
    const float y = (0.77f + 0.05f * (float(k) + banner.slide)) * h;
    if (batch.sdf)
      draw_tribute_line(batch, view, TRIBUTE_LINES[i], y, 0.88f * h, 0.9f * h);
    else
      batch.hud_label(TRIBUTE_LINES[i], 25 * h / 384, y, h / 384, {1, 1, 1, 1}, 0.88f * h);
  }
}

void draw_tribute_line(Batch& batch, const glass::GlassScale& view, std::string_view text, float y,
                       float top, float line) {
  const float e = 22 * view.s;
  // f follows the middle of the text, not its top, from top to line, which must differ. The
  // smoothstep then turns 0.25 into about 0.16 and leaves 0.5 unchanged.
  const float f = std::clamp((y + e / 2 - top) / (line - top), 0.0f, 1.0f);
  const float a = f * f * (3 - 2 * f);
  if (a <= 0) return;
  const auto& face = kelvview::ui::font::font(kelvview::ui::font::HudFont::Glass);
  kelvview::ui::TextStyle st;
  st.size = e;
  st.spacing = 1.4545455f;
  st.color = {1, 1, 1, a};
  // The ascent line at y: the cap top lies (ascent - cap height) below it.
  const float cap = y + (face.ascent - face.cap_height) * e / face.cap_height;
  kelvview::ui::TextStyle sh = st;
  sh.color = {0, 0, 0, 0.3f};
  batch.text(kelvview::ui::font::HudFont::Glass, text, 48 * view.s, cap + view.s, sh);
  batch.text(kelvview::ui::font::HudFont::Glass, text, 48 * view.s, cap, st);
}

}  // namespace kelvrun::hud
