// The lap analysis screen's frame, side cards, notice box and drop target,
// and the dashed outline shared with the picker.

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/pointing.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/glass/glow_frame.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/analysis.hpp"
#include "kelvrun/menu_modern/backdrop.hpp"
#include "kelvrun/menu_modern/dialog.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/replays.hpp"
#include "kelvrun/menu_modern/replays_files.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/ui/font/ui_font.hpp"

namespace kelvrun::menu_modern::analysis {

namespace icon = kelvview::ui::font::icon;
using screen_text::Align;
using screen_text::Text;

namespace {

// Design rectangles on a 1280-wide page, B mirroring A: 1280 - 62 - 336 = 882. draw_screen also
// uses these for its glass cards, while the map and chart cards repeat their numbers in their own
// drawing code; change them together or glass and panels part.
constexpr Rect CARD[2] = {{62, 150, 336, 236}, {882, 150, 336, 236}};
constexpr Rect MAP_CARD{410, 150, 460, 236};
constexpr Rect CHART_CARD{62, 394, 1156, 214};

// Any side other than 0 is treated as B, so the index stays within the two colours.
Colour side_col(size_t side) {
  return rgb(SIDE_COL[side ? 1 : 0]);
}

// Font metrics are for size 16 and scale linearly; the result is in design units.
float line_h(HudFont font, float size) {
  const auto& m = kelvview::ui::font::font(font);
  return (m.ascent - m.descent) * size / 16;
}

// The lap time text of a side card: rounded ms, negative as 0.
std::string card_time(float ms) {
  // Rounds first, so 83456.6 becomes 83457, and raises negatives to 0 because the target type is
  // unsigned. sat_cast limits values too large for it.
  const uint32_t v = kelv_data::num::sat_cast<uint32_t>(std::round(std::max(ms, 0.0f)));
  return replays::lap_time_text(v);
}

// Draws one side from the same layout for both: positions are written for A and mirrored for B. An
// empty side still gets its panel and stripe, and the veil at the end covers the card while its
// recording is being worked on.
void draw_side_card(Batch& batch, const MenuLayout& l, const front::Game& game, size_t j,
                    float pulse) {
  const analysis_data::AnalysisData& a = *game.analysis;
  const Rect card = l.centred_rect(CARD[j]);
  const bool b = j == 1;
  const Colour col = side_col(j);
  // Mirrored x: A's left-aligned x becomes B's right-aligned x.
  auto X = [&](float xa) { return l.centred(b ? 1280 - xa : xa, 0)[0]; };
  auto Y = [&](float y) { return l.centred(0, y)[1]; };
  const Align al = b ? Align::Right : Align::Left;
  {
    Mesh& m = screen_text::scratch_mesh();
    draw_panel_card(m, l, card);
    // The glow marks the side that the next pick goes to; it is left off while the picker is open.
    if (a.next_side == j && !a.picker) front::draw_glow_frame(m, l, card, pulse, 1);
    // 1201 is 1280 - 76 - 3: the mirrored stripe is placed by its left edge, so its width comes
    // off too.
    const float sx = b ? 1201 : 76;
    const auto stripe = kelvview::ui::vector::rounded_rect(l.centred(sx, 164)[0], Y(164),
                                                           3 * l.scale, 208 * l.scale, 2 * l.scale);
    m.shadow(stripe, 10 * l.scale, with_alpha(col, 0.7f));
    m.fill(stripe, col, l.pixel);
    batch.mesh(m);
  }
  const auto& side = a.sides[j];
  std::optional<float> gap;
  // lap_delta is positive when A is faster, and the sign is turned for A so that a negative gap
  // means ahead on either card. A delta of 250 gives A a gap of -250 and rank 1, B +250 and rank
  // 2.
  if (side && a.comparison) gap = j == 0 ? -a.comparison->lap_delta : a.comparison->lap_delta;
  if (side) {
    const Text rank{HudFont::Orbitron, 40, rgb(0xffffff), 0};
    // A side without a comparison and both sides of a dead heat show 1.
    rank.in_box(batch, l, gap && *gap > 0 ? "2" : "1", X(90), Y(160), 44, al);
    const Text label{HudFont::GlassMed, 11, G_DIM, 1.5f};
    label.at_top(batch, l, "DRIVER", X(134), Y(162), al);
    const float lh = line_h(HudFont::GlassMed, 11);
    Text{HudFont::Glass, 30, col, 1}.in_box(batch, l, side->driver, X(134), Y(162 + lh), 32, al);
    Text{HudFont::Glass, 14, G_TEXT, 1}.at_top(batch, l, side->car, X(134), Y(162 + lh + 32), al);
    // Kind row: badge, chip, source.
    const std::string kind = kind_text(side->lap);
    const float chip_w = tag_width(batch, l, kind);  // canvas units: text width - 2.4 + 16 s
    draw_side_key(batch, l, uint8_t(j), b ? 1168 : 90, 238, false);
    // The chip's width is already in canvas units, so it is subtracted after the conversion by
    // l.centred. A's chip starts at 118, which is the badge's 90 + 22 and 6 units of space; B's
    // ends 6 units left of its badge.
    const float chip_x = b ? l.centred(1168 - 6, 0)[0] - chip_w : l.centred(118, 0)[0];
    const float chip_y = Y(240);
    if (side->lap.kind == analysis_data::LapKind::Demo) {
      replays::draw_tag(batch, l, kind, chip_x, chip_y);
    } else if (side->lap.kind == analysis_data::LapKind::Ghost) {
      draw_tag(batch, l, kind, chip_x, chip_y, G_S1, 0.55f);
    } else {
      draw_tag(batch, l, kind, chip_x, chip_y, G_ORANGE, 0.6f);
    }
    const Text source{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), 1};
    // The source text continues away from the badge: to the right of the chip on A, to the left on
    // B.
    const float src_x = b ? chip_x - 6 * l.scale : chip_x + chip_w + 6 * l.scale;
    source.in_box(batch, l, side->source, src_x, Y(238), 22, al);
    label.at_top(batch, l, "LAP TIME", X(90), Y(264), al);
    Text{HudFont::Glass, 26, rgb(0xffffff), 0.5f}.in_box(batch, l, card_time(side->lap.lap_time),
                                                         X(90), Y(264 + lh), 30, al);
    // The gap exists only with a comparison, so the shares below can read a.comparison without
    // another test.
    if (gap) {
      label.at_top(batch, l, "GAP", X(240), Y(264), al);
      const std::string value =
          fmt::format("{}{:.3f}", *gap < 0 ? "\xE2\x88\x92" : "+", std::abs(*gap) / 1000);
      // An even lap takes the gain colour and reads +0.000.
      const Text gv{HudFont::Glass, 26, *gap <= 0 ? GAIN : LOSS, 0.5f};
      const Text unit{HudFont::GlassMed, 15, G_DIM, 1};
      const float base = gv.baseline_in_box(l, Y(264 + lh), 30);
      const float vw = gv.width(batch, l, value), uw = unit.width(batch, l, "S");
      float vx = X(240);
      // Value and unit are drawn as two texts from left to right on both cards. On B both widths
      // and the space are taken off first, so that the S ends at the mirrored x.
      if (b) vx = X(240) - uw - 6 * l.scale - vw;
      gv.on_base(batch, l, value, vx, base);
      unit.on_base(batch, l, "S", vx + vw + 6 * l.scale, base);
      // Shares.
      const auto& sh = j == 0 ? a.comparison->shares_a : a.comparison->shares_b;
      const uint8_t shares[3] = {sh.throttle, sh.braking, sh.cornering};
      const char* names[3] = {"FULL THROTTLE", "HEAVY BRAKING", "CORNERING"};
      for (int k = 0; k < 3; ++k) {
        const float r = 316 + 22 * float(k);
        label.at_top(batch, l, names[k], X(90), Y(r), al);
        const Text num{HudFont::Glass, 15, rgb(0xffffff), 0};
        const Text pct{HudFont::GlassMed, 10, G_DIM, 0};
        const std::string n = fmt::format("{}", shares[k]);
        const float nw = num.width(batch, l, n), pw = pct.width(batch, l, "%");
        // On A the number and percent sign end at 370, the bar's right end, so their widths are
        // subtracted; on B they start at 910, the bar's left end.
        const float nx = b ? l.centred(910, 0)[0] : l.centred(370, 0)[0] - pw - l.scale - nw;
        const float nbase = num.baseline_at_top(l, Y(r - 2));
        num.on_base(batch, l, n, nx, nbase);
        pct.on_base(batch, l, "%", nx + nw + l.scale, nbase);
        Mesh& m = screen_text::scratch_mesh();
        const float tx = l.centred(b ? 910 : 90, 0)[0];
        const auto track = kelvview::ui::vector::rounded_rect(tx, Y(r + 15), 280 * l.scale,
                                                              4 * l.scale, 2 * l.scale);
        m.fill(track, with_alpha(G_LINE, 0.12f), l.pixel);
        if (shares[k] > 0) {
          // Held to 100 so that the fill cannot leave its 280-unit track. A share of 45 gives 126
          // units.
          const float w = float(std::min<uint8_t>(shares[k], 100)) * 280 / 100 * l.scale;
          // B's bar fills from its right end at 1190 towards the left, mirroring A's.
          const float fx = b ? l.centred(1190, 0)[0] - w : tx;
          const auto fill =
              kelvview::ui::vector::rounded_rect(fx, Y(r + 15), w, 4 * l.scale, 2 * l.scale);
          m.shadow(fill, 8 * l.scale, with_alpha(col, 0.6f));
          m.fill(fill, col, l.pixel);
        }
        batch.mesh(m);
      }
    }
  }
  // Busy veil.
  std::optional<float> q;
  std::string name;
  // A running job for this side comes first; progress_override counts only without one, and for
  // next_side. The relaxed load is enough, as the value is just a number to show and no other data
  // is read on the strength of it.
  if (a.job && a.job->side == j) {
    q = std::clamp(a.job->progress->load(std::memory_order_relaxed), 0.0f, 1.0f);
    name = replays::file_name(a.job->path);
  } else if (a.progress_override && a.next_side == j) {
    q = *a.progress_override;
    if (side) name = replays::file_name(side->path);
  }
  // Drawn last and nearly opaque, so that it hides the card's older contents, which are already in
  // the batch.
  if (q) {
    Mesh& m = screen_text::scratch_mesh();
    m.fill(kelvview::ui::vector::rounded_rect(card.x, card.y, card.w, card.h, 12 * l.scale),
           with_alpha(rgb(0x050b16), 0.94f), l.pixel);
    // The height of the title, bar and file line with their spaces; half of what is left of the
    // card's 236 units goes above the block.
    const float bh = line_h(HudFont::Glass, 18) + 10 + 4 + 10 + line_h(HudFont::GlassMed, 12);
    const float top = 150 + (236 - bh) / 2;
    const float c = CARD[j].x + 168;
    const float bar_y = top + line_h(HudFont::Glass, 18) + 10;
    const auto track = kelvview::ui::vector::rounded_rect(l.centred(c - 100, 0)[0], Y(bar_y),
                                                          200 * l.scale, 4 * l.scale, 2 * l.scale);
    m.fill(track, with_alpha(G_LINE, 0.15f), l.pixel);
    // At zero neither the fill nor its glow is drawn, so the empty track stays plain.
    if (*q > 0) {
      const auto fill = kelvview::ui::vector::rounded_rect(l.centred(c - 100, 0)[0], Y(bar_y),
                                                           std::min(*q, 1.0f) * 200 * l.scale,
                                                           4 * l.scale, 2 * l.scale);
      m.shadow(fill, 8 * l.scale, with_alpha(col, 0.8f));
      m.fill(fill, col, l.pixel);
    }
    batch.mesh(m);
    Text{HudFont::Glass, 18, rgb(0xffffff), 2}.at_top(batch, l, "RE-SIMULATING THE RACE",
                                                      l.centred(c, 0)[0], Y(top), Align::Centre);
    // Rounded to the nearest whole percent: 0.375 shows as 38.
    const uint32_t pct = kelv_data::num::sat_cast<uint32_t>(std::round(std::max(*q, 0.0f) * 100));
    Text{HudFont::GlassMed, 12, G_DIM, 1}.at_top(batch, l,
                                                 fmt::format("{} \xC2\xB7 {} %", name, pct),
                                                 l.centred(c, 0)[0], Y(bar_y + 14), Align::Centre);
  }
}

// Expects a notice to be present. The kind picks title, icon and hints here, while notice_spans
// and notice_buttons supply the wording.
void draw_notice(const front::Game& game, Batch& batch, const MenuLayout& l) {
  const AnalysisNotice& n = *game.analysis->notice;
  using K = AnalysisNotice::Kind;
  // The defaults serve the Failed kind, whose case below changes nothing.
  std::string_view title = "CANNOT COMPARE";
  char32_t head = icon::ALERT;
  switch (n.kind) {
    case K::OlderPhysics:
      title = "OUTDATED REPLAY";
      break;
    case K::NotUsable:
      title = "NOT A RECORDING";
      break;
    case K::WrongTrack:
      title = "DIFFERENT TRACK";
      break;
    case K::Failed:
      break;
    case K::KeepCopy:
      title = "KEEP THIS LAP?";
      head = icon::SAVE;
      break;
    case K::CopyFailed:
      title = "NOT KEPT";
      break;
  }
  std::vector<requester::Run> runs;
  for (const NoticeSpan& s : notice_spans(n)) runs.push_back({s.text, s.highlighted});
  std::vector<requester::DialogButton> buttons;
  for (const NoticeButton& b : notice_buttons(n)) buttons.push_back({b.icon, b.label});
  std::vector<HintItem> hints;
  if (n.kind == K::KeepCopy)
    hints = {{{HintKey::Left, HintKey::Right}, "CHOOSE"}, {{HintKey::Confirm}, "CONFIRM"}};
  else
    hints = {{{HintKey::Confirm}, "OK"}};
  requester::draw_dialog(game, batch, l, head, title, runs, buttons,
                         std::min(game.analysis->notice_button, buttons.size() - 1), 540, hints);
}

void draw_drop_target(const front::Game& game, Batch& batch, const MenuLayout& l) {
  const Colour gold = rgb(0xffd54a);
  Mesh& m = screen_text::scratch_mesh();
  const Colour veil = with_alpha(rgb(0x02060e), 0.8f);
  // Covers the full window width and all 480 units of height, darkening what was drawn before it.
  m.gradient_rect(0, 0, l.width, 480, {veil, veil, veil, veil});
  const Rect box = l.centred_rect({260, 210, 760, 300});
  const auto outline = kelvview::ui::vector::rounded_rect(box.x, box.y, box.w, box.h, 18 * l.scale);
  m.shadow(outline, 40 * l.scale, with_alpha(gold, 0.18f));
  m.fill(outline, with_alpha(gold, 0.06f), l.pixel);
  dashed_outline(m, outline, 9 * l.scale, 6 * l.scale, std::max(2 * l.scale, l.pixel),
                 with_alpha(gold, 0.8f), l.pixel);
  batch.mesh(m);
  // Icon, title and formats line are stacked and centred on y 360, the middle of the box that runs
  // from 210 to 510.
  const float top =
      360 - (46 + 12 + line_h(HudFont::Glass, 30) + 12 + line_h(HudFont::GlassMed, 13)) / 2;
  // 617 is 640 less half the icon's 46 units.
  const Point ic = l.centred(617, top);
  draw_icon(batch, icon::FOLDER_OPEN, ic[0], ic[1], 46 * l.scale, gold);
  const float cx = l.centred(640, 0)[0];
  Text{HudFont::Glass, 30, rgb(0xffffff), 2}.at_top(
      batch, l, fmt::format("DROP TO COMPARE ON SIDE {}", KEY[game.analysis->next_side ? 1 : 0]),
      cx, l.centred(0, top + 58)[1], Align::Centre);
  Text{HudFont::GlassMed, 13, G_DIM, 1.5f}.at_top(
      batch, l,
      "GHOST (.GHL) \xC2\xB7 RACE REPLAY (.KRR) \xC2\xB7 DEMO (.QDE) \xC2\xB7 THE SAME TRACK", cx,
      l.centred(0, top + 58 + line_h(HudFont::Glass, 30) + 12)[1], Align::Centre);
}

}  // namespace

