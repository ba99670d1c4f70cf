#pragma once
// The command line: one positional argument (the installed game's folder)
// and 124 options, matched exactly, plus -h. Every rejection, and help, comes
// back as a message; the entry prints it and ends with exit code 2.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelvrun/controls/controls.hpp"
#include "kelvrun/game/settings.hpp"
#include "kelvrun/screen.hpp"
#include "kelvview/procgen/body/paint.hpp"
#include "kelvview/render/options.hpp"

namespace kelvrun::main {

using kelv_data::Result;
namespace fs = std::filesystem;
using kelvview::procgen::PaintFinish;
namespace render = kelvview::render;

// The usage text, one line without a line end.
extern const std::string_view USAGE;

// The first line of the message when no game folder is given or found.
extern const std::string_view NO_GAME;
// That message whole: NO_GAME, a line end and USAGE.
std::string no_game_message();

using front::Rgb;

// An anti-aliasing choice: the method and an optional strength in percent.
template <typename Kind>
struct AaChoice {
  Kind kind;
  std::optional<uint32_t> strength;
  bool operator==(const AaChoice&) const = default;
};

struct SkidMarks {
  bool on;
  bool detailed;
  bool operator==(const SkidMarks&) const = default;
};

// The HUD block of the shot run.
struct HudOptions {
  uint32_t scale = 100;  // percent
  uint32_t margin = 0;   // percent, at most 100
  uint32_t extra = 4;    // a further value no option changes
  uint32_t delta = 4;    // delta time; 0 hides it
  std::array<bool, 3> clocks = {true, true, true};
  bool cluster = true, lap = true, pos = true, map = true, proximity = true, numbers = true,
       frame = true;
  uint8_t map_mode = 0;  // 0 circuit, 1 close
  bool map_rotate = false;
  bool live = false;
  bool operator==(const HudOptions&) const = default;
};

struct Shot {
  Screen screen;
  fs::path png;
};

// Two-way choices store the first word of their rule as 0 and the second as 1;
// switches store on as true.
struct Options {
  fs::path game_dir;

  // Interactive game and run modes.
  bool demo = false;
  bool no_intro = false;
  std::optional<fs::path> record_audio, rev_meter_sheet, font_specimen;
  std::optional<Shot> shot;
  uint32_t width = 1280, height = 800;
  uint64_t car = 1, track = 1;
  bool car_given = false, track_given = false;
  bool engine_sound_simulated = false;
  float sim_seconds = 20.0f;
  // glow, inner, alpha, spec, bloom, thickness, depth, roundness
  std::optional<std::array<uint32_t, 8>> rev_meter;

  // Race set-up and recordings.
  bool attract = false, knockout = false, time_attack = false, autopilot = false,
       threaded_load = false, cancel_load = false, cancel_upload = false, club_seen = false,
       mirror = false, bench_move = false, prefetch = false;
  std::optional<fs::path> ghost, save_ghost, replay, save_replay, ghost_demo, save_demo;
  std::optional<std::string> playback, cheat;
  std::optional<float> idle;
  std::optional<uint32_t> laps;
  std::optional<std::array<float, 4>> place;  // X, Z, HEADING, FROM_Y
  float frame_hz = 60.0f;
  std::optional<std::array<float, 2>> free_look;
  uint64_t bench = 0;
  std::optional<uint8_t> difficulty;  // 0 easy, 1 medium, 2 hard, 3 beginner

  // League, profile and files.
  bool league = false;
  std::optional<std::string> locked, league_name, player_name, team;
  std::optional<fs::path> stats, hiscores, leagues, demos;
  std::optional<uint64_t> league_div;
  std::optional<uint32_t> season_end;
  uint64_t stats_page = 0;

  // Sound.
  std::optional<std::vector<std::string>> sound_devices;
  std::optional<std::string> sound_device;

  // Lap analysis.
  std::optional<std::string> car_a, car_b;
  std::optional<fs::path> analysis_drop;
  std::optional<std::pair<std::string, std::string>> compare;
  std::optional<uint32_t> lap_a, lap_b;
  std::optional<std::string> analysis_overlay;

