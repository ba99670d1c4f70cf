/*
 * Builds the whole screen afresh from the Game on each call and gives it back as layers in drawing
 * order. The grid backdrop gets a batch of its own that is closed at once; map, cards and text
 * gather in a second one, and the holo view's layers are put between the two at the end. The small
 * functions work out what is shown, and draw_track_select places it through one MenuLayout, with
 * sizes written in design px times its scale. Without a Ui or an installed track the list comes
 * back empty.
 */
#include "kelvrun/screens/track_car/track_select.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/info_panels.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/stats_state.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/backdrop.hpp"
#include "kelvrun/menu_modern/cards.hpp"
#include "kelvrun/menu_modern/compass.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/track_length.hpp"
#include "kelvrun/menu_modern/track_map.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::screens::track_car {

using namespace menu_modern;

using kelvview::ui::vector::rounded_rect;

namespace {

// Card places in design px. centred_rect turns them into window px, so an offset added to its
// result has to be multiplied by the scale.
constexpr Rect LAPS_CARD{115, 231, 204, 45};
constexpr Rect CATCHUP_CARD{115, 321, 204, 45};
constexpr Rect BEST_CARD{115, 396, 204, 58};
constexpr Rect ELEVATION_CARD{913, 448, 200, 72};
constexpr Rect SETTINGS_CARD{327, 615, 660, 82};

// The elevation graph's points in the box (left, top) of 176 x 26 design px.
std::vector<Point> elevation_points(const std::vector<float>& h, Point origin, float s) {
  std::vector<Point> out;
  // One sample makes no line, and n below would be 0 for it.
  if (h.size() < 2) return out;
  // Starting at 1 keeps the divisor above zero on a track that is flat at 0; NaN samples take no
  // part in the maximum.
  float hmax = 1;
  for (float v : h)
    if (!std::isnan(v)) hmax = std::max(hmax, v);
  const float n = float(h.size() - 1);
  // The samples spread evenly over the 176 px, with the highest 4 px below the top: heights 0, 50
  // and 100 at scale 1 lie at x 0, 88, 176 and y 22, 13, 4 from the origin.
  for (size_t i = 0; i < h.size(); ++i)
    out.push_back({origin[0] + float(i) * 176 / n * s, origin[1] + (22 - h[i] / hmax * 18) * s});
  return out;
}

}  // namespace

std::string best_lap_text(std::optional<uint32_t> ms) {
  if (!ms) return "--:--.---";
  // 83456 ms gives 01:23.456. Minutes do not wrap into hours, so a full hour reads 60:00.000.
  return fmt::format("{:02}:{:02}.{:03}", *ms / 60000, *ms / 1000 % 60, *ms % 1000);
}

std::string track_picture(const front::Game& game, const front::TrackInfo& t) {
  if (game.ui && game.ui->shown_preview == t.number) return "tpv";
  return fmt::format("trk:{}", t.number);
}

uint32_t shown_laps(const front::Game& game) {
  return game.kind == front::GameKind::Knockout ? KNOCKOUT_LAPS : game.prefs->settings.laps;
}

