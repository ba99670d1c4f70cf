/*
 * Draws the pause screen and its settings tabs over the halted race, reading the session, the
 * installed tracks and cars, the preferences and the statistics without changing them. draw_pause
 * lays down the wash, status strip, title, logo and tab bar, then splits: tab 0 gets the action
 * cards, times, standings and map, while another tab hands the body to pause_settings. The hint
 * bar comes last and is left out under an open overlay. The small text and rule functions below
 * the drawing code take plain values, and the cards draw on them for their wording.
 */
#include "kelvrun/menu_modern/pause_menu.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/stats_state.hpp"
#include "kelvrun/glass/geometry.hpp"
#include "kelvrun/glass/hud_glass.hpp"
#include "kelvrun/glass/paints.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/cards.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/pause_settings.hpp"
#include "kelvrun/menu_modern/track_length.hpp"
#include "kelvrun/menu_modern/track_map.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/drive/session.hpp"
#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern {

using kelvview::ui::vector::rounded_rect;
namespace icon = kelvview::ui::font::icon;

namespace {

constexpr Colour WHITE{1, 1, 1, 1};
constexpr Colour ROW_GLOW{0.313726f, 0.666667f, 1.0f, 1};

// The position in ACTIONS carries meaning: entry 0 acts without a hold, and hold_text words entry
// 1 as a restart and the others as leaving the race.
struct Action {
  std::string_view title, subtitle;
  char32_t icon;
  float top;
};
constexpr std::array<Action, 3> ACTIONS = {{
    {"RESUME", "Back to the race", icon::PLAY, 228},
    {"RESTART RACE", "From the grid \u00b7 times are lost", icon::RESTART, 304},
    {"EXIT TO MENU", "The race is not saved", icon::LOG_OUT, 536},
}};
// This card and the next two repeat rectangles that pause_layout uses for the frosted glass, as do
// the action cards' tops; move one and its glass must move with it.
constexpr Rect TIME_CARD{62, 388, 270, 132};
constexpr Rect STANDINGS_CARD{352, 228, 520, 372};
constexpr Rect TRACK_CARD{946, 534, 200, 66};
constexpr MapStyle PAUSE_MAP{1, 138, -2.3f, -0.7f, 1046, 370, 118, 1.0f, true, false, true};

// Takes one letter spacing off the measured width, so right-aligned text ends at its last letter
// and not at the gap after it.
float spaced(const Batch& b, HudFont font, std::string_view text, const TextStyle& st) {
  return b.text_width(font, text, st) - st.spacing;
}

void glass_card(Mesh& m, const MenuLayout& l, Rect r, bool lit, float pulse) {
  const float s = l.scale;
  // The last argument runs from 0.3 to 0.5 as the pulse goes from 0 to 1.
  glass::draw_card(m, l.glass(), r, 12 * s, 0.13f, 0.04f, 0.36f, {10, 26, 0.45f}, 0.35f, lit,
                   0.3f + 0.2f * pulse);
}

void draw_action_cards(const front::Game& g, Batch& b, const MenuLayout& l, float pulse) {
  const float s = l.scale, px = l.pixel;
  // A cursor beyond the last card selects the last one.
  const size_t cursor = std::min<size_t>(g.cursor, 2);
  for (size_t i = 0; i < ACTIONS.size(); ++i) {
    const Action& a = ACTIONS[i];
    const bool selected = cursor == i;
    const Rect r = l.centred_rect({62, a.top, 270, 64});
    // std::clamp would let a NaN through, so NaN becomes 0 first.
    const float h =
        std::clamp(std::isnan(g.menu->hold_progress) ? 0.0f : g.menu->hold_progress, 0.0f, 1.0f);
    // The first card, RESUME, shows no hold progress even while it is selected.
    const bool holding = selected && i != 0 && h > 0;
    Mesh m;
    glass_card(m, l, r, selected, pulse);
    if (holding) {
      // The fill's leading edge: a hold of 0.5 puts it 135 design units into the 270-wide card.
      const float xh = r.x + 270 * s * h;
      // Inset by one pixel on each side, with the corner radius reduced to match, so the fill
      // stays inside the card's border.
      const auto outline =
          rounded_rect(r.x + px, r.y + px, 270 * s - 2 * px, 64 * s - 2 * px, 12 * s - px);
      const auto part = clip_polygon(outline, [xh](Point p) { return p[0] - xh; });
      // At the very start of a hold the clipped piece may have too few corners to enclose an area.
      if (part.size() >= 3) {
        const float x0 = r.x;
        m.fill_with(
            part,
            [x0, xh](Point p) {
              // Opacity rises from 0.1 at the card's left to 0.38 at the leading edge. The floor
              // of 1 on the width avoids a division by zero early in the hold.
              const float t = std::clamp((p[0] - x0) / std::max(xh - x0, 1.0f), 0.0f, 1.0f);
              return with_alpha(G_ORANGE, 0.1f + 0.28f * t);
            },
            px);
      }
      const Point edge[2] = {Point{xh - 1 * s, r.y + 2 * s}, Point{xh - 1 * s, r.y + 62 * s}};
      m.stroke(edge, false, std::max(2 * s, px), false, G_ORANGE, px);
    }
    // The mesh goes into the batch before the icon and texts, so the hold fill lies beneath them.
    b.mesh(m);
    draw_icon(b, a.icon, r.x + 16 * s, r.y + 19 * s, 26 * s, selected ? G_ORANGE : G_DIM);
    draw_text_at(b, l, HudFont::Glass, 22, a.title, r.x + 56 * s, r.y + 9 * s,
                 selected ? G_ORANGE : G_TEXT, 1);
    // While the card is held, the prompt with its percentage takes the subtitle's place.
    const std::string sub =
        holding ? hold_text(g.prefs->controls.prompt, i, h) : std::string(a.subtitle);
    draw_text_at(b, l, HudFont::GlassMed, 12, sub, r.x + 56 * s, r.y + 37 * s, G_DIM, 0.5f);
  }
}

void draw_time_card(const front::Game& g, Batch& b, const MenuLayout& l,
                    const kelvview::drive::Session& race) {
  const float s = l.scale, px = l.pixel;
  const Rect r = l.centred_rect(TIME_CARD);
  {
    Mesh m;
    glass_card(m, l, r, false, 0);
    m.dashed_line({r.x + 16 * s, r.y + 66 * s}, {r.x + 254 * s, r.y + 66 * s}, 6 * s, 4 * s,
                  l.hairline(), with_alpha(G_LINE, 0.45f), px);
    b.mesh(m);
  }
  draw_text_at(b, l, HudFont::GlassMed, 11, "TOTAL TIME", r.x + 16 * s, r.y + 10 * s, G_DIM, 1.5f);
  draw_text_at(b, l, HudFont::Glass, 28, race_time_text(race.race.clock_ms), r.x + 16 * s,
               r.y + 23 * s, WHITE, 1, true, 32);
  draw_text_at(b, l, HudFont::GlassMed, 11, "BEST LAP", r.x + 16 * s, r.y + 74 * s, G_DIM, 1.5f);
  std::optional<uint32_t> best;
  // best stays empty when the followed index names no car.
  if (race.followed < race.race.cars.size()) best = race.race.cars[race.followed].progress.best_lap;
  // A best lap of 0 means that none has been set, so it shows as dashes like a missing one.
  if (best && *best == 0) best.reset();
  draw_text_at(b, l, HudFont::Glass, 28, best ? race_time_text(*best) : "--:--.---", r.x + 16 * s,
               r.y + 87 * s, WHITE, 1, true, 32);
  std::optional<uint32_t> stored;
  // The stored record is looked up by the track's name; an unknown track or one without a best lap
  // leaves stored empty.
  if (race.track < g.installed->tracks.size())
    if (const auto it = g.statistics->stats.tracks.find(g.installed->tracks[race.track].name);
        it != g.statistics->stats.tracks.end() && it->second.best_lap)
      stored = it->second.best_lap->ms;
  if (personal_best(best, stored)) {
    const TextStyle st = text_style(l, HudFont::Glass, 10, G_ORANGE, 1.5f);
    draw_text_at(b, l, HudFont::Glass, 10, "PB",
                 r.x + 256 * s - spaced(b, HudFont::Glass, "PB", st), r.y + 76 * s, G_ORANGE, 1.5f);
  }
}

void draw_standings(const front::Game& g, Batch& b, const MenuLayout& l,
                    const kelvview::drive::Session& race) {
  const float s = l.scale, px = l.pixel, hair = l.hairline();
  const Rect r = l.centred_rect(STANDINGS_CARD);
  {
    Mesh m;
    draw_panel_card(m, l, r);
    b.mesh(m);
  }
  const float head = r.y + 12 * s;
  draw_text_at(b, l, HudFont::GlassMed, 11, "POS", r.x + 22 * s, head, G_DIM, 1.5f);
  draw_text_at(b, l, HudFont::GlassMed, 11, "DRIVER", r.x + 76 * s, head, G_DIM, 1.5f);
  draw_text_at(b, l, HudFont::GlassMed, 11, "CAR", r.x + 246 * s, head, G_DIM, 1.5f);
  {
    const TextStyle st = text_style(l, HudFont::GlassMed, 11, G_DIM, 1.5f);
    draw_text_at(b, l, HudFont::GlassMed, 11, "GAP",
                 r.x + 498 * s - spaced(b, HudFont::GlassMed, "GAP", st), head, G_DIM, 1.5f);
  }
  const auto& rc = race.race;
  const std::vector<size_t> order = rc.order();
  // Eight rows fill the card: the last starts at 34 + 41 x 7 = 321 and ends at 360 of its 372
  // units.
  const size_t rows = std::min<size_t>(order.size(), 8);
  for (size_t i = 0; i < rows; ++i) {
    const size_t car = order[i];
    // An index outside the car list is skipped, which leaves its row blank without shifting the
    // rows below.
    if (car >= rc.cars.size()) continue;
    const auto& c = rc.cars[car];
    const float y = r.y + (34 + 41 * float(i)) * s, left = r.x + 10 * s;
    const auto col = c.profile.player_colour;
    const Colour driver{col[0] / 255.0f, col[1] / 255.0f, col[2] / 255.0f, 1};
    {
      Mesh m;
      // The rule lies above its row, so the first row has none.
      if (i >= 1) {
        const Point rule[2] = {Point{left + 8 * s, y - 2 * s}, Point{left + 492 * s, y - 2 * s}};
        m.stroke(rule, false, hair, false, with_alpha(G_LINE, 0.08f), px);
      }
      // The highlight goes down before the colour bar, which would otherwise be tinted by it.
      if (c.human) {
        const auto rr = rounded_rect(left, y, 500 * s, 39 * s, 9 * s);
        m.shadow(rr, 14 * s, with_alpha(ROW_GLOW, 0.18f));
        m.fill(rr, with_alpha(G_S1, 0.1f), px);
        m.stroke(rr, true, hair, true, with_alpha(G_S1, 0.5f), px);
      }
      const auto bar = rounded_rect(left + 41 * s, y + 8.5f * s, 4 * s, 22 * s, 2 * s);
      m.shadow(bar, 6 * s, with_alpha(driver, 0.6f));
      m.fill(bar, driver, px);
      b.mesh(m);
    }
    {
      const std::string pos = fmt::format("{}", i + 1);
      const TextStyle st = text_style(l, HudFont::Glass, 20, WHITE, 0);
      // Half of the measured width is taken off so that the position number is centred on its
      // column.
      b.text(HudFont::Glass, pos, left + 21 * s - b.text_width(HudFont::Glass, pos, st) / 2,
             text_anchor(s, HudFont::Glass, 20, y, true, 39), st);
    }
    const std::string name = upper(c.profile.name);
    const TextStyle ns = text_style(l, HudFont::Glass, 18, c.human ? WHITE : G_TEXT, 0.5f);
    const float name_y = text_anchor(s, HudFont::Glass, 18, y, true, 39);
    b.text(HudFont::Glass, name, left + 57 * s, name_y, ns);
    if (c.human) {
      const TextStyle ys = text_style(l, HudFont::Glass, 10, G_S1, 1.5f);
      // Follows the name's measured width, so it moves with longer names. Adding the difference in
      // size lines up the bottoms of the two text boxes.
      b.text(HudFont::Glass, "YOU", left + 57 * s + spaced(b, HudFont::Glass, name, ns) + 8 * s,
             name_y + ns.size - ys.size, ys);
    }
    std::string car_name;
    // Matches by car number and takes the first hit; with no match the CAR column stays blank.
    for (const front::CarInfo& info : g.installed->cars)
      if (info.number == c.number) {
        car_name = upper(info.name);
        break;
      }
    draw_text_at(b, l, HudFont::GlassMed, 14, car_name, left + 227 * s, y, G_DIM, 1, true, 39);
    std::string gap;
    if (i == 0) {
      gap = fmt::format("LAP {}", c.progress.lap);
    } else {
      // The gap is to the leader, order[0], and not to the car directly ahead.
      const auto g2 = rc.gap_between(order[0], car);
      gap = format_gap(uint32_t(g2.kind), g2.value);
    }
    const TextStyle gs = text_style(l, HudFont::Glass, 18, WHITE, 0.5f);
    b.text(HudFont::Glass, gap, left + 489 * s - spaced(b, HudFont::Glass, gap, gs),
           text_anchor(s, HudFont::Glass, 18, y, true, 39), gs);
  }
}

void draw_map_and_track(const front::Game& g, Batch& b, const MenuLayout& l,
                        const kelvview::drive::Session& race) {
  const float s = l.scale, px = l.pixel;
  // Without a known track the map, the sector legend and the track card are all left out.
  if (race.track >= g.installed->tracks.size()) return;
  const front::TrackInfo& track = g.installed->tracks[race.track];
  std::vector<MapDot> dots;
  for (size_t i = 0; i < race.race.cars.size(); ++i) {
    const auto& c = race.race.cars[i];
    const auto col = c.profile.player_colour;
    dots.push_back(
        {c.car.pos.x, c.car.pos.y, c.car.pos.z, col[0], col[1], col[2], i == race.followed});
  }
  draw_track_map(b, l, track, PAUSE_MAP, dots);
  // The sector legend, centred on design x 1046.
  {
    static constexpr std::array<std::string_view, 3> NAMES = {"S1", "S2", "S3"};
    const std::array<Colour, 3> colours = {G_S1, G_S2, G_S3};
    const TextStyle st = text_style(l, HudFont::Glass, 11, G_TEXT, 1);
    // The fixed part of the legend's width: three times 14 for a swatch and its gap, plus two gaps
    // of 10 between entries. The label widths are added next, and the total must be complete
    // before x can centre the row.
    float total = 62 * s;
    std::array<float, 3> w{};
    for (size_t k = 0; k < 3; ++k) total += (w[k] = spaced(b, HudFont::Glass, NAMES[k], st));
    float x = l.centred(1046, 0)[0] - total / 2;
    const float top = l.centred(0, 508)[1];
    const float cap_y = text_anchor(s, HudFont::Glass, 11, top, false, 0);
    const float mid = cap_y + st.size / 2;
    Mesh m;
    std::array<float, 3> xs{};
    for (size_t k = 0; k < 3; ++k) {
      xs[k] = x;
      m.fill(rounded_rect(x, mid - 4 * s, 8 * s, 8 * s, 2 * s), colours[k], px);
      // These steps must agree with the 62 above, or the legend drifts off centre.
      x += 14 * s + w[k] + 10 * s;
    }
    b.mesh(m);
    for (size_t k = 0; k < 3; ++k) b.text(HudFont::Glass, NAMES[k], xs[k] + 14 * s, cap_y, st);
  }
  const Rect r = l.centred_rect(TRACK_CARD);
  {
    Mesh m;
    glass_card(m, l, r, false, 0);
    b.mesh(m);
  }
  draw_text_at(b, l, HudFont::GlassMed, 11, fmt::format("TRACK {}", track.number), r.x + 12 * s,
               r.y + 6 * s, G_DIM, 1.5f);
  draw_text_at(b, l, HudFont::Glass, 20, upper(track.name), r.x + 12 * s, r.y + 20 * s, WHITE, 0.5f,
               true, 24);
  // Stays 0 when the followed index names no car.
  uint32_t lap = 0;
  if (race.followed < race.race.cars.size()) lap = race.race.cars[race.followed].progress.lap;
  draw_text_at(b, l, HudFont::GlassMed, 11, track_card_line(track, lap, race.race.laps),
               r.x + 12 * s, r.y + 48 * s, G_TEXT, 1.5f);
}

}  // namespace

