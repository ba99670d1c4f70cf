// The personal screen: frame, tabs, the five tab bodies and the hint row.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/stats_state.hpp"
#include "kelvrun/glass/disc.hpp"
#include "kelvrun/glass/glow_frame.hpp"
#include "kelvrun/glass/hud_glass.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/league/league.hpp"
#include "kelvrun/menu_modern/backdrop.hpp"
#include "kelvrun/menu_modern/cards.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/glass_screen.hpp"
#include "kelvrun/menu_modern/row_controls.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/menu_modern/track_map.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvrun/screens/personal/personal.hpp"
#include "kelvrun/screens/personal/personal_page.hpp"
#include "kelvrun/screens/personal/personal_screen.hpp"
#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/palette.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::screens::personal {

using namespace menu_modern;

using front::Game;
using kelvview::ui::vector::rounded_rect;
using screen_text::Align;
using screen_text::scratch_mesh;
using screen_text::Text;

namespace {

constexpr Colour WHITE{1, 1, 1, 1};
constexpr Colour PLATE_WHITE = rgb(0xf4fbff);
constexpr Colour NOTE_C = with_alpha(G_DIM, 0.75f);
constexpr float TAU = 2 * std::numbers::pi_v<float>;

// The limits of 15 and 4 characters in these two texts are repeated as numbers in the text
// controls of draw_driver; change them together.
const std::string HELP_NAME =
    "Your name in races, on the results and in the rankings. Up to 15 characters.";
const std::string HELP_TEAM =
    "A short team tag after your name, as in \"TOV (ORKA)\". Up to 4 characters.";
const std::string HELP_COLOUR =
    "Your driver colour: your dot on the map, your name plate and your row in the standings.";
const std::string HELP_CONFIRM =
    "Whether the game asks before it quits. On asks; Off and No exit do not.";
const std::string HELP_INTRO = "Play the intro movies when the game starts.";
const std::string HELP_CUSTOM = "Race in your own paint. Off: every car keeps its stock colours.";
// Indexed by paint slot, which is the livery cursor minus one.
const std::array<std::string, 3> HELP_PAINT = {
    "The main paint zone of every car.",
    "The second paint zone: stripes, sills or the lower body, depending on the car.",
    "The third paint zone. Some cars have no third paint zone."};
const std::string HELP_FINISH =
    "Gloss, metallic or pearl: the tabs over the grid. Every paint keeps its own finish.";

// Turns byte channels into the 0 to 1 floats that the meshes and text styles take.
Colour colour_of(uint8_t r, uint8_t g, uint8_t b, float a = 1) {
  return {float(r) / 255, float(g) / 255, float(b) / 255, a};
}
Colour colour_of(const Rgb& c, float a = 1) {
  return colour_of(c[0], c[1], c[2], a);
}

// The standard card of the tabs: glass, its alphas times `alpha`, and the
// cursor's glow when lit.
void card(Batch& batch, const MenuLayout& l, Rect design, bool lit, float pulse, float alpha = 1,
          float rim = -1) {
  // The rectangle arrives in design px and is drawn in canvas units. A negative rim picks the
  // default of 0.36 times alpha; a rim passed in is used as it is, without alpha.
  const Rect r = l.centred_rect(design);
  Mesh& m = scratch_mesh();
  glass::draw_card(m, l.glass(), r, 12 * l.scale, 0.13f * alpha, 0.04f * alpha,
                   rim >= 0 ? rim : 0.36f * alpha, {10, 26, 0.45f * alpha}, 0.35f * alpha, false,
                   0);
  if (lit) front::draw_glow_frame(m, l, r, pulse, alpha);
  batch.mesh(m);
}

void dashed(Batch& batch, const MenuLayout& l, float x0, float x1, float y) {
  Mesh& m = scratch_mesh();
  m.dashed_line(l.centred(x0, y), l.centred(x1, y), 6 * l.scale, 4 * l.scale, l.hairline(),
                with_alpha(G_LINE, 0.45f), l.pixel);
  batch.mesh(m);
}

// The round dial of the modern menus at (x, 414): bezel of radius 150 and
// ticks out to 160.5.
std::array<Rgb, STRIP_CELLS> strip_of(const Game& g) {
  // The strip is copied into a fixed array for the swatch functions, so colour_strip may hold at
  // most STRIP_CELLS entries. A shorter strip leaves black cells at the end.
  std::array<Rgb, STRIP_CELLS> out{};
  std::copy(g.installed->colour_strip.begin(), g.installed->colour_strip.end(), out.begin());
  return out;
}

// True only when the open text entry belongs to this field and keyboard_focus is off. The ids are
// those of the classic rows: 0 for the name, 1 for the team, 3 to 12 for the chat keys.
bool editing_in_place(const Game& g, uint8_t id) {
  return g.text_entry && g.text_entry->mode == id && !g.menu->keyboard_focus;
}

std::string name_or_player(std::string_view name) {
  // Empty counts as blank too. A name with any other character is returned as it is, outer spaces
  // included.
  bool blank = true;
  for (char c : name) blank &= c == ' ' || c == '\t';
  return blank ? std::string("PLAYER") : std::string(name);
}

// ---- DRIVER ----

void draw_driver(const Game& g, Batch& batch, const MenuLayout& l, float pulse) {
  const float k = l.scale;
  auto at = [&](float x, float y) { return l.centred(x, y); };
  const front::Settings& s = g.prefs->settings;
  const auto strip = strip_of(g);
  const auto choices = colour_swatches(strip);
  const Rgb colour{s.player_colour.r, s.player_colour.g, s.player_colour.b};
  size_t position = 0;
  {
    // The nearest strip cell, first on ties.
    size_t best = 0;
    // The same first-on-ties search as in step_driver_colour. The two have to agree, or the arrows
    // would show a different end from the one where stepping stops.
    int64_t best_d = INT64_MAX;
    for (size_t i = 0; i < strip.size(); ++i) {
      int64_t d = 0;
      for (size_t c = 0; c < 3; ++c)
        d += (int64_t(strip[i][c]) - colour[c]) * (int64_t(strip[i][c]) - colour[c]);
      if (d < best_d) best_d = d, best = i;
    }
    // Translates the strip cell into a position among the swatches. A cell that was dropped from
    // the swatches leaves position 0.
    for (size_t i = 0; i < choices.size(); ++i)
      if (choices[i].index == best) position = i;
  }
  using namespace pause_settings;
  std::vector<SettingsRow> rows;
  rows.push_back(RowCaption{"Driver"});
  rows.push_back(
      RowItem{"Name", HELP_NAME, TextControl{s.player_name, 15, editing_in_place(g, 0)}});
  rows.push_back(RowItem{"Team", HELP_TEAM, TextControl{s.team_name, 4, editing_in_place(g, 1)}});
  // The two flags tell the control that the colour is at the first or the last swatch, the places
  // where step_driver_colour returns CURSOR_END.
  rows.push_back(RowItem{"Driver colour", HELP_COLOUR,
                         ColourControl{colour_name(strip, choices, colour), position == 0,
                                       position + 1 >= choices.size(), colour}});
  rows.push_back(RowCaption{"Menus"});
  // The stored number is capped at 2 because there are three names to choose from.
  rows.push_back(
      RowItem{"Confirmations", HELP_CONFIRM,
              ChoiceControl{{std::string(CONFIRM_NAMES[0]), std::string(CONFIRM_NAMES[1]),
                             std::string(CONFIRM_NAMES[2])},
                            std::min<size_t>(s.menu_confirmation, 2)}});
  rows.push_back(RowItem{"Intro movies", HELP_INTRO, SwitchControl{s.intro}});
  // The cursor counts the five items and not the captions: 0 name, 1 team, 2 colour, 3
  // confirmations, 4 intro movies. hints() relies on the same numbering.
  const size_t cursor = std::min<size_t>(g.cursor, 4);
  draw_rows(g, batch, l, DRIVER_CARD, 540, 272, rows, cursor, pulse);
  dashed(batch, l, 86, 598, 514);
  if (const RowItem* item = item_at(rows, cursor)) {
    const Text help{HudFont::GlassMed, 15, G_TEXT, 0.5f};
    // The width is measured in canvas units, hence the 512 design px times k. The wrapped lines
    // then run downwards in steps of 20.
    const auto lines = wrap_text(batch, HudFont::GlassMed, help.style(l), item->help, 512 * k);
    for (size_t i = 0; i < lines.size(); ++i)
      help.in_box(batch, l, lines[i], at(86, 0)[0], at(0, 526 + 20 * float(i))[1], 20);
  }

  card(batch, l, TRACK_CARD, false, pulse);
  const Text caption{HudFont::GlassMed, 11, G_DIM, 1.5f};
  caption.at_top(batch, l, "ON TRACK · HOW THE FIELD SEES YOU", at(662, 0)[0], at(0, 240)[1]);
  {
    // Only a soft dark ellipse is drawn here. The car itself is a separate layer that
    // draw_personal_screen adds after this one, so it lies over the ellipse.
    Mesh& m = scratch_mesh();
    m.ellipse_gradient(at(842, 406), {210 * k, 63 * k}, {0, 0, 0, 0.45f}, {0, 0, 0, 0}, 64);
    batch.mesh(m);
  }
  // Without the check, size() - 1 would wrap on an empty list. A stored track number past the end
  // shows the last track.
  if (!g.installed->tracks.empty()) {
    const front::TrackInfo& track =
        g.installed->tracks[std::min(g.prefs->settings.track, g.installed->tracks.size() - 1)];
    std::vector<MapDot> dots;
    // A track may have no shape or an empty outline. The dot list then stays empty, and the map is
    // still drawn with it.
    if (track.shape && !track.shape->outline.empty()) {
      const auto& pts = track.shape->outline;
      const float dim[3] = {G_DIM[0], G_DIM[1], G_DIM[2]};
      // Fixed fractions along the outline's points stand in for other drivers: with 150 points,
      // 0.55 gives 82.5 and picks point 82. The min keeps the index inside the list.
      for (float f : {0.08f, 0.31f, 0.37f, 0.55f, 0.71f}) {
        const auto& p = pts[std::min(pts.size() - 1, size_t(std::floor(float(pts.size()) * f)))];
        dots.push_back({p.x, p.y, p.z, uint8_t(dim[0] * 255), uint8_t(dim[1] * 255),
                        uint8_t(dim[2] * 255), false});
      }
      // The player's dot comes last, in the chosen driver colour and with its flag set. It sits
      // between the samples at 0.37 and 0.55.
      const auto& p = pts[std::min(pts.size() - 1, size_t(std::floor(float(pts.size()) * 0.44f)))];
      dots.push_back({p.x, p.y, p.z, colour[0], colour[1], colour[2], true});
    }
    MapStyle map;
    map.centre_x = 1125;
    map.centre_y = 343;
    map.ring_radius = 75;
    map.dot_scale = 0.7f;
    map.sectors = true;
    draw_track_map(batch, l, track, map, dots);
  }
  caption.at_top(batch, l, "STANDINGS", at(662, 0)[0], at(0, 442)[1]);
  struct Sample {
    std::string place, name, car;
    Colour colour;
    bool player;
  };
  // The neighbours in the sample standings come from the first two installed drivers. With fewer
  // installed, a row keeps its place number and shows "--".
  auto profile_row = [&](size_t i, std::string place) {
    if (i < g.installed->drivers.size()) {
      const league::Profile& p = g.installed->drivers[i];
      return Sample{std::move(place), p.nick, p.car_division[0], colour_of(p.colour), false};
    }
    return Sample{std::move(place), "--", "", G_DIM, false};
  };
  // The player is fixed at place 4 between the two neighbours. The car name stays empty if the
  // stored car number is past the installed cars.
  const Sample samples[3] = {
      profile_row(0, "3"),
      {"4", name_or_player(s.player_name),
       s.car < g.installed->cars.size() ? g.installed->cars[s.car].name : std::string(),
       colour_of(colour), true},
      profile_row(1, "5"),
  };
  for (size_t r = 0; r < 3; ++r) {
    const Sample& row = samples[r];
    // Rows are 41 apart and 39 high, which leaves a gap of 2 between them.
    const float y = 460 + 41 * float(r);
    const float band = at(0, y)[1];
    Mesh& m = scratch_mesh();
    if (row.player) {
      const Rect box = l.centred_rect({662, y, 536, 39});
      const auto path = rounded_rect(box.x, box.y, box.w, box.h, 9 * k);
      m.shadow(path, 14 * k, colour_of(80, 170, 255, 0.18f));
      m.fill(path, with_alpha(G_S1, 0.10f), l.pixel);
      m.stroke(path, true, l.hairline(), true, with_alpha(G_S1, 0.5f), l.pixel);
    }
    {
      const Rect bar = l.centred_rect({703, y + 8.5f, 4, 22});
      const auto path = rounded_rect(bar.x, bar.y, bar.w, bar.h, 2 * k);
      m.shadow(path, 6 * k, with_alpha(row.colour, 0.6f));
      m.fill(path, row.colour, l.pixel);
    }
    // The plate and the colour bar go into the batch before any of the row's text, so the text
    // lies on top of them.
    batch.mesh(m);
    Text{HudFont::Glass, 20, WHITE, 0}.in_box(batch, l, row.place, at(683, 0)[0], band, 39,
                                              Align::Centre);
    const Text name{HudFont::Glass, 18, row.player ? WHITE : G_TEXT, 0.5f};
    const std::string shown = upper(row.name);
    // The advance is kept because the YOU tag is placed after the name, whatever the name's
    // length.
    const float adv = name.in_box(batch, l, shown, at(719, 0)[0], band, 39);
    // The name's own letter spacing of 0.5 is taken off its advance before the gap of 8 is added.
    // The tag sits on the name's baseline although its font is smaller.
    if (row.player)
      Text{HudFont::Glass, 10, G_S1, 1.5f}.on_base(batch, l, "YOU",
                                                   at(719, 0)[0] + adv - 0.5f * k + 8 * k,
                                                   name.baseline_in_box(l, band, 39));
    // The player's car name starts 118 design px further right, which makes room for the name and
    // the YOU tag.
    Text{HudFont::GlassMed, 14, G_DIM, 1}.in_box(batch, l, upper(row.car),
                                                 at(row.player ? 1007 : 889, 0)[0], band, 39);
    Text{HudFont::Glass, 18, WHITE, 0.5f}.in_box(batch, l, SAMPLE_GAPS[r], at(1187, 0)[0], band, 39,
                                                 Align::Right);
  }
  Text{HudFont::GlassMed, 11, NOTE_C, 1}.at_top(
      batch, l, "YOUR COLOUR: THE MAP DOT, THE PLATE BAR, THE STANDINGS BAR", at(662, 0)[0],
      at(0, 584)[1]);
}

// ---- LIVERY ----

void swatch(Mesh& m, const MenuLayout& l, Rect r, float radius, const Rgb& c, uint8_t finish,
            uint32_t seed, float alpha, float shadow_alpha, float shadow_blur) {
  // The rectangle is already in canvas units, while the radius and the blur are in design px and
  // are scaled here.
  const float k = l.scale;
  const auto path = rounded_rect(r.x, r.y, r.w, r.h, radius * k);
  if (shadow_alpha > 0) m.shadow(path, shadow_blur * k, colour_of(c, shadow_alpha));
  // The plain colour goes in first, since the finish effect only adds translucent layers and
  // flakes over it. For gloss that call adds nothing.
  m.fill(path, colour_of(c, alpha), l.pixel);
  draw_finish_effect(m, k, l.pixel, finish, c, r.x, r.y, r.w, r.h, radius * k, seed, alpha);
}

void draw_livery(const Game& g, Batch& batch, const MenuLayout& l, float pulse) {
  const float k = l.scale;
  auto at = [&](float x, float y) { return l.centred(x, y); };
  const front::Settings& s = g.prefs->settings;
  const auto& pal = kelvview::ui::colour_palette();
  const size_t cursor = std::min<size_t>(g.cursor, 3);
  // An open colour picker means the palette is being edited. This one flag moves the glow from the
  // left cards to the palette card.
  const bool editor = g.personal->colour_picker.has_value();
  // Null when the stored car number is past the installed cars; the uses below test it.
  const front::CarInfo* car =
      s.car < g.installed->cars.size() ? &g.installed->cars[s.car] : nullptr;
  // Only an exact palette colour gets a name here. palette(), used further down for the ring,
  // accepts the nearest entry instead, so a "CUSTOM" paint still has a ring.
  auto cell_name = [&](const Rgb& c) -> std::string {
    for (const auto& p : pal)
      if (p.rgb == c) return p.name;
    return "CUSTOM";
  };
  for (size_t i = 0; i < 4; ++i) {
    const float y = 228 + 77 * float(i);
    // The three paint cards fade to 40 percent while custom paint is off. The first card holds the
    // switch and keeps its full strength.
    const float w = i == 0 || s.custom_car_colours ? 1.0f : 0.4f;
    const bool on = cursor == i;
    const bool lit = on && !editor;
    // While the palette is being edited, the row it belongs to loses its glow but keeps a brighter
    // rim of 0.55, so the connection stays visible.
    card(batch, l, {62, y, 270, 64}, lit, pulse, w, on && editor ? 0.55f : 0.36f * w);
    const Point ip = at(78, 247 + 77 * float(i));
    draw_icon(batch, i == 0 ? 0xE1D5 : 0xE2E6, ip[0], ip[1], 26 * k,
              with_alpha(lit ? G_ORANGE : G_DIM, w));
    Text{HudFont::Glass, 20, with_alpha(lit ? G_ORANGE : G_TEXT, w), 1}.at_top(
        batch, l, i == 0 ? std::string("CUSTOM PAINT") : fmt::format("PAINT {}", i), at(118, 0)[0],
        at(0, 237 + 77 * float(i))[1]);
    // Font metrics are given for a size of 16, hence the 13 / 16 for this text. The minimum of 16
    // is the checkbox's height, so box and text can share one centre line.
    const float box_h = std::max(16.0f, (kelvview::ui::font::font(HudFont::GlassMed).ascent -
                                         kelvview::ui::font::font(HudFont::GlassMed).descent) *
                                            13 / 16);
    const float top = 264 + 77 * float(i), cy = top + box_h / 2;
    std::string text;
    float text_x = 141;
    Mesh& m = scratch_mesh();
    if (i == 0) {
      const Point p = at(118, cy - 8);
      draw_checkbox(m, l, p[0], p[1], 16, 4, s.custom_car_colours, w);
      text = s.custom_car_colours ? "ON · YOUR PAINT" : "OFF · STOCK PAINT";
    } else {
      // Card i edits paint slot i - 1, since card 0 is the switch.
      const size_t slot = i - 1;
      const Rgb c{s.car_colours[slot].r, s.car_colours[slot].g, s.car_colours[slot].b};
      const uint8_t finish = uint8_t(s.car_finish[slot]);
      const Rect r = l.centred_rect({118, cy - 6.5f, 20, 13});
      // The card number is the seed, so the flakes keep their places from frame to frame and
      // differ between the three cards.
      swatch(m, l, r, 4, c, finish, uint32_t(i), w, 0, 0);
      m.shadow(rounded_rect(r.x, r.y, r.w, r.h, 4 * k), 8 * k, {0, 0, 0, 0.6f * w});
      m.stroke(rounded_rect(r.x, r.y, r.w, r.h, 4 * k), true, l.hairline(), true,
               {1, 1, 1, 0.55f * w}, l.pixel);
      // The finish is capped at 2 for the lookup because there are three finish names.
      text = fmt::format("{} · {}", cell_name(c), FINISH_NAMES[std::min<uint8_t>(finish, 2)]);
      // A zone value of 0 means this car has no such paint zone. The paint can still be edited, as
      // it is stored for every car.
      if (car && car->paint_zones[slot] == 0) text = fmt::format("{} · NOT ON THIS CAR", text);
      text_x = 145;
    }
    batch.mesh(m);
    Text{HudFont::GlassMed, 13, with_alpha(G_DIM, w), 0.5f}.in_box(batch, l, text, at(text_x, 0)[0],
                                                                   at(0, top)[1], box_h);
  }
  const Text cap{HudFont::GlassMed, 11, G_DIM, 1.5f};
  // Without a valid car the caption ends after the separator.
  cap.at_top(batch, l, fmt::format("LIVERY · {}", car ? upper(car->name) : std::string()),
             at(352, 0)[0], at(0, 228)[1]);
  Text{HudFont::GlassMed, 11, NOTE_C, 1}.at_top(batch, l, "THE CAR FROM THE CAR SCREEN",
                                                at(352, 0)[0], at(0, 244)[1]);
  draw_bezel_disc(batch, l, LIVERY_DISC_X);
  if (!s.custom_car_colours) {
    // The chip is placed by its left edge, so half its measured width is taken off to centre it at
    // 572.
    const float w = tag_width(batch, l, "STOCK PAINT");
    draw_chip(batch, k, l.pixel, "STOCK PAINT", at(572, 0)[0] - w / 2, at(0, 590)[1]);
  }

  // The open picker decides the slot. Otherwise it follows the cursor, and the switch row shows
  // paint 1, as it has no paint of its own.
  const size_t slot = editor ? g.personal->colour_picker->slot : (cursor > 0 ? cursor - 1 : 0);
  const Rgb c{s.car_colours[slot].r, s.car_colours[slot].g, s.car_colours[slot].b};
  const uint8_t f = uint8_t(s.car_finish[std::min<size_t>(slot, 2)]);
  // The stored paint and the picker's position are separate: nearest comes from the paint, e from
  // personal_pick. Outside the editor only nearest is shown.
  const size_t nearest = palette(c);
  const size_t e = std::min<size_t>(g.personal->personal_pick, pal.size() - 1);
  card(batch, l, PALETTE_CARD, editor, pulse);
  {
    Mesh& m = scratch_mesh();
    for (size_t j = 0; j < pal.size(); ++j) {
      // Twenty cells to a row, 20 design px apart: entry 45 is column 5 of row 2, at x 898 and y
      // 348. The outlines and rings below repeat this formula.
      const Rect r = l.centred_rect({798 + 20 * float(j % 20), 308 + 20 * float(j / 20), 17, 17});
      const auto path = rounded_rect(r.x, r.y, r.w, r.h, 3 * k);
      m.fill(path, colour_of(pal[j].rgb), l.pixel);
      // The whole palette is shown in the slot's current finish. The entry's index is the seed, so
      // each cell has its own flakes and they do not flicker between frames.
      if (f != 0) {
        draw_finish_effect(m, k, l.pixel, f, pal[j].rgb, r.x, r.y, r.w, r.h, 3 * k, uint32_t(j), 1);
      } else {
        const float top = r.y, h = r.h;
        // Gloss has no finish effect, so its cells get a faint white sheen instead, from 0.1 at
        // the top edge to nothing at the bottom.
        m.fill_with(
            path,
            [&](Point q) {
              return Colour{1, 1, 1, 0.1f * (1 - std::clamp((q[1] - top) / h, 0.0f, 1.0f))};
            },
            l.pixel);
      }
      // Inset by half a design px on each side, so the outline runs just inside the cell's edge.
      const Rect in = l.centred_rect(
          {798 + 20 * float(j % 20) + 0.5f, 308 + 20 * float(j / 20) + 0.5f, 16, 16});
      m.stroke(rounded_rect(in.x, in.y, in.w, in.h, 2.5f * k), true, l.hairline(), true,
               {1, 1, 1, 0.22f}, l.pixel);
    }
    auto ring = [&](size_t j, Colour glow, float blur, Colour line) {
      // The ring lies 3 design px outside the 17 px cell on every side, which makes it 23 wide.
      const Rect r =
          l.centred_rect({798 + 20 * float(j % 20) - 3, 308 + 20 * float(j / 20) - 3, 23, 23});
      const auto path = rounded_rect(r.x, r.y, r.w, r.h, 5 * k);
      m.shadow(path, blur * k, glow);
      m.stroke(path, true, std::max(2 * k, l.pixel), true, line, l.pixel);
    };
    // The white ring marks the current paint. It is left out when the picker stands on the same
    // cell, where the orange ring would cover it.
    if (!(editor && e == nearest)) ring(nearest, with_alpha(G_S1, 0.8f), 10, PLATE_WHITE);
    // Drawn after the white ring, and only while editing; its glow follows the cursor's pulse.
    if (editor) ring(e, with_alpha(G_ORANGE, 0.3f + 0.2f * pulse), 14, G_ORANGE);
    batch.mesh(m);
  }
  dashed(batch, l, 796, 1198, 394);
  {
    Mesh& m = scratch_mesh();
    const Rect r = l.centred_rect({796, 408, 64, 64});
    swatch(m, l, r, 10, c, f, 99, 1, 0.4f, 16);
    const Rect in = l.centred_rect({796.5f, 408.5f, 63, 63});
    m.stroke(rounded_rect(in.x, in.y, in.w, in.h, 9.5f * k), true, l.hairline(), true,
             {1, 1, 1, 0.35f}, l.pixel);
    batch.mesh(m);
  }
  Text{HudFont::GlassMed, 11, editor ? G_ORANGE : G_DIM, 1.5f}.at_top(
      batch, l, fmt::format("PALETTE · PAINT {}", slot + 1), at(796, 0)[0], at(0, 242)[1]);
  // Counted from 1 for display. It follows the picker while editing and the stored paint
  // otherwise.
  Text{HudFont::GlassMed, 11, G_TEXT, 1.5f}.at_top(
      batch, l, fmt::format("{}/{}", (editor ? e : nearest) + 1, pal.size()), at(1198, 0)[0],
      at(0, 242)[1], Align::Right);
  {
    float x = at(844, 0)[0];
    const float row = at(0, 264)[1];
    // The names are laid out from left to right, each one starting 22 design px after the measured
    // end of the one before.
    for (size_t i = 0; i < 3; ++i) {
      const bool mine = i == f;
      const Text t{HudFont::Glass, 17,
                   with_alpha(mine ? WHITE : G_DIM, editor || mine ? 1.0f : 0.6f), 1};
      // The key for the previous finish is drawn once, to the left of the first name; the key for
      // the next one follows after the loop, where x is known.
      if (i == 0) {
        draw_key_chip(g.prefs->controls.prompt, batch, k, l.pixel, at(809, 278), "Q",
                      HintKey::PrevTab);
      }
      const float w = t.width(batch, l, FINISH_NAMES[i]);
      t.in_box(batch, l, FINISH_NAMES[i], x, row, 28);
      if (mine) {
        Mesh& m = scratch_mesh();
        const auto path = rounded_rect(x, at(0, 291)[1], w, 2 * k, 1 * k);
        m.shadow(path, 8 * k, with_alpha(G_ORANGE, editor ? 0.5f : 0.25f));
        m.fill(path, with_alpha(G_ORANGE, editor ? 1.0f : 0.6f), l.pixel);
        batch.mesh(m);
      }
      x += w + 22 * k;
    }
    draw_key_chip(g.prefs->controls.prompt, batch, k, l.pixel, {x + 13 * k, at(0, 278)[1]}, "E",
                  HintKey::NextTab);
  }
  {
    const std::string base = cell_name(c);
    const std::string name =
        f == 0 ? base : fmt::format("{} {}", FINISH_NAMES[std::min<uint8_t>(f, 2)], base);
    // The name line of 26 and the code line of 16 are centred as a pair beside the 64 px swatch:
    // (64 - 42) / 2 = 11, so they start at 419.
    const float top = 408 + (64 - 26 - 16) / 2.0f;
    Text{HudFont::Glass, 25, WHITE, 0.5f}.in_box(batch, l, name, at(874, 0)[0], at(0, top)[1], 26);
    cap.at_top(batch, l,
               fmt::format("{} · #{:02X}{:02X}{:02X}", FINISH_NAMES[std::min<uint8_t>(f, 2)], c[0],
                           c[1], c[2]),
               at(874, 0)[0], at(0, top + 26)[1]);
  }
  {
    const Text help{HudFont::GlassMed, 14, G_TEXT, 0.5f};
    const Text dim{HudFont::GlassMed, 14, G_DIM, 0.5f};
    // Cursor 0 is the switch and has its own help; the paint rows use cursor - 1 as the index.
    auto lines = wrap_text(batch, HudFont::GlassMed, help.style(l),
                           cursor == 0 ? HELP_CUSTOM : HELP_PAINT[cursor - 1], 402 * k);
    // Remembers where the finish help begins, so the two texts can run on in one column and still
    // be drawn in different colours.
    const size_t first = lines.size();
    for (auto& line : wrap_text(batch, HudFont::GlassMed, dim.style(l), HELP_FINISH, 402 * k))
      lines.push_back(line);
    for (size_t i = 0; i < lines.size(); ++i)
      (i < first ? help : dim)
          .in_box(batch, l, lines[i], at(796, 0)[0], at(0, 492 + 19 * float(i))[1], 19);
  }
}

// ---- CHAT KEYS ----

void draw_chat(const Game& g, Batch& batch, const MenuLayout& l, float pulse) {
  const float k = l.scale;
  auto at = [&](float x, float y) { return l.centred(x, y); };
  const size_t cursor = std::min<size_t>(g.cursor, 9);
  for (size_t i = 0; i < 10; ++i) {
    // Two columns, filled row by row: key 5 is in the right column of the third row, at x 647 and
    // y 364. tab_cards repeats these positions for the glass behind them.
    const float x = i % 2 == 0 ? 62 : 647, y = 228 + 68 * float(i / 2);
    // No card glows while a text entry is open; the edited field shows its state through its own
    // control.
    const bool lit = i == cursor && !g.text_entry;
    card(batch, l, {x, y, 571, 60}, lit, pulse);
    {
      Mesh& m = scratch_mesh();
      const Rect cap = l.centred_rect({x + 14, y + 14, 32, 32});
      draw_knob(m, l, cap, false, 1);
      if (lit)
        m.stroke(rounded_rect(cap.x, cap.y, cap.w, cap.h, 5 * k), true, l.hairline(), true,
                 G_ORANGE, l.pixel);
      batch.mesh(m);
    }
    Text{HudFont::Glass, 17, lit ? G_ORANGE : WHITE, 0.5f}.in_box(
        batch, l, fmt::format("{}", i), at(x + 30, 0)[0], at(0, y + 14)[1], 32, Align::Centre);
    // A chat key's text entry uses mode 3 + i, as in the classic screen's rows, so key 0 is mode 3
    // and key 9 is mode 12.
    const pause_settings::RowControl field = pause_settings::TextControl{
        g.prefs->settings.short_keys[i], front::SHORT_KEY_MAX, editing_in_place(g, uint8_t(3 + i))};
    pause_settings::draw_row_control(g, batch, l, field, at(x + 62, 0)[0], at(x + 552, 0)[0],
                                     at(0, y + 29)[1], lit, 1);
  }
  const std::string chip = "STORED FOR THE MULTIPLAYER LOBBY · NOT USED YET";
  const Text lobby{HudFont::GlassMed, 11, NOTE_C, 1};
  // Spaces or an empty name turn into PLAYER here as well, so the sample line reads the same as in
  // the standings.
  const std::string who = fmt::format("{}: ", name_or_player(g.prefs->settings.player_name));
  const std::string& key = g.prefs->settings.short_keys[cursor];
  const std::string said = key.empty() ? std::string("--") : key;
  const float chip_w = tag_width(batch, l, chip);
  // The whole line is measured first so that chip and text can be centred together on 640. The
  // pieces drawn below differ only in colour from the style measured here; another size or spacing
  // there would put the line off centre.
  const float runs = lobby.advance(batch, l, "IN THE LOBBY: ") + lobby.advance(batch, l, who) +
                     lobby.advance(batch, l, said);
  float x = at(640, 0)[0] - (chip_w + 12 * k + runs) / 2;
  const float top = at(0, 576)[1];
  draw_chip(batch, k, l.pixel, chip, x, top);
  x += chip_w + 12 * k;
  x += lobby.in_box(batch, l, "IN THE LOBBY: ", x, top, 18);
  const auto& pc = g.prefs->settings.player_colour;
  // Drawn in the driver colour. Its advance moves x on, so the sample message follows directly
  // after it.
  x +=
      Text{HudFont::GlassMed, 11, colour_of(pc.r, pc.g, pc.b), 1}.in_box(batch, l, who, x, top, 18);
  Text{HudFont::GlassMed, 11, WHITE, 1}.in_box(batch, l, said, x, top, 18);
}

// ---- CAREER ----

void draw_career(const Game& g, Batch& batch, const MenuLayout& l) {
  const float k = l.scale;
  auto at = [&](float x, float y) { return l.centred(x, y); };
  // Gives the installed car's name, or "#" and the number when no installed car has that number.
  const auto cards = career_cards(g.statistics->stats, [&](uint32_t id) {
    for (const front::CarInfo& c : g.installed->cars)
      if (c.number == id) return c.name;
    return fmt::format("#{}", id);
  });
  const float asc = kelvview::ui::font::font(HudFont::Glass).ascent;
  const float desc = kelvview::ui::font::font(HudFont::Glass).descent;
  for (size_t i = 0; i < cards.size(); ++i) {
    // Cards 0 to 3 form the left column, 4 to 7 the wider right one, with the win dial between
    // them. tab_cards holds the same rectangles and has to change with these.
    const float x = i < 4 ? 62 : 892, y = 228 + 96 * float(i % 4), w = i < 4 ? 270 : 326;
    card(batch, l, {x, y, w, 84}, false, 0);
    const CareerCard& c = cards[i];
    const Point ip = at(x + 16, y + 29);
    draw_icon(batch, c.icon, ip[0], ip[1], 26 * k, G_DIM);
    Text{HudFont::GlassMed, 11, G_DIM, 1.5f}.at_top(batch, l, c.label, at(x + 56, 0)[0],
                                                    at(0, y + 12)[1]);
    // A track name gets a smaller size than a figure, as it is usually longer.
    const float em = c.is_name ? 22 : 28;
    // The value's line box as a 28 px line centred in (y + 26, 32); a 22 px
    // value ends where the 28 px one would.
    const float box_top = y + 26 + (32 - (asc - desc) * 28 / 16) / 2;
    const float base28 = box_top + asc * 28 / 16;
    const Text value{HudFont::Glass, em, WHITE, 1};
    const float base = base28 - (c.is_name ? (28 - 22) * (-desc) / 16 : 0);
    const float adv = value.on_base(batch, l, c.value, at(x + 56, 0)[0], at(0, base)[1]);
    if (!c.unit.empty())
      Text{HudFont::GlassMed, 15, G_DIM, 1}.on_base(batch, l, c.unit,
                                                    at(x + 56, 0)[0] + adv + 6 * k, at(0, base)[1]);
    if (!c.note.empty())
      Text{HudFont::GlassMed, 11, NOTE_C, 1}.at_top(batch, l, c.note, at(x + 56, 0)[0],
                                                    at(0, y + 60)[1]);
  }
  const uint32_t races = g.statistics->stats.races, wins = g.statistics->stats.wins;
  // No races gives 0 and avoids a division by zero. One win in three races rounds to 33.
  const uint32_t pct = races ? uint32_t(std::lround(double(wins) / races * 100)) : 0;
  const Point c = at(612, 414);
  draw_bezel_disc(batch, l, CAREER_DISC_X);
  // At 0 percent no arc is drawn, only the plain dial.
  if (races && pct) {
    Mesh& m = scratch_mesh();
    // The sweep is capped at one full turn and starts at minus a quarter turn, the top of the
    // dial. 25 percent therefore covers a quarter of the circle and ends at angle 0.
    const float sweep = TAU * float(std::min<uint32_t>(pct, 100)) / 100;
    const auto arc = kelvview::ui::vector::arc(c, 168 * k, -TAU / 4, -TAU / 4 + sweep, 120);
    m.glow_stroke(arc, false, 3.5f * k, 5 * k, with_alpha(G_ORANGE, 0.6f));
    m.stroke(arc, false, std::max(3.5f * k, l.pixel), true, G_ORANGE, l.pixel);
    batch.mesh(m);
  }
  const float h = (kelvview::ui::font::font(HudFont::GlassMed).ascent -
                   kelvview::ui::font::font(HudFont::GlassMed).descent) *
                  11 / 16;
  // The caption, the number, the line under it and the two gauges form one block of height 2 * h +
  // 148, centred on the dial's centre at 414. T is its top, and the parts below are placed from
  // it.
  const float T = 414 - (2 * h + 148) / 2;
  Text{HudFont::GlassMed, 11, G_DIM, 1.5f}.at_top(batch, l, "WINS", c[0], at(0, T)[1],
                                                  Align::Centre);
  {
    const std::string n = fmt::format("{}", wins);
    const Text big{HudFont::Glass, 72, PLATE_WHITE, 0};
    const TextStyle st = big.style(l);
    const float w = big.advance(batch, l, n);
    const float x = c[0] - w / 2, y = at(0, T + h)[1];
    Mesh& m = scratch_mesh();
    // A soft light patch behind the number, 4 design px smaller than the number's box on each
    // side.
    m.soft_fill(rounded_rect(x + 4 * k, y + 4 * k, w - 8 * k, st.size - 8 * k, 10 * k), 26 * k,
                colour_of(120, 200, 255, 0.22f));
    batch.mesh(m);
    TextStyle red = st, blue = st;
    red.color = colour_of(255, 70, 70, 0.55f);
    blue.color = colour_of(70, 200, 255, 0.55f);
    // The number is drawn three times: red shifted left, blue shifted right by 1.5 design px, and
    // the light one last on top, so only coloured fringes remain visible.
    batch.text(HudFont::Glass, n, x - 1.5f * k, y, red);
    batch.text(HudFont::Glass, n, x + 1.5f * k, y, blue);
    batch.text(HudFont::Glass, n, x, y, st);
  }
  Text{HudFont::GlassMed, 11, G_TEXT, 1.5f}.at_top(
      batch, l,
      fmt::format("OF {} {} · {}", races, races == 1 ? "RACE" : "RACES",
                  races ? fmt::format("{}%", pct) : std::string("--%")),
      c[0], at(0, T + h + 72)[1], Align::Centre);
  // The centre line of the two gauges: 44 design px under the start of the race count line, plus
  // that line's own height h.
  const float C = T + 2 * h + 116;
  const std::pair<std::string_view, uint32_t> gauges[2] = {{"PODIUM", g.statistics->stats.podiums},
                                                           {"CLEAN", g.statistics->stats.clean}};
  for (size_t i = 0; i < 2; ++i) {
    // The gauges stand 41 design px to either side of the dial's centre at 612.
    const Point gc = at(i == 0 ? 571 : 653, C);
    Mesh& m = scratch_mesh();
    m.stroke(circle_points(gc, 27 * k), true, std::max(2 * k, l.pixel), true,
             with_alpha(G_LINE, 0.14f), l.pixel);
    std::string value = "--";
    // Without races a gauge keeps its empty ring and shows "--"; with races, a true 0 percent is
    // shown as "0%".
    if (races) {
      const uint32_t p = uint32_t(std::lround(double(gauges[i].second) / races * 100));
      // The small minimum keeps the arc from collapsing to a single point at 0 percent.
      const float sweep = std::max(TAU * float(std::min<uint32_t>(p, 100)) / 100, 0.002f);
      // About 20 segments per radian and at least 2: half a turn takes 63, a full turn 126.
      const auto arc = kelvview::ui::vector::arc(gc, 27 * k, -TAU / 4, -TAU / 4 + sweep,
                                                 std::max(2u, unsigned(std::ceil(sweep * 20))));
      m.glow_stroke(arc, false, 2 * k, 2 * k, colour_of(74, 168, 255, 0.6f));
      m.stroke(arc, false, std::max(2 * k, l.pixel), true, G_S1, l.pixel);
      value = fmt::format("{}%", p);
    }
    batch.mesh(m);
    const Text v{HudFont::Glass, 17.28f, WHITE, 0};
    v.on_base(batch, l, value, gc[0], at(0, C + 2 - (-desc) * 17.28f / 16)[1], Align::Centre);
    Text{HudFont::GlassMed, 9.5f, G_DIM, 1.5f}.on_base(batch, l, gauges[i].first, gc[0],
                                                       at(0, C + 12.8f)[1], Align::Centre);
  }
}

// ---- RECORDS ----

void draw_records(const Game& g, Batch& batch, const MenuLayout& l, float pulse) {
  const float k = l.scale;
  auto at = [&](float x, float y) { return l.centred(x, y); };
  // The sub-tab is capped at 1, since it also indexes the row heights and the underline arrays
  // below.
  const size_t sub = std::min<size_t>(g.personal->personal_subtab, 1);
  std::vector<std::string> tracks;
  for (const auto& t : g.installed->tracks) tracks.push_back(t.name);
  std::vector<std::pair<uint32_t, std::string>> cars;
  for (const auto& c : g.installed->cars) cars.push_back({c.number, c.name});
  // The table is rebuilt from the statistics on each draw, so nothing has to be refreshed when
  // they change.
  const RecordsTable table = records_table(g.statistics->stats, tracks, cars, sub);
  const size_t n = table.rows.size();
  const float h = RECORD_ROW_H[sub], p = h + 1;
  // The cursor may lie past the end, for instance after a switch to a shorter list, and is held to
  // the last row. An empty table gives 0, and the row loop then has nothing to mark.
  const size_t c = n ? std::min(g.cursor, n - 1) : 0;
  {
    Mesh& m = scratch_mesh();
    draw_panel_card(m, l, l.centred_rect(RECORDS_PANEL));
    batch.mesh(m);
  }
  for (const auto& [label, x] : table.headings)
    if (!label.empty())
      Text{HudFont::GlassMed, 11, G_DIM, 1.5f}.at_top(batch, l, label, at(73 + x, 0)[0],
                                                      at(0, 271)[1]);
  // f is the first visible row and count the number of rows shown; the frames and the scroll bar
  // below both use this pair.
  const auto [f, count] = table::visible_rows({n, RECORDS_PANEL, c, 62, h});
  for (size_t i = f; i < f + count; ++i) {
    const RecordRow& row = table.rows[i];
    // Positions count from the first visible row, while the cursor tests below use the full table
    // index.
    const float y = 291 + float(i - f) * p;
    const float band = at(0, y + 1)[1];
    // The last flag marks the row directly under the cursor's row. The i > 0 test comes first
    // because i - 1 would wrap for row 0.
    draw_table_frame(batch, l, 73, 1134, h, at(0, y)[1], i != f,
                     RowFlags{false, i == c, i > 0 && i - 1 == c}, pulse);
    // Undriven rows have fewer cells than there are headings, so the loop ends at the shorter of
    // the two.
    for (size_t j = 0; j < row.cells.size() && j < table.headings.size(); ++j) {
      const float x = at(64 + table.headings[j].second, 0)[0];
      const Colour faded = with_alpha(NONE, 0.35f);
      // Each cell type has its own look. RecordCell::Empty matches no branch and draws nothing,
      // which leaves its column blank.
      std::visit(
          [&](const auto& cell) {
            using T = std::decay_t<decltype(cell)>;
            if constexpr (std::is_same_v<T, RecordCell::Name>) {
              const Colour col = i == c ? G_ORANGE : row.dim ? faded : G_TEXT;
              const Text name{HudFont::Glass, 17, col, 0.5f};
              const float adv = name.in_box(batch, l, cell.text, x, band, h - 2);
              // Only a name cell can carry a badge. It follows the name with the name's letter
              // spacing taken off, like the YOU tag on the driver tab.
              if (cell.badge)
                Text{HudFont::Glass, 10, row.dim ? faded : G_ORANGE, 1.5f}.in_box(
                    batch, l, *cell.badge, x + adv - 0.5f * k + 8 * k, band, h - 2);
            } else if constexpr (std::is_same_v<T, RecordCell::Text>) {
              Text{HudFont::Glass, 17, row.dim ? faded : WHITE, 0.5f}.in_box(batch, l, cell.text, x,
                                                                             band, h - 2);
            } else if constexpr (std::is_same_v<T, RecordCell::Detail>) {
              Text{HudFont::GlassMed, 14, row.dim ? faded : G_DIM, 1}.in_box(batch, l, cell.text, x,
                                                                             band, h - 2);
            } else if constexpr (std::is_same_v<T, RecordCell::Bar>) {
              Mesh& m = scratch_mesh();
              const float ty = at(0, y + 1 + (h - 8) / 2)[1];
              m.fill(rounded_rect(x, ty, 150 * k, 6 * k, 3 * k), with_alpha(G_LINE, 0.12f),
                     l.pixel);
              // The track is 150 design px wide, so a fraction of 0.25 fills 37.5. Tiny fractions
              // still show 2 px, while a zero shows the empty track alone.
              if (cell.fraction > 0)
                m.fill(rounded_rect(x, ty, std::max(std::min(cell.fraction, 1.0f) * 150, 2.0f) * k,
                                    6 * k, 3 * k),
                       i == c ? G_ORANGE : G_S1, l.pixel);
              batch.mesh(m);
            }
          },
          row.cells[j].cell);
    }
  }
  // The scroll bar appears only when some rows are out of view. With 40 rows, 10 visible from row
  // 20 on and a pitch of 30, the track is 300 high and the thumb starts at 150 and is 75 high.
  if (count < n) {
    Mesh& m = scratch_mesh();
    const float H = p * float(count);
    const Point top = at(1214, 291);
    m.fill(rounded_rect(top[0], top[1], 3 * k, H * k, 2 * k), with_alpha(G_LINE, 0.12f), l.pixel);
    m.fill(rounded_rect(top[0], top[1] + float(f) * H / float(n) * k, 3 * k,
                        float(count) * H / float(n) * k, 2 * k),
           with_alpha(G_LINE, 0.6f), l.pixel);
    batch.mesh(m);
  }
  {
    const Text t{HudFont::Glass, 16, WHITE, 1};
    const std::string_view names[2] = {"CIRCUITS", "CARS"};
    float x = at(104, 0)[0];
    float xs[2], ws[2];
    // The names are measured before anything is drawn, because the underline needs the selected
    // name's width and the right arrow stands after the last name.
    for (size_t i = 0; i < 2; ++i) {
      xs[i] = x;
      ws[i] = t.width(batch, l, names[i]);
      x += ws[i] + 14 * k;
    }
    Mesh& m = scratch_mesh();
    const float mid = at(0, 253)[1];
    // The arrow's last argument is true when there is no sub-tab further on that side; the right
    // arrow below does the same for the last sub-tab.
    draw_step_arrows(m, k, l.pixel, at(81, 0)[0], mid, true, false, 1, sub == 0);
    const auto line = rounded_rect(xs[sub], at(0, 266)[1], ws[sub], 2 * k, 1 * k);
    m.glow_fill(line, 8 * k, with_alpha(G_ORANGE, 0.5f));
    m.fill(line, G_ORANGE, l.pixel);
    draw_step_arrows(m, k, l.pixel, x, mid, false, false, 1, sub == 1);
    batch.mesh(m);
    for (size_t i = 0; i < 2; ++i) {
      Text nt = t;
      nt.colour = i == sub ? WHITE : G_DIM;
      nt.in_box(batch, l, names[i], xs[i], at(0, 239)[1], 28);
    }
  }
}

}  // namespace

