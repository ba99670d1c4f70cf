#pragma once
// The player's settings: everything chosen that outlives a run, kept in
// settings.cfg. Defaults are the values a new player starts with.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kelvrun/controls/controls.hpp"
#include "kelvview/procgen/body/paint.hpp"
#include "kelvview/render/remaster_view.hpp"

namespace kelvrun::front {

using kelvview::procgen::PaintFinish;
using kelvview::render::RemasterView;

// A colour as red, green and blue bytes (the car colours of the options and settings).
struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// NAME_MAX itself is a POSIX macro.
inline constexpr size_t PLAYER_NAME_MAX = 15;      // characters of the player's name
inline constexpr size_t TEAM_MAX = 4;              // characters of the team name
inline constexpr size_t SHORT_KEY_MAX = 127;       // printable characters of a chat short key
inline constexpr uint32_t DELAY_MAX = 25;          // checkpoint delay, s (remaster look)
inline constexpr uint32_t DELAY_CLASSIC_MAX = 10;  // checkpoint delay, s (classic look)
inline constexpr size_t CUSTOM_DETAIL = 4;

// Frames per second; 0 is unlimited.
inline constexpr std::array<uint32_t, 6> FRAME_LIMITS = {30, 60, 90, 120, 240, 0};

inline constexpr std::array<std::string_view, 4> DIFFICULTIES = {"easy", "medium", "hard",
                                                                 "beginner"};
inline constexpr std::array<std::string_view, 4> INFO_LEVELS = {"None", "Selective", "All",
                                                                "Custom"};
inline constexpr std::array<std::string_view, 3> LEVELS = {"None", "Selective", "All"};
inline constexpr std::array<std::string_view, 5> DETAIL_MODES = {"Low", "Medium", "High", "Max",
                                                                 "Custom"};
inline constexpr std::array<std::string_view, 3> PLATES = {"None", "Flat", "Transparent"};
inline constexpr std::array<std::string_view, 2> TRACK_DETAILS = {"Medium", "High"};
inline constexpr std::array<std::string_view, 2> PERSPECTIVE_ON = {"Selective", "All"};
inline constexpr std::array<std::string_view, 2> PERSPECTIVES = {"Normal", "Good"};
inline constexpr std::array<std::string_view, 3> CONFIRMATIONS = {"Off", "On", "NoExit"};
inline constexpr std::array<std::string_view, 5> CAM_STARTS = {"Chase", "Far chase", "In-car",
                                                               "Bumper", "TV"};
inline constexpr std::array<std::string_view, 3> CAM_FOLLOWS = {"Loose", "Normal", "Tight"};
inline constexpr std::array<std::string_view, 2> MAP_MODES = {"Circuit", "Close"};

struct Resolution {
  uint32_t width, height;
  bool operator==(const Resolution&) const = default;
};
// The resolutions offered per screen ratio.
inline constexpr std::array<Resolution, 7> RESOLUTIONS_4_3 = {{
    {640, 480},
    {800, 600},
    {1024, 768},
    {1152, 864},
    {1280, 960},
    {1400, 1050},
    {1600, 1200},
}};
inline constexpr std::array<Resolution, 6> RESOLUTIONS_16_9 = {{
    {1280, 720},
    {1366, 768},
    {1600, 900},
    {1920, 1080},
    {2560, 1440},
    {3840, 2160},
}};
// The list of a ratio: false 4:3, true 16:9.
std::span<const Resolution> resolutions(bool wide);

struct SoundDevice {
  std::string id;
  std::string name;  // display name
  bool operator==(const SoundDevice&) const = default;
};

// Per layout, keyed by the lower-cased layout name: the overrides of the
// layout's file bindings, one per task.
using BindOverrides = std::map<std::string, controls::TaskBindings>;

struct Settings {
  // Race set-up. car, track and horn are positions in the installed game's
  // tables; the file holds car and track numbers.
  size_t car = 0;
  size_t track = 0;
  uint32_t laps = 3;  // 1..99
  bool catchup = true;
  uint8_t difficulty = 1;  // 0 easy, 1 medium, 2 hard, 3 beginner
  size_t horn = 2;

  // Sound.
  bool cd_music = true;
  uint32_t frame_limit = 60;                                         // one of FRAME_LIMITS
  uint32_t sfx_volume = 80, music_volume = 70, ambient_volume = 80;  // percent
  bool engine_simulated = false;
  std::optional<SoundDevice> sound_device;  // none: the system default