// The returned numbers index the tab list in draw_pause and select the hints in pause_hints, so
// the three must change together. Screens not named here count as the race tab, 0.
size_t pause_tab(Screen screen) {
  switch (screen) {
    case Screen::PauseGfx:
      return 1;
    case Screen::PauseSfx:
      return 2;
    case Screen::PauseControls:
      return 3;
    case Screen::PauseCam:
      return 4;
    case Screen::PauseHud:
      return 5;
    default:
      return 0;
  }
}

std::string race_time_text(double clock_ms) {
  const uint32_t ms = kelv_data::num::sat_cast<uint32_t>(clock_ms);
  // Minutes are not carried into hours: 83456 ms gives 01:23.456, and a full hour gives 60:00.000.
  return fmt::format("{:02}:{:02}.{:03}", ms / 60000, ms / 1000 % 60, ms % 1000);
}

std::string format_gap(uint32_t kind, uint32_t value) {
  // Kind 0 is a time in milliseconds: 1234 gives +1.234, and from 60000 up the minutes appear, so
  // 65432 gives +1:05.432. Kind 1 is a count of laps, and other kinds give dashes.
  if (kind == 0) {
    if (value < 60000) return fmt::format("+{}.{:03}", value / 1000, value % 1000);
    return fmt::format("+{}:{:02}.{:03}", value / 60000, value / 1000 % 60, value % 1000);
  }
  if (kind == 1) return value == 1 ? std::string("+1 LAP") : fmt::format("+{} LAPS", value);
  return "--.---";
}

