// The modern car screen.

#include "kelvrun/screens/track_car/car.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/info_panels.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/stats_state.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/glass/disc.hpp"
#include "kelvrun/glass/hud_glass.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/backdrop.hpp"
#include "kelvrun/menu_modern/cards.hpp"
#include "kelvrun/menu_modern/compass.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/glass_screen.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/ui/canvas.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::screens::track_car::car {

using namespace menu_modern;

namespace {

using front::Game;
using kelvview::ui::vector::rounded_rect;
using screen_text::Align;
using screen_text::Text;

constexpr Colour WHITE{1, 1, 1, 1};
constexpr float DEG = std::numbers::pi_v<float> / 180;
constexpr float TWO_PI = 2 * std::numbers::pi_v<float>;
constexpr char32_t VOLUME = 0xE1AB;

// The arc runs the full turn, so its last point falls on its first; dropping it leaves a closed
// outline without a doubled corner.
std::vector<Point> circle(Point c, float r, unsigned steps = 96) {
  auto pts = kelvview::ui::vector::arc(c, r, 0, TWO_PI, steps);
  pts.pop_back();
  return pts;
}

// The tier of the player's division in the league in play: the final 4,
// Division 1 3, Division 2 2, Division 3 or no place 1.
uint32_t league_tier(const Game& g) {
  if (g.league_play->league_cursor >= g.league_play->leagues.size()) return 1;
  const auto& places = g.league_play->leagues[g.league_play->league_cursor].places;
  // The first human place decides, counted from 0 through the whole league: 0 and 1 are the final,
  // 2 to 9 Division 1, 10 to 17 Division 2 and the rest Division 3. Index 9 gives tier 3, index 10
  // tier 2.
  for (size_t i = 0; i < places.size(); ++i)
    if (places[i].human) return i < 2 ? 4 : (i < 10 ? 3 : (i < 18 ? 2 : 1));
  return 1;
}

}  // namespace

// Counts the option cards, not the car selector, which is cursor 0; the cards are cursors 1 to
// this count. The fourth, the ghost car switch, exists in a time attack.
size_t card_count(const Game& g) {
  return g.kind == front::GameKind::TimeAttack ? 4 : 3;
}

// Takes the card's cursor number, which starts at 1, and clamps it to 1..4. The first two cards
// hold a choice and are CHOICE_H high, the two switches SWITCH_H.
Rect card_rect(size_t i) {
  const size_t k = std::clamp<size_t>(i, 1, 4) - 1;
  return {CARD_X, CARD_TOPS[k], CARD_W, k < 2 ? CHOICE_H : SWITCH_H};
}

std::vector<Rect> card_rects(const MenuLayout& l, size_t count) {
  std::vector<Rect> out;
  for (size_t i = 1; i <= count; ++i) out.push_back(l.centred_rect(card_rect(i)));
  const float s = l.scale;
  // Pinned to the window's right edge, ending 25 units from it, where the other cards are placed
  // through centred_rect.
  out.push_back({l.width - 259 * s, 14 * s, 234 * s, 119 * s});
  // This rectangle is written out again in draw for the race settings card, and SPEC is used again
  // in draw_dials_and_spec. The copies have to change together.
  out.push_back(l.centred_rect({327, 615, 660, 82}));
  out.push_back(l.centred_rect(SPEC));
  return out;
}

// A car is held back only when a league race, a valid league and a valid car are all present;
// otherwise the answer is true. The hundreds of the car's division are its class, so a car of
// division 250 needs tier 2 or more.
bool fits_league(const Game& g) {
  if (g.kind != front::GameKind::LeagueRace ||
      g.league_play->league_cursor >= g.league_play->leagues.size())
    return true;
  if (g.prefs->settings.car >= g.installed->cars.size()) return true;
  return g.installed->cars[g.prefs->settings.car].division / 100 <= league_tier(g);
}

// The order of the two tests does not matter here, but locked_text has to look at the same two
// conditions to name the right reason.
bool available(const Game& g) {
  return g.prefs->settings.car < g.unlocked().open_cars && fits_league(g);
}