// Solid with a dark letter, or a hairline frame with a coloured letter. The square goes into the
// batch before the letter, which would otherwise be covered.
void draw_side_key(Batch& batch, const MenuLayout& l, uint8_t side, float x, float y,
                   bool outline) {
  const Colour col = side_col(side);
  const Point p = l.centred(x, y);
  const auto sq =
      kelvview::ui::vector::rounded_rect(p[0], p[1], 22 * l.scale, 22 * l.scale, 6 * l.scale);
  Mesh& m = screen_text::scratch_mesh();
  if (outline) {
    m.stroke(sq, true, l.hairline(), false, with_alpha(col, 0.6f), l.pixel);
  } else {
    m.shadow(sq, 10 * l.scale, with_alpha(col, 0.55f));
    m.fill(sq, col, l.pixel);
  }
  batch.mesh(m);
  Text{HudFont::Orbitron, 12, outline ? col : G_DARK, 0}.in_box(
      batch, l, KEY[side ? 1 : 0], l.centred(x + 11, 0)[0], p[1], 22, Align::Centre);
}

// Value i is the distance to corner i and the last value the whole perimeter, as the closing edge
// back to corner 0 counts too. A square of side 10 gives 0, 10, 20, 30, 40; no points give a
// single 0.
std::vector<float> cumulative_lengths(std::span<const Point> pts) {
  std::vector<float> out(pts.size() + 1, 0.0f);
  for (size_t i = 0; i < pts.size(); ++i) {
    const Point& a = pts[i];
    const Point& b = pts[(i + 1) % pts.size()];
    out[i + 1] = out[i] + std::hypot(b[0] - a[0], b[1] - a[1]);
  }
  return out;
}

