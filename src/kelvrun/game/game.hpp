#pragma once
// The Game: the whole front-end state in one record, owned by the window
// shell and handed by reference to every front-end function.
//
// The record is made of owned parts (game/part.hpp): each part's record is
// declared in a header of its own beside the front end's other records (the
// installed game in game/installed_game.hpp, the settings in game/prefs.hpp,
// the road of a race in game/race_road.hpp, one record per screen module,
// ...), and this header only names them. A file includes the part headers it reads and
// reaches a part's fields through it: `game.prefs->settings`. What stays
// here directly is the screen machine and the input state every screen
// shares, all of plain types. Main thread only.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kelvrun/controls/controls.hpp"
#include "kelvrun/game/cheats.hpp"
#include "kelvrun/game/game_parts.hpp"
#include "kelvrun/game/part.hpp"
#include "kelvrun/screen.hpp"

namespace kelvview::render {
struct Frame;
class Gpu;
}  // namespace kelvview::render
namespace gpu {
class CommandEncoder;
class TextureView;
}  // namespace gpu
namespace kelvview::drive {
struct Session;
}
namespace kelvview::ui {
class Batch;
struct Canvas;
struct Ui;
}  // namespace kelvview::ui
namespace kelv_data::qde {
struct Qde;
}
namespace kelv_sim::session {
struct Race;
}
namespace kelv_sim::demo {
class QdeRecorder;
}
namespace kelvrun::jobs {
class JobRegistry;
}
namespace kelvrun::hiscore {
enum class Kind : uint8_t;
struct HiscoreTable;
}  // namespace kelvrun::hiscore
namespace kelvrun::league {
struct League;
struct Profile;
}  // namespace kelvrun::league
namespace kelvrun::stats {
struct DrivingStats;
}
namespace kelvrun::menu_modern::analysis_data {
struct AnalysisData;
}
namespace kelvrun::screens::personal {
struct PersonalPage;
}
namespace kelvrun::screens::results {
struct ResultsPage;
}
namespace kelvrun::screens::sound {
struct SoundPage;
}

namespace kelvrun::front {

// The parts (game/part.hpp), each declared in a header of its own.
struct InstalledGame;
struct Prefs;
struct RaceRoad;
struct Backdrops;
struct MovieState;
struct StatsState;
struct Rankings;
struct LeaguePlay;
struct Recordings;
struct ClassicLook;
struct AttractDemo;
struct AudioOutputs;
struct HeadlessChoices;
struct MenuState;
struct Pointing;

// Records the Game's operations take or give.
struct Settings;
enum class GfxRow : uint8_t;
struct PreparedRace;
struct RaceEntryRace;
struct RaceEntryRecording;
using RaceEntry = std::variant<RaceEntryRace, RaceEntryRecording>;
struct LoadedRace;
struct SoundOutputs;
struct TrackInfo;
struct SoundInfo;

// The kind of the next race.
enum class GameKind : uint8_t { QuickRace, LeagueRace, TimeAttack, Knockout, Ghostmode };

// Menu sound event numbers.
namespace sound {
// A key handler's answer that the key makes no sound.
inline constexpr uint32_t NONE = 0;
inline constexpr uint32_t ESCAPE = 1;
inline constexpr uint32_t REQUESTER = 2;
inline constexpr uint32_t ARROW_LEFT = 4;
inline constexpr uint32_t ARROW_RIGHT = 5;
inline constexpr uint32_t CURSOR_UP = 7;
inline constexpr uint32_t CURSOR_DOWN = 8;
inline constexpr uint32_t CURSOR_END = 9;
inline constexpr uint32_t SELECT = 11;
inline constexpr uint32_t LIST_IN = 12;
inline constexpr uint32_t LIST_OUT = 13;
inline constexpr uint32_t SELECT_CONTROL = 14;
inline constexpr uint32_t SELECT_ERROR = 15;
inline constexpr uint32_t VOLUME_UP = 16;
inline constexpr uint32_t VOLUME_DOWN = 17;
inline constexpr uint32_t VOLUME_LIMIT = 18;
inline constexpr uint32_t SWITCH_ON = 19;
inline constexpr uint32_t SWITCH_OFF = 20;
inline constexpr uint32_t SWITCH_SAME = 21;
inline constexpr uint32_t SONG_UP = 22;
inline constexpr uint32_t SONG_UP_LIMIT = 23;
inline constexpr uint32_t SONG_DOWN = 24;
inline constexpr uint32_t SONG_DOWN_LIMIT = 25;
inline constexpr uint32_t COLUMN_LEFT = 26;
inline constexpr uint32_t COLUMN_RIGHT = 27;
inline constexpr uint32_t COLUMN_ERROR = 28;
inline constexpr uint32_t CONTROL_OK = 29;
inline constexpr uint32_t CONTROL_SWITCH = 30;
inline constexpr uint32_t CONTROL_ERROR = 31;
inline constexpr uint32_t LOCKED_CAR = 36;
inline constexpr uint32_t LOCKED_TRACK = 37;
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

// Classic menus that slide out before a change.
bool is_fade_screen(Screen s);
// Screens a 3D menu backdrop may run behind.
bool is_backdrop_screen(Screen s, bool modern);
// The race and pause screens.
bool is_race_screen(Screen s);

struct Game {
  // ---- the parts, never null ----
  Part<InstalledGame> installed;
  Part<Prefs> prefs;
  Part<RaceRoad> road;
  Part<Backdrops> backdrops;
  Part<MovieState> movies;
  Part<StatsState> statistics;
  Part<Rankings> rankings;
  Part<LeaguePlay> league_play;
  Part<Recordings> recordings;
  Part<screens::sound::SoundPage> sound_page;
  Part<screens::personal::PersonalPage> personal;
  Part<screens::results::ResultsPage> results_page;
  Part<ClassicLook> classic_look;
  Part<AttractDemo> attract_demo;
  Part<AudioOutputs> audio_out;
  Part<HeadlessChoices> headless;
  Part<MenuState> menu;
  Part<Pointing> pointing;
  Part<menu_modern::analysis_data::AnalysisData> analysis;  // the lap analysis

