// The recordings screen's list: slot cards with track thumbnails, tags and
// titles, the scroll bar, the empty state and the hint bar.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/glass/geometry.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/backdrop.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/replays.hpp"
#include "kelvrun/menu_modern/replays_files.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/menu_modern/track_map.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/ui/font/ui_font.hpp"

namespace kelvrun::menu_modern::replays {

namespace icon = kelvview::ui::font::icon;
using kelv_data::num::eq_ignore_ascii_case;
using screen_text::Align;
using screen_text::Text;

namespace {

// Returns the first track whose name matches without regard to ASCII case, or null if none does.
// The pointer refers into game.installed->tracks, so it must not outlive a change to that list.
const front::TrackInfo* track_named(const front::Game& game, std::string_view name) {
  for (const front::TrackInfo& t : game.installed->tracks)
    if (eq_ignore_ascii_case(t.name, name)) return &t;
  return nullptr;
}

// The row's time text: the player's race time, the quit lap, or the length.
std::string row_time(const front::DemoEntry& d, const front::DemoRow* info) {
  // The sources are tried in order of preference. A finished race gives the player's race time;
  // without one, a recorded current lap of 3 gives "QUIT L3". The index check on player keeps a
  // bad or empty car list from being read out of bounds.
  if (info && info->stats) {
    const auto& st = *info->stats;
    if (st.player < st.cars.size() && st.cars[st.player].race_time)
      return race_time_text(*st.cars[st.player].race_time);
    if (st.current_lap) return fmt::format("QUIT L{}", *st.current_lap);
  }
  // With no usable stats, the recording's length stands in. 83.5 s becomes 83500 ms, fractions of
  // a millisecond are dropped, and a negative length is raised to 0 before the cast to unsigned.
  const float ms = std::trunc(d.duration_s * 1000);
  return race_time_text(kelv_data::num::sat_cast<uint32_t>(std::max(ms, 0.0f)));
}

// Here i is the index of the recording and k its slot on screen. They differ once the list is
// scrolled, so data is looked up by i and positions come from k alone.
void draw_row(Batch& batch, const MenuLayout& l, const front::Game& game, size_t i, size_t k,
              bool selected, float pulse) {
  const front::DemoEntry& d = game.recordings->demos[i];
  // demo_rows can be shorter than demos, so info may be null. The row is then still drawn, with
  // its length as the time and no disc icon.
  const front::DemoRow* info =
      i < game.recordings->demo_rows.size() ? &game.recordings->demo_rows[i] : nullptr;
  // Cards are 44 high on a 46 pitch, which leaves a gap of 2; slot 2 starts at 228 + 92 = 320.
  // draw() builds its glass cards from the same numbers, so both must change together.
  const float Y = 228 + 46 * float(k), R = Y + 1;
  const float s = l.scale;
  draw_slot_card(batch, l, {62, Y, 300, 44}, selected, pulse);
  // A state text for the track means it can't be used: the row fades to 0.55, loses its thumbnail
  // highlight and shows a lock in place of the car count.
  const bool available = !track_state_text(game, d.qde.track);
  const float alpha = available ? 1.0f : 0.55f;
  if (const front::TrackInfo* t = track_named(game, d.qde.track);
      t && t->shape && !t->shape->outline.empty())
    draw_track_thumbnail(batch, l, *t, 95, R + 22, selected && available);
  // These convert one axis at a time from layout units to canvas positions. Sizes don't pass
  // through them and are multiplied by s instead.
  auto X = [&](float x) { return l.centred(x, 0)[0]; };
  auto Yc = [&](float y) { return l.centred(0, y)[1]; };
  // The tag at the card's right end.
  float tag_w = 0;
  const Text solo{HudFont::Glass, 13, with_alpha(G_TEXT, 0.45f), 1};
  if (!available) {
    draw_icon(batch, icon::LOCK, X(332), Yc(R + 21) - 7.5f * s, 15 * s, G_DIM);
    tag_w = 15;
  } else if (d.qde.car_slots().size() < 2) {
    solo.in_box(batch, l, "SOLO", X(347), Yc(R), 42, Align::Right);
    tag_w = solo.width(batch, l, "SOLO") / s;
  } else {
    const std::string n = fmt::format("{}", d.qde.car_slots().size());
    solo.in_box(batch, l, n, X(347), Yc(R), 42, Align::Right);
    const float nw = solo.width(batch, l, n) / s;
    draw_icon(batch, icon::USERS, X(347 - nw - 20), Yc(R + 13.5f), 15 * s, G_DIM);
    tag_w = nw + 20;
  }
  // The title, cut to its room.
  const Text title{HudFont::Glass, 18, with_alpha(selected ? G_ORANGE : G_TEXT, alpha), 1};
  // The title starts at 125 and must stop 12 short of the tag, whose right edge is at 347. That
  // leaves 210 - tag_w, capped at 186, so only tags wider than 24 shorten it; a tag of 30 leaves
  // 180.
  const float room = std::min(186.0f, 347 - tag_w - 12 - 125) * s;
  const std::string text = fit_title(batch, title.style(l), upper(file_stem(d.path)), room);
  const float adv = title.at_top(batch, l, text, X(125), Yc(R + 5));
  if (info && info->shipped) {
    const float tw = title.width(batch, l, text);
    (void)adv;
    // The middle of the title's line is taken as half the font size above its baseline, and the
    // 14-unit disc is centred on it.
    const float mid = title.baseline_at_top(l, Yc(R + 5)) - title.style(l).size / 2;
    draw_icon(batch, icon::DISC, X(125) + tw + 8 * s, mid - 7 * s, 14 * s,
              with_alpha(G_DIM, alpha));
  }
  const Text line{HudFont::GlassMed, 13, with_alpha(G_DIM, alpha), 0.5f};
  const std::string first = fmt::format("{} \xC2\xB7 {} {} \xC2\xB7 ", upper(d.qde.track),
                                        d.qde.laps, d.qde.laps == 1 ? "LAP" : "LAPS");
  // The returned advance places the time directly after this text, which is why the string ends in
  // a space.
  const float w = line.at_top(batch, l, first, X(125), Yc(R + 26));
  Text{HudFont::Glass, 13, with_alpha(rgb(0xffffff), alpha), 0.5f}.at_top(
      batch, l, row_time(d, info), X(125) + w, Yc(R + 26));
}

void draw_empty(Batch& batch, const MenuLayout& l) {
  Mesh& m = screen_text::scratch_mesh();
  draw_panel_card(m, l, l.centred_rect({62, 228, 1156, 372}));
  batch.mesh(m);
  const Point ic = l.centred(613, 334);
  draw_icon(batch, icon::GHOST, ic[0], ic[1], 54 * l.scale, with_alpha(G_DIM, 0.7f));
  const float cx = l.centred(640, 0)[0];
  Text{HudFont::Glass, 25, rgb(0xffffff), 1}.in_box(batch, l, "NO RECORDINGS YET", cx,
                                                    l.centred(0, 396)[1], 30, Align::Centre);
  const Text plain{HudFont::GlassMed, 15, G_TEXT, 0.5f};
  const Text strong{HudFont::Glass, 15, rgb(0xffffff), 0.5f};
  // First line of three runs, centred as one.
  const std::string a = "Switch on ", b = "RECORD RACE", c = " on the Car screen.";
  // The three runs use two fonts, so their advances are summed first to find the left edge that
  // centres the whole line. Each in_box call then moves x on to the start of the next run.
  const float total =
      plain.advance(batch, l, a) + strong.advance(batch, l, b) + plain.advance(batch, l, c);
  float x = cx - total / 2;
  const float y0 = l.centred(0, 434)[1];
  x += plain.in_box(batch, l, a, x, y0, 20);
  x += strong.in_box(batch, l, b, x, y0, 20);
  plain.in_box(batch, l, c, x, y0, 20);
  plain.in_box(batch, l, "When the race ends you name it, and it waits", cx, l.centred(0, 454)[1],
               20, Align::Centre);
  plain.in_box(batch, l, "here to be raced or watched.", cx, l.centred(0, 474)[1], 20,
               Align::Centre);
}

// While any of these is open, draw() leaves out the hint bar but still draws the list.
bool dialog_open(const front::Game& game) {
  return game.recordings->delete_demo_dialog.open || game.menu->quit_confirm.open ||
         overlay_open(game);
}

}  // namespace

// Builds the screen from back to front: grid backdrop, the layers from holo_view, then frame, rows
// and hints. Without a ui it returns no layers.
std::vector<front::ScreenLayer> draw(front::Game& game, uint32_t width, uint32_t height) {
  std::vector<front::ScreenLayer> out;
  if (!game.ui) return out;
  const auto canvas = kelvview::ui::Canvas::for_window(width, height);
  const MenuLayout l = MenuLayout::for_canvas(canvas.w, canvas.h, float(width), float(height));
  const size_t n = game.recordings->demos.size();
  // The card rectangles handed to holo_view must match what the foreground draws later: the logo,
  // then either one card per visible slot plus the detail panel, or the single empty-state panel.
  std::vector<GlassCard> cards;
  cards.push_back({logo_rect(l), 12 * l.scale});
  if (n > 0) {
    for (size_t k = 0; k < std::min(n, VISIBLE_ROWS); ++k)
      cards.push_back({l.centred_rect({62, 228 + 46 * float(k), 300, 44}), 12 * l.scale});
    cards.push_back({l.centred_rect({382, 228, 836, 372}), 12 * l.scale});
  } else {
    cards.push_back({l.centred_rect({62, 228, 1156, 372}), 12 * l.scale});
  }
  Batch bg = Batch::with_opacity(*game.ui, canvas, 1);
  draw_grid_backdrop(bg, l);
  out.emplace_back(std::move(bg).into_layer());
  for (auto& layer : holo_view(game, width, height, std::nullopt, cards, std::nullopt))
    out.push_back(std::move(layer));
  Batch fg = Batch::with_opacity(*game.ui, canvas, 1);
  const float t = game.screen_time;
  // Swings smoothly between 0 and 1 with a period of 1.1: 0 at t = 0, 1 at t = 0.55, and back to 0
  // at t = 1.1.
  const float pulse = 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * t / 1.1f);
  draw_frame(fg, l, t, "ghost",
             std::string(" MAIN // SINGLE // GHOST MODE // ") +
                 (game.recordings->demo_action == 0 ? "GHOST RACE" : "REPLAY RACE"),
             "88-137:61", "GHOSTSCREEN", "187-C-61");
  const bool hints = !dialog_open(game);
  if (n == 0) {
    draw_empty(fg, l);
    if (hints) {
      const HintItem back[1] = {{{HintKey::Back}, "BACK"}};
      draw_hint_bar(fg, l, game.prefs->controls.prompt, back, 640, 626, 1, 28, {});
    }
  } else {
    // The cursor may lie past the end of the list, so the selection is clamped to the last
    // recording. n - 1 can't wrap because this branch has n > 0.
    const size_t sel = std::min(game.cursor, n - 1);
    const size_t first = first_row(n, game.cursor);
    for (size_t k = 0; k < VISIBLE_ROWS && first + k < n; ++k)
      draw_row(fg, l, game, first + k, k, first + k == sel, pulse);
    if (n > VISIBLE_ROWS) {
      Mesh& m = screen_text::scratch_mesh();
      const float s = l.scale;
      const Point at = l.centred(370, 228);
      m.fill(kelvview::ui::vector::rounded_rect(at[0], at[1], 3 * s, 366 * s, 2 * s),
             with_alpha(G_LINE, 0.12f), l.pixel);
      // The thumb's offset and height are both shares of the 366-high bar. 2928 is 8 * 366, so the
      // height stands for 8 rows out of n: with n = 16 it is 183 high, and first = 8 puts its end
      // exactly at the bar's end. A different VISIBLE_ROWS needs a different constant.
      const Point th = l.centred(370, 228 + float(first) * 366 / float(n));
      m.fill(kelvview::ui::vector::rounded_rect(th[0], th[1], 3 * s, 2928.0f / float(n) * s, 2 * s),
             with_alpha(G_LINE, 0.6f), l.pixel);
      fg.mesh(m);
    }
    if (sel < game.recordings->demo_rows.size())
      draw_detail(game, fg, l, game.recordings->demos[sel], game.recordings->demo_rows[sel]);
    if (hints) {
      const std::vector<HintItem> items = {
          {{HintKey::Up, HintKey::Down}, "RECORDING"},
          {{HintKey::Left, HintKey::Right}, "MODE"},
          {{HintKey::Confirm}, game.recordings->demo_action == 0 ? "RACE" : "WATCH"},
          {{HintKey::Delete}, "DELETE"},
          {{HintKey::F}, "ANALYSE"},
          {{HintKey::Back}, "BACK"},
      };
      // Holds positions in items, so reordering that list means changing these numbers: 2 is race
      // or watch, 3 is delete, 4 is analyse.
      std::vector<size_t> dimmed;
      if (track_state_text(game, game.recordings->demos[sel].qde.track)) dimmed.push_back(2);
      // The size check must come first, since it guards the demo_rows access. A recording without
      // row info is treated like one that isn't the player's own.
      if (sel >= game.recordings->demo_rows.size() || !game.recordings->demo_rows[sel].own)
        dimmed.push_back(3);
      if (!can_analyse(game, sel)) dimmed.push_back(4);
      draw_hint_bar(fg, l, game.prefs->controls.prompt, items, 640, 626, 1, 28, dimmed);
    }
  }
  out.emplace_back(std::move(fg).into_layer());
  return out;
}

}  // namespace kelvrun::menu_modern::replays