std::vector<HintItem> hints(const Game& g, size_t tab) {
  // The checks run from the outermost state inwards: open dialogs, then text entry, then the
  // palette, then the tab. An empty list makes draw() leave out the hint bar.
  if (g.menu->quit_confirm.open || g.prefs->display_revert.open()) return {};
  if (g.text_entry) {
    // Mode 2 is the driver colour and not a text, so the hints for typing do not apply.
    if (g.text_entry->mode == 2 || g.menu->keyboard_focus) return {};
    std::vector<HintItem> out;
    // The typing hint is shown only when the prompts are those of a keyboard; a pad gets just keep
    // and undo.
    if (g.prefs->controls.prompt == kelvrun::controls::PadFamily::Keyboard)
      out.push_back({{HintKey::A}, "TYPE"});
    out.push_back({{HintKey::Confirm}, "KEEP"});
    out.push_back({{HintKey::Back}, "UNDO"});
    return out;
  }
  if (g.menu->keyboard_focus) return {};
  // While the palette is open, the tab keys change the finish, so this list replaces the usual one
  // with its TABS entry.
  if (tab == LIVERY && g.personal->colour_picker)
    return {{{HintKey::PrevTab, HintKey::NextTab}, "FINISH"},
            {{HintKey::Left, HintKey::Right}, "PICK"},
            {{HintKey::Confirm}, "KEEP"},
            {{HintKey::Back}, "UNDO"}};
  std::vector<HintItem> out = {{{HintKey::PrevTab, HintKey::NextTab}, "TABS"}};
  switch (std::min<size_t>(tab, 4)) {
    case DRIVER:
      out.push_back({{HintKey::Up, HintKey::Down}, "MOVE"});
      // Rows 0 and 1 are text fields opened with confirm; the other three change with left and
      // right.
      if (std::min<size_t>(g.cursor, 4) > 1)
        out.push_back({{HintKey::Left, HintKey::Right}, "CHANGE"});
      else
        out.push_back({{HintKey::Confirm}, "EDIT"});
      break;
    case LIVERY:
      out.push_back({{HintKey::Up, HintKey::Down}, "MOVE"});
      out.push_back({{HintKey::Left, HintKey::Right}, "CHANGE"});
      // Row 0 is the custom paint switch, which has no palette to open.
      if (std::min<size_t>(g.cursor, 3) != 0) out.push_back({{HintKey::Confirm}, "PALETTE"});
      break;
    case CHAT:
      out.push_back({{HintKey::Up, HintKey::Down, HintKey::Left, HintKey::Right}, "MOVE"});
      out.push_back({{HintKey::Confirm}, "EDIT"});
      break;
    // The career tab has nothing to select, so it keeps only the hints for tabs and back.
    case CAREER:
      break;
    default:
      out.push_back({{HintKey::Up, HintKey::Down}, "MOVE"});
      // Names the list that the keys lead to, not the one on screen.
      out.push_back({{HintKey::Left, HintKey::Right},
                     g.personal->personal_subtab == 0 ? "CARS" : "CIRCUITS"});
      break;
  }
  out.push_back({{HintKey::Back}, "BACK"});
  return out;
}