uint32_t sector_of(float distance, std::optional<std::array<float, 2>> ends) {
  if (!ends) return 1;
  // Adds one for each sector end reached. With ends at 1000 and 2000, a distance of 999 is sector
  // 1, 1000 is already sector 2 and 2500 is sector 3. Without ends the answer is 1.
  return 1 + uint32_t(distance >= (*ends)[0]) + uint32_t(distance >= (*ends)[1]);
}

std::string hold_text(PromptFamily family, size_t action, float progress) {
  const std::string_view key = family == PromptFamily::Keyboard      ? "Enter"
                               : family == PromptFamily::PlayStation ? "Cross"
                                                                     : "A";
  const std::string_view what = action == 1 ? "restart" : "leave the race";
  // Bounds the percentage to 0 to 100 and reads NaN as 0; a progress of 0.456 shows as 46%.
  const float h = std::clamp(std::isnan(progress) ? 0.0f : progress, 0.0f, 1.0f);
  return fmt::format("Hold {} to {} \u00b7 {}%", key, what, int(std::lround(h * 100)));
}

bool personal_best(std::optional<uint32_t> best, std::optional<uint32_t> stored) {
  if (!best || *best == 0) return false;
  // An equal stored time still counts, so a lap that is already in the statistics keeps its badge.
  // With nothing stored, a nonzero best lap qualifies.
  return !stored || *stored >= *best;
}