  // Screen state.
  Screen screen = Screen::Main;
  size_t cursor = 0;
  float screen_time = 0.0f;
  bool quit = false;
  double clock = 0.0;                 // s since the start
  float view_aspect = 16.0f / 10.0f;  // the last drawn frame's width / height
  float anim_time = 0.0f;             // s since the start
  bool club_seen = false;             // a race found the club egg (the credits show the other list)

  // One byte per track (1: opened by a season end); none when unread.
  std::optional<std::vector<uint8_t>> unlock_marks;
  // Tracks shown locked whatever the league opened (one flag per track; the
  // headless run's --locked): the open tracks end before the first of them.
  std::vector<uint8_t> locked_tracks;
  uint32_t menu_rng = 6552;  // the menu random generator's state

  GameKind kind = GameKind::QuickRace;
  // Every race is all computer drivers (--demo, or a headless results shot
  // without autopilot).
  bool demo_mode = false;

  std::vector<MenuSound> menu_sounds;
  std::optional<uint32_t> menu_sound;  // replaces the sound the dispatch would choose
  std::optional<BindCapture> bind_capture;
  std::optional<controls::Binding> last_input;     // last bindable mouse/joystick input
  std::optional<controls::PadIn> last_pad_button;  // last pad control
  std::optional<TextEntry> text_entry;             // the general text requester

  // ---- screen machine ----
  std::optional<PendingScreen> pending_screen;
  bool chord_held = false;              // CHORD_KEYS all held this frame
  uint32_t screen_rng = 0;              // the current screen's own generator
  uint32_t screen_seed = 0;             // 30 random bits drawn when the screen was entered
  Screen return_screen = Screen::Main;  // where a left loading screen goes back to
  size_t return_cursor = 0;
  bool has_audio = false;  // an audio output stream runs

  // ---- attract demo ----

  // ---- dialogs ----
  bool pad_last = false;  // the last input came from a gamepad

  // ---- pad rumble ----
  std::array<float, 2> rumble = {0.0f, 0.0f};  // low, high levels of this frame

  // ---- what the headless run sets ----

