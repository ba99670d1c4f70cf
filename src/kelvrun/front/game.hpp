#pragma once
// The Game: the whole front-end state in one record, owned by the window
// shell and handed by reference to every front-end function. Fields are
// added by the parts of the front end that use them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kelvrun/controls.hpp"
#include "kelvrun/front/option_steps.hpp"
#include "kelvrun/front/settings.hpp"
#include "kelvrun/front/tables.hpp"
#include "kelvrun/screen.hpp"
#include "kelvrun/stats.hpp"

namespace kelvrun::front {

// The kind of the next race.
enum class GameKind : uint8_t { QuickRace, LeagueRace, TimeAttack, Knockout, Ghostmode };

// Menu sound event numbers.
namespace sound {
inline constexpr uint32_t ESCAPE = 1;
inline constexpr uint32_t REQUESTER = 2;
inline constexpr uint32_t SELECT = 11;
inline constexpr uint32_t SELECT_ERROR = 15;
inline constexpr uint32_t CONTROL_OK = 29;
inline constexpr uint32_t CONTROL_SWITCH = 30;
inline constexpr uint32_t CONTROL_ERROR = 31;
}  // namespace sound

// A request to the menu audio: kind 0 a menu sound event, 1 the race's car
// horn, 2 a sound record by index, 3 the car screen's horn preview.
struct MenuSound {
  uint32_t kind;
  uint32_t value;
  bool operator==(const MenuSound&) const = default;
};

// A binding capture in progress.
struct BindCapture {
  enum class Mode : uint8_t { KeysMouse, KeysMousePad };
  size_t task;            // 0..19
  bool pad_only = false;  // the menus always start it cleared
  Mode mode = Mode::KeysMouse;
};

// What the track and car screens list and what may be raced, as counts from
// the start of the tables.
struct Unlocks {
  size_t tracks = 0, open_tracks = 0, cars = 0, open_cars = 0;
  bool operator==(const Unlocks&) const = default;
};

struct Game {
  // Screen state.
  Screen screen = Screen::Main;
  size_t cursor = 0;
  float screen_time = 0.0f;
  bool quit = false;
  double clock = 0.0;      // s since the start
  float anim_time = 0.0f;  // s since the start

  // The installed game.
  std::filesystem::path game_dir;
  std::vector<CarInfo> cars;
  std::vector<TrackInfo> tracks;
  std::vector<SoundInfo> horns;
  std::vector<std::string> monitor_names;

  Settings settings = Settings::defaults();
  controls::Controls controls = controls::Controls::built_in();

  // Whether the game reads and writes files in the settings folder: set by
  // load_settings in the interactive run, never in a headless run.
  bool keep_data = false;
  stats::DrivingStats stats;
  stats::StatsRun stats_run;
  uint32_t stats_page = 0;  // 0..3
  // One byte per track (1: opened by a season end); none when unread.
  std::optional<std::vector<uint8_t>> unlock_marks;
  uint32_t rng = 6552;  // the menu random generator's state

  GameKind kind = GameKind::QuickRace;
  bool demo_mode = false;
  // The player's HUD choices while the attract demo holds them aside.
  std::optional<HudChoices> held_hud;

  std::vector<MenuSound> menu_sounds;
  std::optional<uint32_t> menu_sound;  // replaces the sound the dispatch would choose
  std::optional<BindCapture> bind_capture;
  std::optional<controls::Binding> last_input;     // last bindable mouse/joystick input
  std::optional<controls::PadIn> last_pad_button;  // last pad control
  bool text_entry_open = false;                    // the general text requester
  float vibration = 0.7f;                          // rumble strength fraction
  size_t previous_car = 0;
  float horn_changed_at = -1.0f;  // anim_time of the last horn change

  // ---- settings and data files ----
  // Marks the game as keeping its data, reads stats.cfg and the unlock marks,
  // seeds the menu random generator and reads settings.cfg; then rebuilds the
  // bindings.
  void load_settings();
  // Writes settings.cfg when the game keeps its data; reports failures itself.
  void save_settings();
  // Writes stats.cfg when the game keeps its data; reports failures itself.
  void save_stats();
  void load_unlock_marks();
  std::vector<uint32_t> car_numbers() const;
  std::vector<uint32_t> track_numbers() const;
  // The next value 0..0x7fff of the menu random generator.
  uint32_t next_random();
  // The modern menus are in use (remaster look with the modern menu style).
  bool modern_menus() const;

  // ---- bindings ----
  void apply_bindings();
  void capture_binding(size_t task, controls::Binding binding);
  bool is_screenshot_key(controls::KeyCode key) const;
  bool f9_is_free(controls::KeyCode key) const;

  // ---- option rows ----
  // Moves one row one step: left, right, or forward for an Enter press
  // (cycle; sliders stay). The display rows (Monitor, ScreenMode,
  // ScreenRatio, Resolution, VSync) change `shown`, the display values under
  // edit; every other row the settings at once. Saving is the caller's.
  void step_option(Settings& shown, GfxRow row, bool left, bool cycle);

  // ---- unlocks ----
  std::optional<std::vector<uint8_t>> league_unlocks() const;
  Unlocks unlocked() const;
  void clamp_to_unlocked();
  void step_track(int64_t step);
  void car_row_step(bool right);
};

}  // namespace kelvrun::front