// L must come from cumulative_lengths on the same points, since L[i + 1] is read up to index n.
Point point_at_length(std::span<const Point> pts, std::span<const float> L, float l) {
  const size_t n = pts.size();
  if (n == 0) return {0, 0};
  // The segment whose lengths bracket l.
  const auto it = std::upper_bound(L.begin(), L.begin() + std::ptrdiff_t(n), l);
  // The search leaves out the final total, so a length equal to the perimeter falls on the closing
  // edge and returns corner 0. On the square of side 10, l = 35 gives i = 3 and the middle of that
  // edge.
  size_t i = it == L.begin() ? 0 : size_t(it - L.begin()) - 1;
  i = std::min(i, n - 1);
  const Point& a = pts[i];
  const Point& b = pts[(i + 1) % n];
  const float seg = L[i + 1] - L[i];
  // Repeated corners make an edge of length 0, which must not be divided by. The clamp keeps
  // lengths outside the outline at its ends.
  const float f = seg > 0 ? std::clamp((l - L[i]) / seg, 0.0f, 1.0f) : 0.0f;
  return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f};
}

void points_in_window(std::span<const Point> pts, std::span<const float> L, float a, float b,
                      std::vector<Point>& out) {
  // Stops at the corners and so never reads the closing total. The window does not wrap past
  // corner 0.
  for (size_t i = 0; i < pts.size() && i < L.size(); ++i)
    if (L[i] > a && L[i] < b) out.push_back(pts[i]);
}