// The glass rectangles of a tab's cards in design px. They repeat numbers from the draw functions,
// so moving a card means changing both places.
std::vector<Rect> tab_cards(size_t tab) {
  switch (std::min<size_t>(tab, 4)) {
    case DRIVER:
      return {DRIVER_CARD, TRACK_CARD};
    case LIVERY:
      // Only the palette card; personal_screen_cards takes the livery tab's full set from
      // livery_card_rects instead.
      return {PALETTE_CARD};
    case CHAT: {
      std::vector<Rect> out;
      for (size_t i = 0; i < 10; ++i)
        out.push_back({i % 2 == 0 ? 62.0f : 647.0f, 228 + 68 * float(i / 2), 571, 60});
      return out;
    }
    case CAREER: {
      std::vector<Rect> out;
      for (size_t i = 0; i < 8; ++i)
        out.push_back(
            {i < 4 ? 62.0f : 892.0f, 228 + 96 * float(i % 4), i < 4 ? 270.0f : 326.0f, 84});
      return out;
    }
    default:
      return {RECORDS_PANEL};
  }
}

void draw(const MenuLayout& l, size_t tab, const Game& g, Batch& batch) {
  // The cap matters for TABS[tab] below; a number past the last tab shows the records.
  tab = std::min<size_t>(tab, 4);
  const float pulse = cursor_pulse(g.screen_time);
  // The frame and the tab bar go in first, then the body of the tab, and the hint bar last.
  draw_frame(batch, l, g.screen_time, "personal",
             fmt::format("OPTIONS // PERSONAL // {}", TABS[tab].name), "88-137:66",
             "PERSONALSCREEN", "187-C-66", TitleFit{41, 47});
  {
    std::vector<Tab> tabs;
    for (const TabInfo& t : TABS) tabs.push_back({std::string(t.name), t.icon, false});
    draw_tab_bar(g, batch, l, tabs, tab);
  }
  switch (tab) {
    case DRIVER:
      draw_driver(g, batch, l, pulse);
      break;
    case LIVERY:
      draw_livery(g, batch, l, pulse);
      break;
    case CHAT:
      draw_chat(g, batch, l, pulse);
      break;
    case CAREER:
      draw_career(g, batch, l);
      break;
    default:
      draw_records(g, batch, l, pulse);
      break;
  }
  const auto items = hints(g, tab);
  if (!items.empty()) draw_hint_bar(batch, l, g.prefs->controls.prompt, items, 640, 626, 1, 28, {});
}