  // Picture.
  bool remaster = false, colour_grade = false, no_hdr = false, motion_blur = false, no_fill = false,
       no_sky_sun = false, no_sky_ambient = false;
  std::optional<uint32_t> msaa;
  std::optional<AaChoice<render::RenderAaKind>> aa_render;
  std::optional<AaChoice<render::PostAaKind>> aa_post;
  std::optional<render::CarShading> car_shading;
  std::optional<render::CarDetail> car_detail;
  std::optional<render::Tonemap> tonemap;
  std::optional<render::FogStyle> fog;
  std::optional<render::LightShadows> light_shadows;
  std::optional<uint8_t> halos, flares;  // classic, smooth
  std::optional<uint8_t> shadows;        // classic, real
  std::optional<uint8_t> blur;           // classic, velocity
  std::optional<SkidMarks> skids;
  std::optional<uint8_t> car_models;  // original, generated
  std::optional<uint8_t> sky;         // classic, hdri
  std::optional<bool> signs;
  std::optional<uint32_t> exposure, bloom, ssao, grass_range, car_lod_distance, fog_strength;
  std::optional<float> view_distance;  // a fraction: the percent / 100
  std::optional<float> sky_exposure, sky_ambient_tint, sky_yaw;
  std::optional<std::string> fog_tune;
  std::optional<std::array<Rgb, 3>> car_colours;
  std::optional<render::GrassLevel> grass;
  std::optional<render::ShadowQuality> shadow_quality;
  std::optional<uint8_t> water_reflect;  // sky, scene
  std::optional<bool> trees, water, local_light, texture_pack;
  std::optional<std::array<PaintFinish, 3>> car_finish;

  // HUD.
  std::optional<uint8_t> hud;  // classic, modern
  HudOptions hud_opts;
  std::optional<uint8_t> hud_sector;   // 0 normal, 1 slow
  std::optional<uint8_t> name_plates;  // 0 off, 1 flat, 2 see-through

  // Front end.
  bool confirm_exit = false, keep_display = false;
  std::optional<std::string> type, save_requester;
  std::optional<uint8_t> menu_style;    // classic, modern
  std::optional<uint8_t> menu_picture;  // keep, stretch
  std::optional<controls::PadFamily> glyphs;
  std::vector<controls::KeyCode> keys;
  float menu_time = 0.5f;
  std::optional<float> leave_time, pause_hold, load_progress, mode_dissolve;
};

// The remaining arguments, consumed from the front.
class Args {
 public:
  explicit Args(std::vector<std::string> args) : args_(std::move(args)) {}
  bool empty() const { return pos_ >= args_.size(); }
  std::string take() { return std::move(args_[pos_++]); }
  // Drops n arguments; gives how many were missing.
  size_t skip(size_t n);

 private:
  std::vector<std::string> args_;
  size_t pos_ = 0;
};

// The next argument, or "{name} needs a value".
Result<std::string> option_value(Args& args, std::string_view name);

// Parses the arguments after the program's path. find_game stands in for the
// search of the installed game when no folder is given.
using GameFinder = std::optional<fs::path> (*)();
Result<Options> parse_args(std::vector<std::string> args, GameFinder find_game);

// The option names the parser knows, in table order (for checks and tests).
std::vector<std::string_view> option_names();

// Value parsers shared by the options.
std::optional<std::vector<float>> parse_f32_list(std::string_view text);
Result<std::vector<uint32_t>> parse_u32_list(std::string_view text);
std::vector<uint8_t> parse_u8_list(std::string_view text);
Result<std::vector<Rgb>> parse_colours(std::string_view text);
Result<std::vector<PaintFinish>> parse_finishes(std::string_view text);
std::vector<std::string> parse_name_list(std::string_view text);
std::string rev_meter_error();
std::array<uint32_t, 8> clamp_rev_meter(std::array<uint32_t, 8> v);

// Unsigned integers and floats with the standard messages.
Result<uint32_t> parse_u32_std(std::string_view s);
Result<uint64_t> parse_u64_std(std::string_view s);
Result<float> parse_f32_std(std::string_view s);

}  // namespace kelvrun::main
