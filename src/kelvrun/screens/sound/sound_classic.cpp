/*
 * Draws one frame of the classic Sound screen from the Game's settings, sound page state and
 * cursor. The dials and the song table take their places from the sprite slots at the current
 * slide phase, so they follow a sliding menu, while the output line stays at fixed coordinates.
 * The cursor value picks the highlighted piece: 0 and 1 the volumes, 2 the loop switch, 3 the song
 * table and 4 the output line.
 */
#include "kelvrun/screens/sound/sound_classic.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelv-data/num.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/classic_menu.hpp"
#include "kelvrun/game/classic/slide.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/sound_outputs.hpp"
#include "kelvrun/glass/menu_text.hpp"
#include "kelvrun/screens/sound/sound_page.hpp"
#include "kelvview/ui/atlas_keys.hpp"

namespace kelvrun::screens::sound {

using front::draw_step_arrows;
using front::fit_text;
using front::flip_rows;
using front::Game;
using front::latin1_fold;
using front::MENU_PALETTE;
using front::on_bar;
using front::roll_frame;
using front::slide_phase;
using front::SoundOutputRow;
using front::SoundOutputs;
using front::TrackInfo;
using kelv_data::num::sat_cast;
using kelvview::ui::Batch;
using kelvview::ui::Colour;

namespace {

constexpr uint32_t SOUND_SET = 6;
// Cursor value of the output line; it has to agree with OUTPUT in sound_page_key.
constexpr size_t SOUND_DEVICE = 4;

}  // namespace

// The angle is counted in 4096ths of a turn and falls as the volume rises: 0 percent gives 4912
// (431.7 degrees), 50 gives 3220 (283.0) and 100 gives 1528 (134.3). Vertical offsets are scaled
// by 0.8333, so the needle turns on a flattened circle. The points come back as base, tip, other
// base, tail, the order the two triangles in draw_classic_sound count on.
std::array<kelvview::ui::Point, 4> volume_needle(float percent, float cx, float cy) {
  const float a = (percent * -33.84f + 4912.0f) * 2.0f * std::numbers::pi_v<float> / 4096.0f;
  const float s = std::sin(a), c = std::cos(a);
  return {{{cx - 5 * c - 3 * s, cy + 0.8333f * (5 * s - 3 * c)},
           {cx - 40 * c, cy + 33.333f * s},
           {cx - 5 * c + 3 * s, cy + 0.8333f * (5 * s + 3 * c)},
           {cx + 10 * c, cy - 8.333f * s}}};
}

void draw_classic_sound(Game& game, Batch& batch) {
  game.draw_menu_background(batch, SOUND_SET, {"opt", 2}, {"scr2", 3});
  const int32_t k = int32_t(slide_phase(game));
  const auto& sp = game.classic_look->sprite_pos;
  const auto x = [&](uint32_t slot) { return float(sp.x_at(k, SOUND_SET, slot)); };
  const auto y = [&](uint32_t slot) { return float(sp.y_at(k, SOUND_SET, slot)); };
  const size_t cursor = game.cursor;

  // The output device line.
  constexpr std::string_view LABEL = "Sound device:";
  batch.classic_menu_text(LABEL, 6, 66, 1.0f, MENU_PALETTE[cursor == SOUND_DEVICE ? 1 : 2]);
  const SoundOutputs outs = game.sound_outputs();
  // Without a selected entry the answer rests on no_output alone; a selected entry overrides it
  // with its own state.
  bool available = !outs.no_output;
  for (const auto& e : outs.entries)
    if (e.selected) available = e.state != SoundOutputRow::State::Unavailable;
  std::string name = latin1_fold(outs.current);
  if (!available) name += " (not available)";
  const float nx = 6 + batch.classic_menu_text_width(LABEL, 1.0f) + 24;
  // Fitted to the space left before x = 560. The width for the arrows is measured afterwards, on
  // the fitted name.
  name = fit_text(batch, name, 560 - nx, false);
  if (cursor == SOUND_DEVICE && available) {
    on_bar(batch, name, nx, 66, MENU_PALETTE[1], MENU_PALETTE[4]);
  } else {
    batch.classic_menu_text(name, nx, 66, 1.0f, MENU_PALETTE[available ? 0 : 3]);
  }
  if (cursor == SOUND_DEVICE) {
    const float w = batch.classic_menu_text_width(name, 1.0f);
    draw_step_arrows(float(game.clock), batch, nx + std::floor(w / 2), 66, w, !outs.at_first,
                     !outs.at_last);
  }

  const std::pair<std::string_view, uint32_t> fixed[] = {{"snd1", 4},  {"snd4", 5}, {"snd3", 6},
                                                         {"sndm", 8},  {"sndm", 9}, {"sndt", 12},
                                                         {"snda", 13}, {"sndc", 14}};
  for (auto [name_, slot] : fixed) game.draw_menu_sprite(batch, SOUND_SET, slot, name_, 0);
  game.draw_menu_sprite(batch, SOUND_SET, 10, "onoff",
                        sat_cast<uint32_t>(std::round(game.sound_page->loop_roll)));
  const std::array<std::string_view, 4> labels = {"tsfx", "tcdm", "tcdl", "sndb"};
  // The index is both the cursor value and the offset from slot 15, so the order of labels
  // matters.
  for (uint32_t i = 0; i < labels.size(); ++i)
    game.draw_menu_sprite(batch, SOUND_SET, 15 + i, labels[i],
                          cursor == i ? roll_frame(game.screen_time) : 0);
  const uint32_t on_table = cursor == 3 ? 1 : 0;
  game.draw_menu_sprite(batch, SOUND_SET, 19, "sndak", on_table);
  game.draw_menu_sprite(batch, SOUND_SET, 20, "sndck", on_table);
  game.draw_menu_sprite(batch, SOUND_SET, 21, "sndtk", on_table);

  // The volume dials' needles.
  const std::array<std::pair<uint32_t, uint32_t>, 2> dials = {
      {{game.prefs->settings.sfx_volume, 24}, {game.prefs->settings.music_volume, 25}}};
  for (size_t i = 0; i < dials.size(); ++i) {
    const auto p = volume_needle(float(dials[i].first), x(dials[i].second), y(dials[i].second));
    const Colour c = MENU_PALETTE[cursor == i ? 1 : 0];
    batch.triangle(p[0], p[1], p[2], c);
    batch.triangle(p[0], p[2], p[3], c);
  }

  // The song table: three rows round the scroll position, the track's name
  // and six flip counters (the song number's and the song length's digits,
  // ones first, turned by the Game).
  const float x11 = x(11), y11 = y(11);
  // Each pair holds the vertical offset of the name, then that of the counters, from y11 + 93.
  constexpr std::array<std::array<float, 2>, 3> OFFSETS = {{{-28, -32}, {2, -2}, {32, 28}}};
  const size_t scroll = game.sound_page->song_scroll;
  const std::array<float, 3> bases = {x11 + 236, x11 + 357, x11 + 413};
  const std::string numa = kelvview::ui::atlas_key::menu_sprite("numa", 0);
  const std::string numb = kelvview::ui::atlas_key::menu_sprite("numb", 0);
  const auto strip_width = [&](const std::string& key) {
    const auto r = game.ui ? game.ui->atlas_rect(key) : std::nullopt;
    return r ? float(r->w) : 0.0f;
  };
  const float numa_w = strip_width(numa), numb_w = strip_width(numb);
  for (size_t r = 0; r < 3; ++r) {
    // Row r shows track scroll + r - 1, so the middle row is the one at the scroll position. At
    // scroll 0 the top row has no track and stays blank, as does the bottom row at the last track.
    if (scroll + r < 1 || scroll + r - 1 >= game.installed->tracks.size()) continue;
    const TrackInfo& t = game.installed->tracks[scroll + r - 1];
    batch.classic_menu_text(t.name, x11 + 73, y11 + 93 + OFFSETS[r][0], 1.0f,
                            MENU_PALETTE[cursor == 3 ? 1 : 0]);
    const float cy = y11 + 93 + OFFSETS[r][1];
    for (size_t c = 0; c < 6; ++c) {
      // Digits come ones first, so the even counter of each pair stands 24 to the right: counter 0
      // is at x11 + 260, counter 1 at x11 + 236.
      const float bx = bases[c / 2] + (c % 2 == 0 ? 24.0f : 0.0f);
      const auto src = flip_rows(game.sound_page->song_digits[r][c]);
      batch.image_part(numa, 0, float(src[1]), numa_w, 21, bx + 6, cy);
      batch.image_part(numb, 0, float(src[0]), numb_w, 21, bx, cy);
    }
  }
}

}  // namespace kelvrun::screens::sound