// The left column's cards followed by the palette card. They have to line up with the cards that
// draw_livery paints.
std::vector<Rect> livery_card_rects() {
  std::vector<Rect> out;
  for (size_t k = 0; k < personal::LIVERY_CARDS; ++k)
    out.push_back({62, 228 + personal::SLOT_STEP * float(k), 270, 64});
  out.push_back(personal::PALETTE_CARD);
  return out;
}

std::vector<GlassCard> personal_card_rects(std::span<const Rect> canvas_cards,
                                           std::span<const Rect> design_cards,
                                           const MenuLayout& l) {
  std::vector<GlassCard> out;
  // The same radius of 12 design px as in card(), so the glass and the drawn card have matching
  // corners.
  const float radius = 12 * l.scale;
  // These are in canvas units already, so only the design rectangles go through centred_rect.
  for (const Rect& r : canvas_cards) out.push_back({r, radius});
  for (const Rect& r : design_cards) out.push_back({l.centred_rect(r), radius});
  return out;
}

std::vector<GlassCard> personal_screen_cards(size_t tab, const MenuLayout& l) {
  tab = std::min<size_t>(tab, 4);
  std::vector<Rect> design{{62, 160, 1156, 52}};  // the tab bar
  const std::vector<Rect> own =
      tab == personal::LIVERY ? livery_card_rects() : personal::tab_cards(tab);
  design.insert(design.end(), own.begin(), own.end());
  const float s = l.scale;
  // The logo is tied to the window's right edge and not to the centred design area. That is why it
  // is worked out in canvas units and passed separately.
  const Rect logo{l.width - 259 * s, 14 * s, 234 * s, 119 * s};
  // The span points at the local rectangle, which is fine because the call copies it into the
  // result before returning.
  return personal_card_rects({&logo, 1}, design, l);
}