// Meant for a car that available has turned down: if the car is open, the reason must be the
// league, and the text names the player's tier without checking again. Being locked outranks the
// league. Tiers run from 1 to 4, hence the - 1; tier 2 reads NOT AVAILABLE IN DIVISION 2.
std::string locked_text(const Game& g) {
  if (g.prefs->settings.car >= g.unlocked().open_cars) return "NOT YET AVAILABLE";
  static constexpr std::array<std::string_view, 4> TIERS = {"DIVISION 3", "DIVISION 2",
                                                            "DIVISION 1", "FINAL"};
  return fmt::format("NOT AVAILABLE IN {}", TIERS[league_tier(g) - 1]);
}

// Maps the figures to shares of a dial in the order of DIALS. Grip runs from 3.5 to 8.5 and speed
// from 250 to 320. Acceleration is turned round, as fewer seconds are better: 2.2 or less fills
// the dial and 3.2 empties it. For example 6, 2.7 and 285 each give 0.5. Values above 1 are left
// for dial_mesh to cap.
std::array<float, 3> dial_fills(float handling, float acceleration, float top_speed) {
  return {std::max(handling - 3.5f, 0.0f) / 5, 1 - std::max(acceleration - 2.2f, 0.0f),
          std::max(top_speed - 250, 0.0f) / 70};
}

// The class number rises as the division's name falls: 130 is Division 3, 330 is Division 1. From
// 400 on it is the final, and below 100 the label is empty.
std::string_view class_label(uint32_t division) {
  static constexpr std::array<std::string_view, 5> LABELS = {"", "Division 3", "Division 2",
                                                             "Division 1", "Final"};
  return LABELS[std::min<uint32_t>(division / 100, 4)];
}

// Works in two passes over the same cards. The first collects the glass, arrows and checkboxes of
// all cards in one mesh; the second puts captions and values on top of it.
void draw_option_cards(const Game& g, Batch& batch, const MenuLayout& l, float pulse) {
  const float s = l.scale;
  const size_t n = card_count(g);
  Mesh m;
  for (size_t i = 1; i <= n; ++i) {
    const Rect r = l.centred_rect(card_rect(i));
    const bool focused = g.cursor == i;
    glass::draw_card(m, l.glass(), r, 12 * s, 0.14f, 0.04f, 0.38f, {10, 26, 0.45f}, 0.38f, focused,
                     0.3f + 0.2f * pulse);
    if (i <= 2) {
      const bool manual = g.prefs->settings.manual;
      // Transmission has two ends, so AUTOMATIC disables the left arrow and MANUAL the right. The
      // horn's arrows are not drawn disabled at either end of its list.
      draw_step_arrows(m, s, l.pixel, r.x + 10 * s, r.y + 37 * s, true, focused, 1,
                       i == 1 && !manual);
      draw_step_arrows(m, s, l.pixel, r.x + 185 * s, r.y + 37 * s, false, focused, 1,
                       i == 1 && manual);
    } else {
      const bool on = i == 3 ? g.prefs->settings.record_race : g.prefs->settings.ghost_car;
      draw_checkbox(m, l, r.x + 170 * s, r.y + 10 * s, 22, 6, on, 1);
    }
  }
  batch.mesh(m);
  for (size_t i = 1; i <= n; ++i) {
    const Rect r = l.centred_rect(card_rect(i));
    const bool focused = g.cursor == i;
    if (i >= 3) {
      Text{HudFont::Glass, 25, focused ? G_ORANGE : G_TEXT, 0.5f}.in_box(
          batch, l, i == 3 ? "RECORD RACE" : "GHOST CAR", r.x + 16 * s, r.y, 43);
      continue;
    }
    // The count shown is at least 1, so with an empty horn list the first position reads 01 / 1
    // and not 01 / 0.
    const size_t horns = std::max<size_t>(g.installed->horns.size(), 1);
    const std::string caption =
        i == 1 ? std::string("TRANSMISSION")
               : fmt::format("CAR HORN · {:02} / {}", g.prefs->settings.horn + 1, horns);
    Text{HudFont::GlassMed, 11, focused ? G_ORANGE : G_DIM, 1.5f}.at_top(batch, l, caption,
                                                                         r.x + 14 * s, r.y + 6 * s);
    if (i == 2) {
      const float age = g.anim_time - g.menu->horn_changed_at;
      // A negative horn_changed_at means there is no change to show. The age is also tested
      // against 0, in case the change lies ahead of the animation clock.
      if (g.menu->horn_changed_at >= 0 && age >= 0 && age < 0.9f) {
        // A triangle wave with a period of half a second: 0 at the start, 1 at 0.25 and 0 again at
        // 0.5, so the 0.9 seconds hold two peaks. The next line rounds off its top; 0.5 becomes
        // 0.75.
        const float u = 1 - std::abs(4 * std::fmod(age, 0.5f) - 1);
        const float e = u * (2 - u);
        const Point c{r.x + 184 * s, r.y + 14 * s};
        Mesh glow;
        glow.glow_fill(circle(c, 5.6f * s), 6 * s, Colour{74.0f / 255, 168.0f / 255, 1, 0.6f * e});
        batch.mesh(glow);
        // The icon grows from 16 to 20 units about c, which is also the middle of the resting icon
        // below, so it does not jump when the pulse starts.
        const float size = 16 * (1 + 0.25f * e) * s;
        draw_icon(batch, VOLUME, c[0] - size / 2, c[1] - size / 2, size, rgb(0x8fd0ff));
      } else {
        draw_icon(batch, VOLUME, r.x + 176 * s, r.y + 6 * s, 16 * s, G_DIM);
      }
    }
    // A horn setting beyond the installed list falls back to the plain word HORN.
    const std::string value = i == 1
                                  ? std::string(g.prefs->settings.manual ? "MANUAL" : "AUTOMATIC")
                              : g.prefs->settings.horn < g.installed->horns.size()
                                  ? upper(g.installed->horns[g.prefs->settings.horn].name)
                                  : std::string("HORN");
    Text{HudFont::Glass, 22, WHITE, 1}.in_box(batch, l, value, r.x + r.w / 2, r.y + 22 * s, 30,
                                              Align::Centre);
  }
}