// Stretches or shrinks the pattern a little so that a whole number of dashes goes round and no cut
// dash shows where the outline closes. Fewer than 3 points or no dash length draws nothing.
void dashed_outline(Mesh& mesh, std::span<const Point> pts, float dash, float gap, float width,
                    Colour colour, float feather) {
  const size_t n = pts.size();
  if (n < 3 || dash <= 0) return;
  const std::vector<float> L = cumulative_lengths(pts);
  const float per = L[n];
  // With perimeter 100, dash 5 and gap 3, 100 / 8 = 12.5 rounds to 13 repeats of about 7.69, each
  // with a dash of about 4.81. At least one repeat is kept, so the division below is valid.
  const size_t c = std::max<size_t>(size_t(std::lround(per / (dash + gap))), 1);
  const float q = per / float(c);
  // Keeps the asked ratio of dash to gap inside the adjusted repeat.
  const float len = dash * q / (dash + gap);
  std::vector<Point> d;
  for (size_t k = 0; k < c; ++k) {
    const float a = float(k) * q, b = a + len;
    d.clear();
    d.push_back(point_at_length(pts, L, a));
    // The corners inside the dash go between its two ends, in order, so that a dash follows a
    // rounded corner instead of cutting across it.
    points_in_window(pts, L, a, b, d);
    d.push_back(point_at_length(pts, L, b));
    mesh.stroke(d, false, width, false, colour, feather);
  }
}