std::optional<uint32_t> livery_paint_slot(const front::Game& g) {
  // The open picker decides over the cursor, as in draw_livery. The switch row has no slot and
  // gives none; cursor 3 gives slot 2.
  if (g.personal->colour_picker)
    return uint32_t(std::min<size_t>(g.personal->colour_picker->slot, 2));
  if (g.cursor == 0) return std::nullopt;
  return uint32_t(std::min<size_t>(g.cursor, 3) - 1);
}

float preview_glow(float t) {
  // Swings between 0 and 0.45 once every 2.2 seconds: 0 at t = 0, 0.45 at t = 1.1.
  return 0.45f * (0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * t / 2.2f));
}

std::optional<front::CarPreviewLayer> personal_preview(const front::Game& g, uint32_t width,
                                                       uint32_t height, size_t tab) {
  tab = std::min<size_t>(tab, 4);
  // Only the driver and livery tabs show the car; the others give no layer.
  if (tab != personal::DRIVER && tab != personal::LIVERY) return std::nullopt;
  const MenuLayout l = MenuLayout::for_window(width, height);
  const bool driver = tab == personal::DRIVER;
  const Point centre = driver ? personal::DRIVER_CAR : Point{LIVERY_DISC_X, DISC_Y};
  const float size = driver ? personal::DRIVER_CAR_SIZE : personal::LIVERY_ACROSS;
  // The driver tab keeps a fixed angle, while the livery tab adds a turn that grows with the
  // animation time, so every side of the paint comes into view.
  const float angle =
      personal::PREVIEW_ANGLE + (driver ? 0.0f : personal::LIVERY_TURN * g.anim_time);
  auto preview = car_view(g, width, height, l.scale, l.width, centre[0], centre[1], size, angle,
                          personal::PREVIEW_ZOOM);
  // The view can be missing, and the screen is then drawn without the car.
  if (!preview) return std::nullopt;
  front::CarPreviewLayer layer;
  layer.preview = std::move(*preview);
  // The paint slot is passed on only for the livery tab, where a zone can be selected.
  if (!driver) layer.paint_slot = livery_paint_slot(g);
  layer.glow = preview_glow(g.screen_time);
  custom_paint(layer, g.prefs->settings);
  return layer;
}

