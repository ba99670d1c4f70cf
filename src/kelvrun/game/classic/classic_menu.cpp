/*
 * Lays out and draws the pieces of the classic menus on the 640 x 400 canvas, appending to the
 * caller's Batch. The free functions work from their arguments alone, while the Game's members add
 * state: draw_menu_sprite looks a slot's position up for the current slide phase, and
 * draw_menu_text, draw_race_menu and draw_menu_background build on it. Batch order is paint order,
 * so backgrounds, bars and frames go in before what lies on them. The focused item's frame comes
 * from roll_frame and the screen time.
 */
#include "kelvrun/game/classic/classic_menu.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelv-data/sprpos.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/menu_fx.hpp"
#include "kelvrun/game/classic/slide.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/glass/menu_text.hpp"
#include "kelvrun/version.hpp"
#include "kelvview/ui/atlas_keys.hpp"

namespace kelvrun::front {

using kelvview::ui::Batch;
using kelvview::ui::Colour;

namespace {
constexpr Colour KNOCKOUT_IDLE{0.75f, 0.75f, 0.9f, 1.0f};
constexpr Colour KNOCKOUT_LIT{1.0f, 0.45f, 0.05f, 1.0f};
constexpr Colour VERSION_COLOUR{0.75f, 0.75f, 0.9f, 1.0f};
constexpr Colour BLACK{0, 0, 0, 1};

Colour with_alpha(Colour c, float a) {
  return {c[0], c[1], c[2], a};
}
// Counts entries from 0, unlike menu_colour, and caps a larger number at the last entry, black.
Colour palette(size_t entry) {
  return MENU_PALETTE[std::min<size_t>(entry, MENU_PALETTE.size() - 1)];
}
}  // namespace

// Numbers start at 1, so number 2 reads entry 1, white. The lower bound also keeps 0 from wrapping
// round in the subtraction.
Colour menu_colour(uint32_t number) {
  return number >= 1 && number <= 5 ? MENU_PALETTE[number - 1] : MENU_PALETTE[0];
}

DialLayout dial_layout(Screen screen) {
  switch (screen) {
    case Screen::Single:
      return SINGLE_DIAL;
    case Screen::Options:
      return OPTIONS_DIAL;
    case Screen::League:
      return LEAGUE_DIAL;
    default:
      return MAIN_DIAL;
  }
}

// The time folds into one 0.53 s cycle. At 0.23 s the roll is 0.03 s old, 3.6 steps cut to 3,
// giving frame 4; at 0.51 s the same 3 steps come off 7, giving 4 again. The clamp keeps the
// conversion to unsigned within 0 to 6.
uint32_t roll_frame(float screen_time) {
  const float x = std::fmod(screen_time, 0.53f);
  const auto steps = [](float v) { return uint32_t(std::clamp(v / 0.05f * 6.0f, 0.0f, 6.0f)); };
  if (x < 0.2f) return 1;
  if (x < 0.25f) return 1 + steps(x - 0.2f);
  if (x < 0.48f) return 7;
  return 7 - steps(x - 0.48f);
}

size_t scroll_first(size_t n, size_t cursor, size_t rows) {
  const size_t a = std::min(n, cursor), half = rows / 2;
  return a > half ? a - half : 0;
}

void draw_step_arrows(float time, Batch& batch, float x, float y, float width, bool left,
                      bool right) {
  // The low eight bits of the milliseconds repeat every 256 ms; the left arrow has the first half
  // and the right one the second. If one side is off, its half stays blank and the other arrow
  // does not fill it.
  const uint32_t phase = kelv_data::num::sat_cast<uint32_t>(time * 1000.0f) & 0xFFu;
  // Each arrow is centred 8 units beyond the value's edge; the floors keep the offsets whole.
  const float g = std::floor(width / 2.0f) + 8.0f;
  const Colour orange = MENU_PALETTE[0];
  if (phase < 128 && left) {
    const float w = batch.classic_menu_text_width(ARROW_LEFT, 1.0f);
    batch.classic_menu_text(ARROW_LEFT, x - g - std::floor(w / 2.0f), y, 1.0f, orange);
  } else if (phase > 128 && right) {
    const float w = batch.classic_menu_text_width(ARROW_RIGHT, 1.0f);
    batch.classic_menu_text(ARROW_RIGHT, x + g - std::floor(w / 2.0f), y, 1.0f, orange);
  }
}

void draw_tab_row(Batch& batch, std::span<const std::string_view> labels, size_t selected, float x,
                  float y, size_t colour, bool enabled) {
  // Bar and ink share the alpha, so a disabled row fades as a whole.
  const float alpha = enabled ? 1.0f : 0.45f;
  const Colour c = with_alpha(palette(colour), alpha);
  for (size_t i = 0; i < labels.size(); ++i) {
    const float w = batch.classic_menu_text_width(labels[i], 1.0f);
    if (i == selected) {
      batch.rect(x - 4.0f, y - 1.0f, w + 8.0f, 12.0f, c);
      batch.classic_menu_text(labels[i], x, y, 1.0f, with_alpha(BLACK, alpha));
    } else {
      batch.classic_menu_text(labels[i], x, y, 1.0f, c);
    }
    // With 4 units of bar on both sides of a label, a step of 16 leaves 8 units between the bars
    // of neighbours. A selected index past the last label highlights none.
    x += w + 16.0f;
  }
}

void draw_scroll_list(Batch& batch, std::span<const std::string> lines, size_t cursor, float x,
                      float y, size_t rows, size_t colour) {
  if (rows == 0 || lines.empty()) return;
  const Colour c = palette(colour);
  const size_t first = scroll_first(lines.size(), cursor, rows);
  // The second test ends a list shorter than the window. A cursor past the last line matches no
  // line, so no bar is drawn.
  for (size_t k = 0; k < rows && first + k < lines.size(); ++k) {
    const size_t line = first + k;
    const float ly = y + 15.0f * float(k);
    if (line == cursor) {
      const float w = batch.classic_menu_text_width(lines[line], 1.0f);
      batch.rect(x - 4.0f, ly - 1.0f, w + 8.0f, 12.0f, c);
      batch.classic_menu_text(lines[line], x, ly, 1.0f, BLACK);
    } else {
      batch.classic_menu_text(lines[line], x, ly, 1.0f, c);
    }
  }
}

// Each piece carries its own separator and ends at a fixed edge, so the digits do not shift as the
// time runs. 83456 ms gives "1:", "23," and "45": hundredths are cut, not rounded, and minutes are
// not wrapped at 60.
void draw_time(Batch& batch, uint32_t ms, float x, float y, uint32_t colour) {
  const Colour c = menu_colour(colour);
  const auto right = [&](const std::string& s, float edge) {
    batch.classic_menu_text(s, edge - batch.classic_menu_text_width(s, 1.0f), y, 1.0f, c);
  };
  right(fmt::format("{}:", ms / 60000), x + 80.0f);
  right(fmt::format("{:02},", ms / 1000 % 60), x + 104.0f);
  right(fmt::format("{:02}", ms % 1000 / 10), x + 124.0f);
}

// ---- the Game's sprite-at-a-slot routines ----

void Game::draw_menu_sprite(Batch& batch, uint32_t set, uint32_t slot, std::string_view name,
                            uint32_t frame) {
  // The position depends on the slide phase, so a sprite must be looked up again in each frame
  // drawn, not cached.
  const int32_t k = int32_t(slide_phase(*this));
  const float x = float(classic_look->sprite_pos.x_at(k, set, slot)),
              y = float(classic_look->sprite_pos.y_at(k, set, slot));
  // draw_slide gets the first chance at the sprite; on false it is drawn plainly at the same
  // position.
  if (!draw_slide(batch, set, slot, name, frame, x, y)) batch.menu_sprite(name, frame, x, y);
}

void Game::draw_menu_text(Batch& batch, uint32_t set, uint32_t slot, std::string_view name,
                          bool selected) {
  // Frame 0 is the resting picture; a selected item runs through 1 to 7 instead.
  draw_menu_sprite(batch, set, slot, name, selected ? roll_frame(screen_time) : 0);
}

void Game::draw_race_menu(Batch& batch, std::span<const std::string_view> items) {
  const DialLayout d = dial_layout(screen);
  const int32_t k = int32_t(slide_phase(*this));
  draw_menu_sprite(batch, d.set, d.msel, "msel", 0);
  for (size_t i = 0; i < items.size(); ++i) {
    const bool selected = i == cursor;
    if (items[i] == KNOCKOUT_LABEL) {
      // The text has no slot of its own, so it hangs at a fixed offset from the fourth item's slot
      // and moves with that item through the slide.
      const float x = float(classic_look->sprite_pos.x_at(k, d.set, d.first + 3)) + 20.0f;
      const float y = float(classic_look->sprite_pos.y_at(k, d.set, d.first + 3)) + 56.0f;
      // Without frames to roll, the focused text blinks: white for frames 1 to 3, lit for 4 to 7,
      // in step with the sprites' roll.
      const Colour c = !selected                     ? KNOCKOUT_IDLE
                       : roll_frame(screen_time) > 3 ? KNOCKOUT_LIT
                                                     : kelvview::ui::WHITE;
      batch.classic_hud_text("knockout", x, y, 0.95f, c);
      continue;
    }
    // The knockout item has no sprite slot: ghost mode takes the one after
    // time attack.
    const uint32_t slot = d.first + uint32_t(i) - (d.set == SINGLE_SET && i >= 5 ? 1 : 0);
    // On the single dial, first is 5: items 0 to 3 take slots 5 to 8 and item 5 takes 5 + 5 - 1 =
    // 9, just before the info sprites at 10 and 11.
    draw_menu_text(batch, d.set, slot, items[i], selected);
  }
  if (d.info) {
    draw_menu_sprite(batch, d.set, *d.info, "info1", 0);
    draw_menu_sprite(batch, d.set, *d.info + 1, "info2", 0);
  }
  // The needle: 4096 steps to the turn, its vertical extent squashed by 0.8333.
  const float cx = float(classic_look->sprite_pos.x_at(k, d.set, 30)),
              cy = float(classic_look->sprite_pos.y_at(k, d.set, 30));
  // At value 0 the sine is 0 and the tip lies 40 x 2.6 = 104 units left of the pivot, the tail 26
  // units right. At 1024, a quarter turn, the tip points straight down, so rising values turn the
  // needle anticlockwise.
  const float a = classic_look->classic_needle * 2.0f * std::numbers::pi_v<float> / 4096.0f;
  const float S = 2.6f * std::sin(a), C = 2.6f * std::cos(a);
  const kelvview::ui::Point p1{cx - 3 * S - 5 * C, cy + (5 * S - 3 * C) * 0.8333f};
  const kelvview::ui::Point tip{cx - 40 * C, cy + 40 * S * 0.8333f};
  const kelvview::ui::Point p3{cx + 3 * S - 5 * C, cy + (3 * C + 5 * S) * 0.8333f};
  const kelvview::ui::Point tail{cx + 10 * C, cy - 10 * S * 0.8333f};
  // The two triangles share the edge p1 to p3 and together form a kite, long towards the tip and
  // short towards the tail.
  batch.triangle(p1, tip, p3, MENU_PALETTE[0]);
  batch.triangle(p1, p3, tail, MENU_PALETTE[0]);
}

void Game::draw_menu_background(Batch& batch, uint32_t set,
                                std::pair<std::string_view, uint32_t> title,
                                std::pair<std::string_view, uint32_t> box) {
  batch.image(kelvview::ui::atlas_key::BG_MENU, 0, 0, 1);
  // The moving art goes over the picture and under the sprites; the car and track screens go
  // without it.
  if (title.first != "car" && title.first != "track") draw_vector_art(classic_look->menu_fx, batch);
  // Cleared on each call so that the slots of an earlier title or box do not stay marked. Both
  // marks are set before the sprites below are drawn, and a slot of 32 or more is left unmarked.
  classic_look->glitches.turn_over.fill(false);
  if (title.second < 32) classic_look->glitches.turn_over[title.second] = true;
  if (box.second < 32) classic_look->glitches.turn_over[box.second] = true;
  draw_menu_sprite(batch, set, 1, "dots", 0);
  draw_menu_sprite(batch, set, title.second, title.first, 0);
  draw_menu_sprite(batch, set, box.second, box.first, 0);
  // Right-aligns the version: it ends where "rs0.1" would end if it started at 602, so a longer
  // text grows to the left.
  const float x = 602.0f + batch.classic_hud_text_width("rs0.1", 0.75f) -
                  batch.classic_hud_text_width(kelvrun::version::VERSION, 0.75f);
  batch.classic_hud_text(kelvrun::version::VERSION, x, 384.0f, 0.75f, VERSION_COLOUR);
}

namespace {
kelvview::ui::Colour rgb_colour(StripRgb rgb) {
  return {float(rgb[0]) / 255.0f, float(rgb[1]) / 255.0f, float(rgb[2]) / 255.0f, 1.0f};
}
}  // namespace

size_t nearest_strip_cell(std::span<const StripRgb, STRIP_CELLS> strip, StripRgb rgb) {
  size_t best = 0;
  int32_t best_d = INT32_MAX;
  for (size_t k = 0; k < strip.size(); ++k) {
    // Squared distances order the cells as true distances would, so no root is taken. The strict
    // comparison below is what lets the first of equal cells win.
    int32_t d = 0;
    for (size_t c = 0; c < 3; ++c) {
      const int32_t e = int32_t(strip[k][c]) - int32_t(rgb[c]);
      d += e * e;
    }
    if (d < best_d) best = k, best_d = d;
  }
  return best;
}

void draw_palette_colour(Batch& batch, std::span<const StripRgb, STRIP_CELLS> strip, StripRgb rgb,
                         float x, float y, bool selected) {
  const Colour frame = MENU_PALETTE[selected ? 1 : 0];
  // The frame is a larger rectangle under the swatch, showing one unit all round.
  batch.rect(x, y - 1, 32, 10, frame);
  batch.rect(x + 1, y, 30, 8, rgb_colour(rgb));
  const size_t near = nearest_strip_cell(strip, rgb);
  for (size_t k = 0; k < strip.size(); ++k) {
    const float cx = x + 44 + 12 * float(k);
    if (k == near) {
      // Cells are 10 wide and 12 apart. This frame is 14 wide from cx - 2, so it exactly fills the
      // gaps on both sides without covering a neighbour; the black rectangle then separates frame
      // and cell.
      batch.rect(cx - 2, y - 2, 14, 12, frame);
      batch.rect(cx - 1, y - 1, 12, 10, MENU_PALETTE[4]);
    }
    batch.rect(cx, y, 10, 8, rgb_colour(strip[k]));
  }
}

void push_wheel_instances(std::vector<kelvview::render::Instance>& out,
                          std::span<const std::array<float, 3>, 4> wheels, uint32_t car,
                          uint32_t first, const kelvview::render::Mat4& m) {
  for (uint32_t i = 0; i < 4; ++i) {
    const auto& p = wheels[i];
    kelvview::render::Instance inst;
    // Each car takes five consecutive models, the body and then its wheels: with first 0, car 2
    // has its wheels at 11 to 14.
    inst.model = car * 5 + first + i + 1;
    inst.matrix = m;
    // Translating in the body's own space changes only the last column, elements 12 to 15; the
    // wheel keeps the body's rotation and scale.
    for (size_t r = 0; r < 4; ++r)
      inst.matrix[12 + r] = p[0] * m[r] + p[1] * m[4 + r] + p[2] * m[8 + r] + m[12 + r];
    out.push_back(inst);
  }
}

std::array<float, 4> menu_box_in_window(std::array<float, 4> box, float width, float height,
                                        bool stretch) {
  if (stretch) {
    const float sx = width / 640.0f, sy = height / 400.0f;
    return {box[0] * sx, box[1] * sy, box[2] * sx, box[3] * sy};
  }
  // In a 1280 x 1024 window the ratios are 2 and 2.56, so k is 2 and the picture sits 112 pixels
  // down. A box at (320, 200) of 10 x 10 lands at (640, 512) as 20 x 20: the offsets move the
  // corner but not the size.
  const float ry = height / 400.0f;
  const float k = std::isnan(ry) ? width / 640.0f : std::min(width / 640.0f, ry);
  const float ox = (width - 640.0f * k) / 2, oy = (height - 400.0f * k) / 2;
  return {box[0] * k + ox, box[1] * k + oy, box[2] * k, box[3] * k};
}

// Reads UTF-8 and writes UTF-8, never longer than the input, so the one reservation suffices. The
// arrow characters U+0087 and U+0088 pass through unchanged.
std::string latin1_fold(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
    uint32_t cp = b;
    size_t n = 1;
    if (b >= 0xF0) {
      cp = 0x10000, n = 4;
    } else if (b >= 0xE0) {
      cp = 0x800, n = 3;
    } else if (b >= 0xC0 && i + 1 < text.size()) {
      // The bytes C3 A9 give 3 x 64 + 0x29 = 0xE9, which is written back as the same two bytes. A
      // lead byte at the very end of the text fails the length test and becomes "?".
      cp = (uint32_t(b & 0x1F) << 6) | (uint8_t(text[i + 1]) & 0x3F), n = 2;
    } else if (b >= 0x80) {
      cp = 0xFFFD;  // a stray continuation byte
    }
    // The cap ends the loop cleanly when a sequence is cut off by the end of the text.
    i = std::min(text.size(), i + n);
    if (cp == 0xB7) {
      out += '-';
    } else if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x100) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += '?';
    }
  }
  return out;
}

std::array<uint32_t, 2> flip_rows(float v) {
  const uint32_t strip = uint32_t(kelv_data::num::sat_cast<int32_t>(-30.0f * v)) % 20;
  // One unit of v is 20 rows and the strip repeats after 200, so 3.5 gives row 70, halfway between
  // two digits, and 12 gives row 40, the same as 2.
  const int32_t d = kelv_data::num::sat_cast<int32_t>(20.0f * v) % 200;
  return {strip, uint32_t(d)};
}

// The bar has the same margins as those in draw_tab_row and draw_scroll_list; change them together
// to keep the highlights alike.
void on_bar(Batch& batch, std::string_view text, float x, float y, Colour bar, Colour ink) {
  const float w = batch.classic_menu_text_width(text, 1.0f);
  batch.rect(x - 4, y - 1, w + 8, 12, bar);
  batch.classic_menu_text(text, x, y, 1.0f, ink);
}

}  // namespace kelvrun::front