std::string track_card_line(const front::TrackInfo& track, uint32_t lap, uint32_t laps) {
  // The lap is capped at the race length, so a counter that has moved on to 4 in a 3-lap race
  // still reads LAP 3/3.
  return fmt::format("{} \u00b7 LAP {}/{}", track_length_text(track), std::min(lap, laps), laps);
}

// The cursor matters on the race tab alone, where the first card is chosen at once and the others
// must be held; binding matters on the settings tabs alone.
std::vector<HintItem> pause_hints(Screen screen, size_t cursor, bool binding) {
  using K = HintKey;
  std::vector<HintItem> items = {{{K::PrevTab, K::NextTab}, "TABS"}, {{K::Up, K::Down}, "MOVE"}};
  const size_t tab = pause_tab(screen);
  if (tab == 0) {
    items.push_back({{K::Confirm}, cursor == 0 ? "SELECT" : "HOLD"});
    items.push_back({{K::Back}, "RESUME"});
    return items;
  }
  items.push_back(binding ? HintItem{{K::Confirm}, "CHANGE"}
                          : HintItem{{K::Left, K::Right}, "CHANGE"});
  items.push_back({{K::Back}, "RESUME"});
  // The graphics and camera tabs offer both APPLY and DEFAULTS, controls and HUD just DEFAULTS,
  // and sound neither.
  if (tab == 1 || tab == 4) {
    items.push_back({{K::Space}, "APPLY"});
    items.push_back({{K::R}, "DEFAULTS"});
  } else if (tab == 3 || tab == 5) {
    items.push_back({{K::R}, "DEFAULTS"});
  }
  return items;
}

