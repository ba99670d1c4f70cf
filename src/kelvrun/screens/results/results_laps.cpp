// The LAPS tab of the results screen: one driver's laps with sector times,
// gaps to the driver's best and positions; the race's best sectors and
// fastest lap; the driver's sector bests, theoretical best and lap chart.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvrun/game/game.hpp"
#include "kelvrun/glass/hud_glass.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/lap_chart.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/menu_modern/track_map.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvrun/screens/results/results.hpp"
#include "kelvrun/screens/results/results_page.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::screens::results {

using namespace menu_modern;

namespace {

using kelvview::ui::vector::rounded_rect;
using screen_text::Align;
using screen_text::Text;

// Draws one driver's page from the lap row that the ResultRow points to, which may be null. Lap
// times, best lap, row pitch and visible range are worked out first; the lap table, the race-best
// block over every driver and the sector card then use them. sector_bests supplies both the
// driver's own bests and those compared across the race. Scroll and driver are inputs clamped
// before use, and nothing is written back to the Game.
constexpr Colour WHITE{1, 1, 1, 1};
constexpr std::array<Colour, 3> SC = {G_S1, G_S2, G_S3};
// Right edges of the columns, counted from the table's left side. Headings add them to 71 and cell
// texts to 70, so a new column position moves both.
constexpr std::array<float, 3> COL_S = {150, 250, 350};
constexpr float COL_LAP = 480, COL_DELTA = 572, COL_POS = 618;

// Minutes appear from 60000 ms on and are not padded: 59999 gives "59.999" and 83456 gives
// "1:23.456". lap_text in the header differs by padding the minutes to two digits.
std::string lap_time(uint32_t t) {
  if (t >= 60000) return fmt::format("{}:{:02}.{:03}", t / 60000, t / 1000 % 60, t % 1000);
  return fmt::format("{}.{:03}", t / 1000, t % 1000);
}
// Never switches to minutes, so a slow sector of 61234 ms reads "61.234".
std::string sector_time(uint32_t t) {
  return fmt::format("{}.{:03}", t / 1000, t % 1000);
}

// A small square swatch of a sector colour, its bottom on y.
void sector_swatch(Batch& batch, const MenuLayout& l, float x, float bottom, Colour c, bool glow) {
  const float s = l.scale;
  Mesh& m = screen_text::scratch_mesh();
  const auto r = rounded_rect(x, bottom - 8 * s, 8 * s, 8 * s, 2 * s);
  if (glow) m.shadow(r, 6 * s, with_alpha(c, 0.5f));
  m.fill(r, c, l.pixel);
  batch.mesh(m);
}

// Holds a sector time together with the lap that set it, so the card can name the lap without a
// second search.
struct SectorBest {
  uint32_t ms = 0;
  size_t lap = 0;  // from 1
};

// Laps without recorded sectors are skipped, and a sector nobody timed stays empty, as do all
// three for a null lap row. The strict comparison keeps the earliest lap on a tie: sector times of
// 20100, 19800 and 19800 give 19800 on lap 2.
std::array<std::optional<SectorBest>, 3> sector_bests(const kelv_sim::sheet::LapRow* laps) {
  std::array<std::optional<SectorBest>, 3> out;
  if (!laps) return out;
  for (size_t k = 0; k < laps->sectors.size(); ++k) {
    if (!laps->sectors[k]) continue;
    for (size_t j = 0; j < 3; ++j) {
      const uint32_t v = (*laps->sectors[k])[j];
      if (!out[j] || v < out[j]->ms) out[j] = SectorBest{v, k + 1};
    }
  }
  return out;
}

}  // namespace

std::string format_delta(int64_t d) {
  // The sign is taken off before splitting because division and remainder of a negative number are
  // both negative in C++: -1234 would yield -1 and -234. It is put back in front, and zero gets
  // none.
  const uint64_t a = uint64_t(d < 0 ? -d : d);
  const std::string body = fmt::format("{}.{:03}", a / 1000, a % 1000);
  return d > 0 ? "+" + body : (d < 0 ? "-" + body : body);
}