// Builds one dial from the outside in, later shapes covering earlier ones. The scale starts at 135
// degrees, lower left as y grows downwards, and sweeps 270 degrees over the top to the lower
// right. The arc, the scale marks and the previous car's mark share this mapping and have to keep
// the same 135 and 270.
Mesh dial_mesh(const MenuLayout& l, size_t dial, float fill, std::optional<float> mark) {
  const float s = l.scale, px = l.pixel;
  const Point c = l.centred(DIALS[dial].first[0], DIALS[dial].first[1]);
  const float R = DIALS[dial].second / 2 * s, r = R - 12 * s;
  Mesh m;
  m.ticks(c, R + 5.5f * s, 80, 5 * s, l.hairline(), with_alpha(G_TEXT, 0.55f), -TWO_PI / 4, px);
  draw_bezel(m, l, c, R);
  m.disc_gradient(c, r, {c[0], c[1] - 0.4f * r}, Colour{120.0f / 255, 190.0f / 255, 1, 0.16f},
                  Colour{8.0f / 255, 20.0f / 255, 40.0f / 255, 0.88f}, 96);
  // A sheen of white whose opacity falls from 0.1 at the top of the disc to 0.03 at the bottom.
  m.hue_disc(c, r, 8, 64, [&](Point p) {
    return Colour{1, 1, 1, 0.1f - 0.07f * std::clamp((p[1] - (c[1] - r)) / (2 * r), 0.0f, 1.0f)};
  });
  draw_hatched_disc(m, l, c, r, {22, with_alpha(G_LINE, 0), 0.2f, 0.34f, 0, 0, 30, 0.6f});
  draw_dark_ring(m, l, c, r, R - 6 * s);
  const float rt = R - 23 * s;
  m.stroke(kelvview::ui::vector::arc(c, rt, 135 * DEG, 405 * DEG, 48), false, 5 * s, true,
           with_alpha(G_LINE, 0.14f), px);
  // The cap keeps a figure beyond the dial's range from running past the end of the scale. Below
  // 0.005, which is 1.35 degrees, no arc is drawn, and that covers negative fills too.
  const float v = std::min(fill, 1.0f);
  if (v > 0.005f) {
    // A fill of 0.5 ends at 270 degrees, straight up.
    const auto arc = kelvview::ui::vector::arc(c, rt, 135 * DEG, (135 + 270 * v) * DEG, 48);
    m.glow_stroke(arc, false, 5 * s, 6 * s, Colour{74.0f / 255, 168.0f / 255, 1, 0.6f});
    m.stroke(arc, false, 5 * s, true, rgb(0x8fd0ff), px);
  }
  // Eleven marks 27 degrees apart, one for each tenth of the scale. Those at 0, 5 and 10 are
  // longer and heavier.
  for (int j = 0; j <= 10; ++j) {
    const float a = (135 + 27 * float(j)) * DEG;
    const bool major = j % 5 == 0;
    const float r1 = R - 31 * s, r2 = R - (major ? 37.0f : 34.0f) * s;
    const Point seg[2] = {Point{c[0] + r1 * std::cos(a), c[1] + r1 * std::sin(a)},
                          Point{c[0] + r2 * std::cos(a), c[1] + r2 * std::sin(a)}};
    if (major)
      m.stroke(seg, false, std::max(1.6f * s, px), false,
               Colour{244.0f / 255, 251.0f / 255, 1, 0.85f}, px);
    else
      m.stroke(seg, false, l.hairline(), false, with_alpha(G_TEXT, 0.45f), px);
  }
  if (mark) {
    const float a = (135 + 270 * std::min(*mark, 1.0f)) * DEG;
    // Reaches from 29 to 17 inside the rim, so it crosses the 5 wide arc centred at 23 and sticks
    // out on both sides.
    const float r1 = R - 29 * s, r2 = R - 17 * s;
    const Point seg[2] = {Point{c[0] + r1 * std::cos(a), c[1] + r1 * std::sin(a)},
                          Point{c[0] + r2 * std::cos(a), c[1] + r2 * std::sin(a)}};
    m.stroke(seg, false, 2 * s, true, Colour{244.0f / 255, 251.0f / 255, 1, 0.7f}, px);
  }
  return m;
}