  // ---- typed cheats and sound outputs ----
  cheats::Cheats cheats;

  // ---- race set-up ----

  // The set-up of the current selections (menus, attract demo, headless
  // run); writes league_grid and, in a league race, the human's car into the
  // league.
  std::expected<PreparedRace, std::string> race_setup();
  // The set-up that replays a recording.
  std::expected<PreparedRace, std::string> recording_setup(kelv_data::qde::Qde qde);
  // The open track of that name (ASCII case ignored).
  std::expected<size_t, std::string> track_index(std::string_view name) const;

  // ---- frame ----
  // One frame: fades, chord, clocks, idle timer, glitch clock, display revert,
  // screen work, rumble and play time. dt in s, 0..0.1.
  void update(float dt, const HeldKeys& keys);
  // One window frame into target (depth: depth) at width x height pixels
  // (front/draw.cpp). The encoder may be submitted and replaced on the way;
  // the caller finishes and submits the last one and presents.
  void draw(kelvview::render::Gpu& gpu, gpu::CommandEncoder& encoder,
            const gpu::TextureView& target, const gpu::TextureView& depth, uint32_t width,
            uint32_t height);
  // Requests a change with the classic fade (never in the modern menus).
  void change_screen(Screen screen);
  // Switches now and runs the new screen's entry action.
  void set_screen(Screen screen, std::optional<size_t> cursor = std::nullopt);
  // Requests a change by the fade rule, with a cursor.
  void request_screen(Screen screen, std::optional<size_t> cursor);
  // Starts the next queued movie or leaves the movie screen.
  void next_movie();
  // The classic sprite slide phase, 0..256 (0 in the modern menus).
  uint32_t fade_phase() const;
  // How far a classic sprite slot stands from its home at the fade phase.
  std::pair<float, float> slide_offset(uint32_t set, uint32_t slot) const;
  // The value the classic dial needle moves to.
  float classic_cursor() const;
  // The modern dial's angle of item i on the current screen, rad.
  float dial_angle(size_t item) const;
  // Starts an attract demo: on a random candidate track, or on `track`.
  void start_attract(bool fixed, size_t track);
  // Leaves the demo or a race for the main menu; gives the HUD choices back.
  void back_to_menu(bool demo_ended);

  // ---- classic screens (front/classic) ----
  // Draws a classic element sliding or glitching; false when the caller must
  // draw the sprite plainly.
  bool draw_slide(kelvview::ui::Batch& batch, uint32_t set, uint32_t slot, std::string_view name,
                  uint32_t frame, float x, float y);
  // A menu sprite's frame at a slot, with the slide phase.
  void draw_menu_sprite(kelvview::ui::Batch& batch, uint32_t set, uint32_t slot,
                        std::string_view name, uint32_t frame);
  // A menu item: its roll frame when selected, else frame 0.
  void draw_menu_text(kelvview::ui::Batch& batch, uint32_t set, uint32_t slot,
                      std::string_view name, bool selected);
  // The dial of the current screen with the item under the cursor selected.
  void draw_race_menu(kelvview::ui::Batch& batch, std::span<const std::string_view> items);
  // The backdrop, vector art, dots, title, screen box and version text.
  void draw_menu_background(kelvview::ui::Batch& batch, uint32_t set,
                            std::pair<std::string_view, uint32_t> title,
                            std::pair<std::string_view, uint32_t> box);

  // ---- rankings ----
  // The rankings screen's table for its current choices.
  void load_rankings();
  // A hiscore table and its default table; the folder is hiscores_override
  // when set, else the HiScores folder.
  std::pair<hiscore::HiscoreTable, hiscore::HiscoreTable> load_hiscore_table(
      hiscore::Kind kind, std::string_view track_name, uint32_t laps, uint8_t difficulty) const;
  // The headless run's --hiscores and --player-name.
  void set_hiscores_dir(const std::filesystem::path& dir, std::optional<std::string> player_name);

  // ---- sound outputs ----
  void refresh_outputs();
  SoundOutputs sound_outputs() const;
  // The headless run's --sound-devices and --sound-device.
  void set_sound_devices(const std::vector<std::string>& names, std::optional<std::string> chosen);