void draw_pause(const front::Game& g, Batch& b, const MenuLayout& l,
                const kelvview::drive::Session& race) {
  const float s = l.scale, W = l.width, t = g.screen_time;
  // The same 1.1 s raised cosine as options_pulse, from 0 to 1 and back.
  const float pulse = 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * t / 1.1f);
  draw_dim_wash(b, s, W, 0.42f, 0.72f, 380);
  {
    Mesh m;
    const float x = -80 * s, y = -110 * s, w = 560 * s, h = 360 * s;
    m.colour_grid(x, y, w, h, 28, 18, CornerGlowPaint{x, w, y, h});
    b.mesh(m);
  }
  std::string track_name;
  // An unknown track leaves the name blank and the ends unset, and a track without a shape leaves
  // the ends unset; sector_of then reports sector 1.
  std::optional<std::array<float, 2>> ends;
  if (race.track < g.installed->tracks.size()) {
    const front::TrackInfo& tr = g.installed->tracks[race.track];
    track_name = upper(tr.name);
    if (tr.shape) ends = tr.shape->splits;
  }
  float distance = 0;
  if (race.followed < race.race.cars.size())
    distance = race.race.cars[race.followed].progress.distance;
  draw_status_strip(
      b, l, t, fmt::format("RACE PAUSED // {} SECTOR {}", track_name, sector_of(distance, ends)),
      "PAUSED", StatusStripMode::Pause);
  draw_title(b, s, l.pixel, "pause", race_time_text(race.race.clock_ms), TitleFit{62, 31});
  draw_logo_block(b, l, {W - 259 * s, 28 * s, 234 * s, 119 * s}, "187-P-08", "PAUSESCREEN");
  draw_version(b, l);
  // The order must match the numbers that pause_tab returns.
  const std::array<Tab, 6> tabs = {{{"RACE", icon::FLAG, false},
                                    {"GRAPHICS", icon::MONITOR, false},
                                    {"SOUND", icon::VOLUME, false},
                                    {"CONTROLS", icon::GAMEPAD, false},
                                    {"CAMERA", icon::CAMERA, false},
                                    {"HUD", icon::GAUGE, false}}};
  const size_t tab = pause_tab(g.screen);
  draw_tab_bar(g, b, l, tabs, tab);
  if (tab != 0) {
    // The settings page reports whether the hint should name the confirm key for CHANGE in place
    // of left and right, so it has to run before the hint bar is drawn.
    const bool binding = pause_settings::draw(g, b, l, &race, pulse);
    if (overlay_open(g)) return;
    // While a new key is being captured, its own hint replaces the usual bar.
    if (g.bind_capture) {
      draw_capture_hint(g, b, l);
      return;
    }
    draw_hint_bar(b, l, g.prefs->controls.prompt, pause_hints(g.screen, g.cursor, binding), 640,
                  626, 1, 28, {});
    return;
  }
  draw_action_cards(g, b, l, pulse);
  draw_time_card(g, b, l, race);
  draw_standings(g, b, l, race);
  draw_map_and_track(g, b, l, race);
  // The race cards are still drawn under an open overlay; just the hint bar gives way.
  if (!overlay_open(g))
    draw_hint_bar(b, l, g.prefs->controls.prompt, pause_hints(g.screen, g.cursor, false), 640, 626,
                  1, 28, {});
}

}  // namespace kelvrun::menu_modern