void draw_dials_and_spec(const Game& g, Batch& batch, const MenuLayout& l) {
  // Without a valid car both the dials and the contents of the SPEC card are left out.
  if (g.prefs->settings.car >= g.installed->cars.size()) return;
  const front::CarInfo& car = g.installed->cars[g.prefs->settings.car];
  const float s = l.scale;
  // dial_stats holds speed, acceleration and handling, the reverse of the order dial_fills takes.
  // The arcs follow these figures while the digits come from the car record, so digits and arcs
  // differ whenever dial_stats does not hold the car's own figures.
  const auto shown =
      dial_fills(g.menu->dial_stats[2], g.menu->dial_stats[1], g.menu->dial_stats[0]);
  std::optional<std::array<float, 3>> prev;
  // The comparison mark needs an earlier car that is valid and not the current one; otherwise prev
  // stays empty and the dials get no mark.
  if (g.menu->previous_car != g.prefs->settings.car &&
      g.menu->previous_car < g.installed->cars.size()) {
    const front::CarInfo& p = g.installed->cars[g.menu->previous_car];
    prev = dial_fills(p.handling, p.acceleration, p.top_speed);
  }
  static constexpr std::array<std::string_view, 3> LABELS = {"GRIP", "ACC", "SPEED"};
  static constexpr std::array<std::string_view, 3> UNITS = {"", "S", "KM/H"};
  static constexpr std::array<float, 3> SIZES = {23, 26, 30};
  const std::string values[3] = {fmt::format("{:.1f}", car.handling),
                                 fmt::format("{:.2f}", car.acceleration),
                                 fmt::format("{:.0f}", car.top_speed)};
  for (size_t d = 0; d < 3; ++d) {
    batch.mesh(dial_mesh(l, d, shown[d], prev ? std::optional<float>((*prev)[d]) : std::nullopt));
    const Point c = l.centred(DIALS[d].first[0], DIALS[d].first[1]);
    // In design units here, unlike R in dial_mesh, so it is multiplied by s where it is used.
    const float R = DIALS[d].second / 2;
    const float size = SIZES[d];
    Text{HudFont::Glass, size, WHITE, 1}.in_box(batch, l, values[d], c[0],
                                                c[1] - (0.62f * size + 4) * s, size, Align::Centre);
    if (!UNITS[d].empty())
      Text{HudFont::GlassMed, 11, G_DIM, 1.5f}.at_top(batch, l, UNITS[d], c[0],
                                                      c[1] + 0.42f * size * s, Align::Centre);
    Text{HudFont::GlassMed, 11, G_TEXT, 1.5f}.at_top(batch, l, LABELS[d], c[0], c[1] + (R - 38) * s,
                                                     Align::Centre);
  }
  // The SPEC card.
  const Rect r = l.centred_rect(SPEC);
  {
    Mesh m;
    glass::draw_card(m, l.glass(), r, 12 * s, 0.14f, 0.04f, 0.38f, {10, 26, 0.45f}, 0.38f, false,
                     0);
    m.dashed_line({r.x + 14 * s, r.y + 66 * s}, {r.x + 186 * s, r.y + 66 * s}, 6 * s, 4 * s,
                  l.hairline(), with_alpha(G_LINE, 0.45f), l.pixel);
    batch.mesh(m);
  }
  const float x = r.x + 14 * s;
  const Text caption{HudFont::GlassMed, 11, G_DIM, 1.5f};
  caption.at_top(batch, l, fmt::format("SPEC · {}", upper(class_label(car.division))), x,
                 r.y + 6 * s);
  Text{HudFont::Glass, 17, WHITE, 0.5f}.in_box(
      batch, l, fmt::format("{} GEARS · {:.0f} KG", car.gears, car.weight), x, r.y + 21 * s, 22);
  Text{HudFont::GlassMed, 13, G_DIM, 1}.at_top(
      batch, l, fmt::format("{:.2f} x {:.2f} x {:.2f} M", car.length, car.width, car.height), x,
      r.y + 43 * s);
  // The name serves twice: upper-cased in the caption, and as it stands as the key into the
  // statistics.
  const std::string track = g.prefs->settings.track < g.installed->tracks.size()
                                ? g.installed->tracks[g.prefs->settings.track].name
                                : std::string();
  caption.at_top(batch, l, fmt::format("YOUR BEST · {}", upper(track)), x, r.y + 73 * s);
  // The dashes stay unless the track's best lap was driven in this very car; a best lap set in
  // another car is not shown. The comparison is by the car's number, not by its place in the list.
  std::string best = "--:--.---";
  if (const auto it = g.statistics->stats.tracks.find(track);
      it != g.statistics->stats.tracks.end() && it->second.best_lap &&
      it->second.best_lap->car == car.number) {
    const uint32_t ms = it->second.best_lap->ms;
    // For example 83456 ms reads 01:23.456.
    best = fmt::format("{:02}:{:02}.{:03}", ms / 60000, ms / 1000 % 60, ms % 1000);
  }
  Text{HudFont::Glass, 17, WHITE, 0.5f}.in_box(batch, l, best, x, r.y + 86 * s, 22);
}

