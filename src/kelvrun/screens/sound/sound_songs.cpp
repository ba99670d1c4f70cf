/*
 * Turns the Game's records into the SONGS tab in two steps: songs_view gathers the texts, flags
 * and progress, and draw lays them out as a list panel, a detail card and a hint bar. The chosen
 * songs come from the settings, titles and lengths from the installed game, and the selection and
 * the preview from the sound page. Both steps read the Game without changing it, and nothing is
 * kept between frames, so a key's change shows at the next draw.
 */
#include "kelvrun/screens/sound/sound_songs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/glass/hud_glass.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/cards.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/screens/sound/sound_page.hpp"
#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::screens::sound::sound_songs {

using namespace menu_modern;

namespace icon = kelvview::ui::font::icon;
using kelvview::ui::vector::rounded_rect;
using screen_text::Align;
using screen_text::Text;

namespace {

constexpr Colour WHITE{1, 1, 1, 1};
constexpr std::string_view HELP =
    "The CD track this race plays. Left and Right pick one of the tracks found in the Music "
    "folder; Enter plays it here.";

// An empty string stands for a song without a title; draw tests for it before placing the title.
std::string title_of(const front::Game& g, uint32_t cd) {
  const auto it = g.installed->song_names.find(cd);
  return it == g.installed->song_names.end() ? std::string() : upper(it->second);
}

// An unknown length is kept apart from a length of zero: the first shows as dashes, the second as
// 0:00.
std::optional<uint32_t> length_of(const front::Game& g, uint32_t cd) {
  const auto it = g.installed->song_lengths.find(cd);
  if (it == g.installed->song_lengths.end()) return std::nullopt;
  return it->second;
}

// Cuts off the fraction, so 61.9 gives 61. The negated comparison also sends NaN to 0, and the
// upper bound, which as a float is 2 to the 32nd, stops values whose cast to uint32_t would be
// undefined.
uint32_t whole_seconds(float t) {
  if (!(t > 0)) return 0;
  if (t >= 4294967295.0f) return UINT32_MAX;
  return uint32_t(t);
}

SongRow row_of(const front::Game& g, const front::TrackInfo& t) {
  SongRow r;
  r.number = t.number;
  r.name = upper(t.name);
  r.own = t.cd_track;
  const auto it = g.prefs->settings.track_cd_tracks.find(t.number);
  // An entry in the settings wins over the track's own song. The flag below compares the numbers,
  // so an entry that names the track's own song still counts as unchanged.
  r.chosen = it != g.prefs->settings.track_cd_tracks.end() ? it->second : t.cd_track;
  r.changed = r.chosen != t.cd_track;
  r.title = title_of(g, r.chosen);
  r.length = length_of(g, r.chosen);
  // The ends of the song list bound the arrows, which relies on the list being in ascending order.
  // With no songs found the bounds are 2 and 11. A track on the lowest number gets its left arrow
  // disabled, one on the highest its right.
  const uint32_t lo = g.installed->song_numbers.empty() ? 2 : g.installed->song_numbers.front();
  const uint32_t hi = g.installed->song_numbers.empty() ? 11 : g.installed->song_numbers.back();
  r.left_disabled = r.chosen <= lo;
  r.right_disabled = r.chosen >= hi;
  return r;
}

}  // namespace

