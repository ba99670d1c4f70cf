/*
 * Builds the starting settings and copies groups of fields into and out of a Settings. The detail
 * presets overwrite the picture fields in one go, and HudChoices takes the HUD fields out with of
 * and writes them back with put. Nothing here touches a file or keeps state between calls.
 */
#include "kelvrun/game/settings.hpp"

namespace kelvrun::front {

namespace {

// The horizontal field of view in degrees at 4:3. It stands for the FOV_X
// tunable of the race view until that tunable exists; the defaults copy it.
constexpr float FOV_X_DEFAULT = 90.0f;

using kelvview::render::CarDetail;
using kelvview::render::CarShading;

// One column of the classic detail presets (Low, Medium, High, Max).
struct DetailPreset {
  float view_distance;
  bool shadows, sparks, smoke;
  CarShading car_shading;
  CarDetail car_detail;
  // Positions in TRACK_DETAILS, PLATES, PERSPECTIVE_ON and PERSPECTIVES.
  size_t track_detail, name_plates, perspective_on, perspective;
};
// Rows follow the order of DETAIL_MODES, so detail_mode indexes them directly: 2 picks High with a
// view distance of 0.8.
constexpr std::array<DetailPreset, 4> DETAIL_PRESETS = {{
    {0.5f, false, false, false, CarShading::Flat, CarDetail::Low, 0, 1, 0, 0},
    {0.6f, true, true, false, CarShading::Reflection, CarDetail::Medium, 1, 1, 0, 0},
    {0.8f, true, true, true, CarShading::Reflection, CarDetail::High, 1, 2, 0, 0},
    {1.0f, true, true, true, CarShading::Reflection, CarDetail::High, 1, 2, 1, 1},
}};

}  // namespace

std::span<const Resolution> resolutions(bool wide) {
  if (wide) return RESOLUTIONS_16_9;
  return RESOLUTIONS_4_3;
}

Settings Settings::defaults() {
  Settings s;
  s.view.fov_x = FOV_X_DEFAULT;
  return s;
}

void Settings::apply_detail_mode() {
  // CUSTOM_DETAIL is 4, one past the last row, so it ends here and the player's own choices stay.
  if (detail_mode >= DETAIL_PRESETS.size()) return;
  const DetailPreset& p = DETAIL_PRESETS[detail_mode];
  view.view_distance = p.view_distance;
  view.shadows = p.shadows;
  view.sparks = p.sparks;
  view.smoke = p.smoke;
  view.car_shading = p.car_shading;
  view.car_detail = p.car_detail;
  track_detail = p.track_detail;
  name_plates = p.name_plates;
  perspective_on = p.perspective_on;
  perspective = p.perspective;
  // These fields get the same values from every preset, so they have no column in the table.
  view.halos = view.sky_image = view.lens_flares = skid_marks = true;
  view.motion_blur = false;
}

HudChoices HudChoices::of(const Settings& s) {
  // Filled by position, so the order must match the member declarations of HudChoices; two swapped
  // fields of one type would still compile.
  return {s.info_detail,     s.checkpoint_info,  s.road_map,      s.hud_scale,     s.hud_margin,
          s.hud_lap_delay,   s.hud_sector_delay, s.hud_clocks,    s.hud_cluster,   s.hud_lap,
          s.hud_pos,         s.hud_map,          s.hud_proximity, s.hud_map_close, s.hud_map_rotate,
          s.hud_map_numbers, s.hud_plate_frame,  s.hud_live_gaps};
}

// A field added to HudChoices needs a line here as well as in of, or it is saved but not given
// back.
void HudChoices::put(Settings& s) const {
  s.info_detail = info_detail;
  s.checkpoint_info = checkpoint_info;
  s.road_map = road_map;
  s.hud_scale = hud_scale;
  s.hud_margin = hud_margin;
  s.hud_lap_delay = hud_lap_delay;
  s.hud_sector_delay = hud_sector_delay;
  s.hud_clocks = hud_clocks;
  s.hud_cluster = hud_cluster;
  s.hud_lap = hud_lap;
  s.hud_pos = hud_pos;
  s.hud_map = hud_map;
  s.hud_proximity = hud_proximity;
  s.hud_map_close = hud_map_close;
  s.hud_map_rotate = hud_map_rotate;
  s.hud_map_numbers = hud_map_numbers;
  s.hud_plate_frame = hud_plate_frame;
  s.hud_live_gaps = hud_live_gaps;
}

}  // namespace kelvrun::front