std::optional<CarPreview> car_preview(const Game& g, uint32_t width, uint32_t height) {
  const MenuLayout l = MenuLayout::for_window(width, height);
  // The angle advances by CAR_TURN with the animation clock. draw turns the compass ring at the
  // same rate from the same clock, so ring and car keep step.
  return car_view(g, width, height, l.scale, l.width, FACE_CENTRE[0], FACE_CENTRE[1], CAR_ACROSS,
                  CAR_STILL + CAR_TURN * g.anim_time, CAR_ZOOM);
}

// An elliptical gradient centred 0.28 r above the disc's centre, reaching 1.4 r sideways and 1.1 r
// up and down. The disc's centre lies at t = 0.25, between LIGHT and MID; at the bottom rim t
// would be 1.16 and is capped to 1, giving RIM.
Colour face_paint(Point c, float r, Point p) {
  const float dx = (p[0] - c[0]) / (1.4f * r), dy = (p[1] - (c[1] - 0.28f * r)) / (1.1f * r);
  const float t = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
  constexpr Colour LIGHT{120.0f / 255, 190.0f / 255, 1, 0.30f};
  constexpr Colour MID{14.0f / 255, 34.0f / 255, 64.0f / 255, 0.92f};
  constexpr Colour RIM{4.0f / 255, 9.0f / 255, 18.0f / 255, 0.98f};
  const auto mix = [](const Colour& a, const Colour& b, float f) {
    return Colour{a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f,
                  a[3] + (b[3] - a[3]) * f};
  };
  // Both branches give MID at 0.62, so there is no visible step where they meet.
  return t < 0.62f ? mix(LIGHT, MID, t / 0.62f) : mix(MID, RIM, (t - 0.62f) / 0.38f);
}