  // Parts of the frame and of set_screen.
  void update_idle(float dt);
  void update_movie(float dt);
  // The movie's front frame into the atlas image "movie" (and the GPU atlas
  // when there is one) when its entry, frame or look changed since the last
  // upload or the upload went stale.
  void upload_movie_frame(kelvview::render::Gpu* gpu);
  void enter_screen(Screen target);
  void enter_rankings();

  // ---- start-up data of the installed game (Game::load) ----
  // The UI assets (the atlas is large: none until Game::load).
  std::shared_ptr<kelvview::ui::Ui> ui;
  // The lines the credits screens show: the other list while the key chord is
  // held or once a race found the club egg, when there is one.
  const std::vector<std::string>& shown_credits() const;

  // ---- pointer and replay viewer (front/pointer.cpp) ----
  // Places the pointer from window pixels on the race-style canvas of the
  // window; over a watched replay in the modern HUD it brings the transport
  // card up.
  void set_pointer(float x, float y, uint32_t window_w, uint32_t window_h);
  // Fills the rear-view mirror's view request from the running race, for a
  // window of window_w x window_h pixels showing the race canvas.
  void rear_view_mirror(kelvview::render::Frame& out, const kelvview::drive::Session& session,
                        const kelvview::ui::Canvas& canvas, uint32_t window_w,
                        uint32_t window_h) const;

  // ---- the road of a race (race_road.cpp, race_tick.cpp) ----
  // A race load runs: from the loading screen's start of the load until the
  // race is entered, the load fails or is cancelled (the loader is held).
  bool loading_race() const;
  // What the finish runs after the classification (the hiscores, the
  // statistics and the league result join here).
  void finish_hook();
  // Enters the finished race into the track's hiscore tables and saves them.
  void update_hiscores();
  // The demo recorder of a race entered with RecordRace on (none in a league
  // race or without a player).
  std::optional<kelv_sim::demo::QdeRecorder> demo_recorder(const RaceEntryRace& e,
                                                           const kelv_sim::session::Race& r);
  // Keeps the race's demo: written to save_demo_path, else held in
  // recorded_demo when the Demos folder is available.
  void save_replay();
  // The demo part of save_replay.
  void save_race_demo();
  // The replay part of save_replay: written into the Replays folder under a
  // name no kept replay has.
  void save_race_replay();
  // Folds the race's statistics run into the statistics and saves them;
  // `counted` counts the race and its place.
  void record_stats(bool counted);
  void sample_stats(float dt);