// Minutes are not carried into hours: 125 gives 2:05 and 3725 gives 62:05.
std::string song_time(uint32_t seconds) {
  return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

SongsView songs_view(const front::Game& g) {
  SongsView v;
  const size_t n = g.installed->tracks.size();
  // A scroll position past the end selects the last track. The test for zero tracks comes first
  // because n - 1 would wrap round.
  v.sel = n ? std::min(g.sound_page->song_scroll, n - 1) : 0;
  for (size_t i = 0; i < std::min(n, MAX_ROWS); ++i)
    v.rows.push_back(row_of(g, g.installed->tracks[i]));
  const bool playing = g.sound_page->preview_on;
  if (n) {
    // Built afresh instead of taken from the rows, as those stop at MAX_ROWS while the selection
    // can be any installed track.
    const SongRow r = row_of(g, g.installed->tracks[v.sel]);
    v.place = fmt::format("SONGS · TRACK {:02} · {} OF {}", r.number, v.sel + 1, n);
    if (!r.changed) {
      v.default_line = "THE TRACK'S OWN SONG";
    } else {
      // A song without a title leaves a space at the end, as in "DEFAULT: 05 ", which the loop
      // below strips.
      v.default_line = fmt::format("DEFAULT: {:02} {}", r.own, title_of(g, r.own));
      while (!v.default_line.empty() && v.default_line.back() == ' ') v.default_line.pop_back();
    }
    if (r.length) {
      v.total = "/ " + song_time(*r.length);
      v.elapsed = song_time(playing ? whole_seconds(g.sound_page->preview_time) : 0);
      // A length of zero would divide by zero, so the fraction then stays 0. The clamp holds the
      // bar at full width if the preview time runs past the length.
      if (playing && *r.length > 0)
        v.fraction = std::clamp(g.sound_page->preview_time / float(*r.length), 0.0f, 1.0f);
    } else {
      v.total = "/ --:--";
      v.elapsed = "--:--";
    }
    v.selected = r;
  }
  const front::Settings& s = g.prefs->settings;
  // The first match wins: missing songs outrank a running preview, and a preview outranks the
  // notes on volume and on CD music being off.
  if (g.installed->song_numbers.empty())
    v.status = "NO CD TRACKS FOUND IN THE MUSIC FOLDER · LENGTHS UNKNOWN";
  else if (playing)
    v.status = "PLAYING · ENTER STOPS · LEAVING THE TAB STOPS IT";
  else if (s.cd_music && s.music_volume != 0)
    v.status = "PLAYS AT THE CD VOLUME · SILENT WHEN IT IS 0%";
  else if (s.cd_music)
    v.status = "THE CD VOLUME IS 0% · RAISE IT IN VOLUME";
  else
    v.status = "CD MUSIC IS OFF · TURN IT ON IN VOLUME";
  v.hints = {{{HintKey::PrevTab, HintKey::NextTab}, "PAGES"},
             {{HintKey::Up, HintKey::Down}, "MOVE"},
             {{HintKey::Left, HintKey::Right}, "CD TRACK"},
             {{HintKey::Confirm}, playing ? "STOP" : "PLAY"},
             {{HintKey::Back}, "BACK"}};
  return v;
}

void draw(const front::Game& g, Batch& b, const MenuLayout& l, float p) {
  const float s = l.scale, px = l.pixel, hair = l.hairline();
  const SongsView v = songs_view(g);
  // Positions are in the layout's design units and go through at() or centred_rect; lengths are
  // multiplied by s. Where one coordinate is wanted, the other argument is a dummy 0.
  const auto at = [&](float x, float y) { return l.centred(x, y); };
  // 1. The list panel.
  {
    Mesh m;
    glass::draw_card(m, l.glass(), l.centred_rect({62, 228, 700, 372}), 12 * s, 0.13f, 0.04f, 0.36f,
                     {10, 26, 0.45f}, 0.35f, false, 0);
    b.mesh(m);
  }
  // 2. Column headers.
  const Text head{HudFont::GlassMed, 11, G_DIM, 1.5f};
  const float hy = at(0, 241)[1];
  head.at_top(b, l, "NO.", at(97, 0)[0], hy);
  head.at_top(b, l, "RACE TRACK", at(137, 0)[0], hy);
  head.at_top(b, l, "CD TRACK", at(407, 0)[0], hy);
  head.at_top(b, l, "LENGTH", at(727, 0)[0], hy, Align::Right);
  // 3. Rows.
  for (size_t i = 0; i < v.rows.size(); ++i) {
    const SongRow& r = v.rows[i];
    const bool lit = i == v.sel;
    // Row 0 starts at 263 and row 8 at 559, so with ROW_H the ninth row ends at 595, just inside
    // the panel's bottom at 600. A tenth would run out of it.
    const float top = at(0, 263 + ROW_STEP * float(i))[1];
    // The text box is 34 high and starts 1 below the top, so its middle falls on mid, which is
    // also the middle of the highlight.
    const float box = top + 1 * s, mid = top + 18 * s;
    {
      Mesh m;
      if (lit) {
        const Point o = at(73, 0);
        const auto hl = rounded_rect(o[0], top, 678 * s, ROW_H * s, 9 * s);
        m.shadow(hl, 14 * s, with_alpha(G_ORANGE, 0.3f + 0.2f * p));
        m.fill(hl, with_alpha(G_ORANGE, 0.06f), px);
        m.stroke(hl, true, hair, false, G_ORANGE, px);
      } else if (i >= 1 && i - 1 != v.sel) {
        // The separator above a row is left out for the first row, the lit row and the row after
        // it, which keeps the highlight's border clear. With row 3 lit there is no line above rows
        // 3 and 4. The test i >= 1 has to come first, as i - 1 would wrap at 0.
        const float x = at(82, 0)[0];
        m.fill(rounded_rect(x, top - 2 * s, 660 * s, hair, 0), with_alpha(G_LINE, 0.08f), 0);
      }
      b.mesh(m);
    }
    Text{HudFont::Glass, 16, G_DIM, 0.5f}.in_box(b, l, fmt::format("{:02}", r.number), at(86, 0)[0],
                                                 box, 34);
    const Text name{HudFont::Glass, 17, lit ? G_ORANGE : G_TEXT, 0.5f};
    name.in_box(b, l, r.name, at(126, 0)[0], box, 34);
    if (r.changed)
      draw_chip(b, s, px, "CHANGED", at(126, 0)[0] + name.width(b, l, r.name) + 10 * s,
                mid - 9 * s);
    Text{HudFont::Glass, 17, WHITE, 0.5f}.in_box(b, l, fmt::format("{:02}", r.chosen),
                                                 at(419, 0)[0], box, 34, Align::Right);
    if (!r.title.empty())
      Text{HudFont::GlassMed, 13, G_DIM, 1}.in_box(b, l, r.title, at(429, 0)[0], box, 34);
    if (lit) {
      Mesh m;
      draw_step_arrows(m, s, px, at(374, 0)[0], mid, true, true, 1, r.left_disabled);
      draw_step_arrows(m, s, px, at(615, 0)[0], mid, false, true, 1, r.right_disabled);
      b.mesh(m);
    }
    const std::string len = r.length ? song_time(*r.length) : "--:--";
    const Text lt{HudFont::Glass, 17, r.length ? WHITE : with_alpha(NONE, 0.35f), 0.5f};
    // The start of the right-aligned text is worked out here because the playing bars below are
    // placed from it.
    const float lx = lt.start(b, l, len, at(726, 0)[0], Align::Right);
    lt.in_box(b, l, len, lx, box, 34);
    if (lit && g.sound_page->preview_on) {
      Mesh m;
      const float t = g.screen_time;
      for (int k = 0; k < 3; ++k) {
        // A sine scaled to 0..1 with a period of 1.4 seconds; each bar runs a quarter period
        // behind the one before. The height below then moves between 3.5 and 14 units.
        const float wave =
            0.5f + 0.5f * std::sin(2 * std::numbers::pi_v<float> * (t / 1.4f - 0.25f * float(k)));
        const float h = 14 * (0.25f + 0.75f * wave) * s;
        // Bars are 10/3 wide at a pitch of 16/3, so the three span 14 units and end 10 before the
        // length text. They grow upwards from a fixed bottom edge.
        const auto bar = rounded_rect(lx - 24 * s + 16.0f / 3 * float(k) * s, mid + 7 * s - h,
                                      10.0f / 3 * s, h, 1 * s);
        m.shadow(bar, 6 * s, with_alpha(G_ORANGE, 0.5f));
        m.fill(bar, G_ORANGE, px);
      }
      b.mesh(m);
    }
  }
  // 4. The detail card.
  const Rect card = l.centred_rect({782, 228, 436, 372});
  {
    Mesh m;
    glass::draw_card(m, l.glass(), card, 12 * s, 0.13f, 0.04f, 0.36f, {10, 26, 0.45f}, 0.35f, false,
                     0);
    b.mesh(m);
  }
  // With no tracks installed nothing is selected, and the card stays an empty panel.
  if (v.selected) {
    const SongRow& r = *v.selected;
    const float x0 = card.x, y0 = card.y;
    draw_icon(b, icon::MUSIC, x0 + 20 * s, y0 + 22.5f * s, 30 * s, WHITE);
    Text{HudFont::Glass, 25, WHITE, 0.5f}.in_box(b, l, r.name, x0 + 62 * s, y0 + 18 * s, 26);
    head.at_top(b, l, v.place, x0 + 62 * s, y0 + 44 * s);
    const Text help{HudFont::GlassMed, 15, G_TEXT, 0.5f};
    const auto lines = wrap_text(b, HudFont::GlassMed, help.style(l), HELP, 396 * s);
    for (size_t j = 0; j < lines.size(); ++j)
      help.in_box(b, l, lines[j], x0 + 20 * s, y0 + (78 + 20 * float(j)) * s, 20);
    // The rest of the card hangs from h, so a longer help text pushes it down. Two lines give 124,
    // raised to 140; three give 144.
    const float h = std::max(78 + 20 * float(lines.size()) + 6, 140.0f);
    const auto rule = [&](float dy) {
      Mesh m;
      const float y = y0 + (h + dy) * s;
      m.dashed_line({x0 + 20 * s, y}, {x0 + 416 * s, y}, 6 * s, 4 * s, hair,
                    with_alpha(G_LINE, 0.45f), px);
      b.mesh(m);
    };
    rule(0);
    head.at_top(b, l, "CD TRACK", x0 + 20 * s, y0 + (h + 10) * s);
    if (r.changed) {
      // The chip is placed by its left edge, so the word is measured first to bring its right end
      // near the card's margin at 416.
      const float w =
          b.text_width(HudFont::Glass, "CHANGED", text_style(l, HudFont::Glass, 10, WHITE, 1.5f));
      draw_chip(b, s, px, "CHANGED", x0 + 416 * s - (w - 2.4f + 16 * s), y0 + (h + 7) * s);
    }
    const Text big{HudFont::Glass, 40, WHITE, 1};
    const std::string num = fmt::format("{:02}", r.chosen);
    const float num_y = y0 + (h + 30) * s;
    big.in_box(b, l, num, x0 + 20 * s, num_y, 44);
    if (!r.title.empty()) {
      const TextStyle ts = text_style(l, HudFont::Glass, 20, G_TEXT, 1);
      // Derived from the big number's anchor in its 44 unit box, so the smaller title follows the
      // digits and not a box of its own.
      const float cap = text_anchor(s, HudFont::Glass, 40, num_y, true, 44) + ts.size;
      b.text(HudFont::Glass, r.title, x0 + 20 * s + big.width(b, l, num) + 14 * s, cap, ts);
    }
    const Text note{HudFont::GlassMed, 12, with_alpha(G_DIM, 0.85f), 1};
    note.at_top(b, l, v.default_line, x0 + 20 * s, y0 + (h + 82) * s);
    rule(112);
    head.at_top(b, l, "PREVIEW", x0 + 20 * s, y0 + (h + 122) * s);
    const Point c{x0 + 37 * s, y0 + (h + 163) * s};
    const bool playing = g.sound_page->preview_on;
    {
      Mesh m;
      const Colour dc = playing ? G_ORANGE : G_S1;
      const auto disc = circle_points(c, 17 * s);
      if (playing) m.shadow(disc, 12 * s, with_alpha(G_ORANGE, 0.45f));
      m.fill(disc, with_alpha(dc, 0.12f), px);
      m.stroke(disc, true, hair, false, with_alpha(dc, playing ? 1.0f : 0.6f), px);
      b.mesh(m);
    }
    draw_icon(b, playing ? icon::SQUARE : icon::PLAY, c[0] - 8 * s, c[1] - 8 * s, 16 * s,
              playing ? G_ORANGE : WHITE);
    {
      Mesh m;
      m.fill(rounded_rect(x0 + 66 * s, c[1] - 3 * s, 246 * s, 6 * s, 3 * s),
             with_alpha(G_LINE, 0.12f), px);
      // With no progress the fill and its glow are both left out and the bare track shows.
      if (v.fraction > 0) {
        const auto bar =
            rounded_rect(x0 + 66 * s, c[1] - 3 * s, 246 * s * v.fraction, 6 * s, 3 * s);
        m.shadow(bar, 8 * s, with_alpha(G_ORANGE, 0.5f));
        m.fill(bar, G_ORANGE, px);
      }
      b.mesh(m);
    }
    const Text total{HudFont::Glass, 16, G_DIM, 1};
    // The total is right-aligned first, and the elapsed time then ends 6 units before its start,
    // so the pair stays together whatever the total's width.
    const float tx = total.start(b, l, v.total, x0 + 416 * s, Align::Right);
    total.in_box(b, l, v.total, tx, c[1] - 10 * s, 20);
    const Text elapsed{HudFont::Glass, 16, r.length ? WHITE : G_DIM, 1};
    elapsed.in_box(b, l, v.elapsed, tx - 6 * s, c[1] - 10 * s, 20, Align::Right);
    note.at_top(b, l, v.status, x0 + 20 * s, y0 + (h + 192) * s);
  }
  // 5. The hint bar.
  if (!overlay_open(g)) draw_hint_bar(b, l, g.prefs->controls.prompt, v.hints, 640, 626, 1, 28, {});
}

}  // namespace kelvrun::screens::sound::sound_songs