// Takes a point on the floor, measured from the middle of the car's box, through the body and view
// matrices to a window position. x and z are in the model's units, not pixels.
Point Floor::at(float x, float z) const {
  const std::array<float, 4> m{box[0] + x, view.height_offset, box[1] + z, 1};
  const auto times = [](const std::array<float, 16>& a, const std::array<float, 4>& v) {
    // The matrices are stored by columns: entry r of the result takes a[r], a[4 + r], a[8 + r] and
    // a[12 + r].
    std::array<float, 4> out{};
    for (size_t r = 0; r < 4; ++r)
      out[r] = a[r] * v[0] + a[4 + r] * v[1] + a[8 + r] * v[2] + a[12 + r] * v[3];
    return out;
  };
  const auto e = times(view.view, times(view.body, m));
  // Pixels per unit at the point's depth; the camera looks along negative z. With a viewport of
  // 800, a slope of 0.5 and a depth of 4 this is 400 / 4 / 0.5 = 200. The lower bound on depth
  // avoids a division by zero and a mirrored image for points at or behind the eye.
  const float f = view.viewport_size / 2 / std::max(-e[2], 0.001f) / view.view_slope;
  // The y term is subtracted because view space points up and the window's y grows downwards.
  return {view.viewport_centre[0] + e[0] * f, view.viewport_centre[1] - e[1] * f};
}

// Projects 64 points one by one, so the ring takes on the floor's perspective. The first point is
// not repeated at the end; the caller strokes the ring as a closed line.
std::vector<Point> Floor::circle(float radius) const {
  std::vector<Point> out;
  out.reserve(64);
  for (int j = 0; j < 64; ++j) {
    const float a = float(j) / 64 * TWO_PI;
    out.push_back(at(radius * std::cos(a), radius * std::sin(a)));
  }
  return out;
}

// The corners go round the box in order, so they can be filled as one quad. box[2] and box[3] act
// as half the width and half the length.
std::array<Point, 4> Floor::footprint() const {
  const float hw = 1.02f * box[2], hl = 0.95f * box[3];
  return {at(-hw, -hl), at(hw, -hl), at(hw, hl), at(-hw, hl)};
}

