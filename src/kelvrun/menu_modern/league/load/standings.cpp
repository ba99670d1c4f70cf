// The standings table of a league division and its zone bar and legend.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kelvrun/glass/text.hpp"
#include "kelvrun/league/zones.hpp"
#include "kelvrun/menu_modern/league/load/league_load.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/menu_modern/stamps.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/ui/ui.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern::league_load {

using namespace menu_modern;
using kelvview::ui::vector::rounded_rect;
using screen_text::Align;
using screen_text::scratch_mesh;
using screen_text::Text;

namespace {
constexpr Colour WHITE{1, 1, 1, 1};
}  // namespace

// Channels are read on a 0 to 255 scale, so {255, 51, 0} becomes {1, 0.2, 0}. Alpha is fixed at 1.
Colour colour_of(const league::Rgb& c) {
  return {float(c[0]) / 255, float(c[1]) / 255, float(c[2]) / 255, 1};
}

// Keeps the portrait at 90:56 and rounds to a whole design px: a pic_w of 45 gives 28, and 46
// gives 28.6, so 29.
float Cols::pic_h() const {
  return std::round(pic_w * 56 / 90);
}

// The answer picks the bar a row gets: 1 is drawn in GAIN, 0 in LOSS, and the drawing code skips 2
// and above, so a division past 3 has no bar. The 0-based place is capped at 99 before it is
// narrowed to 32 bits, so a huge value can't wrap round to a low place.
uint32_t load_zone(size_t division, size_t place) {
  if (division > 3) return 2;
  return uint32_t(
      league::zone_of_place_load(uint32_t(division), uint32_t(std::min<size_t>(place, 99))));
}

// Nothing is returned for row 0 or before the season has started, and draw_standings then draws a
// pill instead of text. With a leader on 120 points, a driver on 95 gets "-25". The points are
// unsigned, so the subtraction runs only after the comparison; equal or higher points read
// "LEVEL".
std::optional<std::string> gap_text(uint32_t leader_points, uint32_t points, size_t row,
                                    bool started) {
  if (!started || row == 0) return std::nullopt;
  if (leader_points > points) return fmt::format("-{}", leader_points - points);
  return std::string("LEVEL");
}

// An empty car name for the division falls back to slot 1, and a division past 3 uses slot 3. The
// result refers into the driver, so it must not outlive it.
const std::string& division_car(const league::LeagueDriver& driver, size_t division) {
  const std::string& own = driver.car_division[std::min<size_t>(division, 3)];
  return own.empty() ? driver.car_division[1] : own;
}

namespace {

// A small rounded bar with a soft shadow under it, built once per size and
// colour at the origin (a table draws a few of them in every row).
struct Bar {
  // Lengths are in screen px, already scaled. The struct is the cache key as well as the recipe,
  // so anything new that changes the drawing has to become a field here, or bars that differ would
  // share one mesh.
  float w, h, radius, blur, px;
  Colour fill, shadow;
  bool operator==(const Bar&) const = default;
};

void draw_bar(Batch& batch, const Bar& bar, Point top_left) {
  // One cache per thread, so drawing needs no lock. The builder leaves top_left out of the mesh,
  // which lets rows at different heights share it.
  thread_local Stamps<Bar, 32> bars;
  bars.draw(batch, bar, top_left, [&] {
    Mesh made;
    const auto path = rounded_rect(0, 0, bar.w, bar.h, bar.radius);
    // The shadow goes in first so that the fill covers its middle.
    made.shadow(path, bar.blur, bar.shadow);
    made.fill(path, bar.fill, bar.px);
    return made;
  });
}

}  // namespace

// The corner is in screen px but the height is in design px and is scaled here, so callers pass 12
// or 25 unscaled.
void draw_zone_bar(Batch& batch, float k, float px, Point top_left, float height, Colour colour) {
  draw_bar(batch, {3 * k, height * k, 1.5f * k, 6 * k, px, colour, with_alpha(colour, 0.7f)},
           top_left);
}

// Here x and y are screen px. The parameter x doubles as the pen: each caption starts 9 design px
// after its bar, and the next bar stands 14 past the measured end of that caption. The 12 px bar
// is set 4 down to sit in the middle of the 20 px text box.
void draw_zone_legend(Batch& batch, const MenuLayout& l, float x, float y,
                      std::span<const std::pair<std::string_view, Colour>> items) {
  const float k = l.scale;
  const Text caption{HudFont::GlassMed, 11, with_alpha(NOTE, 0.75f), 1};
  for (const auto& [text, colour] : items) {
    draw_zone_bar(batch, k, l.pixel, {x, y + 4 * k}, 12, colour);
    const float at = x + 9 * k;
    caption.in_box(batch, l, text, at, y, 20);
    x = at + caption.width(batch, l, text) + 14 * k;
  }
}

