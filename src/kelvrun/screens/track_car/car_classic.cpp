// The classic car screen: the car's photo in an oval window (the background
// kept outside it), the name with step arrows, the locked and league
// notices, the four rows, the transmission, record and horn values, the ghost
// car line of a time attack and three stat gauges with their masks. All in
// sprite position set CAR_SET.

#include "kelvrun/screens/track_car/track_car_classic.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelv-data/num.hpp"
#include "kelvrun/game/backdrops.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/classic_menu.hpp"
#include "kelvrun/game/classic/slide.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_scene.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvview/fx/effects.hpp"
#include "kelvview/scene/scene.hpp"
#include "kelvview/ui/atlas_keys.hpp"

namespace kelvrun::screens::track_car {

using namespace front;

using kelv_data::num::sat_cast;
using kelvview::ui::Batch;
using kelvview::ui::Colour;

namespace {
// Colours the ghost car line's value, and its label while the cursor is on row 4.
constexpr Colour LIT{1.0f, 0.45f, 0.05f, 1.0f};
constexpr Colour MASK{190.0f / 255.0f, 191.0f / 255.0f, 248.0f / 255.0f, 1.0f};
// Half axes of the oval car window. The 3D viewport, the photo clip, the veil and the cut-out in
// the background share them, so the preview lines up with the opening left for it.
constexpr float CAR_RX = 161.0f, CAR_RY = 133.0f;
}  // namespace

// Works back from the full end of the scale over eight segments; m is the unfilled arc still to
// mask, in 4096ths of a turn. At v = 0.5, m starts at 1870, three whole segments go out, m falls
// to 467.5 and the last pair is {1026, 1494}. At v = 1 the one pair is {2898, 2898}, a triangle
// without area, so a full gauge does not give an empty list.
std::vector<std::array<int32_t, 2>> gauge_mask(float v) {
  std::vector<std::array<int32_t, 2>> out;
  float m = (1.0f - v) * 8.0f * GAUGE_SEG;
  for (int32_t k = 0; k < 8; ++k) {
    const int32_t a = ((7 - k) * 468 + 3250) % 4096, b = ((7 - k) * 468 + 3719) % 4096;
    if (m >= 468.0f) {
      out.push_back({a, b});
      m -= GAUGE_SEG;
      continue;
    }
    // Rounds and brings the angle into 0..4095. The added 4096 is needed because % keeps the sign
    // of a negative operand.
    const auto wrap = [](float x) {
      return int32_t(((sat_cast<int64_t>(std::round(x)) % 4096) + 4096) % 4096);
    };
    // The partial triangle lies at the high-angle end of its segment, against the part already
    // masked. What remains below it is filled, so the loop ends here.
    const int32_t s = wrap(float(a) + GAUGE_SEG - m);
    const int32_t e = wrap(m + float(s));
    out.push_back({s, e});
    break;
  }
  return out;
}

bool over_league_limit(const Game& game, size_t car) {
  if (game.kind != GameKind::LeagueRace ||
      game.league_play->league_cursor >= game.league_play->leagues.size() ||
      car >= game.installed->cars.size())
    return false;
  const size_t d = game.league_play->leagues[game.league_play->league_cursor].player_division();
  // The class is the hundreds of the division code. A player_division of 2 gives a limit of 2, so
  // a car coded 300 is over it and one coded 200 is not. The min keeps the unsigned subtraction
  // from wrapping; from 4 upwards the limit is 0.
  return size_t(game.installed->cars[car].division / 100) > 4 - std::min<size_t>(d, 4);
}

std::optional<kelvview::render::Frame> classic_car_preview(const Game& game, uint32_t width,
                                                           uint32_t height) {
  const size_t c = game.prefs->settings.car;
  const MenuScene& scene = game.backdrops->menu_scene;
  if (game.prefs->settings.view.graphics_mode != kelvview::render::GraphicsMode::Remaster ||
      scene.kind != MENU_SCENE_HOLOGRAM || c >= game.installed->cars.size())
    return std::nullopt;
  const auto [x, y, z] = scene.spot;
  // The camera circles the car 4.6 m out and 1.4 m up, aimed 0.5 m above it.
  const float a = 0.35f * float(game.clock);
  const std::array<float, 3> eye{x + 4.6f * std::sin(a), y + 1.4f, z + 4.6f * std::cos(a)};
  std::array<float, 3> d{x - eye[0], y + 0.5f - eye[1], z - eye[2]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (float& v : d) v /= len;
  kelvview::render::Frame f;
  f.camera.eye = eye;
  // Yaw 0 looks along -z. At clock 0 the eye stands 4.6 m out on +z, which gives yaw 0 and a pitch
  // of about -0.19 rad, slightly downwards.
  f.camera.yaw = std::atan2(d[0], -d[2]);
  f.camera.pitch = std::asin(std::clamp(d[1], -1.0f, 1.0f));
  f.view_mode = kelvview::render::VIEW_MODE_NORMAL;
  const bool wheels = c < scene.wheels.size();
  // The height of the first wheel's lowest point in the car's own frame, or 0 for a car without
  // wheel data.
  const float o = wheels ? scene.wheels[c].offsets[0][1] - scene.wheels[c].radius : 0.0f;
  kelvview::render::Instance body;
  body.model = uint32_t(c * kelvview::scene::CAR_MESHES);
  body.matrix = car_body_matrix(x, y, z, o, scene.heading[0], scene.heading[1]);
  f.cars.push_back(body);
  // The wheels take the body's matrix, so it must be set before this call.
  if (wheels) push_wheel_instances(f.cars, scene.wheels[c].offsets, uint32_t(c), 0, body.matrix);
  // The window's box on the menu canvas, in window pixels.
  const auto [ox, oy] = game.slide_offset(CAR_SET, 30);
  // Same centre and slide as the window in draw_classic_car_over. Without a slide the box starts
  // at 266, 28 and measures 322 by 266 before it is mapped to window pixels.
  const auto box =
      menu_box_in_window({427.0f + ox - CAR_RX, 161.0f + oy - CAR_RY, 2 * CAR_RX, 2 * CAR_RY},
                         float(width), float(height), game.prefs->settings.menu_stretch);
  f.viewport = kelvview::render::Viewport{box[0], box[1], box[2], box[3]};
  return f;
}

void draw_classic_car(Game& game, Batch& batch) {
  draw_classic_car_over(game, batch, std::nullopt);
}

void draw_classic_car_over(Game& game, Batch& batch,
                           std::optional<std::array<uint32_t, 2>> preview_window) {
  const int32_t k = int32_t(slide_phase(game));
  const auto& sp = game.classic_look->sprite_pos;
  const auto x = [&](uint32_t slot) { return float(sp.x_at(k, CAR_SET, slot)); };
  const auto y = [&](uint32_t slot) { return float(sp.y_at(k, CAR_SET, slot)); };
  const size_t c = game.prefs->settings.car;
  const CarInfo* car = c < game.installed->cars.size() ? &game.installed->cars[c] : nullptr;
  const Unlocks open = game.unlocked();
  // open_cars bounds the cars that may be raced, while open.cars bounds the right step arrow, so a
  // car can be on show and still locked.
  const bool locked = c >= open.open_cars;
  const bool limited = over_league_limit(game, c);
  const uint32_t ms = sat_cast<uint32_t>(game.clock * 1000.0);
  const auto [ox, oy] = game.slide_offset(CAR_SET, 30);
  const float wx = 427.0f + ox, wy = 161.0f + oy;

  // The photo in its window; a veil over a car the player's division may not
  // race; the background everywhere outside the window.
  // With the 3D preview behind the batch, the bars outside the menu picture
  // are painted black and the window is left open.
  const float p = std::clamp(game.menu->pic_alpha, 0.0f, 1.0f) * (locked ? 0.3f : 1.0f);
  if (preview_window) {
    batch.letterbox((*preview_window)[0], (*preview_window)[1], {0, 0, 0, 1});
  } else if (car && game.menu->pic_shown < game.installed->cars.size()) {
    batch.clip = {wx, wy, CAR_RX, CAR_RY};
    batch.image_tinted(
        kelvview::ui::atlas_key::car(game.installed->cars[game.menu->pic_shown].number),
        x(30) - 162, y(30) - 135, 324, 270, {p, p, p, 1});
    batch.clip = {};
  }
  // p does not dim the 3D car, so a locked one gets a 0.7 veil, the counterpart of the photo's
  // 0.3. A car over the league limit takes 0.65 in both modes, even if it is locked too.
  const float veil = limited ? 0.65f : preview_window && locked ? 0.7f : 0.0f;
  if (veil > 0) {
    batch.clip = {wx, wy, CAR_RX, CAR_RY};
    batch.rect(wx - CAR_RX, wy - CAR_RY, 2 * CAR_RX, 2 * CAR_RY, {0, 0, 0, veil});
    batch.clip = {};
  }
  // Drawn after the photo and veil so that it frames them. The clip has to be cleared before the
  // sprites and texts that follow.
  batch.clip = {wx, wy, -CAR_RX, -CAR_RY};  // negative radii keep the outside
  game.draw_menu_background(batch, CAR_SET, {"car", 2}, {"scr8", 3});
  batch.clip = {};

  game.draw_menu_sprite(batch, CAR_SET, 4, "carc", 0);
  game.draw_menu_sprite(batch, CAR_SET, 5, "cars", 0);
  if (car) {
    const float w = batch.classic_menu_text_width(car->name, 1.0f);
    batch.classic_menu_text(car->name, x(24) - std::floor(w / 2), y(24), 1.0f,
                            menu_colour(MENU_ORANGE));
    draw_step_arrows(float(game.clock), batch, x(24), y(24), w, c > 0, c + 1 < open.cars);
  }
  game.draw_menu_sprite(batch, CAR_SET, 9, "carop", 0);
  game.draw_menu_sprite(batch, CAR_SET, 31, "caro2", 0);
  game.draw_menu_sprite(batch, CAR_SET, 27, "card", 0);
  game.draw_menu_text(batch, CAR_SET, 10, "tcar", game.cursor == 0);
  game.draw_menu_text(batch, CAR_SET, 11, "ttran", game.cursor == 1);
  game.draw_menu_text(batch, CAR_SET, 12, "thorn", game.cursor == 2);
  game.draw_menu_text(batch, CAR_SET, 13, "trr", game.cursor == 3);
  game.draw_menu_sprite(batch, CAR_SET, 17, "tman",
                        sat_cast<uint32_t>(std::round(game.menu->rolls[0])));
  const std::string_view horn =
      game.prefs->settings.horn < game.installed->horns.size()
          ? std::string_view(game.installed->horns[game.prefs->settings.horn].name)
          : "horn";
  batch.classic_menu_text(horn, x(19), y(19), 1.0f, menu_colour(MENU_ORANGE));
  game.draw_menu_sprite(batch, CAR_SET, 18, "onoff",
                        sat_cast<uint32_t>(std::round(game.menu->rolls[1])));

  if (game.kind == GameKind::TimeAttack) {
    batch.classic_hud_text("ghost car", 34, 340, 0.95f,
                           game.cursor == 4 ? LIT : kelvview::ui::WHITE);
    batch.classic_hud_text(game.prefs->settings.ghost_car ? "on" : "off", 150, 340, 0.95f, LIT);
  }
  // Locked wins when both hold. Bit 0x200 of the millisecond clock makes the notice blink, 512 ms
  // on and 512 ms off.
  const std::string_view notice = locked    ? "Not yet available"
                                  : limited ? "Not available in division"
                                            : "";
  if (!notice.empty() && (ms & 0x200u) == 0) {
    const float w = batch.classic_menu_text_width(notice, 1.0f);
    batch.classic_menu_text(notice, x(30) - std::floor(w / 2), y(30) - 5, 1.0f,
                            menu_colour(MENU_ORANGE));
  }

  // The gauges show the displayed values, which ease towards the car's.
  const auto [top, accel, handling] = game.menu->dial_stats;
  // In the order of GAUGES. A top speed of 285, an acceleration of 2.7 and a handling of 6 each
  // give 0.5. A lower acceleration figure fills its gauge further, up to full at 2.2; above 3.2
  // the value turns negative and gauge_mask covers all eight segments.
  const std::array<float, 3> values = {
      std::max(top - 250.0f, 0.0f) / 70.0f,
      1.0f - std::max(accel - 2.2f, 0.0f),
      std::max(handling - 3.5f, 0.0f) / 5.0f,
  };
  for (size_t i = 0; i < GAUGES.size(); ++i) {
    const Gauge& g = GAUGES[i];
    game.draw_menu_sprite(batch, CAR_SET, g.slot, g.sprite, 0);
    const float cx = x(g.slot) + g.centre[0], cy = y(g.slot) + g.centre[1];
    // Turns a 4096ths angle into a point on an ellipse 5/6 as high as it is wide, round the
    // gauge's centre.
    const auto at = [&](int32_t a) {
      const float phi = 2.0f * std::numbers::pi_v<float> * float(a) / 4096.0f;
      return kelvview::ui::Point{cx + g.radius * std::cos(phi),
                                 cy + 0.8333333f * g.radius * std::sin(phi)};
    };
    for (const auto& [s, e] : gauge_mask(values[i])) batch.triangle({cx, cy}, at(s), at(e), MASK);
  }
  // The labels go on in a second pass, so no gauge sprite or mask can cover them.
  for (const Gauge& g : GAUGES) game.draw_menu_sprite(batch, CAR_SET, g.label_slot, g.label, 0);
}

}  // namespace kelvrun::screens::track_car
