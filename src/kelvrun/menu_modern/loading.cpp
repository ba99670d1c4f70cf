// The modern loading screen: drawn each frame from the LoadingModel, the
// loader's stage and fraction and the screen time; it keeps no state.

#include "kelvrun/menu_modern/loading.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/glass/paints.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/menu_modern/track_length.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/ui/utf8.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern::loading {

namespace {

// Paints one frame of the load into a single Batch, back to front. draw_screen works out the
// canvas and pixel size, and draw picks the model and the track. load_state reduces the live
// loader, or a fixed override, to a stage, a fraction and a ready flag, which the turntable, the
// status strip and draw_progress then share. The fractions are tied to the seven stages by two
// tables, SPANS for where the bar's names and ticks stand and STAGE_ENDS for finding a stage, so a
// change to one needs the same change in the other.
constexpr size_t RESERVE_LOADING = 72000;

using kelvview::ui::vector::rounded_rect;
using screen_text::Align;
using screen_text::spacing_of;
using screen_text::Text;

// (start, share) of each stage; the starts are the single-precision sums of
// the shares before them.
constexpr std::array<std::pair<float, float>, STAGES> SPANS = {{{0.0f, 0.01f},
                                                                {0.01f, 0.10f},
                                                                {0.11f, 0.32f},
                                                                {0.43f, 0.09f},
                                                                {0.52f, 0.26f},
                                                                {0.78f, 0.01f},
                                                                {0.79f, 0.21f}}};
// Where each stage but the last ends.
constexpr std::array<float, STAGES - 1> STAGE_ENDS = {0.01f, 0.11f,      0.43f,
                                                      0.52f, 0.7800001f, 0.79f};

// In design px; 160 high leaves room for five rows, as the last one ends at 28 + 5 * 25 = 153. A
// sixth would run past the bottom edge.
constexpr Rect CARD{62, 228, 300, 160};
constexpr float RULE_L = 62, RULE_R = 1218, BAR_TOP = 654;
constexpr Colour VERSION_GREY = rgb(0x4a5566);
constexpr Colour WHITE{1, 1, 1, 1};

// "{}:{:02}.{:03}" of a best time, or the unknown form.
std::string best_text(std::optional<uint32_t> ms) {
  if (!ms) return "-:--.---";
  // 83456 ms gives 1:23.456. Minutes are not wrapped into hours, so an hour shows as 60:00.000.
  return fmt::format("{}:{:02}.{:03}", *ms / 60000, *ms / 1000 % 60, *ms % 1000);
}

// The height between the lowest and the highest point of the outline, not the sum of the ascents,
// rounded to a whole number.
float climb(const kelv_sim::race::TrackAnalysis& s) {
  // The first point seeds both extremes below, so an empty outline has to leave here.
  if (s.outline.empty()) return 0;
  float lo = s.outline[0].y, hi = lo;
  for (const auto& p : s.outline) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
  // With 0 as the first argument std::max also turns a NaN into 0, which matters because the
  // caller converts the result to int.
  return std::max(0.0f, std::round(hi - lo));
}

// Two layers in one mesh: a blue ellipse of light around design point (860, 380), then a dark veil
// that keeps the left side, where the text stands, dimmer.
void draw_backdrop_glow(Batch& batch, const MenuLayout& l) {
  Mesh& m = screen_text::scratch_mesh();
  const float s = l.scale;
  const Point c = l.centred(860, 380);
  const float rx = 380 * s, ry = 280 * s;
  m.colour_grid(c[0] - rx, c[1] - ry, 2 * rx, 2 * ry, 32, 24, [&](Point p) {
    const float dx = (p[0] - c[0]) / rx, dy = (p[1] - c[1]) / ry;
    // d is 0 in the centre and 1 on the ellipse, but about 1.41 in the grid's corners. Alpha falls
    // from 0.2 to nothing at d = 0.7, and the clamp stops it going negative beyond that.
    const float d = std::sqrt(dx * dx + dy * dy);
    return Colour{40.0f / 255, 110.0f / 255, 200.0f / 255,
                  0.2f * std::clamp(1 - d / 0.7f, 0.0f, 1.0f)};
  });
  const float w = l.width;
  m.colour_grid(0, 0, w, 480, 26, 1, [&](Point p) {
    // The veil's alpha runs from 0.85 at the left edge to 0.35 at 34% of the width, then to 0 at
    // 52%. Both pieces give 0.35 where they meet, so no seam shows.
    const float t = p[0] / w;
    const float a =
        t < 0.34f ? 0.85f - 0.5f * t / 0.34f : std::max(0.0f, 0.35f * (1 - (t - 0.34f) / 0.18f));
    return Colour{2.0f / 255, 5.0f / 255, 11.0f / 255, a};
  });
  batch.mesh(m);
}

void draw_corner_glow(Batch& batch, const MenuLayout& l) {
  const float s = l.scale;
  // The paint and the grid describe the same rectangle but take its numbers in different orders,
  // so a change of position or size has to be made in both.
  const CornerGlowPaint paint{-80 * s, 560 * s, -110 * s, 360 * s};
  Mesh& m = screen_text::scratch_mesh();
  m.colour_grid(-80 * s, -110 * s, 560 * s, 360 * s, 28, 18, paint);
  batch.mesh(m);
}

// Draws the glass first, then a label and a value per model row, and gathers the hairlines between
// rows in one mesh that goes to the batch last.
void draw_event_card(Batch& batch, const MenuLayout& l, const front::LoadingModel& model) {
  const float s = l.scale;
  const float x = l.left(CARD.x), y = l.centred(0, CARD.y)[1];
  {
    Mesh& m = screen_text::scratch_mesh();
    glass::draw_card(m, l.glass(), {x, y, CARD.w * s, CARD.h * s}, 12 * s, 0.13f, 0.04f, 0.36f,
                     {10 * s, 26 * s, 0.45f}, 0.35f, false, 0);
    batch.mesh(m);
  }
  const Text head{HudFont::GlassMed, 11, G_DIM, spacing_of(24.0f / 11, 11)};
  head.at_top(batch, l, fmt::format("EVENT · {}", model.car), x + 16 * s, y + 12 * s);
  const Text label{HudFont::GlassMed, 15, G_DIM, spacing_of(8.0f / 15, 15)};
  const Text value{HudFont::GlassMed, 15, WHITE, spacing_of(8.0f / 15, 15)};
  float widest = 0;
  // The widest label fixes where every hairline is split, so the breaks line up in a column
  // whatever the length of each label.
  for (const auto& row : model.rows) widest = std::max(widest, label.width(batch, l, row.first));
  Mesh& rules = screen_text::scratch_mesh();
  const float hair = l.hairline();
  for (size_t m = 0; m < model.rows.size(); ++m) {
    const float top = y + (28 + 25 * float(m)) * s;
    label.in_box(batch, l, model.rows[m].first, x + 16 * s, top, 25);
    // 284 is the card's width of 300 less the same 16 px margin that the labels have on the left.
    value.in_box(batch, l, model.rows[m].second, x + 284 * s, top, 25, Align::Right);
    if (m + 1 < model.rows.size()) {
      // Raised by half its thickness so that the stroke ends on the row's lower edge. The last row
      // gets none.
      const float ry = top + 25 * s - hair / 2;
      // One piece runs under the labels and one under the values, with a gap of 14 design px
      // between them.
      const Point a[2] = {Point{x + 16 * s, ry}, Point{x + 16 * s + widest, ry}};
      const Point b[2] = {Point{x + 16 * s + widest + 14 * s, ry}, Point{x + 284 * s, ry}};
      rules.stroke(a, false, hair, false, with_alpha(G_LINE, 0.08f), l.pixel);
      rules.stroke(b, false, hair, false, with_alpha(G_LINE, 0.08f), l.pixel);
    }
  }
  batch.mesh(rules);
}

// The track block and the facts strip.
void draw_track_block(Batch& batch, const MenuLayout& l, const front::Game& g,
                      const front::LoadingModel& model, const front::TrackInfo& t) {
  const float s = l.scale, x = l.left(62);
  // Turns a design y into a canvas y; the x positions come from l.left and l.right instead.
  auto cy = [&](float y) { return l.centred(0, y)[1]; };
  const Text small{HudFont::GlassMed, 11, G_DIM, spacing_of(24.0f / 11, 11)};
  const std::string line = fmt::format("TRACK {} OF {} · CD TRACK {:02}", t.number,
                                       g.installed->tracks.size(), t.cd_track);
  const float adv = small.in_box(batch, l, line, x, cy(400), 14);
  // Only the last two decimal digits of the code count: 12 and 112 both get the tag, 105 does not.
  if (t.division % 100 > 9)
    draw_tag(batch, l, "BONUS TRACK", x + adv + 6 * s, cy(398), G_ORANGE, 0.6f);

  // The title, shrunk to fit 560 design px.
  const Text at58{HudFont::Glass, 58, WHITE, 2};
  // Measured at full size and divided by the scale, which gives the width in design px to hold
  // against the 560 limit.
  const float w58 = at58.width(batch, l, t.name) / s;
  // A name 700 px wide at size 58 gets 58 * 0.8 = 46.4, floored to 46, and a box 51 high. Narrower
  // names stay at 58, and a zero width skips the division.
  const float N = std::floor(58 * std::min(1.0f, w58 > 0 ? 560 / w58 : 1.0f));
  const float box_h = std::round(1.1f * N);
  Text title{HudFont::Glass, N, rgb(0xf4fbff), 2};
  const float ty = text_anchor(s, HudFont::Glass, N, cy(418), true, box_h);
  {
    // The glow is inset 4 design px on each side, hence the 8 taken off both measures. A very
    // short name can leave nothing, which the test below catches.
    const float tw = title.advance(batch, l, t.name) - 2 * s - 8 * s;
    const float th = title.style(l).size - 8 * s;
    Mesh& glow = screen_text::scratch_mesh();
    if (tw > 0 && th > 0)
      glow.soft_fill(rounded_rect(x + 4 * s, ty + 4 * s, tw, th, 10 * s), 26 * s,
                     Colour{120.0f / 255, 200.0f / 255, 1, 0.22f});
    batch.mesh(glow);
  }
  // Red and blue copies go 1.5 design px to the left and right, and the near-white title is drawn
  // last over them, so they show only as coloured fringes.
  Text red = title, blue = title;
  red.colour = Colour{1, 70.0f / 255, 70.0f / 255, 0.55f};
  blue.colour = Colour{70.0f / 255, 200.0f / 255, 1, 0.55f};
  batch.text(HudFont::Glass, t.name, x - 1.5f * s, ty, red.style(l));
  batch.text(HudFont::Glass, t.name, x + 1.5f * s, ty, blue.style(l));
  batch.text(HudFont::Glass, t.name, x, ty, title.style(l));

  // The location line.
  const float L = 418 + box_h + 6;
  // From here down the layout follows the title's box: at size 58 the box is 64 high and L is 488,
  // at size 46 it is 51 and L is 475. The facts strip moves with it.
  draw_icon(batch, kelvview::ui::font::icon::MAP_PIN, x, cy(L + 1.5f), 17 * s, G_DIM);
  const Text loc{HudFont::GlassMed, 17, G_TEXT, spacing_of(24.0f / 17, 17)};
  loc.in_box(batch, l, t.location, l.left(87), cy(L), 20);

  // The facts strip.
  const float T = L + 32;
  // Null when the track has no shape; the climb then reads "--", without a unit and in the faint
  // colour.
  const auto* summary = t.shape ? &*t.shape : nullptr;
  const float km = track_length_km(t);
  struct Fact {
    std::string_view label;
    std::string value;
    std::string_view unit;
    bool lit;
    bool pb;
  };
  // lit chooses white or the faint colour for a value, and pb adds the small tag beside the label.
  const Fact facts[5] = {
      {"LENGTH", fmt::format("{:.2f}", km), "KM", true, false},
      {"LAPS", fmt::format("{}", model.laps), "", true, false},
      {"CLIMB", summary ? fmt::format("{}", int(climb(*summary))) : std::string("--"),
       summary ? "M" : "", summary != nullptr, false},
      {"BEST LAP", best_text(model.best_lap), "", model.best_lap.has_value(),
       model.best_lap.has_value()},
      {"BEST RACE", best_text(model.best_race), "", model.best_race.has_value(), false},
  };
  const Text pb{HudFont::Glass, 10, G_ORANGE, spacing_of(2.4f, 10)};
  const Text unit{HudFont::GlassMed, 12, G_DIM, spacing_of(16.0f / 12, 12)};
  Mesh& rules = screen_text::scratch_mesh();
  float fx = x;
  for (size_t i = 0; i < 5; ++i) {
    const Fact& f = facts[i];
    float label_w = small.advance(batch, l, f.label);
    small.in_box(batch, l, f.label, fx, cy(T), 14);
    // The tag's position uses label_w before the sum is added to it, so it starts 4 design px
    // after the label, and the column then grows by the gap and the tag.
    if (f.pb) label_w += 4 * s + pb.in_box(batch, l, "PB", fx + label_w + 4 * s, cy(T), 14);
    const Text value{HudFont::Glass, 20, f.lit ? WHITE : with_alpha(G_TEXT, 0.35f),
                     spacing_of(0.4f, 20)};
    float value_w = value.in_box(batch, l, f.value, fx, cy(T + 14), 24);
    // The unit is smaller than the value, so it is set on the value's baseline rather than in a
    // box of its own.
    if (!f.unit.empty())
      value_w += 4 * s + unit.on_base(batch, l, f.unit, fx + value_w + 4 * s,
                                      value.baseline_in_box(l, cy(T + 14), 24));
    if (i + 1 < 5) {
      // The wider of label and value sets the column. If that is 60 design px, the separator
      // stands at 77.6 and the next fact starts at 95.6.
      const float rx = fx + std::max(label_w, value_w) - 0.4f * s + 18 * s;
      const Point v[2] = {Point{rx, cy(T)}, Point{rx, cy(T + 38)}};
      rules.stroke(v, false, l.hairline(), false, with_alpha(G_LINE, 0.14f), l.pixel);
      fx = rx + 18 * s;
    }
  }
  batch.mesh(rules);
}

void draw_progress(Batch& batch, const MenuLayout& l, const front::LoadingModel& model,
                   const front::TrackInfo& t, const LoadState& st) {
  const float s = l.scale;
  auto cy = [&](float y) { return l.centred(0, y)[1]; };

  // The stage label and its detail.
  const Text stage{HudFont::Glass, 25, st.ready ? G_ORANGE : WHITE, spacing_of(16.0f / 25, 25)};
  const std::string_view name = st.ready ? "READY" : STAGE_NAMES[st.stage];
  const float adv = stage.at_top(batch, l, name, l.left(62), cy(596));
  const Text detail{HudFont::GlassMed, 13, G_DIM, spacing_of(16.0f / 13, 13)};
  // Stages count from 0 but are shown from 1, so stage 2 reads "3 OF 7". A field below 2 means a
  // car alone, which gets the line instead of the grid.
  const std::string detail_text = st.ready
                                      ? std::string(model.field < 2 ? "TO THE LINE" : "TO THE GRID")
                                      : fmt::format("{} OF {} · {}", st.stage + 1, STAGES,
                                                    stage_detail(st.stage, model, t.cd_track));
  detail.on_base(batch, l, detail_text, l.left(62) + adv + 14 * s,
                 stage.baseline_at_top(l, cy(596)));

  // The percentage.
  const Text sign{HudFont::Glass, 18, G_DIM, spacing_of(16.0f / 18, 18)};
  const Text number{HudFont::Glass, 40, WHITE, spacing_of(0.4f, 40)};
  const int pct = percent_shown(st.fraction);
  // Laid out from the right: the sign's place is found first, the number ends 2 design px before
  // it, and the sign is drawn last because it needs the number's baseline. More digits grow to the
  // left and the sign stays put.
  const float sign_x = sign.start(batch, l, "%", l.right(RULE_R), Align::Right);
  const std::string num = fmt::format("{}", pct);
  number.in_box(batch, l, num, sign_x - 2 * s, cy(588), 44, Align::Right);
  sign.on_base(batch, l, "%", sign_x, number.baseline_in_box(l, cy(588), 44));

  // The stage names along the rule.
  const float x0 = l.left(RULE_L), x1 = l.right(RULE_R), width = x1 - x0;
  const Text names{HudFont::Glass, 10, G_DIM, spacing_of(2.4f, 10)};
  // Far off to the left, so that the gap rule below cannot move the first name.
  float prev_end = -1e9f;
  for (size_t k = 0; k < STAGES; ++k) {
    Text nt = names;
    // The current stage is orange, later ones are faint and finished ones keep the dim grey. Once
    // ready, all of them are dim grey.
    if (!st.ready && k == st.stage)
      nt.colour = G_ORANGE;
    else if (!st.ready && k > st.stage)
      nt.colour = with_alpha(G_TEXT, 0.35f);
    // A name starts at its stage's tick unless the previous name is in the way. TRACK DATA has
    // only 1% of the bar, so WORLD is pushed to 10 design px after it and stands right of its own
    // tick.
    const float nx = std::max(x0 + stage_span(k).first * width, prev_end + 10 * s);
    prev_end = nx + nt.at_top(batch, l, STAGE_NAMES[k], nx, cy(636));
  }

  // The rule.
  Mesh& m = screen_text::scratch_mesh();
  const float top = cy(BAR_TOP), h = 4 * s, px = l.pixel;
  m.fill(rounded_rect(x0, top, width, h, 2 * s), with_alpha(G_LINE, 0.14f), px);
  // Never shorter than the bar is high, so its rounded ends keep their shape and a load at 0 still
  // shows a dot.
  const float fill_w = std::max(st.fraction * width, 4 * s);
  const auto fill = rounded_rect(x0, top, fill_w, h, 2 * s);
  // Both shadows go in before the fill so that they lie beneath it.
  m.shadow(fill, 18 * s, with_alpha(G_ORANGE, 0.3f));
  m.shadow(fill, 8 * s, with_alpha(G_ORANGE, 0.6f));
  m.fill(fill, G_ORANGE, px);
  // Starts at 1 because the first stage begins at the bar's left end. The ticks follow the fill so
  // they stay visible on the loaded part too.
  for (size_t k = 1; k < STAGES; ++k) {
    const float nx = x0 + stage_span(k).first * width;
    m.fill(rounded_rect(nx, top - 3 * s, 2 * s, 10 * s, 0), G_DARK, px);
  }
  if (!st.ready) {
    auto head = kelvview::ui::vector::arc({x0 + fill_w + 2 * s, top + 2 * s}, 5 * s, 0,
                                          2 * std::numbers::pi_v<float>, 96);
    // A full turn ends on the point where it began; the repeated point is dropped before the
    // outline is used as a closed shape.
    head.pop_back();
    m.shadow(head, 20 * s, with_alpha(G_ORANGE, 0.45f));
    m.shadow(head, 10 * s, with_alpha(G_ORANGE, 0.8f));
    m.fill(head, rgb(0xfff3e6), px);
  }
  batch.mesh(m);
}

}  // namespace