  // The loading branch of update: set-up, loader job, poll, READY, entering.
  void update_loading();
  // Ends a race load: "load: cancelled after {} ms", back to where it began.
  void cancel_load();
  // At exit, before the job registry joins its threads: a running race load
  // is told to stop at its next stage (it sends "cancelled" to nobody).
  void stop_jobs();
  // (stage 0..6, overall fraction), or (255, 0) with no load running.
  std::pair<uint8_t, float> load_progress() const;
  // Main thread, after update and before drawing: the race's upload slices
  // and the whole upload of a scene waiting for the renderer. Without a
  // renderer (headless operations that draw nothing) a scene counts as
  // uploaded at once.
  void prepare_render(kelvview::render::Gpu* gpu = nullptr);
  // ---- the renderer's scene ----
  // Makes the garage the renderer's scene and stands the hologram car on
  // its preview spot (menu_scene), taking the prefetched scene when the
  // prefetch job runs (waiting for it); "garage: {}" on standard error when
  // it cannot be built.
  void show_garage();
  void poll_garage(bool wait);
  // The prefetch step of the update: on the screens before the car screen,
  // in the Remaster mode with prefetch on, the garage is built on a worker.
  void prefetch_garage();
  void ensure_menu_drive(bool wait = true);
  void start_menu_drive();
  // Takes the menu drive job's result; true when the build failed (its
  // message printed) or the job ended without one.
  bool poll_menu_drive(bool wait);
  // The garage as the backdrop: shown when built, else its build started.
  void garage_backdrop(bool wait);
  // Starts the garage's build on a worker (garage_job).
  void start_garage_job();
  // One frame of the menu drive behind the modern menus' backdrop screens.
  void menu_drive_step(float dt);
  // F9: Classic and Remaster swap (also in the graphics page's working copy);
  // the graphics and in-race picture pages go back to their first row (the
  // menu drive's build starts when the modern menus now show a
  // backdrop screen); the settings are saved.
  void toggle_graphics_mode();
  // Synchronous starts of the headless run: set-up, load and enter at once.
  std::expected<void, std::string> start_race();
  std::expected<void, std::string> start_recording_race(kelv_data::qde::Qde qde);
  // Makes the loaded race the race in play; `live` when the load ran behind
  // the loading screen.
  void enter_race(RaceEntry entry, LoadedRace loaded, bool live);
  // One frame of the race screen.
  void race_tick(float dt, const HeldKeys& keys);
  jobs::JobRegistry& jobs_in_use();
  void load_failed(const std::string& message);
  std::expected<void, std::string> start_prepared(std::expected<PreparedRace, std::string> p);
  void update_map_zoom(float dt);
  // The camera keys of a race frame; a changed camera of a driven race is
  // kept as the CameraStart setting (written at the next frame).
  void camera_keys_step(const controls::TaskInput& in, bool transport);
  // The pointer is on the replay viewer's card or drags one of its parts.
  bool pointer_on_card() const;
  void eggs_step(float dt);
  void finish_step(float dt);
  // The watched recording (front/race_playback.cpp): the viewer runs the race
  // with the remaster look and the modern HUD (transport mode); otherwise the
  // race runs and its cars are placed from the file.
  bool transport_mode() const;
  void playback_frame(float dt, const HeldKeys& keys);
  void demo_play_step();
  // The race dropped, back to the recordings screen.
  void end_of_play();
  // The headless run's --playback words applied to the viewer of a watched
  // recording: "at=S" (seconds after GO), "paused", "rate=R", "tele",
  // "idle", "ended", "cam=NAME", "hold=-1|1", "ptr=X:Y", "press".
  struct PlaybackWords {
    std::vector<controls::KeyCode> keys;             // to hold
    std::optional<std::array<uint32_t, 2>> pointer;  // window px
    bool press = false;
  };
  std::expected<PlaybackWords, std::string> apply_playback_words(std::string_view text);
  // The player's car's rumble levels of this frame, after the countdown.
  void rumble_step(float dt, size_t car);
  // The race's ghost lap, track records and the viewed car's HUD messages
  // (race_records.cpp); the messages go to the race view's session.
  void ghost_lap_step(float dt);
  void track_records_step();
  void hud_messages_step(float dt);
  void publish_hud_state();

  // ---- after a race (keep.cpp, race_exit.cpp) ----
  // Applies the finished league race to the league in play and saves it.
  void apply_league_race();
  // Writes the league in play's file and league.cfg (after the save on the
  // worker, when one is running).
  void save_league();
  // The finished race's league save: a copy of the league in play is written
  // on a worker thread (its file, then league.cfg, with save_league's
  // messages), so the race tick does not wait for the disk.
  void save_league_later();
  // Waits for the league save on the worker, when one is running. Whatever
  // saves a league or reads or changes the League folder calls it first.
  void finish_league_save();
  // A copy of the demo the race is recording so far becomes recorded_demo
  // (the results screen offers to save it), proposed under `name` when one
  // is given; nothing without a race recording a demo.
  void keep_recorded_demo(std::optional<std::string> name);
  // Forces the season outcome of number 1..7 (and queues its movie); any
  // other number clears the forced outcome.
  void force_season_end(uint32_t number);
  // The pause menu's two ways out: the race starts again in place, or it is
  // left (its replay saved) for the recordings screen or the main menu.
  void restart_race();
  void exit_race();

  // The whole starting state from an installed game folder (used unchecked).
  // Never fails and prints nothing: what is missing leaves its table empty or
  // takes its built-in default. Main thread, before the window exists.
  static Game load(std::filesystem::path game_dir);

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