void draw_standings(Batch& batch, const MenuLayout& l, const Standings& t) {
  const float k = l.scale;
  const Cols& c = t.cols;
  const float ox = t.origin[0], oy = t.origin[1];
  // Header labels are placed from hx and row cells from cx, one design px further right. Both add
  // the same column offsets from Cols.
  const float hx = ox + 10, cx = ox + 11;
  // Positions stay in design px until they pass through here. Where one axis is wanted, the other
  // argument is a dummy 0 and the result is indexed with [0] or [1].
  auto at = [&](float x, float y) { return l.centred(x, y); };

  // The header row.
  {
    const Text label{HudFont::GlassMed, 11, NOTE, 1.5f};
    const float top = at(0, oy + t.rows_top - 20)[1];
    label.at_top(batch, l, "#", at(hx + 18, 0)[0], top, Align::Centre);
    label.at_top(batch, l, "DRIVER", at(hx + c.nm, 0)[0], top);
    label.at_top(batch, l, "CAR", at(hx + c.car, 0)[0], top);
    const std::string_view counts[3] = {"WINS", "2ND", "3RD"};
    for (size_t i = 0; i < 3; ++i)
      label.at_top(batch, l, counts[i], at(hx + c.w + float(i) * c.w_step + c.w_w / 2, 0)[0], top,
                   Align::Centre);
    if (c.gap) label.at_top(batch, l, "GAP", at(hx + *c.gap + GAP_W, 0)[0], top, Align::Right);
    label.at_top(batch, l, "POINTS", at(hx + c.pts + c.pts_w, 0)[0], top, Align::Right);
  }

  // The first place is taken as the leader, so the GAP column relies on the places arriving in
  // standings order.
  const uint32_t leader = t.places.empty() ? 0 : t.places[0].points;
  const float pic_h = c.pic_h();
  for (size_t i = 0; i < t.places.size(); ++i) {
    const league::LeagueDriver& d = t.places[i];
    // Rows stand one design px further apart than they are high: a pitch of 39 puts them 40 apart.
    const float top = oy + t.rows_top + float(i) * (t.pitch + 1);
    const float mid = top + t.pitch / 2;
    const float band_y = at(0, top + 1)[1], band_h = t.pitch - 2;
    const bool above_human = i > 0 && t.places[i - 1].human;
    draw_table_frame(batch, l, hx, t.width, t.pitch, at(0, top)[1], i > 0,
                     RowFlags{d.human, false, above_human}, 0);
    // The zone callback may be unset, so it is tested before the call; bars also wait until the
    // season has started.
    if (t.started && t.zone) {
      const uint32_t z = t.zone(t.division, i);
      if (z < 2)
        draw_zone_bar(batch, k, l.pixel, at(cx + 4, top + 7), t.pitch - 14, z == 1 ? GAIN : LOSS);
    }
    Text{HudFont::Glass, 16, G_TEXT, 0.5f}.in_box(batch, l, fmt::format("{}", i + 1),
                                                  at(cx + 18, 0)[0], band_y, band_h, Align::Centre);
    {
      // The driver's colour bar leaves 5 px above and below but stops growing at 22: a pitch of 30
      // gives 20, a pitch of 39 gives 22.
      const float h = std::min(t.pitch - 10, 22.0f);
      const Point p = at(cx + 44, mid - h / 2);
      const Colour colour = colour_of(d.colour);
      draw_bar(batch, {4 * k, h * k, 2 * k, 6 * k, l.pixel, colour, colour}, p);
    }
    const std::string nick = upper(d.nick);
    {
      const Point p = at(cx + 56, mid - pic_h / 2);
      draw_portrait(batch, l, kelvview::ui::duo_key(d.picture), nick,
                    {p[0], p[1], c.pic_w * k, pic_h * k});
    }
    {
      const Text name{HudFont::Glass, c.nm_px, d.human ? WHITE : G_TEXT, 0.5f};
      const float x = at(cx + c.nm, 0)[0];
      name.in_box(batch, l, nick, x, band_y, band_h);
      if (d.human)
        Text{HudFont::Glass, 10, G_S1, 1.5f}.in_box(
            batch, l, "YOU", x + name.width(batch, l, nick) + 8 * k, band_y, band_h);
    }
    Text{HudFont::GlassMed, 14, NOTE, 1}.in_box(batch, l, upper(division_car(d, t.division)),
                                                at(cx + c.car, 0)[0], band_y, band_h);
    const Colour count_colour = t.dim ? with_alpha(G_TEXT, 0.35f) : with_alpha(WHITE, 0.78f);
    const uint32_t counts[3] = {d.wins, d.seconds, d.thirds};
    for (size_t j = 0; j < 3; ++j)
      Text{HudFont::Glass, 16, count_colour, 0.5f}.in_box(
          batch, l, fmt::format("{}", counts[j]),
          at(cx + c.w + float(j) * c.w_step + c.w_w / 2, 0)[0], band_y, band_h, Align::Centre);
    // The same optional gates the GAP header above, so heading and cells appear or vanish
    // together.
    if (c.gap) {
      const Colour gap_colour = t.dim ? with_alpha(G_TEXT, 0.35f) : NOTE;
      const float right = at(cx + *c.gap + GAP_W, 0)[0];
      if (const auto text = gap_text(leader, d.points, i, t.started))
        Text{HudFont::GlassMed, 15, gap_colour, 0.5f}.in_box(batch, l, *text, right, band_y, band_h,
                                                             Align::Right);
      else
        draw_pill(batch, l, right, at(0, mid + 0.5f)[1], 8, gap_colour);
    }
    {
      const Text pts{HudFont::GlassMed, 11, NOTE, 1};
      const float right = at(cx + c.pts + c.pts_w, 0)[0];
      pts.in_box(batch, l, "PTS", right, band_y, band_h, Align::Right);
      // The number ends 4 design px left of the measured "PTS", so the unit stays on the right
      // edge however many digits there are.
      const float end = right - pts.width(batch, l, "PTS") - 4 * k;
      Text{HudFont::Glass, 17, WHITE, 0.5f}.in_box(batch, l, fmt::format("{}", d.points), end,
                                                   band_y, band_h, Align::Right);
    }
  }
}

}  // namespace kelvrun::menu_modern::league_load