int percent_shown(float fraction) {
  // Written as a negation so that NaN also gives 0.
  if (!(fraction > 0)) return 0;
  // Flooring keeps 0.999 at 99, so 100 appears only with a full fraction. Capping at 1 before the
  // conversion keeps huge values within int.
  return std::min(int(std::floor(100 * std::min(fraction, 1.0f))), 100);
}

std::pair<float, float> stage_span(size_t k) {
  // A k past the end gets the last stage's span instead of reading outside the table.
  return SPANS[std::min(k, STAGES - 1)];
}

size_t stage_from_fraction(float fraction) {
  // Steps over each end that the fraction has reached, so an end belongs to the next stage: 0.5
  // passes 0.01, 0.11 and 0.43, stops at 0.52 and gives 3. NaN would pass them all and give 6.
  size_t k = 0;
  while (k < STAGE_ENDS.size() && !(fraction < STAGE_ENDS[k])) ++k;
  return k;
}

std::string stage_detail(size_t stage, const front::LoadingModel& model, uint32_t cd_track) {
  // Stage 6 and anything above it share the default text.
  switch (stage) {
    case 0:
      return "COLLISION · RACING LINE · DRIVERS";
    case 1:
      return "TRACK MESH · TEXTURES";
    case 2:
      return model.field < 2 ? fmt::format("{} · PAINT · WHEELS", model.car)
                             : fmt::format("{} CARS · PAINT · WHEELS", model.field);
    case 3:
      return "PROPS · LIGHTS · SKY";
    case 4:
      return "LIGHT PROBES · WORLD FILL · GRASS";
    case 5:
      return fmt::format("ENGINES · AMBIENCE · CD TRACK {:02}", cd_track);
    default:
      return model.field < 2 ? "CAR TO THE LINE" : "CARS TO THE GRID";
  }
}

