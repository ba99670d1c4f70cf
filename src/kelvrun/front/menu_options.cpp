// The option pages' keys: the pause tabs, a changed display mode with its
// keep-or-revert question, the classic graphics pages, the modern graphics,
// HUD and camera pages, and the controls pages.

#include <algorithm>

#include "kelvrun/front/classic/gfx_pages.hpp"
#include "kelvrun/front/game.hpp"

namespace kelvrun::front {

using controls::KeyCode;
using R = GfxRow;

namespace {

// The pause tabs left to right.
constexpr std::array<Screen, 6> PAUSE_TAB_SCREENS = {Screen::Pause,    Screen::PauseGfx,
                                                     Screen::PauseSfx, Screen::PauseControls,
                                                     Screen::PauseCam, Screen::PauseHud};

// The modern Graphics screen's pages: Display, Detail.
const std::array<OptionSection, 2>& modern_pages() {
  static const std::array<OptionSection, 2> pages = {{
      {"Display",
       {R::Monitor, R::ScreenMode, R::ScreenRatio, R::MenuPicture, R::MenuStyle, R::Resolution,
        R::VSync, R::FrameLimit, R::RenderAa, R::RenderAaStrength, R::PostAa, R::PostAaStrength,
        R::Brightness, R::TextureFilter}},
      {"Detail",
       {R::GraphicsMode,
        R::ModeSwitch,
        R::DetailMode,
        R::ViewDistance,
        R::CarModels,
        R::CarLodDistance,
        R::CarShading,
        R::ClearCoat,
        R::PixelLight,
        R::DynamicLights,
        R::LocalLight,
        R::TexturePack,
        R::Shadows,
        R::LightShadows,
        R::ShadowQuality,
        R::Halos,
        R::LensFlares,
        R::Fog,
        R::PixelFog,
        R::FogStrength,
        R::SkyImage,
        R::SkidMarks,
        R::Smoke,
        R::Sparks,
        R::Signs,
        R::WorldFill,
        R::TreeModels,
        R::Water,
        R::WaterReflections,
        R::Grass,
        R::GrassRange,
        R::MotionBlur,
        R::Ssao,
        R::Hdr,
        R::Tonemap,
        R::Exposure,
        R::Bloom,
        R::ColourGrade,
        R::Vignette,
        R::Grain}},
  }};
  return pages;
}

const std::array<OptionSection, 4>& hud_sections() {
  static const std::array<OptionSection, 4> sections = {{
      {"Look", {R::HudStyle, R::HudScale, R::HudMargin}},
      {"On screen",
       {R::InfoDetail, R::HudCluster, R::HudClock, R::HudLapClock, R::HudBest, R::HudLap, R::HudPos,
        R::HudLapDelay, R::HudSectorDelay}},
      {"Map", {R::HudMap, R::HudMapMode, R::HudMapRotate, R::HudMapNumbers}},
      {"Rivals",
       {R::NamePlates, R::HudPlateFrame, R::HudProximity, R::HudLiveGaps, R::CheckpointInfo,
        R::CheckpointDelay}},
  }};
  return sections;
}

const std::vector<GfxRow>& camera_rows() {
  static const std::vector<GfxRow> rows = {R::CamStart, R::CamMirror, R::CamFreeLook, R::CamPullIn,
                                           R::CamFollow};
  return rows;
}

void reset_hold(Game& g) {
  g.hold_progress = 0.0f;
  g.hold_armed = false;
}

// What the default of a row puts back: the settings the row steps, the
// display rows into the values under edit.
void reset_row(Settings& s, Settings& shown, GfxRow row, const Settings& d) {
  auto& v = s.view;
  const auto& dv = d.view;
  switch (row) {
    case R::RenderDevice:
      break;
    case R::Monitor:
      shown.monitor = d.monitor;
      break;
    case R::ScreenMode:
      shown.fullscreen = d.fullscreen;
      break;
    case R::ScreenRatio:
    case R::Resolution:
      shown.wide = d.wide, shown.resolution = d.resolution;
      break;
    case R::VSync:
      shown.vsync = d.vsync;
      break;
    case R::MenuPicture:
      s.menu_stretch = d.menu_stretch;
      break;
    case R::FrameLimit:
      s.frame_limit = d.frame_limit;
      break;
    case R::Brightness:
      v.brightness = dv.brightness;
      break;
    case R::CdMusic:
      s.cd_music = d.cd_music;
      break;
    case R::DetailMode:
      s.detail_mode = d.detail_mode;
      break;
    case R::Shadows:
      v.shadows = dv.shadows, v.real_shadows = dv.real_shadows;
      break;
    case R::Halos:
      v.halos = dv.halos, v.smooth_halos = dv.smooth_halos;
      break;
    case R::Fog:
      v.fog = dv.fog, v.fog_style = dv.fog_style;
      break;
    case R::CarShading:
      v.car_shading = dv.car_shading, v.car_paint = dv.car_paint;
      break;
    case R::TrackDetail:
      s.track_detail = d.track_detail;
      break;
    case R::CarDetail:
      v.car_detail = dv.car_detail;
      break;
    case R::SkidMarks:
      s.skid_marks = d.skid_marks, v.detailed_skids = dv.detailed_skids;
      break;
    case R::NamePlates:
      s.name_plates = d.name_plates;
      break;
    case R::SkyImage:
      v.sky_image = dv.sky_image, v.sky_hdri = dv.sky_hdri;
      break;
    case R::MotionBlur:
      v.motion_blur = dv.motion_blur, v.velocity_blur = dv.velocity_blur;
      break;
    case R::Smoke:
      v.smoke = dv.smoke;
      break;
    case R::Sparks:
      v.sparks = dv.sparks;
      break;
    case R::LensFlares:
      v.lens_flares = dv.lens_flares, v.smooth_flares = dv.smooth_flares;
      break;
    case R::GraphicsMode:
      break;
    case R::ModeSwitch:
      s.mode_dissolve = d.mode_dissolve;
      break;
    case R::DynamicLights:
      v.dynamic_lights = dv.dynamic_lights;
      break;
    case R::LocalLight:
      v.local_light = dv.local_light;
      break;
    case R::TexturePack:
      v.texture_pack = dv.texture_pack;
      break;
    case R::RenderAa:
      v.render_aa = dv.render_aa;
      break;
    case R::RenderAaStrength:
      v.render_aa_strength = dv.render_aa_strength;
      break;
    case R::PostAa:
      v.post_aa = dv.post_aa;
      break;
    case R::PostAaStrength:
      v.post_aa_strength = dv.post_aa_strength;
      break;
    case R::TextureFilter:
      v.anisotropy = dv.anisotropy;
      break;
    case R::PixelLight:
      v.pixel_light = dv.pixel_light;
      break;
    case R::PixelFog:
      v.pixel_fog = dv.pixel_fog;
      break;
    case R::FogStrength:
      v.fog_strength = dv.fog_strength;
      break;
    case R::ClearCoat:
      v.clear_coat = dv.clear_coat;
      break;
    case R::Signs:
      v.signs = dv.signs;
      break;
    case R::WorldFill:
      v.world_fill = dv.world_fill;
      break;
    case R::TreeModels:
      v.tree_models = dv.tree_models;
      break;
    case R::Water:
      v.water = dv.water;
      break;
    case R::WaterReflections:
      v.water_reflections = dv.water_reflections;
      break;
    case R::Grass:
      v.grass = dv.grass;
      break;
    case R::GrassRange:
      v.grass_range = dv.grass_range;
      break;
    case R::ViewDistance:
      v.view_distance = dv.view_distance;
      break;
    case R::ColourGrade:
      v.colour_grade = dv.colour_grade;
      break;
    case R::Vignette:
      v.vignette = dv.vignette;
      break;
    case R::Grain:
      v.grain = dv.grain;
      break;
    case R::Hdr:
      v.hdr = dv.hdr;
      break;
    case R::Tonemap:
      v.tonemap = dv.tonemap;
      break;
    case R::Exposure:
      v.exposure = dv.exposure;
      break;
    case R::Bloom:
      v.bloom = dv.bloom;
      break;
    case R::Ssao:
      v.ssao = dv.ssao;
      break;
    case R::HudStyle:
      v.modern_hud = dv.modern_hud;
      break;
    case R::MenuStyle:
      break;
    case R::CarModels:
      v.generated_cars = dv.generated_cars;
      break;
    case R::CarLodDistance:
      v.car_lod_distance = dv.car_lod_distance;
      break;
    case R::LightShadows:
      v.light_shadows = dv.light_shadows;
      break;
    case R::ShadowQuality:
      v.shadow_quality = dv.shadow_quality;
      break;
    case R::InfoDetail:
      s.info_detail = d.info_detail;
      break;
    case R::CheckpointInfo:
      s.checkpoint_info = d.checkpoint_info;
      break;
    case R::CheckpointDelay:
      s.checkpoint_delay = d.checkpoint_delay;
      break;
    case R::RoadMap:
      s.road_map = d.road_map;
      break;
    case R::CamStart:
      s.camera_start = d.camera_start;
      break;
    case R::CamMirror:
      s.camera_mirror = d.camera_mirror;
      break;
    case R::CamFreeLook:
      s.camera_free_look = d.camera_free_look;
      break;
    case R::CamPullIn:
      s.camera_pull_in = d.camera_pull_in;
      break;
    case R::CamFollow:
      s.camera_follow = d.camera_follow;
      break;
    case R::HudScale:
      s.hud_scale = d.hud_scale;
      break;
    case R::HudMargin:
      s.hud_margin = d.hud_margin;
      break;
    case R::HudCluster:
      s.hud_cluster = d.hud_cluster;
      break;
    case R::HudClock:
      s.hud_clocks[0] = d.hud_clocks[0];
      break;
    case R::HudLapClock:
      s.hud_clocks[1] = d.hud_clocks[1];
      break;
    case R::HudBest:
      s.hud_clocks[2] = d.hud_clocks[2];
      break;
    case R::HudLap:
      s.hud_lap = d.hud_lap;
      break;
    case R::HudPos:
      s.hud_pos = d.hud_pos;
      break;
    case R::HudMap:
      s.hud_map = d.hud_map, s.road_map = d.road_map;
      break;
    case R::HudMapMode:
      s.hud_map_close = d.hud_map_close;
      break;
    case R::HudMapRotate:
      s.hud_map_rotate = d.hud_map_rotate;
      break;
    case R::HudMapNumbers:
      s.hud_map_numbers = d.hud_map_numbers;
      break;
    case R::HudProximity:
      s.hud_proximity = d.hud_proximity;
      break;
    case R::HudPlateFrame:
      s.hud_plate_frame = d.hud_plate_frame;
      break;
    case R::HudLapDelay:
      s.hud_lap_delay = d.hud_lap_delay;
      break;
    case R::HudLiveGaps:
      s.hud_live_gaps = d.hud_live_gaps;
      break;
    case R::HudSectorDelay:
      s.hud_sector_delay = d.hud_sector_delay;
      break;
  }
}

}  // namespace

std::vector<OptionSection> display_rows(Screen screen, size_t page, const Settings& s) {
  std::vector<OptionSection> out;
  switch (screen) {
    case Screen::PauseGfx:
      for (const OptionSection& p : modern_pages()) out.push_back({p.title, gfx_rows(p.rows, s)});
      break;
    case Screen::PauseHud:
      for (const OptionSection& p : hud_sections()) out.push_back({p.title, gfx_rows(p.rows, s)});
      break;
    case Screen::PauseCam:
      out.push_back({"", camera_rows()});
      break;
    default: {
      const OptionSection& p = modern_pages()[std::min<size_t>(page, 1)];
      out.push_back({p.title, gfx_rows(p.rows, s)});
      break;
    }
  }
  return out;
}

HudChoices hud_for_level(const HudChoices& hud, size_t level) {
  if (level > 2) return hud;
  HudChoices out = hud;
  const bool any = level != 0, all = level == 2;
  out.hud_cluster = any;
  out.hud_clocks[1] = any;
  out.hud_lap = any;
  out.hud_clocks[0] = all;
  out.hud_clocks[2] = all;
  out.hud_pos = all;
  return out;
}

void Game::switch_pause_tab(bool next) {
  const auto it = std::find(PAUSE_TAB_SCREENS.begin(), PAUSE_TAB_SCREENS.end(), screen);
  if (it == PAUSE_TAB_SCREENS.end()) return;
  const size_t at = size_t(it - PAUSE_TAB_SCREENS.begin());
  if (next ? at + 1 >= PAUSE_TAB_SCREENS.size() : at == 0) return;
  if (screen == Screen::PauseGfx || screen == Screen::PauseHud || screen == Screen::PauseCam)
    apply_display(false);
  reset_hold(*this);
  const Screen target = PAUSE_TAB_SCREENS[next ? at + 1 : at - 1];
  screen = target;
  screen_time = 0.0f;
  cursor = 0;
  if (target == Screen::PauseGfx || target == Screen::PauseHud || target == Screen::PauseCam)
    display_snapshot = snapshot_display_settings(settings);
  else
    display_snapshot.reset();
}

void Game::leave_display_page() {
  if (screen == Screen::Graphics) {
    change_screen_at(Screen::Options, 1);
    return;
  }
  display_snapshot.reset();
  if (modern_menus()) {
    reset_hold(*this);
    screen = Screen::Race;
    screen_time = 0.0f;
  } else {
    screen = Screen::Pause;
    cursor = 2;
    screen_time = 0.0f;
  }
}

void Game::apply_display(bool leave) {
  if (!display_snapshot) return;
  const bool left = front::apply_display(*this, leave);
  // The keep question opens with Revert chosen.
  if (display_revert.open()) display_revert.choice = 1;
  if (left) leave_display_page();
}

namespace {

// The settings as an option page shows them: the display values under edit
// in place of those in use.
Settings shown_settings(const Game& g) {
  Settings shown = g.settings;
  if (g.display_snapshot) g.display_snapshot->display.put(shown);
  return shown;
}

}  // namespace

void Game::graphics_page_key(KeyCode key) {
  if (!display_snapshot) display_snapshot = snapshot_display_settings(settings);
  DisplaySnapshot& edit = *display_snapshot;
  const size_t page = std::min<size_t>(edit.page, 3);
  auto page_rows = [&] { return gfx_page_list(page, settings); };
  const std::vector<GfxRow> rows = page_rows();
  const bool has_buttons = page != 0;
  const size_t items = 1 + rows.size() + (has_buttons ? 1 : 0);
  cursor = std::min(cursor, items - 1);
  const bool on_buttons = has_buttons && cursor == items - 1;

  if (is_back_key(key)) {
    apply_display(true);
    return;
  }
  if (key == KeyCode::ArrowDown) {
    cursor = (cursor + 1) % items;
  } else if (key == KeyCode::ArrowUp) {
    cursor = (cursor + items - 1) % items;
  } else if (cursor == 0) {
    if (key == KeyCode::ArrowLeft && edit.page > 0) --edit.page;
    if (key == KeyCode::ArrowRight && edit.page < 3) ++edit.page;
  } else if (on_buttons) {
    if (key == KeyCode::ArrowLeft && edit.button > 0) --edit.button;
    if (key == KeyCode::ArrowRight && edit.button < 2) ++edit.button;
    if (is_select_key(key)) {
      if (edit.button == 2) {
        cancel_display(*this);
        leave_display_page();
      } else {
        apply_display(edit.button == 1);
      }
    }
  } else if (key == KeyCode::ArrowLeft || key == KeyCode::ArrowRight || is_select_key(key)) {
    Settings shown = shown_settings(*this);
    step_option(shown, rows[cursor - 1], key == KeyCode::ArrowLeft, is_select_key(key));
    edit.display = DisplaySettings::of(shown);
    cursor = std::min(cursor, page_rows().size() + (has_buttons ? 1 : 0));
  }
}

void Game::option_page_key(KeyCode key) {
  if (!display_snapshot) display_snapshot = snapshot_display_settings(settings);
  DisplaySnapshot& edit = *display_snapshot;
  const bool graphics = screen == Screen::Graphics;
  auto listed = [&] {
    std::vector<GfxRow> rows;
    for (const OptionSection& sec : display_rows(screen, edit.page, settings))
      rows.insert(rows.end(), sec.rows.begin(), sec.rows.end());
    return rows;
  };
  std::vector<GfxRow> rows = listed();
  if (graphics && (is_next_tab(key) || is_prev_tab(key))) {
    edit.page = is_next_tab(key) ? 1 : 0;
    rows = listed();
    cursor = std::min(cursor, rows.empty() ? 0 : rows.size() - 1);
  } else if (!rows.empty()) {
    const size_t n = rows.size();
    Settings shown = shown_settings(*this);
    switch (key) {
      case KeyCode::ArrowDown:
        cursor = cursor + 1 >= n ? 0 : cursor + 1;
        break;
      case KeyCode::ArrowUp:
        cursor = cursor == 0 || cursor > n ? n - 1 : cursor - 1;
        break;
      case KeyCode::ArrowLeft:
      case KeyCode::ArrowRight:
      case KeyCode::Enter:
      case KeyCode::NumpadEnter:
        step_option(shown, rows[std::min(cursor, n - 1)], key == KeyCode::ArrowLeft,
                    key == KeyCode::Enter || key == KeyCode::NumpadEnter);
        break;
      case KeyCode::KeyR:
      case KeyCode::F6: {
        const Settings d = Settings::defaults();
        for (GfxRow r : rows)
          if (r != R::GraphicsMode && r != R::MenuStyle) reset_row(settings, shown, r, d);
        break;
      }
      default:
        break;
    }
    edit.display = DisplaySettings::of(shown);
  }
  if (key == KeyCode::Escape || key == KeyCode::Backspace)
    apply_display(true);
  else if (key == KeyCode::Space || key == KeyCode::F5)
    apply_display(false);
}

void Game::controls_page_key(KeyCode key) {
  constexpr size_t ROWS = 16;
  cursor = std::min(cursor, ROWS - 1);
  switch (key) {
    case KeyCode::ArrowDown:
      cursor = (cursor + 1) % ROWS;
      return;
    case KeyCode::ArrowUp:
      cursor = (cursor + ROWS - 1) % ROWS;
      return;
    case KeyCode::ArrowLeft:
    case KeyCode::ArrowRight: {
      const bool right = key == KeyCode::ArrowRight;
      if (cursor == 11) {
        const size_t n = controls.layouts.size();
        const size_t at = std::min(controls.active, n - 1);
        settings.control = controls.layouts[right ? (at + 1) % n : (at + n - 1) % n].name;
        apply_bindings();
      } else if (cursor >= 12) {
        const size_t i = cursor - 12;
        const auto [lo, hi] = controls::PAD_TUNE_RANGE[i];
        uint32_t& v = settings.pad_tune[i];
        v = right ? std::min(v + controls::PAD_TUNE_STEP, hi)
                  : std::max(v - std::min(v, controls::PAD_TUNE_STEP), lo);
        apply_bindings();
      }
      return;
    }
    case KeyCode::KeyR:
    case KeyCode::F6:
      settings.pad_binds = controls::default_pad();
      settings.pad_tune = controls::PAD_TUNE_DEFAULT;
      settings.control = std::string(controls::DEFAULT_LAYOUT_NAME);
      apply_bindings();
      return;
    default:
      break;
  }
  if ((key == KeyCode::Enter || key == KeyCode::NumpadEnter) && cursor < controls::CAR_TASKS) {
    start_capture(cursor, BindCapture::Mode::KeysMousePad);
  } else if (is_back_key(key)) {
    if (screen == Screen::Controls) {
      change_screen_at(Screen::Options, 2);
    } else {
      reset_hold(*this);
      display_snapshot.reset();
      screen = Screen::Race;
      screen_time = 0.0f;
    }
  }
}

}  // namespace kelvrun::front