// shown must be a valid index into rows; draw clamps the cursor and skips the call without rows.
void draw_laps_tab(const front::Game& g, Batch& batch, const MenuLayout& l,
                   std::span<const ResultRow> rows, size_t shown, const front::TrackInfo& track,
                   float pulse) {
  const float s = l.scale;
  auto P = [&](float x, float y) { return l.centred(x, y); };
  auto X = [&](float x) { return P(x, 0)[0]; };
  auto Y = [&](float y) { return P(0, y)[1]; };
  const ResultRow& row = rows[shown];
  const kelv_sim::sheet::LapRow* laps = row.laps;
  // Stands in for the lap times of a driver without a lap row. times is a reference, so this empty
  // list has to live as long as the function body.
  const std::vector<uint32_t> none;
  const std::vector<uint32_t>& times = laps ? laps->lap_times : none;
  const size_t n = times.size();
  const bool has_best = n > 0;
  const uint32_t best_ms = has_best ? *std::min_element(times.begin(), times.end()) : 0;
  // The row is one pixel lower than its pitch, which leaves a line between rows. A pitch of 37
  // fits 222 / 37 = 6 rows.
  const float h = laps_pitch(n) - 1, pitch = h + 1;
  const size_t fit = size_t(std::floor(ROWS_H / pitch));
  const size_t count = std::min(fit, n);
  // The stored scroll may be too large for this driver, so it is limited to the last full page: 10
  // laps with 6 visible allow a first index of at most 4. count never exceeds n, so the
  // subtraction can't wrap.
  const size_t first = std::min<size_t>(g.results_page->results_state[1], n - count);
  const auto bests = sector_bests(laps);

  {
    Mesh& m = screen_text::scratch_mesh();
    draw_panel_card(m, l, l.centred_rect({62, 228, 640, 372}));
    batch.mesh(m);
  }
  draw_driver_header(batch, l, row, shown, rows.size(), X(81), Y(250), false, "");
  const Text head{HudFont::GlassMed, 11, G_DIM, 1.5f};
  head.at_top(batch, l, "LAP", X(85), Y(269));
  const float head_base = head.baseline_at_top(l, Y(269));
  for (size_t j = 0; j < 3; ++j) {
    const std::string label = fmt::format("S{}", j + 1);
    const float edge = X(71 + COL_S[j]);
    head.at_top(batch, l, label, edge, Y(269), Align::Right);
    // start gives the left end of the right-aligned label. The swatch begins 14 pixels before it
    // and is 8 wide, which leaves a gap of 6.
    sector_swatch(batch, l, head.start(batch, l, label, edge, Align::Right) - 14 * s, head_base,
                  SC[j], false);
  }
  head.at_top(batch, l, "LAP TIME", X(71 + COL_LAP), Y(269), Align::Right);
  {
    const float left = head.start(batch, l, "BEST", X(71 + COL_DELTA), Align::Right);
    head.at_top(batch, l, "BEST", X(71 + COL_DELTA), Y(269), Align::Right);
    Mesh& tri = screen_text::scratch_mesh();
    const Point pts[3] = {Point{left - 11 * s, head_base}, Point{left - 7 * s, head_base - 8 * s},
                          Point{left - 3 * s, head_base}};
    tri.stroke(pts, true, std::max(1.2f * s, l.pixel), true, G_DIM, l.pixel);
    batch.mesh(tri);
  }
  head.at_top(batch, l, "POS", X(71 + COL_POS), Y(269), Align::Right);
  if (n == 0) head.at_top(batch, l, "NO COMPLETED LAP", X(85), Y(297));

  for (size_t i = 0; i < count; ++i) {
    // k counts laps from 1, so this lap is times[k - 1] and the one above it times[k - 2]; the i >
    // 0 test makes sure that one exists. With first = 3 the second visible row is lap 5.
    const size_t k = first + i + 1;  // lap number
    const uint32_t t = times[k - 1];
    const float top = Y(289 + float(i) * pitch);
    // Compares times and not lap numbers, so laps that tie for the best are each marked.
    const bool is_best = t == best_ms;
    const bool above_best = i > 0 && times[k - 2] == best_ms;
    draw_table_frame(batch, l, 73, 618, h, top, i > 0, {is_best, false, above_best}, pulse);
    Text{HudFont::Glass, 16, G_TEXT, 0.5f}.in_box(batch, l, fmt::format("{}", k), X(86), top, h);
    // A visible row implies a non-empty time list and so a lap row, which is why laps isn't tested
    // here. The sector list may be shorter than the lap list; such laps show dashes.
    const auto& split = laps->sectors.size() >= k ? laps->sectors[k - 1] : std::nullopt;
    for (size_t j = 0; j < 3; ++j) {
      const float edge = X(70 + COL_S[j]);
      if (!split) {
        Text{HudFont::GlassMed, 16, with_alpha(NONE, 0.35f), 0.5f}.in_box(batch, l, "--.---", edge,
                                                                          top, h, Align::Right);
        continue;
      }
      const uint32_t v = (*split)[j];
      // Each lap that equals the best gets the dot, while the sector card names just the earliest.
      // The text moves 11 pixels left to make room for the dot, which takes the last 5 before the
      // edge.
      if (bests[j] && v == bests[j]->ms) {
        Text{HudFont::GlassMed, 16, WHITE, 0.5f}.in_box(batch, l, sector_time(v), edge - 11 * s,
                                                        top, h, Align::Right);
        Mesh& dot = screen_text::scratch_mesh();
        auto c = kelvview::ui::vector::arc({edge - 2.5f * s, top + h * s / 2}, 2.5f * s, 0,
                                           2 * std::numbers::pi_v<float>, 96);
        c.pop_back();
        dot.shadow(c, 5 * s, with_alpha(rgb(0x4aa8ff), 0.9f));
        dot.fill(c, G_S1, l.pixel);
        batch.mesh(dot);
      } else {
        Text{HudFont::GlassMed, 16, G_TEXT, 0.5f}.in_box(batch, l, sector_time(v), edge, top, h,
                                                         Align::Right);
      }
    }
    const Text lt{HudFont::Glass, 17, WHITE, 0.5f};
    const std::string ltext = lap_time(t);
    lt.in_box(batch, l, ltext, X(70 + COL_LAP), top, h, Align::Right);
    // The best lap would have a gap of zero to itself, so it gets a tag before its time and a
    // short dash in the gap column.
    if (is_best) {
      const float lt_left = lt.start(batch, l, ltext, X(70 + COL_LAP), Align::Right);
      const float w = tag_width(batch, l, "BEST");
      draw_tag(batch, l, "BEST", lt_left - 8 * s - w, top + (h - 18) * s / 2, G_S1, 0.55f);
      Mesh& dash = screen_text::scratch_mesh();
      const Point d[2] = {Point{X(633), top + h * s / 2}, Point{X(641), top + h * s / 2}};
      dash.stroke(d, false, std::max(1.6f * s, l.pixel), true, G_S1, l.pixel);
      batch.mesh(dash);
    } else {
      Text{HudFont::GlassMed, 15, G_DIM, 0.5f}.in_box(batch, l,
                                                      format_delta(int64_t(t) - int64_t(best_ms)),
                                                      X(70 + COL_DELTA), top, h, Align::Right);
    }
    // positions[0] is the grid place, so the place after lap k is at index k, and the list must
    // hold more than k entries.
    if (laps->positions.size() > k)
      Text{HudFont::Glass, 16, WHITE, 0.5f}.in_box(batch, l, fmt::format("{}", laps->positions[k]),
                                                   X(70 + COL_POS), top, h, Align::Right);
  }
  // The scroll bar appears when not every lap fits. For 10 laps, 6 visible and a pitch of 37 the
  // track is 222 long and the thumb 133.2; at first = 4 the thumb starts at 88.8 and ends exactly
  // at 222.
  if (fit < n) {
    const float track_len = float(count) * pitch;
    Mesh& m = screen_text::scratch_mesh();
    m.fill(rounded_rect(X(698), Y(289), 3 * s, track_len * s, 2 * s), with_alpha(G_LINE, 0.12f),
           l.pixel);
    m.fill(rounded_rect(X(698), Y(289 + float(first) * track_len / float(n)), 3 * s,
                        float(count) * track_len / float(n) * s, 2 * s),
           with_alpha(G_LINE, 0.6f), l.pixel);
    batch.mesh(m);
  }

  // The race-best block.
  if (rows.size() > 1) {
    Mesh& m = screen_text::scratch_mesh();
    m.dashed_line(P(83, 519), P(683, 519), 6 * s, 4 * s, l.hairline(), with_alpha(G_LINE, 0.45f),
                  l.pixel);
    batch.mesh(m);
    head.at_top(batch, l, "RACE BEST", X(85), Y(529));
    for (size_t j = 0; j < 3; ++j) {
      std::optional<std::pair<uint32_t, size_t>> rb;
      for (size_t r = 0; r < rows.size(); ++r) {
        const auto b = sector_bests(rows[r].laps)[j];
        // On equal times the driver listed earlier keeps the sector, because a later one must be
        // strictly faster.
        if (b && (!rb || b->ms < rb->first)) rb = {{b->ms, r}};
      }
      if (!rb) continue;
      const Text v{HudFont::Glass, 16, WHITE, 0};
      v.at_top(batch, l, sector_time(rb->first), X(71 + COL_S[j]), Y(525), Align::Right);
      // The holder's name goes below the time by 1.25 times the distance from the text's top to
      // its baseline, so it follows the font size of the time.
      const float below = Y(525) + (v.baseline_at_top(l, Y(525)) - Y(525)) * 1.25f;
      Text{HudFont::GlassMed, 11, rb->second == shown ? G_S1 : with_alpha(G_DIM, 0.75f), 1}.at_top(
          batch, l, rows[rb->second].name, X(71 + COL_S[j]), below, Align::Right);
    }
    const ResultRow* holder = nullptr;
    for (const ResultRow& r : rows)
      if (r.laps && r.laps->fastest) {
        holder = &r;
        break;
      }
    if (holder && holder->laps->best_lap) {
      const uint32_t fastest = *holder->laps->best_lap;
      const Text v{HudFont::Glass, 17, WHITE, 0};
      v.at_top(batch, l, lap_time(fastest), X(71 + COL_LAP), Y(525), Align::Right);
      const float below = Y(525) + (v.baseline_at_top(l, Y(525)) - Y(525)) * 1.25f;
      const bool is_shown = holder == &row;
      Text{HudFont::GlassMed, 11, is_shown ? G_S1 : with_alpha(G_DIM, 0.75f), 1}.at_top(
          batch, l, holder->name, X(71 + COL_LAP), below, Align::Right);
      // Stays empty when the shown driver neither holds the fastest lap nor completed one.
      // Otherwise it compares in signed 64 bits: a best of 83456 against 82956 gives "+0.500".
      std::string sentence;
      if (is_shown)
        sentence = fmt::format(
            "{} THE FASTEST LAP OF THE RACE",
            row.player ? std::string("YOU HOLD") : fmt::format("{} HOLDS", upper(row.name)));
      else if (has_best)
        sentence =
            fmt::format("{} BEST LAP: {} ON THE FASTEST",
                        row.player ? std::string("YOUR") : fmt::format("{}'S", upper(row.name)),
                        format_delta(int64_t(best_ms) - int64_t(fastest)));
      if (!sentence.empty()) head.at_top(batch, l, sentence, X(85), Y(565));
    }
  }

  // The sector bests card.
  {
    Mesh& m = screen_text::scratch_mesh();
    glass::draw_card(m, l.glass(), l.centred_rect({722, 228, 496, 372}), 12 * s, 0.11f, 0.03f,
                     0.36f, {10, 26, 0.45f}, 0.35f, false, 0);
    batch.mesh(m);
  }
  {
    MapStyle map;
    map.centre_x = 825;
    map.centre_y = 331;
    map.ring_radius = 84;
    map.sectors = true;
    draw_track_map(batch, l, track, map, {});
  }
  head.at_top(batch, l, fmt::format("SECTOR BESTS · {}", upper(track.name)), X(929), Y(245));
  for (size_t j = 0; j < 3; ++j) {
    const float top = Y(267 + 30 * float(j));
    sector_swatch(batch, l, X(929), top + 16 * s, SC[j], true);
    head.in_box(batch, l, fmt::format("S{}", j + 1), X(947), top, 24);
    Text{HudFont::Glass, 20, WHITE, 0.5f}.in_box(
        batch, l, bests[j] ? sector_time(bests[j]->ms) : std::string("--.---"), X(981), top, 24);
    if (bests[j])
      Text{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), 1}.in_box(
          batch, l, fmt::format("LAP {}", bests[j]->lap), X(1201), top, 24, Align::Right);
  }
  {
    Mesh& m = screen_text::scratch_mesh();
    m.dashed_line(P(929, 363), P(1201, 363), 6 * s, 4 * s, l.hairline(), with_alpha(G_LINE, 0.45f),
                  l.pixel);
    batch.mesh(m);
  }
  head.at_top(batch, l, "THEORETICAL BEST", X(929), Y(373));
  // A sum of one or two sectors would look like an impossibly fast lap, so the total needs all
  // three bests and the dash is shown until then.
  const bool all = bests[0] && bests[1] && bests[2];
  const uint32_t theo = all ? bests[0]->ms + bests[1]->ms + bests[2]->ms : 0;
  Text{HudFont::Glass, 28, WHITE, 1}.in_box(batch, l, all ? lap_text(theo) : std::string(DASH),
                                            X(929), Y(387), 32);
  // The order of the subtraction makes a faster theoretical lap negative: 82900 against a best of
  // 83456 reads "-0.556".
  if (n > 0 && all)
    Text{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), 1}.at_top(
        batch, l,
        fmt::format("{} ON THE BEST LAP · THE THREE BEST SECTORS",
                    format_delta(int64_t(theo) - int64_t(best_ms))),
        X(929), Y(421));
  if (n > 0) {
    Mesh& m = screen_text::scratch_mesh();
    m.dashed_line(P(741, 443), P(1201, 443), 6 * s, 4 * s, l.hairline(), with_alpha(G_LINE, 0.45f),
                  l.pixel);
    batch.mesh(m);
    // The sum is 64 bits wide so many long laps can't overflow it. Adding n / 2 rounds to the
    // nearest millisecond: 80000 and 80001 give (160001 + 1) / 2 = 80001.
    uint64_t sum = 0;
    for (uint32_t t : times) sum += t;
    const uint64_t avg = (sum + n / 2) / n;
    head.at_top(batch, l,
                fmt::format("LAP TIMES · AVERAGE {}",
                            lap_time(uint32_t(std::min<uint64_t>(avg, 0xffffffffu)))),
                X(741), Y(451));
    const Point at = P(741, 469);
    // The lap count passed is the number of completed laps, so this chart has no share for laps
    // not driven, unlike the one on the classification card.
    draw_lap_chart(batch, l, times, uint32_t(n), at[0], at[1], 460, 118);
  }
}

}  // namespace kelvrun::screens::results