// With a loader, its own progress counts; without one, the override or 0 does, and the stage is
// worked out from the fraction.
LoadState load_state(const front::Game& g) {
  LoadState st;
  if (g.road->loader) {
    // Capped because the stage is later used as an index into STAGE_NAMES.
    st.stage = std::min<size_t>(g.road->loader->progress->stage(), STAGES - 1);
    st.fraction = g.road->loader->progress->fraction();
    // Only uploaded makes a live load ready. A fraction that reaches 1 earlier shows 100 but keeps
    // the stage label and the cancel hint.
    if (g.road->loader->uploaded) st.fraction = 1, st.stage = 6, st.ready = true;
    return st;
  }
  const float f = g.headless->load_progress_override.value_or(0.0f);
  // std::clamp lets NaN through, so it is replaced first.
  st.fraction = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
  st.stage = stage_from_fraction(st.fraction);
  st.ready = st.fraction >= 1;
  return st;
}

void draw(const front::Game& g, Batch& batch, float px) {
  MenuLayout l = MenuLayout::for_canvas(batch.canvas.w, batch.canvas.h, 1, 1);
  l.pixel = px;
  // A screen drawn without having been entered builds its model for the frame.
  std::optional<front::LoadingModel> own;
  if (!g.road->loading_model) own = front::LoadingModel::build(g);
  // May refer to own, which therefore has to live until the end of the function.
  const front::LoadingModel& model = g.road->loading_model ? *g.road->loading_model : *own;
  // An empty track table is a broken invariant.
  const front::TrackInfo& t =
      g.installed->tracks.at(std::min(model.track, g.installed->tracks.size() - 1));
  // Read once, so that every part of the frame agrees even if the loader moves on while it is
  // drawn.
  const LoadState st = load_state(g);
  // One frame's vertices in one allocation (the page draws some 6 x 10^4).
  batch.vertices.reserve(batch.vertices.size() + RESERVE_LOADING);

  draw_grid_backdrop(batch, l);
  draw_backdrop_glow(batch, l);
  if (t.shape) {
    // The car's marker colour, taken from 0..255 per channel to 0..1.
    const auto& pc = g.prefs->settings.player_colour;
    const Colour car{float(pc.r) / 255, float(pc.g) / 255, float(pc.b) / 255, 1};
    draw_turntable(batch,
                   {&*t.shape, st.fraction, st.ready, g.screen_time,
                    g.headless->load_progress_override.has_value(), car},
                   l);
  }
  // Comes after the turntable and so lies over it, but under the text drawn next.
  draw_corner_glow(batch, l);
  draw_status_strip(batch, l, g.screen_time, fmt::format("{} // LOADING // {}", model.kind, t.name),
                    st.ready ? "READY" : "LOADING", StatusStripMode::None);
  draw_title(batch, l.scale, l.pixel, "loading", "88-137:90", TitleFit{54, 39});
  draw_logo_block(batch, l, logo_rect(l), "187-C-90", "LOADINGSCREEN");
  draw_version(batch, l);
  draw_event_card(batch, l, model);
  draw_track_block(batch, l, g, model, t);
  draw_progress(batch, l, model, t, st);
  // Cancelling is offered only while the load runs and no overlay covers the screen.
  if (!st.ready && !overlay_open(g)) {
    const HintItem cancel{{HintKey::Back}, "CANCEL"};
    draw_hint_bar(batch, l, g.prefs->controls.prompt, {&cancel, 1}, 640, 670, 0.8f, 20, {});
  }
}

std::vector<front::ScreenLayer> draw_screen(const front::Game& g, uint32_t width, uint32_t height) {
  std::vector<front::ScreenLayer> out;
  // Without the UI there is nothing to draw with, and the caller gets an empty list.
  if (!g.ui) return out;
  const auto canvas = kelvview::ui::Canvas::for_window(width, height);
  Batch batch = Batch::with_opacity(*g.ui, canvas, 1);
  const float rw = float(width) / canvas.w, rh = float(height) / canvas.h;
  // The size of one window pixel in canvas units: two pixels per unit give 0.5. The smaller ratio
  // gives the larger size, so a hairline is no thinner than a pixel on either axis. A NaN height
  // ratio leaves the width to decide.
  const float px = 1 / (std::isnan(rh) ? rw : std::min(rw, rh));
  draw(g, batch, px);
  // Gives up the batch's contents, so this has to be the last use of it.
  out.emplace_back(std::move(batch).into_layer());
  return out;
}

}  // namespace kelvrun::menu_modern::loading