// Later parts lie over earlier ones: frame, side cards, map and chart, picker, notice, and last
// the drop target.
void draw(const MenuLayout& l, const front::Game& game, Batch& batch) {
  const analysis_data::AnalysisData& a = *game.analysis;
  const float t = game.screen_time;
  const float pulse = 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * t / 1.1f);
  draw_frame(batch, l, t, "analysis", "MAIN // SINGLE // GHOST MODE // LAP ANALYSIS", "88-142:61",
             "LAPSCREEN", "187-D-61");
  for (size_t j = 0; j < 2; ++j) draw_side_card(batch, l, game, j, pulse);
  // The map and chart read the outline and comparison without checks of their own, so this test
  // must stay in front of them. Without either, two empty panels hold their places.
  if (analysis_data::usable_outline(game, a.track) && a.comparison) {
    draw_map_card(batch, l, game);
    if (a.sides[0] && a.sides[1]) draw_chart_card(batch, l, game);
  } else {
    Mesh& m = screen_text::scratch_mesh();
    draw_panel_card(m, l, l.centred_rect(MAP_CARD));
    draw_panel_card(m, l, l.centred_rect(CHART_CARD));
    batch.mesh(m);
  }
  if (a.picker) draw_picker(batch, l, game);
  // The notice dialog brings its own hints, so the screen's hint bar is drawn only without one.
  if (a.notice) {
    draw_notice(game, batch, l);
  } else {
    std::vector<HintItem> hints;
    if (a.picker)
      hints = {{{HintKey::Up, HintKey::Down}, "LAP"},
               {{HintKey::Confirm}, *a.picker < a.rows.size() ? "PICK" : "BROWSE"},
               {{HintKey::Back}, "CANCEL"}};
    else
      hints = {{{HintKey::Left, HintKey::Right}, "SIDE"},
               {{HintKey::Confirm}, "CHANGE LAP"},
               {{HintKey::PrevTab, HintKey::NextTab}, "CURSOR"},
               {{HintKey::Back}, "BACK"}};
    draw_hint_bar(batch, l, game.prefs->controls.prompt, hints, 640, 626, 1, 28, {});
  }
  // Held back while a notice is open, so that it does not cover a question waiting for an answer.
  if (game.pointing->drop_highlight && !a.notice) draw_drop_target(game, batch, l);
}