  // ---- input dispatch, menu actions, text entry (front/input.cpp and the
  // menu_*.cpp pages) ----
  std::optional<controls::KeyCode> last_key;  // the key the last menu action ran for

  // One key press, click or pad poll from the window shell.
  void on_key(controls::KeyCode key);
  void on_click(controls::KeyCode key);
  void poll_input();
  void poll_input(std::chrono::steady_clock::time_point now);  // the pads read at `now`
  void race_confirm();
  bool race_confirm_cut();
  // Removes a demo from the list (and its file when the game keeps its data).
  void delete_demo(size_t index);
  // The meaning of every menu key (the dispatch of the screens' pages).
  void menu_action(controls::KeyCode key);
  void change_screen_to(Screen s, std::optional<size_t> at) { request_screen(s, at); }
  void change_screen_at(Screen s, size_t at) { request_screen(s, at); }
  bool car_allowed_in_league() const;
  // Pages.
  void switch_pause_tab(bool next);
  void apply_display(bool leave);
  void leave_display_page();
  void graphics_page_key(controls::KeyCode key);
  void option_page_key(controls::KeyCode key);
  void controls_page_key(controls::KeyCode key);
  void sound_page_key(controls::KeyCode key);
  void songs_key(controls::KeyCode key);
  std::pair<uint32_t, bool> step_track_song(bool down);
  void step_sound_output(bool previous);
  void rankings_key(controls::KeyCode key);
  void continue_league();
  void close_league_round();
  // Text entry.
  void type_text(std::string_view text);
  void name_entry_key(controls::KeyCode key);
  void edit_text(controls::KeyCode key);
  void open_text_entry(uint8_t mode);
  std::string* entry_text(uint8_t mode);
  // League glue.
  void load_leagues();
  void use_leagues_dir(const std::filesystem::path& dir);
  void new_league(std::string_view name);
  void delete_league(size_t index);
  void reset_league_name();
  std::string random_league_name();
  std::optional<std::filesystem::path> leagues_dir() const;
  // Recordings.
  void scan_recordings();
  uint32_t select_recording();
  // Per-frame menu animations (steps 8 and 10 of the update).
  void update_menu_anims(float dt, const HeldKeys& keys);
  void update_gauges(float dt);
  void start_capture(size_t task, BindCapture::Mode mode);
  // Screen pages of the menu action.
  void modern_sound_key(controls::KeyCode key);
  void modern_personal_key(controls::KeyCode key);
  void modern_results_key(controls::KeyCode key);
  void pause_sound_key(controls::KeyCode key);
  void classic_personal_key(controls::KeyCode key);
  void statistics_key(controls::KeyCode key);
  void leave_results();
  void league_table_key(controls::KeyCode key);
  void league_load_key(controls::KeyCode key);
  void recordings_key(controls::KeyCode key);
  std::optional<std::filesystem::path> demos_dir_in_use() const;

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
  Unlocks league_unlocked() const;  // unlocked() before the locked-track marks
  void clamp_to_unlocked();
  void step_track(int64_t step);
  void car_row_step(bool right);
};

// The locked-track marks of a comma list of track names: pieces "none" are
// dropped; a track is marked when its name equals a piece ignoring ASCII case.
std::vector<uint8_t> locked_track_marks(const std::vector<TrackInfo>& tracks,
                                        std::string_view names);
// The player's place in a new league: the name's first 15 characters, the
// selected car in every division, the settings' colours.
league::Profile player_place(const Game& game);
// The file names (stems) of the leagues, in list order.
std::vector<std::string> league_file_names(const std::vector<league::League>& leagues);

// The positions, counted from `first`, of the sound table entries whose
// names start with the bytes "Honker" (case-sensitive), in table order.
std::vector<uint64_t> horn_slots(std::span<const SoundInfo> sounds, uint64_t first);
// Typed text outside the requesters: on the pause screen it feeds the cheat
// words; a cheat switched prints "cheat {} {}" and honks.
void type_char(Game& game, std::string_view text);

// Installs a copy of a driving-statistics record and shows page min(page, 3).
void clone_stats_record(Game& g, const stats::DrivingStats& record, uint32_t page);

}  // namespace kelvrun::front