namespace {

// The glass face the 3D car stands on: a disc lit from above its centre.
void draw_face(Batch& batch, const MenuLayout& l) {
  const Point c = l.centred(FACE_CENTRE[0], FACE_CENTRE[1]);
  const float r = FACE_R * l.scale;
  Mesh m;
  m.hue_disc(c, r, 24, 96, [&](Point p) { return face_paint(c, r, p); });
  batch.mesh(m);
}

// Rings, grid and ticks of the floor under the car and its shadow, clipped
// to the face.
void draw_floor(Batch& batch, const MenuLayout& l, const Floor& floor) {
  const float s = l.scale, px = l.pixel, thin = l.hairline(), bold = std::max(1.6f * s, px);
  const Colour grid = rgb(FLOOR_RGB);
  Mesh m;
  for (int k = 1; k <= 3; ++k)
    m.stroke(floor.circle(FLOOR_R * float(k) / 3), true, thin, false,
             with_alpha(grid, k < 3 ? 0.14f : 0.35f), px);
  for (int i = -4; i <= 4; ++i) {
    // Half the length of the chord at distance o, which ends the grid lines on the outer ring: at
    // half of FLOOR_R it is 0.87 of FLOOR_R. The max keeps rounding at the rim from giving a
    // negative root.
    const float o = float(i) * FLOOR_R / 4,
                h = std::sqrt(std::max(0.0f, FLOOR_R * FLOOR_R - o * o));
    const Point across[2] = {floor.at(o, -h), floor.at(o, h)};
    const Point along[2] = {floor.at(-h, o), floor.at(h, o)};
    m.stroke(across, false, thin, false, with_alpha(grid, 0.09f), px);
    m.stroke(along, false, thin, false, with_alpha(grid, 0.09f), px);
  }
  // Ticks stand 7.5 degrees apart, and every twelfth, at the four quarter turns, is longer and
  // bolder.
  for (int j = 0; j < 48; ++j) {
    const float a = float(j) / 48 * TWO_PI, ca = std::cos(a), sa = std::sin(a);
    const bool major = j % 12 == 0;
    const float out = (major ? 1.12f : 1.06f) * FLOOR_R, in = 1.02f * FLOOR_R;
    const Point tick[2] = {floor.at(in * ca, in * sa), floor.at(out * ca, out * sa)};
    m.stroke(tick, false, major ? bold : thin, false,
             major ? Colour{244.0f / 255, 251.0f / 255, 1, 0.8f} : with_alpha(G_TEXT, 0.4f), px);
  }
  const auto corners = floor.footprint();
  const Point mid = floor.at(0, 0);
  // Five quads of faint black, scaled about the projected middle, overlap into a soft shadow. The
  // outermost band has an opacity of 0.15, and where all five lie on each other it reaches about
  // 0.56.
  for (const float k : {1.26f, 1.17f, 1.09f, 1.02f, 0.94f}) {
    std::array<Point, 4> quad;
    for (size_t i = 0; i < 4; ++i)
      quad[i] = {mid[0] + (corners[i][0] - mid[0]) * k, mid[1] + (corners[i][1] - mid[1]) * k};
    m.fill(quad, {0, 0, 0, 0.15f}, px);
  }
  const float r = FACE_R * s;
  const Point c = l.centred(FACE_CENTRE[0], FACE_CENTRE[1]);
  // The clip has to be set before the mesh is added and cleared after it, or whatever the batch
  // draws next would be cut to the face as well.
  batch.clip = {c[0], c[1], r, r};
  batch.mesh(m);
  batch.clip = {};
}

}  // namespace