std::string name_plate_text(std::string_view player, std::string_view team) {
  // "TOV" and "ORKA" give "TOV (ORKA)"; without a team the name stands alone, with no brackets.
  std::string text = team.empty() ? std::string(player) : fmt::format("{} ({})", player, team);
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  const auto b = std::find_if_not(text.begin(), text.end(), blank);
  const auto e = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  // For a text of blanks only, b is at the end and e at the beginning, so the test prevents a
  // reversed range and leaves an empty string, which becomes PLAYER.
  text = b < e ? std::string(b, e) : std::string();
  return upper(text.empty() ? std::string_view("PLAYER") : std::string_view(text));
}

namespace {

// The driver's name plate above the car on the on-track card.
void draw_name_plate(const front::Game& g, Batch& fg, const MenuLayout& l) {
  const float k = l.scale;
  const auto& s = g.prefs->settings;
  const std::string text = name_plate_text(s.player_name, s.team_name);
  const screen_text::Text plate{HudFont::Glass, 14, {1, 1, 1, 1}, 1};
  // Measured first because the plate grows with its text. The width is already in canvas units, so
  // only the fixed 30 for padding and bar is scaled.
  const float tw = plate.width(fg, l, text);
  const float lh = (kelvview::ui::font::font(HudFont::Glass).ascent -
                    kelvview::ui::font::font(HudFont::Glass).descent) *
                   14 / 16;
  const float w = 30 * k + tw, h = (lh + 8) * k;
  const Point top = l.centred(823, 272);
  // The plate is centred on x 823, so a longer name widens it to both sides.
  const float x = top[0] - w / 2;
  Mesh& m = screen_text::scratch_mesh();
  const auto path = kelvview::ui::vector::rounded_rect(x, top[1], w, h, 6 * k);
  m.fill(path, {4.0f / 255, 10.0f / 255, 22.0f / 255, 0.55f}, l.pixel);
  m.stroke(path, true, l.hairline(), true, with_alpha(G_LINE, 0.3f), l.pixel);
  const Colour pc{float(s.player_colour.r) / 255, float(s.player_colour.g) / 255,
                  float(s.player_colour.b) / 255, 1};
  // The colour bar is 14 design px high and centred on the plate. It covers 8 to 12 from the left
  // edge, and the text starts at 19.
  const auto bar =
      kelvview::ui::vector::rounded_rect(x + 8 * k, top[1] + h / 2 - 7 * k, 4 * k, 14 * k, 2 * k);
  m.shadow(bar, 6 * k, with_alpha(pc, 0.6f));
  m.fill(bar, pc, l.pixel);
  fg.mesh(m);
  plate.in_box(fg, l, text, x + 19 * k, top[1], lh + 8);
}

}  // namespace

