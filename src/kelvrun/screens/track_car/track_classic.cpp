// The classic track screen: the track's picture in an oval window, its
// outline turning as a white wireframe, the name with step arrows, the locked
// notice, the track, laps and catch-up rows, the laps flip counter and the
// catch-up switch. All in sprite position set TRACK_SET.

#include "kelvrun/screens/track_car/track_car_classic.hpp"

#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/classic_menu.hpp"
#include "kelvrun/game/classic/menu_fx.hpp"
#include "kelvrun/game/classic/slide.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvview/ui/atlas_keys.hpp"

namespace kelvrun::screens::track_car {

using namespace front;

using kelv_data::num::sat_cast;
using kelvview::ui::Batch;

void project_outline(std::span<const std::array<float, 3>> points, std::array<uint32_t, 3> angles,
                     std::array<float, 3> offset, std::array<float, 2> centre,
                     std::vector<ProjectedPoint>& out) {
  project_points(points, Spin::of_steps(angles[0], angles[1], angles[2]), offset, centre, out);
}

// The strip and the digit are 21-pixel-high cuts from two tall images, at the rows flip_rows gives
// for v. The digit comes second and 6 pixels to the right, so it lies on the strip.
void draw_flip_digit(Batch& batch, float x, float y, float v) {
  const auto [strip, digit] = flip_rows(v);
  const float sw = batch.image_size("m:numb:0")[0], dw = batch.image_size("m:numa:0")[0];
  batch.image_part("m:numb:0", 0, float(strip), sw, 21, x, y);
  batch.image_part("m:numa:0", 0, float(digit), dw, 21, x + 6, y);
}

void draw_classic_track(Game& game, Batch& batch) {
  // Here the background goes first and the clipped picture on top, the reverse of the car screen.
  game.draw_menu_background(batch, TRACK_SET, {"track", 2}, {"scra", 3});
  const int32_t k = int32_t(slide_phase(game));
  const auto& sp = game.classic_look->sprite_pos;
  const auto x = [&](uint32_t slot) { return float(sp.x_at(k, TRACK_SET, slot)); };
  const auto y = [&](uint32_t slot) { return float(sp.y_at(k, TRACK_SET, slot)); };
  const size_t selected = game.prefs->settings.track;
  const TrackInfo* track =
      selected < game.installed->tracks.size() ? &game.installed->tracks[selected] : nullptr;
  const Unlocks open = game.unlocked();
  const bool locked = selected >= open.open_tracks;
  const uint32_t ms = sat_cast<uint32_t>(game.clock * 1000.0);

  // The picture in its window, moved with slot 24's slide.
  const auto [dx, dy] = game.slide_offset(TRACK_SET, 24);
  const float p = std::clamp(game.menu->pic_alpha, 0.0f, 1.0f) * (locked ? 0.5f : 1.0f);
  if (track) {
    // The oval's bounding box is exactly the picture's rectangle (448 - 156 = 292, 167 - 131 =
    // 36), so clip and picture must move by the same offset.
    batch.clip = {448.0f + dx, 167.0f + dy, 156.0f, 131.0f};
    batch.image_tinted(kelvview::ui::atlas_key::track(track->number), 292.0f + dx, 36.0f + dy,
                       312.0f, 262.0f, {p, p, p, 1.0f});
    batch.clip = {};
  }
  game.draw_menu_sprite(batch, TRACK_SET, 4, "trsel", 0);

  // The outline turns once every 5.04 s, rocks, and recedes while the picture
  // fades out.
  if (track && !track->outline.empty() && track->line_object) {
    // The 64-bit product keeps ms * 13 from overflowing on a long-running clock. After 1000 ms the
    // angle is 812 steps, about 71 degrees.
    const uint32_t a = uint32_t(uint64_t(ms) * 13 / 16);
    // The 1024 steps added are a quarter turn, so the rocking starts at its peak. The mask keeps
    // the sine's argument within one turn.
    const float rock =
        std::sin(float((a + 1024) & 4095) * 2.0f * std::numbers::pi_v<float> / 4096.0f);
    // The swing is 250 steps, about 22 degrees, to either side. Going through int32_t keeps
    // negative angles: -250 wraps to a value equal to 3846 modulo 4096, the same direction.
    const uint32_t b = uint32_t(sat_cast<int32_t>(rock * 250.0f));
    std::vector<ProjectedPoint> pts;
    const float pa = std::clamp(game.menu->pic_alpha, 0.0f, 1.0f);
    // The distance is 475 with the picture fully shown, 1975 at half and 3475 when it is gone. pa
    // leaves out the locked dimming in p, so a locked track's outline still comes fully forward.
    project_outline(track->outline, {b, a, 0}, {0, 105, 475 + 3000 * (1 - pa)}, {x(30), y(30)},
                    pts);
    for (const auto& pair : track->line_object->pairs) {
      const uint32_t i = sat_cast<uint32_t>(pair[0]), j = sat_cast<uint32_t>(pair[1]);
      // Pairs index into the projected points. One with an index out of range or an end that is
      // not visible is dropped whole, not shortened.
      if (i >= pts.size() || j >= pts.size() || !pts[i].visible || !pts[j].visible) continue;
      batch.line({pts[i].x, pts[i].y}, {pts[j].x, pts[j].y}, 1.0f, kelvview::ui::WHITE);
    }
  }

  // The name with its step arrows.
  if (track) {
    const float w = batch.classic_menu_text_width(track->name, 1.0f);
    batch.classic_menu_text(track->name, x(19) - std::floor(w / 2), y(19), 1.0f,
                            menu_colour(MENU_ORANGE));
    // The right arrow depends on open.tracks but the lock on open_tracks, so the arrows can lead
    // to a track that is still locked.
    draw_step_arrows(float(game.clock), batch, x(19), y(19), w, selected > 0,
                     selected + 1 < open.tracks);
  }
  // Blinks in step with the clock, shown for 512 ms and hidden for 512 ms.
  if (locked && (ms & 0x200u) == 0) {
    constexpr std::string_view NOTICE = "Not yet available";
    const float w = batch.classic_menu_text_width(NOTICE, 1.0f);
    batch.classic_menu_text(NOTICE, x(24) - std::floor(w / 2), y(24) - 5, 1.0f,
                            menu_colour(MENU_ORANGE));
  }
  game.draw_menu_sprite(batch, TRACK_SET, 5, "carop", 0);
  game.draw_menu_sprite(batch, TRACK_SET, 10, "caro2", 0);
  // Rows 0 to 2 match the three cursor positions track_key steps through.
  game.draw_menu_text(batch, TRACK_SET, 6, "ttrac", game.cursor == 0);
  game.draw_menu_text(batch, TRACK_SET, 7, "tlaps", game.cursor == 1);
  game.draw_menu_text(batch, TRACK_SET, 8, "tcat", game.cursor == 2);

  // The laps counter: the digits stand at their values (the rolls settle there).
  const uint32_t laps = game.kind == GameKind::Knockout ? 7 : game.prefs->settings.laps;
  draw_flip_digit(batch, x(18), y(18), float(laps / 10 % 10));
  draw_flip_digit(batch, x(18) + 24, y(18), float(laps % 10));
  // Rounding picks the nearer switch frame while the roll is between two values: 0.6 gives frame
  // 1.
  const uint32_t onoff = sat_cast<uint32_t>(std::round(game.menu->rolls[2]));
  game.draw_menu_sprite(batch, TRACK_SET, 9, "onoff", onoff);
}

}  // namespace kelvrun::screens::track_car
