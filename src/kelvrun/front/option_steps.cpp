/*
 * Applies one left, right or Enter press on an options row to the settings. Game::step_option
 * picks the row's case and hands the value to a small stepper: choices wrap round through cycle,
 * sliders stop at their ends. The display rows (monitor, full screen, ratio, resolution, vsync)
 * change the Settings passed in as shown, while the others change the Game's own settings and
 * their view. Some rows also mark the detail mode as custom once the switch is done.
 */
#include "kelvrun/front/option_steps.hpp"

#include <algorithm>
#include <cmath>

#include "kelvrun/front/game.hpp"
#include "kelvview/render/options.hpp"

namespace kelvrun::front {

namespace render = kelvview::render;

namespace {

// One step through n values, wrapping; an index out of range counts from its
// remainder.
template <typename T>
void cycle(T& v, size_t n, bool forward) {
  const size_t i = size_t(v) % n;
  // n must not be 0, since it divides. Adding n before taking 1 away keeps the unsigned index from
  // going below zero: with n = 4, index 0 steps back to (0 + 4 - 1) % 4 = 3.
  v = T(forward ? (i + 1) % n : (i + n - 1) % n);
}

// Sliders move left or right and never with Enter.
void slide(uint32_t& v, uint32_t lo, uint32_t hi, uint32_t step, bool left, bool enter) {
  if (enter) return;
  // Signed 64-bit arithmetic lets a step pass below zero before the clamp: 5 less 10 gives -5,
  // which becomes lo, where uint32_t would wrap to a huge value and land on hi.
  const int64_t n = int64_t(v) + (left ? -int64_t(step) : int64_t(step));
  v = uint32_t(std::clamp<int64_t>(n, lo, hi));
}

// An anti-aliasing strength moves between the four stops.
void step_aa_strength(uint32_t& strength, bool left, bool enter) {
  if (enter) return;
  // The strength is first mapped to a stop index, so a value between stops ends on one of the
  // table's values. Stops 0 and 3 hold instead of wrapping.
  const int64_t stop =
      std::clamp<int64_t>(int64_t(render::aa_stop(strength)) + (left ? -1 : 1), 0, 3);
  strength = render::AA_STOP_STRENGTH[size_t(stop)];
}

// One of a list of values; a value outside the list counts as `other`.
template <typename T, size_t N>
void step_in_list(T& v, const std::array<T, N>& list, T other, bool forward) {
  auto it = std::find(list.begin(), list.end(), v);
  // The step then starts from where other stands in the list: an anisotropy of 3 counts as 16, the
  // last of five, and forward wraps to 1. Were other missing too, i would be N, which cycle
  // reduces to 0.
  if (it == list.end()) it = std::find(list.begin(), list.end(), other);
  size_t i = size_t(it - list.begin());
  cycle(i, N, forward);
  v = list[i];
}

void step_resolution(Settings& shown, bool forward) {
  const auto list = resolutions(shown.wide);
  auto it = std::find(list.begin(), list.end(), shown.resolution);
  // A resolution missing from the list counts as the first entry. The list must not be empty, as
  // its size is cycle's divisor.
  size_t i = it == list.end() ? 0 : size_t(it - list.begin());
  cycle(i, list.size(), forward);
  shown.resolution = list[i];
}

// After a ratio switch: the largest entry of the new list no taller than
// the current height, else the list's first entry.
void fit_resolution(Settings& shown) {
  const auto list = resolutions(shown.wide);
  Resolution pick = list.front();
  // Only heights are compared and the last match wins, so the pick is the largest only if the list
  // runs from low to high.
  for (const Resolution& r : list)
    if (r.height <= shown.resolution.height) pick = r;
  shown.resolution = pick;
}

// The six HUD pieces: race clock, lap clock, best lap, cluster, lap, place.
void hud_piece(Settings& s, GfxRow row) {
  // Any level but 3 is first spelled out as six flags, so that flipping one piece keeps the other
  // five as the level implies. Level 1 gives lap clock, cluster and lap; flipping the best lap
  // there leaves those three plus the best lap, under level 3. At level 3 the flags already rule
  // and are only flipped.
  if (s.info_detail != 3) {
    const size_t level = s.info_detail;
    const bool all = level == 2, selective = level == 1;
    s.hud_clocks = {all, all || selective, all};
    s.hud_cluster = all || selective;
    s.hud_lap = all || selective;
    s.hud_pos = all;
    s.info_detail = 3;
  }
  switch (row) {
    case GfxRow::HudCluster:
      s.hud_cluster = !s.hud_cluster;
      break;
    case GfxRow::HudClock:
      s.hud_clocks[0] = !s.hud_clocks[0];
      break;
    case GfxRow::HudLapClock:
      s.hud_clocks[1] = !s.hud_clocks[1];
      break;
    case GfxRow::HudBest:
      s.hud_clocks[2] = !s.hud_clocks[2];
      break;
    case GfxRow::HudLap:
      s.hud_lap = !s.hud_lap;
      break;
    default:
      s.hud_pos = !s.hud_pos;
      break;
  }
}

// Off, Nearby (Selective), All cars.
void map_step(Settings& s, bool left, bool enter) {
  // A shown map counts as All cars unless road_map is 1, even if road_map is 0. Enter wraps from
  // All cars to Off, while left and right stop at the ends.
  int64_t i = !s.hud_map ? 0 : s.road_map == 1 ? 1 : 2;
  if (enter)
    i = (i + 1) % 3;
  else
    i = std::clamp<int64_t>(i + (left ? -1 : 1), 0, 2);
  s.road_map = size_t(i);
  s.hud_map = i != 0;
}

}  // namespace

// With a level, the two flags act as one three-way choice: off, on, on with level. From on without
// level, forward makes both true, and forward again makes both false. With a null level only the
// on flag flips, whatever the direction; step_option passes null outside Remaster, so the stored
// level survives there.
void step_merged(bool& on, bool* level, bool forward) {
  if (!level) {
    on = !on;
    return;
  }
  size_t i = on ? 1 + (*level ? 1 : 0) : 0;
  cycle(i, 3, forward);
  on = i != 0;
  *level = i == 2;
}

void Game::step_option(Settings& shown, GfxRow row, bool left, bool enter) {
  Settings& s = settings;
  RemasterView& v = s.view;
  // Enter counts as a forward step for lists, delays and brightness. Sliders and strengths are
  // given left and enter instead, because they ignore Enter.
  const bool fwd = enter || !left;
  const bool remaster = v.graphics_mode == render::GraphicsMode::Remaster;
  const bool modern_hud = remaster && v.modern_hud;
  bool custom = false;  // the change leaves the detail presets
  auto merged = [&](bool& on, bool& level) {
    step_merged(on, remaster ? &level : nullptr, fwd);
    custom = true;
  };
  auto flip = [](bool& b) { b = !b; };

  switch (row) {
    case GfxRow::RenderDevice:
      break;
    case GfxRow::Monitor: {
      const size_t n = std::max<size_t>(monitor_names.size(), 1);
      // A stored index past the end is pulled to the last monitor before stepping; cycle alone
      // would take the remainder, turning 4 into 0 with two monitors. With no names n is 1 and the
      // index stays 0.
      shown.monitor = std::min(shown.monitor, n - 1);
      cycle(shown.monitor, n, fwd);
      break;
    }
    case GfxRow::ScreenMode:
      flip(shown.fullscreen);
      break;
    case GfxRow::ScreenRatio:
      // The ratio flips first because fit_resolution picks from the list of the new ratio.
      flip(shown.wide), fit_resolution(shown);
      break;
    case GfxRow::MenuPicture:
      flip(s.menu_stretch);
      break;
    case GfxRow::Resolution:
      step_resolution(shown, fwd);
      break;
    case GfxRow::VSync:
      flip(shown.vsync);
      break;
    case GfxRow::FrameLimit:
      step_in_list(s.frame_limit, FRAME_LIMITS, 60u, fwd);
      break;
    case GfxRow::Brightness:
      v.brightness = std::clamp(v.brightness + (fwd ? 0.1f : -0.1f), 0.5f, 2.0f);
      break;
    case GfxRow::CdMusic:
      flip(s.cd_music);
      break;
    case GfxRow::DetailMode:
      // custom stays false here, or the line after the switch would overwrite the preset just
      // chosen.
      cycle(s.detail_mode, DETAIL_MODES.size(), fwd), s.apply_detail_mode();
      break;
    case GfxRow::Shadows:
      merged(v.shadows, v.real_shadows);
      break;
    case GfxRow::Halos:
      merged(v.halos, v.smooth_halos);
      break;
    case GfxRow::Fog:
      if (!remaster) {
        flip(v.fog);
      } else {
        // Fog and its style step as one index, 0 for off and style + 1 otherwise. Style 2 is index
        // 3, and forward from there wraps to off, which also puts the style back to 0.
        size_t i = v.fog ? size_t(v.fog_style) + 1 : 0;
        cycle(i, 4, fwd);
        v.fog = i != 0;
        v.fog_style = render::FogStyle(i == 0 ? 0 : i - 1);
      }
      break;
    case GfxRow::CarShading:
      if (!remaster) {
        cycle(v.car_shading, 3, fwd);
        if (v.car_shading != render::CarShading::Reflection) v.car_paint = false;
      } else {
        // Paint wins over the shading value, and a shading other than Reflection counts as index
        // 0. Writing both fields from the index keeps paint tied to Reflection, as the other
        // branch does.
        size_t i = v.car_paint ? 2 : v.car_shading == render::CarShading::Reflection ? 1 : 0;
        cycle(i, 3, fwd);
        v.car_shading = i == 0 ? render::CarShading::Gouraud : render::CarShading::Reflection;
        v.car_paint = i == 2;
      }
      custom = true;
      break;
    case GfxRow::TrackDetail:
      cycle(s.track_detail, 2, true), custom = true;
      break;
    case GfxRow::CarDetail:
      cycle(v.car_detail, 3, fwd), custom = true;
      break;
    case GfxRow::SkidMarks:
      merged(s.skid_marks, v.detailed_skids);
      break;
    case GfxRow::NamePlates:
      cycle(s.name_plates, PLATES.size(), fwd), custom = true;
      break;
    case GfxRow::SkyImage:
      merged(v.sky_image, v.sky_hdri);
      break;
    case GfxRow::MotionBlur:
      merged(v.motion_blur, v.velocity_blur);
      break;
    case GfxRow::Smoke:
      flip(v.smoke), custom = true;
      break;
    case GfxRow::Sparks:
      flip(v.sparks), custom = true;
      break;
    case GfxRow::LensFlares:
      merged(v.lens_flares, v.smooth_flares);
      break;
    case GfxRow::GraphicsMode:
      cycle(v.graphics_mode, 2, true);
      break;
    case GfxRow::ModeSwitch:
      flip(s.mode_dissolve);
      break;
    case GfxRow::DynamicLights:
      flip(v.dynamic_lights);
      break;
    case GfxRow::LocalLight:
      flip(v.local_light);
      break;
    case GfxRow::TexturePack:
      flip(v.texture_pack);
      break;
    case GfxRow::RenderAa:
      cycle(v.render_aa, 3, fwd);
      break;
    case GfxRow::RenderAaStrength:
      step_aa_strength(v.render_aa_strength, left, enter);
      break;
    case GfxRow::PostAa:
      cycle(v.post_aa, 4, fwd);
      break;
    case GfxRow::PostAaStrength:
      step_aa_strength(v.post_aa_strength, left, enter);
      break;
    case GfxRow::TextureFilter: {
      constexpr std::array<uint16_t, 5> levels = {1, 2, 4, 8, 16};
      step_in_list(v.anisotropy, levels, uint16_t(16), fwd);
      break;
    }
    case GfxRow::PixelLight:
      flip(v.pixel_light);
      break;
    case GfxRow::PixelFog:
      flip(v.pixel_fog);
      break;
    case GfxRow::FogStrength:
      if (v.fog && v.fog_style != render::FogStyle::Classic)
        slide(v.fog_strength, 20, 200, 10, left, enter);
      break;
    case GfxRow::ClearCoat:
      flip(v.clear_coat);
      break;
    case GfxRow::Signs:
      flip(v.signs);
      break;
    case GfxRow::WorldFill:
      flip(v.world_fill);
      break;
    case GfxRow::TreeModels:
      flip(v.tree_models);
      break;
    case GfxRow::Water:
      flip(v.water);
      break;
    case GfxRow::WaterReflections:
      flip(v.water_reflections);
      break;
    case GfxRow::Grass:
      cycle(v.grass, 4, fwd);
      break;
    case GfxRow::GrassRange:
      if (v.grass != render::GrassLevel::Off) slide(v.grass_range, 50, 250, 10, left, enter);
      break;
    case GfxRow::ViewDistance:
      // Rounding to tenths stops float error from building up over repeated steps and brings an
      // odd value back onto the grid: 1.04 stepped right is 1.14, which becomes 1.1.
      if (!enter)
        v.view_distance = std::clamp(
            std::round((v.view_distance + (left ? -0.1f : 0.1f)) * 10.0f) / 10.0f, 0.3f, 4.0f);
      break;
    case GfxRow::ColourGrade:
      slide(v.colour_grade, 0, 100, 10, left, enter);
      break;
    case GfxRow::Vignette:
      slide(v.vignette, 0, 100, 10, left, enter);
      break;
    case GfxRow::Grain:
      slide(v.grain, 0, 100, 10, left, enter);
      break;
    case GfxRow::Hdr:
      flip(v.hdr);
      break;
    case GfxRow::Tonemap:
      cycle(v.tonemap, 3, fwd);
      break;
    case GfxRow::Exposure:
      slide(v.exposure, 50, 200, 10, left, enter);
      break;
    case GfxRow::Bloom:
      slide(v.bloom, 0, 100, 10, left, enter);
      break;
    case GfxRow::Ssao:
      slide(v.ssao, 0, 100, 10, left, enter);
      break;
    case GfxRow::HudStyle:
      flip(v.modern_hud);
      break;
    case GfxRow::MenuStyle:
      flip(v.modern_menu);
      break;
    case GfxRow::CarModels:
      flip(v.generated_cars);
      break;
    case GfxRow::CarLodDistance:
      if (v.generated_cars) slide(v.car_lod_distance, 25, 400, 10, left, enter);
      break;
    case GfxRow::LightShadows:
      cycle(v.light_shadows, 3, fwd);
      break;
    case GfxRow::ShadowQuality:
      cycle(v.shadow_quality, 4, fwd);
      break;
    case GfxRow::InfoDetail:
      // Only the level moves here. The separate piece flags keep their values until hud_piece next
      // runs, which rebuilds them from the level unless it is 3.
      cycle(s.info_detail, INFO_LEVELS.size(), fwd);
      break;
    case GfxRow::CheckpointInfo:
      cycle(s.checkpoint_info, LEVELS.size(), fwd);
      break;
    case GfxRow::CheckpointDelay: {
      const int64_t hi = remaster ? DELAY_MAX : DELAY_CLASSIC_MAX;
      // The delay stops at both ends, even with Enter. A stored value above the current mode's
      // limit drops to that limit on the next step in either direction.
      s.checkpoint_delay =
          uint32_t(std::clamp<int64_t>(int64_t(s.checkpoint_delay) + (fwd ? 1 : -1), 0, hi));
      break;
    }
    case GfxRow::RoadMap:
      cycle(s.road_map, LEVELS.size(), fwd), s.hud_map = s.road_map != 0;
      break;
    // A running race's camera follows the start camera once races live in the Game.
    case GfxRow::CamStart:
      cycle(s.camera_start, CAM_STARTS.size(), fwd);
      break;
    case GfxRow::CamMirror:
      flip(s.camera_mirror);
      break;
    case GfxRow::CamFreeLook:
      flip(s.camera_free_look);
      break;
    case GfxRow::CamPullIn:
      flip(s.camera_pull_in);
      break;
    case GfxRow::CamFollow:
      cycle(s.camera_follow, CAM_FOLLOWS.size(), fwd);
      break;
    case GfxRow::HudScale:
      if (modern_hud) slide(s.hud_scale, 50, 200, 10, left, enter);
      break;
    case GfxRow::HudMargin:
      if (modern_hud) slide(s.hud_margin, 0, 100, 10, left, enter);
      break;
    case GfxRow::HudCluster:
    case GfxRow::HudClock:
    case GfxRow::HudLapClock:
    case GfxRow::HudBest:
    case GfxRow::HudLap:
    case GfxRow::HudPos:
      hud_piece(s, row);
      break;
    case GfxRow::HudMap:
      map_step(s, left, enter);
      break;
    case GfxRow::HudMapMode:
      if (s.hud_map) flip(s.hud_map_close);
      break;
    case GfxRow::HudMapRotate:
      if (s.hud_map && s.hud_map_close) flip(s.hud_map_rotate);
      break;
    case GfxRow::HudMapNumbers:
      if (s.hud_map) flip(s.hud_map_numbers);
      break;
    case GfxRow::HudProximity:
      if (modern_hud) flip(s.hud_proximity);
      break;
    case GfxRow::HudPlateFrame:
      if (modern_hud && s.name_plates == 2) flip(s.hud_plate_frame);
      break;
    case GfxRow::HudLapDelay:
      s.hud_lap_delay =
          uint32_t(std::clamp<int64_t>(int64_t(s.hud_lap_delay) + (fwd ? 1 : -1), 0, 10));
      break;
    case GfxRow::HudLiveGaps:
      if (modern_hud) flip(s.hud_live_gaps);
      break;
    case GfxRow::HudSectorDelay:
      s.hud_sector_delay =
          uint32_t(std::clamp<int64_t>(int64_t(s.hud_sector_delay) + (fwd ? 1 : -1), 0, 10));
      break;
  }
  if (custom) s.detail_mode = CUSTOM_DETAIL;
}

}  // namespace kelvrun::front