// Draws the foreground. A null view selects the classic picture in place of the face and floor;
// the rest of the screen is the same for both.
void draw(const Game& g, Batch& batch, const MenuLayout& l, const CarPreview* view) {
  const float s = l.scale;
  // Swings between 0 and 1 every 1.1 seconds, starting from 0.
  const float pulse = 0.5f - 0.5f * std::cos(TWO_PI * g.screen_time / 1.1f);
  draw_vignette(batch, s, l.width);
  draw_status_strip(batch, l, g.screen_time, "CAR SELECT // GARAGE BAY 5E", "LIVE",
                    StatusStripMode::CarSelect);
  draw_title(batch, s, l.pixel, "car", "88-137:59", std::nullopt);
  const bool ok = available(g);
  if (view) {
    // The 3D car stands on the face inside the turning ring.
    draw_compass_ring(batch, l, CAR_TURN * g.anim_time);
    draw_face(batch, l);
    // A car index outside the list gets a plain box about the origin, so the floor and shadow can
    // still be drawn.
    const std::array<float, 4> box = g.prefs->settings.car < g.installed->cars.size()
                                         ? g.installed->cars[g.prefs->settings.car].model_box
                                         : std::array<float, 4>{0, 0, 1.0f, 2.2f};
    draw_floor(batch, l, Floor{*view, box});
  } else {
    // The classic car picture while no 3D car view is shown.
    const uint32_t number = g.prefs->settings.car < g.installed->cars.size()
                                ? g.installed->cars[g.prefs->settings.car].number
                                : 0;
    draw_compass(batch, l, fmt::format("car:{}", number));
    // Drawn here for the classic picture alone. With a 3D car, draw_screen puts the note on a
    // layer above the car, which would otherwise cover it.
    if (!ok) draw_locked_overlay(g, batch, l, l.pixel, 0.55f, locked_text(g));
  }
  draw_logo_block(batch, l, logo_rect(l), "187-C-35", "CARSCREEN");
  const auto u = g.unlocked();
  const std::string name = g.prefs->settings.car < g.installed->cars.size()
                               ? upper(g.installed->cars[g.prefs->settings.car].name)
                               : "";
  // The last two arguments disable the arrows at the ends. The right end is u.cars, not the
  // open_cars that available tests, so the selector can rest on a car that is not yet open.
  draw_value_selector(batch, l, name, g.cursor == 0, pulse, g.prefs->settings.car == 0,
                      g.prefs->settings.car + 1 >= u.cars);
  if (!overlay_open(g)) {
    const bool car_row = g.cursor == 0;
    const HintItem hints[4] = {{{HintKey::Left, HintKey::Right}, car_row ? "CAR" : "CHANGE"},
                               {{HintKey::Up, HintKey::Down}, "MOVE"},
                               {{HintKey::Confirm}, car_row ? "RACE" : "CHANGE"},
                               {{HintKey::Back}, "BACK"}};
    // Index 2 is the Confirm hint; it is dimmed on the car row while the car cannot be raced.
    const size_t dim[1] = {2};
    draw_hint_bar(batch, l, g.prefs->controls.prompt, hints, 622, 561, 1, 28,
                  car_row && !ok ? std::span<const size_t>(dim) : std::span<const size_t>());
  }
  draw_option_cards(g, batch, l, pulse);
  draw_dials_and_spec(g, batch, l);
  {
    const front::InfoPanel lines = front::car_info_lines(g);
    std::array<CardColumn, 2> cols;
    for (size_t i = 0; i < 6; ++i)
      cols[i / 3][i % 3] = {std::string(lines[i].caption), lines[i].value};
    draw_race_setting_card(batch, l, l.centred_rect({327, 615, 660, 82}), "RACE SETTINGS", cols);
  }
  draw_version(batch, l);
}

std::vector<front::ScreenLayer> draw_screen(const Game& g, uint32_t width, uint32_t height) {
  // Worked out once and used for both the floor in draw and the car layer below, so the two agree.
  // The callback reads it through a pointer, so it may be moved from only after glass_screen has
  // returned.
  std::optional<CarPreview> view = car_preview(g, width, height);
  auto out = glass_screen(
      g, width, height, [&](const MenuLayout& l) { return card_rects(l, card_count(g)); },
      [&](Batch& fg, const MenuLayout& l) { draw(g, fg, l, view ? &*view : nullptr); });
  // Without a 3D view the foreground is already complete, as draw has put the classic picture and
  // any locked note into it.
  if (out.empty() || !view) return out;
  // The car in the player's own paint, then the face's glass, labels and
  // locked note over it.
  front::CarPreviewLayer car{std::move(*view)};
  // The paint is applied before the layer is moved into the list.
  custom_paint(car, g.prefs->settings);
  out.emplace_back(std::move(car));
  const auto canvas = kelvview::ui::Canvas::for_window(width, height);
  const MenuLayout l = MenuLayout::for_canvas(canvas.w, canvas.h, float(width), float(height));
  Batch overlay = Batch::with_opacity(*g.ui, canvas, 1);
  draw_compass_disc(overlay, l, CompassStyle{with_alpha(G_LINE, 0), 44, 0.24f, 0.225f});
  draw_compass_labels(overlay, l.scale, l.width);
  if (!available(g)) draw_locked_overlay(g, overlay, l, l.pixel, 0.7f, locked_text(g));
  // Added last so that it lies over the car; the order of the layers is the order from back to
  // front.
  out.emplace_back(std::move(overlay).into_layer());
  return out;
}

}  // namespace kelvrun::screens::track_car::car
