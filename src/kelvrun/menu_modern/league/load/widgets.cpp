// The league panel widgets: status line, race pips, division ladder and the
// fitted track card.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "kelvrun/glass/geometry.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/league/load/league_load.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/menu_modern/stamps.hpp"
#include "kelvrun/menu_modern/track_map.hpp"
#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern::league_load {

using namespace menu_modern;
using screen_text::scratch_mesh;
using screen_text::Text;

namespace {

constexpr Colour WHITE{1, 1, 1, 1};
constexpr Colour PIP_DARK{4.0f / 255, 10.0f / 255, 22.0f / 255, 0.6f};

// FNV-1a over what a track card draws of a track: its outline, the lap
// distances and sector splits, and the map camera.
uint64_t card_hash(const front::TrackInfo& t) {
  // Each float is hashed by its bit pattern, lowest byte first, so any change of bits changes the
  // input, even 0 against -0. The shape is dereferenced without a test here; draw_track_card
  // checks it before it builds the key.
  uint64_t h = 14695981039346656037ull;
  const auto add = [&](float f) {
    uint32_t bits;
    // Copying the bytes is the defined way to read a float's bits; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  };
  for (const float f : t.map_info) add(f);
  for (const auto& p : t.shape->outline) add(p.x), add(p.y), add(p.z);
  for (const float d : t.shape->outline_distances) add(d);
  for (const float f : t.shape->splits) add(f);
  return h;
}

}  // namespace

// The font's metrics are scaled by size / 16, so size 16 returns ascent minus descent unchanged.
// The layout scale isn't applied; draw_status_line multiplies by it.
float line_h(HudFont font, float size) {
  const auto& f = kelvview::ui::font::font(font);
  return (f.ascent - f.descent) * size / 16;
}

void draw_status_line(Batch& batch, const MenuLayout& l, const league::LeagueStatus& s, float x,
                      float y) {
  const float k = l.scale, px = l.pixel;
  // These defaults stand for every tone other than 1, 2 and 3: a faint dot, plain text and, with
  // glow left empty, no shadow.
  Colour dot = with_alpha(G_LINE, 0.5f), text = G_TEXT;
  std::optional<Colour> glow;
  switch (s.tone) {
    case 1:
      dot = GAIN, glow = with_alpha(GAIN, 0.8f), text = GAIN;
      break;
    case 2:
      dot = LOSS, glow = with_alpha(LOSS, 0.8f), text = LOSS;
      break;
    case 3:
      dot = G_ORANGE, glow = G_ORANGE, text = ORANGE_TEXT;
      break;
    default:
      break;
  }
  // The dot is centred on half the line height of the 13 px text beside it, so a change to the
  // text size below has to be made here too.
  const Point c{x + 4 * k, y + line_h(HudFont::Glass, 13) * k / 2};
  Mesh& m = scratch_mesh();
  if (glow) m.shadow(circle_points(c, 4 * k), 6 * k, *glow);
  fill_circle(m, c, 4 * k, dot, px);
  batch.mesh(m);
  // The dot takes up 8 design px from x, which leaves a gap of 8 before the text.
  Text{HudFont::Glass, 13, text, 1.5f}.at_top(batch, l, s.text, x + 16 * k, y);
}

// The next race gets the wider pip only while it is unraced. Once race_number has passed it, it
// falls back to 9 like the others, matching draw_race_pips, where the raced state wins over the
// next one.
float pip_width(const league::LeagueStatus& s, size_t j) {
  return j == s.next_race && j >= s.race_number ? 11.0f : 9.0f;
}

// The width is in design px: 8 races with 3 run and race index 3 next give 7 * 9 + 11 for the pips
// plus 7 gaps of 6, so 116. A count of 0 is answered apart, because race_count - 1 would wrap.
float pips_width(const league::LeagueStatus& s) {
  float w = 0;
  for (size_t j = 0; j < s.race_count; ++j) w += pip_width(s, j);
  return s.race_count ? w + 6 * float(s.race_count - 1) : 0;
}

void draw_race_pips(Batch& batch, float k, float px, const league::LeagueStatus& s, float x,
                    float y) {
  // The row depends on the season's counts alone; the slot list and the
  // panel draw the same few rows every frame.
  struct Season {
    // These fields cover all that the builder below reads. A further input to the drawing has to
    // be added here, or a row built for another state would be shown.
    float k, px;
    size_t count;
    uint32_t run, next;
    bool operator==(const Season&) const = default;
  };
  thread_local Stamps<Season> rows;
  const Season season{k, px, s.race_count, s.race_number, s.next_race};
  rows.draw(batch, season, {x, y}, [&] {
    Mesh row;
    // The ring is one design px wide but never thinner than one screen pixel, so it doesn't fade
    // out at small scales.
    const float ring_w = std::max(k, px);
    float left = 0;
    for (size_t j = 0; j < s.race_count; ++j) {
      const float w = pip_width(s, j);
      const Point c{left + w / 2 * k, 0};
      const float r = w / 2 * k;
      // The stroke's centre line lies half a design px inside the disc, so a ring one design px
      // wide ends on the disc's edge.
      const auto ring = circle_points(c, (w / 2 - 0.5f) * k);
      // Raced is tested before next, so a next_race below race_number is drawn as raced.
      if (j < s.race_number) {
        row.shadow(circle_points(c, r), 6 * k, with_alpha(S1_GLOW, 0.9f));
        fill_circle(row, c, r, G_S1, px);
        row.stroke(ring, true, ring_w, true, G_S1, px);
      } else if (j == s.next_race) {
        row.shadow(circle_points(c, r), 8 * k, G_ORANGE);
        fill_circle(row, c, r, G_ORANGE, px);
        row.stroke(ring, true, ring_w, true, WHITE, px);
      } else {
        fill_circle(row, c, r, PIP_DARK, px);
        row.stroke(ring, true, ring_w, true, with_alpha(G_LINE, 0.45f), px);
      }
      // The 6 px gap has to match the one in pips_width, or callers that place the row by that
      // width would misplace it.
      left += (w + 6) * k;
    }
    return row;
  });
}

// Division 3 stands at the left end and the Final, 0, at the right. With a width of 340 the span
// is 312, so divisions 3, 2, 1 and 0 stand 14, 118, 222 and 326 design px from x. A larger
// division number is clamped to the left end.
void draw_division_ladder(Batch& batch, const MenuLayout& l, float x, float y, float width,
                          size_t d, bool show_target, size_t target) {
  const float k = l.scale, px = l.pixel;
  const float span = width - 28;
  auto stop = [&](size_t i) -> Point {
    return {x + (14 + float(3 - std::min<size_t>(i, 3)) * span / 3) * k, y + 14 * k};
  };
  Mesh& m = scratch_mesh();
  // The rail goes in first so that the travelled line, the target ring and the discs lie over it.
  m.dashed_line(stop(3), stop(0), 4 * k, 4 * k, std::max(2 * k, px), with_alpha(G_LINE, 0.25f), px);
  // In division 3 the travelled line would have no length, so it starts with division 2.
  if (d <= 2) {
    const Point line[2] = {stop(3), stop(d)};
    m.glow_stroke(line, false, 2 * k, 4 * k, with_alpha(S1_GLOW, 0.8f));
    m.stroke(line, false, std::max(2 * k, px), false, G_S1, px);
  }
  // The target ring is left out when it would surround the current division or fall off the
  // ladder.
  if (show_target && target != d && target <= 3) {
    const Point c = stop(target);
    constexpr float TAU = 2 * std::numbers::pi_v<float>;
    // Steps of 0.45 from 0 to 5.85 make 14 dashes of 0.2 radians; the next step, 6.3, is past the
    // full turn and ends the loop.
    for (float a = 0; a < 6.28219f; a += 0.45f) {
      const auto arc = kelvview::ui::vector::arc(c, 10 * k, a, std::min(a + 0.2f, TAU), 3);
      m.stroke(arc, false, std::max(1.5f * k, px), false, with_alpha(WHITE, 0.75f), px);
    }
  }
  for (size_t n = 0; n < 4; ++n) {
    const size_t i = 3 - n;
    const Point c = stop(i);
    const bool here = i == d;
    const float r = (here ? 8 : 5) * k;
    if (here) m.shadow(circle_points(c, r), 8 * k, with_alpha(G_ORANGE, 0.8f));
    // Divisions with a higher number than d lie behind the player and take the travelled line's
    // colour; those still ahead stay dark.
    fill_circle(m, c, r, here ? G_ORANGE : i > d ? G_S1 : G_DARK, px);
    m.stroke(circle_points(c, r), true, std::max((here ? 2.4f : 1.5f) * k, px), true,
             here ? WHITE : with_alpha(G_LINE, 0.6f), px);
  }
  batch.mesh(m);
  const Text label{HudFont::Glass, 10, WHITE, 1.5f};
  for (size_t n = 0; n < 4; ++n) {
    const size_t i = 3 - n;
    const std::string text = i == 0 ? std::string("FINAL") : fmt::format("DIV {}", i);
    Text t = label;
    t.colour = i == d ? G_ORANGE : i > d ? G_S1 : NOTE;
    // The label is centred by hand: half its measured width, in screen px, is taken off the stop's
    // x.
    const float w = t.advance(batch, l, text);
    t.at_top(batch, l, text, stop(i)[0] - (w - 2.4f) / 2, y + 28 * k);
  }
}

void draw_divider(const MenuLayout& l, Point origin, Batch& batch, float dy) {
  Mesh& m = scratch_mesh();
  m.dashed_line(l.centred(origin[0] + 18, origin[1] + dy),
                l.centred(origin[0] + 816, origin[1] + dy), 6 * l.scale, 4 * l.scale, l.hairline(),
                with_alpha(G_LINE, 0.45f), l.pixel);
  batch.mesh(m);
}

void draw_track_card(Batch& batch, const MenuLayout& l, const front::TrackInfo& track, float x,
                     float y, float size, float line_width) {
  const float k = l.scale, px = l.pixel;
  // This has to come before card_hash, which reads through the shape pointer.
  if (!track.shape || track.shape->outline.empty()) return;
  // The card is fitted about its centre, so it is built once for the track
  // and size about the origin and moved to where it stands. The key holds a
  // hash of everything the drawing reads of the track.
  struct Card {
    // The position is not part of the key, so the same track at the same size shares one mesh
    // wherever it stands.
    uint64_t track;
    float size, line_width, k, px;
    bool operator==(const Card&) const = default;
  };
  const Card key{card_hash(track), size, line_width, k, px};
  thread_local Stamps<Card> cards;
  cards.draw(batch, key, l.centred(x, y), [&] {
    Mesh card;
    const auto pts = fitted_outline(track, {0, 0}, size * k);
    if (pts.empty()) return card;
    const float lw = std::max(line_width * k, px);
    // A dark line twice the width goes under the coloured sectors and shows as an edge along both
    // sides.
    card.stroke(pts, true, std::max(2 * line_width * k, px), true, with_alpha(G_DARK, 0.7f), px);
    const auto parts = split_sectors(track.shape->outline_distances, track.shape->splits, pts);
    const Colour sectors[3] = {G_S1, G_S2, G_S3};
    // A sector with fewer than two points has no line to draw and is skipped.
    for (size_t i = 0; i < 3; ++i)
      if (parts[i].size() >= 2)
        card.stroke(parts[i], false, lw, true, with_alpha(sectors[i], 0.85f), px);
    // The first outline point is marked last, so its dot lies on top of the sector lines.
    fill_circle(card, pts[0], 2 * k, G_DARK, px);
    card.stroke(circle_points(pts[0], 2 * k), true, std::max(0.8f * k, px), true, WHITE, px);
    return card;
  });
}

}  // namespace kelvrun::menu_modern::league_load