std::vector<front::ScreenLayer> draw_track_select(front::Game& game, uint32_t width,
                                                  uint32_t height) {
  std::vector<front::ScreenLayer> out;
  if (!game.ui || game.installed->tracks.empty()) return out;
  const auto canvas = kelvview::ui::Canvas::for_window(width, height);
  const MenuLayout l = MenuLayout::for_window(width, height);
  const float s = l.scale, px = l.pixel, t = game.screen_time;
  // Swings from 0 to 1 and back every 1.1 of screen time: 0 at t = 0, 1 at t = 0.55.
  const float pulse = 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * t / 1.1f);
  // A setting past the list is held to the last track; the early return for an empty list keeps
  // size() - 1 from wrapping.
  const size_t index = std::min(game.prefs->settings.track, game.installed->tracks.size() - 1);
  const front::TrackInfo& track = game.installed->tracks[index];
  const size_t open = game.unlocked().open_tracks;
  // Open tracks come first in the list: with 3 open, indices 0 to 2 are open and index 3 is
  // locked.
  const bool locked = index >= open;
  const size_t focus = game.cursor;
  const Rect laps = l.centred_rect(LAPS_CARD), catchup = l.centred_rect(CATCHUP_CARD);
  const Rect best = l.centred_rect(BEST_CARD), elevation = l.centred_rect(ELEVATION_CARD);
  const Rect settings = l.centred_rect(SETTINGS_CARD), logo = logo_rect(l);

  Batch bg = Batch::with_opacity(*game.ui, canvas, 1);
  draw_grid_backdrop(bg, l);
  out.emplace_back(std::move(bg).into_layer());

  Batch b = Batch::with_opacity(*game.ui, canvas, 1);
  draw_vignette(b, s, l.width);
  draw_status_strip(b, l, t, "TRACK SELECT // SECTOR GRID 4F", "LIVE",
                    StatusStripMode::TrackSelect);
  draw_title(b, s, px, "track", "88-137:60", std::nullopt);
  draw_compass(b, l, track_picture(game, track));
  draw_track_map(b, l, track, TRACK_SELECT_MAP, {});
  // Comes after the map and before the cards, so the cards are drawn over it.
  if (locked) draw_locked_overlay(game, b, l, px, 0.6f, "NOT YET AVAILABLE");
  {
    // The bodies of these four cards share one mesh, added before their labels so that the text
    // lies on top.
    Mesh m;
    const glass::GlassShadow shadow{10, 26, 0.45f};
    // Moves between 0.3 and 0.5 for the cards that can hold the focus: cursor 1 is LAPS and 2 is
    // CATCH-UP, while 0 is the name plate.
    const float glow = 0.2f * pulse + 0.3f;
    glass::draw_card(m, l.glass(), laps, 12 * s, 0.14f, 0.04f, 0.38f, shadow, 0.38f, focus == 1,
                     glow);
    glass::draw_card(m, l.glass(), catchup, 12 * s, 0.14f, 0.04f, 0.38f, shadow, 0.38f, focus == 2,
                     glow);
    glass::draw_card(m, l.glass(), best, 12 * s, 0.13f, 0.04f, 0.36f, shadow, 0.35f, false, 0);
    glass::draw_card(m, l.glass(), elevation, 12 * s, 0.13f, 0.04f, 0.36f, shadow, 0.35f, false, 0);
    // A 22 px box with a 12 px margin on its right starts 170 px into the 204 px card.
    draw_checkbox(m, l, catchup.x + catchup.w - 12 * s - 22 * s, catchup.y + 10 * s, 22, 6,
                  game.prefs->settings.catchup, 1);
    b.mesh(m);
  }
  const auto card_label = [&](const Rect& r, std::string_view text, bool lit) {
    draw_text_at(b, l, HudFont::Glass, 25, text, r.x + 16 * s, r.y, lit ? G_ORANGE : G_TEXT, 0.5f,
                 true, 43);
  };
  card_label(laps, "LAPS", focus == 1);
  card_label(catchup, "CATCH-UP", focus == 2);
  {
    const std::string value = fmt::format("{}", shown_laps(game));
    const TextStyle st = text_style(l, HudFont::Glass, 25, {1, 1, 1, 1});
    // Text is placed by its left edge, so the value is measured first; it then ends 16 px before
    // the card's right edge, matching the label's 16 px on the left.
    const float w = b.text_width(HudFont::Glass, value, st);
    b.text(HudFont::Glass, value, laps.x + laps.w - 16 * s - w,
           text_anchor(s, HudFont::Glass, 25, laps.y, true, 43), st);
  }
  draw_text_at(b, l, HudFont::GlassMed, 11, "BEST LAP", best.x + 14 * s, best.y + 6 * s, G_DIM,
               1.5f);
  // Stays empty for a track without statistics and for one whose entry has no best lap; the card
  // then shows dashes and no PB mark.
  std::optional<uint32_t> best_ms;
  if (const auto it = game.statistics->stats.tracks.find(track.name);
      it != game.statistics->stats.tracks.end() && it->second.best_lap)
    best_ms = it->second.best_lap->ms;
  draw_text_at(b, l, HudFont::Glass, 28, best_lap_text(best_ms), best.x + 14 * s, best.y + 19 * s,
               {1, 1, 1, 1}, 1, true, 32);
  if (best_ms) {
    const TextStyle st = text_style(l, HudFont::Glass, 10, G_ORANGE, 1.5f);
    const float w = b.text_width(HudFont::Glass, "PB", st) - 2.4f;
    draw_text_at(b, l, HudFont::Glass, 10, "PB", best.x + best.w - 12 * s - w, best.y + 8 * s,
                 G_ORANGE, 1.5f);
  }
  draw_text_at(b, l, HudFont::GlassMed, 11, "ELEVATION", elevation.x + 12 * s, elevation.y + 6 * s,
               G_DIM, 1.5f);
  if (track.shape) {
    const Point origin{elevation.x + 12 * s, elevation.y + 22 * s};
    const auto pts = elevation_points(track.shape->elevation, origin, s);
    if (!pts.empty()) {
      Mesh m;
      // Closes the curve into an area: down to the bottom right corner, then across to the bottom
      // left. The other order would make the outline cross itself.
      std::vector<Point> area = pts;
      area.push_back({origin[0] + 176 * s, origin[1] + 26 * s});
      area.push_back({origin[0], origin[1] + 26 * s});
      m.fill(area, with_alpha(G_S1, 0.18f), px);
      m.stroke(pts, false, std::max(1.5f * s, px), true, G_TEXT, px);
      b.mesh(m);
    }
  }
  {
    const TextStyle st = text_style(l, HudFont::Glass, 13, {1, 1, 1, 1}, 1);
    const float x = elevation.x + 12 * s;
    const float y = text_anchor(s, HudFont::Glass, 13, elevation.y + 52 * s, false, 0);
    // text gives the advance, so the dot and the turn count follow the length however wide it
    // comes out.
    const float end = x + b.text(HudFont::Glass, track_length_text(track), x, y, st);
    Mesh m;
    fill_circle(m, {end + 3 * s, y + 0.55f * st.size}, 1.6f * s, G_DIM, px);
    b.mesh(m);
    const size_t turns = track.shape ? track.shape->turns.size() : 0;
    b.text(HudFont::Glass, fmt::format("{} TURNS", turns), end + 10 * s, y, st);
  }
  draw_logo_block(b, l, logo, "187-C-60", "TRACKSCREEN");
  {
    const TextStyle st = text_style(l, HudFont::Glass, 11, G_TEXT, 1);
    const float y = text_anchor(s, HudFont::Glass, 11, l.centred(0, 537)[1], false, 0);
    float x = l.width / 2 + 320 * s;
    Mesh m;
    const std::pair<std::string_view, Colour> legend[3] = {
        {"S1", G_S1}, {"S2", G_S2}, {"S3", G_S3}};
    for (size_t i = 0; i < 3; ++i) {
      if (i > 0) x += 4 * s;
      const float cy = y + st.size / 2;
      m.fill(rounded_rect(x, cy - 4 * s, 8 * s, 8 * s, 2 * s), legend[i].second, px);
      const float adv = b.text(HudFont::Glass, legend[i].first, x + 14 * s, y, st);
      x += 14 * s + adv - 1.45455f + 6 * s;
    }
    b.mesh(m);
  }
  // The last two arguments mark the ends of the choice. With 3 open tracks, index 0 gives true,
  // false and index 2 gives false, true; a locked index counts as the upper end too.
  draw_value_selector(b, l, upper(track.name), focus == 0, pulse, index == 0, index + 1 >= open);
  draw_nav_hints(b, s, l.width, game.prefs->controls.prompt, 561, locked);
  {
    const front::InfoPanel lines = front::race_info_lines(game);
    std::array<CardColumn, 2> cols;
    for (size_t i = 0; i < 6; ++i)
      cols[i / 3][i % 3] = {std::string(lines[i].caption), lines[i].value};
    draw_race_setting_card(b, l, settings, "RACE SETTINGS", cols);
  }
  draw_version(b, l);

  // These repeat the rectangles and the 12 px radius of the drawn cards, so a card moved or added
  // above has to change here as well.
  const GlassCard cards[6] = {{laps, 12 * s},      {catchup, 12 * s}, {best, 12 * s},
                              {elevation, 12 * s}, {logo, 12 * s},    {settings, 12 * s}};
  for (auto& layer : holo_view(game, width, height, std::nullopt, cards, std::nullopt))
    out.push_back(std::move(layer));
  // The batch is moved away here, so drawing into it must be finished; coming last puts it above
  // the holo view.
  out.emplace_back(std::move(b).into_layer());
  return out;
}

}  // namespace kelvrun::screens::track_car