  // Picture options kept with the renderer's view.
  RemasterView view;

  // Display.
  size_t monitor = 0;  // 0..15; the file holds index + 1
  bool fullscreen = false;
  bool wide = true;          // ScreenRatio: false 4:3, true 16:9
  bool menu_stretch = true;  // MenuPicture: false keep shape, true stretch
  Resolution resolution = {1280, 720};
  bool vsync = false;

  bool manual = false;  // Transmission
  bool record_race = false;
  bool ghost_car = true;

  std::string control;  // the name of the layout in use; empty: Keyboard
  std::string player_name = "Player";
  std::string team_name;
  Rgb player_colour = {60, 100, 255};
  bool custom_car_colours = false;
  std::array<Rgb, 3> car_colours = {{{255, 50, 40}, {255, 255, 255}, {40, 40, 40}}};
  std::array<PaintFinish, 3> car_finish = {PaintFinish::Gloss, PaintFinish::Gloss,
                                           PaintFinish::Gloss};

  // Classic detail and HUD information.
  size_t info_detail = 2;              // INFO_LEVELS
  size_t checkpoint_info = 2;          // LEVELS
  uint32_t checkpoint_delay = 4;       // s, 0..DELAY_MAX
  size_t road_map = 2;                 // LEVELS
  size_t detail_mode = CUSTOM_DETAIL;  // DETAIL_MODES
  bool skid_marks = true;
  size_t name_plates = 1;      // PLATES
  size_t track_detail = 1;     // TRACK_DETAILS
  size_t perspective_on = 0;   // PERSPECTIVE_ON
  size_t perspective = 0;      // PERSPECTIVES
  bool mode_dissolve = false;  // GraphicsModeSwitch: false Instant, true Dissolve

  // Modern HUD.
  bool hud_cluster = true;
  std::array<bool, 3> hud_clocks = {true, true, true};  // race clock, lap clock, best lap
  bool hud_lap = true, hud_pos = true, hud_map = true, hud_proximity = true;
  uint32_t hud_scale = 100;    // percent, 50..200 in steps of 10
  uint32_t hud_margin = 0;     // percent, 0..100
  bool hud_map_close = false;  // HudMapMode: false Circuit, true Close
  bool hud_map_rotate = false, hud_map_numbers = true, hud_plate_frame = true;
  uint32_t hud_lap_delay = 4;  // s, 0..10
  bool hud_live_gaps = false;
  uint32_t hud_sector_delay = 4;  // s, 0..10

  // Menus and cameras.
  bool intro = true;
  bool cd_loop = true;
  size_t menu_confirmation = 1;  // CONFIRMATIONS
  uint32_t menu_cd_track = 3;    // 2..99
  size_t camera_start = 0;       // CAM_STARTS
  bool camera_mirror = false, camera_free_look = true, camera_pull_in = true;
  size_t camera_follow = 1;  // CAM_FOLLOWS

  // Controls.
  BindOverrides bind_overrides;
  std::array<uint32_t, 4> pad_tune = controls::PAD_TUNE_DEFAULT;
  controls::CarPadBindings pad_binds = controls::default_pad();

  std::array<std::string, 10> short_keys;        // chat short keys 0..9
  std::map<uint32_t, uint32_t> track_cd_tracks;  // track number -> CD track

  // The default settings; the field of view comes from its tunable.
  static Settings defaults();

  // Applies the preset of detail_mode (nothing for Custom).
  void apply_detail_mode();

  bool operator==(const Settings&) const = default;
};

// The default settings as the menus offer them (the field of view from its
// tunable's current value).
inline Settings tuned_menu_values() {
  return Settings::defaults();
}

// The HUD choices the attract demo puts aside and gives back.
struct HudChoices {
  size_t info_detail, checkpoint_info, road_map;
  uint32_t hud_scale, hud_margin, hud_lap_delay, hud_sector_delay;
  std::array<bool, 3> hud_clocks;
  bool hud_cluster, hud_lap, hud_pos, hud_map, hud_proximity, hud_map_close, hud_map_rotate,
      hud_map_numbers, hud_plate_frame, hud_live_gaps;

  static HudChoices of(const Settings& s);
  void put(Settings& s) const;
};

}  // namespace kelvrun::front