std::vector<front::ScreenLayer> draw_personal_screen(const front::Game& g, uint32_t width,
                                                     uint32_t height) {
  // Capped once here, so the glass cards, the drawing, the preview and the name plate all work
  // from the same tab.
  const size_t tab = std::min<size_t>(g.personal->personal_tab, 4);
  auto cards = [&](const MenuLayout& l) {
    std::vector<Rect> out;
    for (const GlassCard& c : personal_screen_cards(tab, l)) out.push_back(c.rect);
    return out;
  };
  // The glass rectangles and the drawing are both passed as callbacks that take the layout, so the
  // two work from the same tab and design positions.
  auto out = glass_screen(g, width, height, cards,
                          [&](Batch& fg, const MenuLayout& l) { personal::draw(l, tab, g, fg); });
  // With no base layers there is nothing to put the car or the plate on, so the empty result is
  // returned as it is.
  if (out.empty()) return out;
  // The order of the list is the order of the layers: the screen first, then the car, then the
  // name plate.
  if (auto preview = personal_preview(g, width, height, tab)) out.emplace_back(std::move(*preview));
  if (tab == personal::DRIVER) {
    // The plate needs a batch of its own. Drawn with the rest of the screen it would end up under
    // the car layer.
    const auto canvas = kelvview::ui::Canvas::for_window(width, height);
    const MenuLayout l = MenuLayout::for_canvas(canvas.w, canvas.h, float(width), float(height));
    Batch plate = Batch::with_opacity(*g.ui, canvas, 1);
    draw_name_plate(g, plate, l);
    out.emplace_back(std::move(plate).into_layer());
  }
  return out;
}

}  // namespace kelvrun::screens::personal