// Builds the layers from back to front: the grid, the 3D view with its glass cards, then the flat
// foreground. Their order in the list matters, as the panels' contents belong over the glass.
std::vector<front::ScreenLayer> draw_screen(front::Game& game, uint32_t width, uint32_t height) {
  std::vector<front::ScreenLayer> out;
  // Without the UI resources there is nothing to draw with, and *game.ui below would be invalid;
  // the caller gets an empty list.
  if (!game.ui) return out;
  const auto canvas = kelvview::ui::Canvas::for_window(width, height);
  const MenuLayout l = MenuLayout::for_canvas(canvas.w, canvas.h, float(width), float(height));
  // Background and foreground need separate batches, because the 3D layers go between them and
  // into_layer consumes the batch.
  Batch bg = Batch::with_opacity(*game.ui, canvas, 1);
  draw_grid_backdrop(bg, l);
  out.emplace_back(std::move(bg).into_layer());
  std::vector<GlassCard> cards;
  // The glass cards take the logo and the same four rectangles as the panels, with a corner radius
  // of 12 units, so that glass and drawing line up.
  cards.push_back({logo_rect(l), 12 * l.scale});
  for (const Rect& r : {CARD[0], CARD[1], MAP_CARD, CHART_CARD})
    cards.push_back({l.centred_rect(r), 12 * l.scale});
  for (auto& layer : holo_view(game, width, height, std::nullopt, cards, std::nullopt))
    out.push_back(std::move(layer));
  Batch fg = Batch::with_opacity(*game.ui, canvas, 1);
  draw(l, game, fg);
  out.emplace_back(std::move(fg).into_layer());
  return out;
}

}  // namespace kelvrun::menu_modern::analysis
