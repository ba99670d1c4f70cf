#pragma once
// The race in play (Game::race) and its classification.
//
// Owned by the Game on the main thread from Game::enter_race until the next
// race or the way back to the menu; the race tick steps it once a frame. The
// results screen reads it after the finish (it is no longer ticked then).
// Units: seconds for timers, milliseconds for race times.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelv-sim/demo.hpp"
#include "kelv-sim/ghost.hpp"
#include "kelv-sim/replay.hpp"
#include "kelv-sim/session.hpp"
#include "kelv-sim/sheet.hpp"
#include "kelvrun/game/race_setup.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvrun/league/league.hpp"
#include "kelvrun/playback/demo.hpp"
#include "kelvview/drive/session.hpp"
#include "kelvview/race_audio/race_audio.hpp"

namespace kelvview::probes {
struct ProbeInput;
}

namespace kelvrun::front {

enum class GameKind : uint8_t;

// Seconds after the player's car finished (strictly more) before the
// results open.
inline constexpr float RESULTS_AFTER_S = 12.0f;
// Seconds a HUD message shows.
inline constexpr float MESSAGE_S = 4.0f;
// Points by place, first to eighth.
inline constexpr std::array<uint32_t, 8> POINTS = {12, 10, 8, 6, 4, 3, 2, 1};

// A HUD message with its seconds left.
struct HudMessage {
  std::string text;
  float seconds = MESSAGE_S;
};

using CameraMode = kelvview::drive::CamMode;

// The lap time message of the viewed car.
struct LapMessage {
  float seconds = 0;
  uint32_t time_ms = 0;
  bool best = false;
  std::optional<int64_t> delta;  // ms against the car's own best lap
  bool operator==(const LapMessage&) const = default;
};
// The checkpoint split message: the checkpoint's number in the race (4 per
// lap, from 5), and the time since the lap's start.
struct SplitMessage {
  uint64_t number = 0;
  float seconds = 0;
  uint32_t time_ms = 0;
  bool operator==(const SplitMessage&) const = default;
};
// The sector message: sector 1 or 2 of the lap with its delta to the own best.
struct SectorMessage {
  float seconds = 0;
  uint32_t sector = 0;
  int64_t delta = 0;
  bool operator==(const SectorMessage&) const = default;
};

struct RaceInPlay {
  // The race view's drive session, which owns the race.
  kelvview::drive::Session session;
  uint8_t play_kind = 0;  // 1 while a recording is watched
  size_t demo_slot = 0;
  std::optional<kelv_data::qde::Qde> demo;                          // the recording watched
  std::optional<kelvrun::playback::demo::DemoPlayback> ghost_demo;  // the recording raced against
  bool end_shown = false;           // the end of the recording was announced
  size_t track = 0;                 // index into the track table
  std::vector<std::string> labels;  // per car: the name the HUD shows
  std::optional<HudMessage> message;
  std::optional<float> finish_timer;  // s since the player finished or was knocked out
  float map_zoom = 250.0f;            // m
  // The race clock (ms) the demo races' camera cuts last looked at; below 0
  // before the first frame, so that a demo race starts with its cut.
  double demo_cut_clock = -1.0;
  bool knockout = false;
  std::optional<uint32_t> league_division;
  std::optional<kelv_sim::demo::QdeRecorder> qde_recorder;  // the race recorded as a demo
  // The finish wrote the demo to Game::save_demo_path, the replay to
  // Game::save_replay_path.
  bool demo_written = false, replay_written = false;
  // The race's samples from the loader, until the audio installs them.
  std::optional<kelvview::race_audio::RacePreload> sounds;

  // A recorded race re-run one stored frame per displayed frame (the
  // benchmark run): the replay and the next frame to apply.
  struct Rerun {
    kelv_sim::replay::Replay replay;
    size_t next = 0;
  };
  std::optional<Rerun> rerun;
  // The race recorded as a replay, with the respawn and timeline cut its
  // next frame carries.
  std::optional<kelv_sim::replay::Replay> replay_recorder;
  std::optional<size_t> pending_respawn;
  bool cut_mark = false;

  // The ghost lap raced against and the player's lap being recorded (present
  // exactly when a ghost is wanted); laps already handed to the recorder.
  std::optional<kelv_sim::ghost::Ghost> ghost;
  std::optional<kelv_sim::ghost::GhostRecorder> ghost_recorder;
  uint32_t ghost_laps = 0;

  // The track's lap and race records, improved during the race.
  hiscore::TrackRecords records;
  uint32_t records_laps = 0;
  bool race_offered = false;

  // The viewed car's timed HUD messages and their comparisons.
  uint32_t seen_lap = 1;
  std::optional<std::pair<uint32_t, uint32_t>> last_checkpoint;  // number, race ms
  std::optional<LapMessage> lap_message;
  std::optional<SplitMessage> split_message;
  std::optional<SectorMessage> sector_message;
  hiscore::SplitDeltas deltas;
};

// A finished race's demo waiting for the player to name and save it.
struct RecordedDemo {
  kelv_data::qde::Qde qde;
  std::optional<std::string> name;  // while typed
  uint8_t choice = 0;               // the dialog's choice, 0 Yes
};

// The menu drive behind the modern menus: its race view, the car index it was
// made for and the hologram road lines of its track.
struct MenuDriveRun {
  kelvview::drive::Session session;
  size_t car = 0;
  std::vector<kelvview::mesh::Vertex> road;
};

// The TrackName of the menu drive's track (ASCII case ignored). A game
// without it shows the garage behind the menus.
inline constexpr std::string_view MENU_DRIVE_TRACK = "Skyline";

// What the garage job sends: the scene with its light probe input (none when
// the garage's collision world does not load), or the build's message.
struct GarageBuilt {
  std::shared_ptr<const kelvview::scene::Scene> scene;
  std::shared_ptr<const kelvview::probes::ProbeInput> probes;
};
using GarageResult = std::expected<GarageBuilt, std::string>;

// What the menu drive's build job sends: the drive's scene for the car it was
// built for and, when a new drive was asked for, the drive warmed up.
struct MenuDriveBuilt {
  size_t car = 0;
  std::shared_ptr<const kelvview::scene::Scene> scene;
  std::optional<MenuDriveRun> run;
};
using MenuDriveResult = std::expected<MenuDriveBuilt, std::string>;

// Eight empty recording slots.
std::array<kelv_data::qde::QdeSlot, kelv_data::qde::SLOT_COUNT> blank_qde_slots();

// One row of the classification, in race order.
struct ClassRow {
  std::optional<uint32_t> time;  // ms
  size_t car = 0;                // index in the race
  uint32_t points = 0;
  std::optional<uint32_t> best_lap;  // ms
  bool operator==(const ClassRow&) const = default;
};

// The classification: race order; quick and league races give running cars
// their projected times, the other kinds only finish times.
std::vector<ClassRow> classify(const kelv_sim::session::Race& race, GameKind kind);

// The camera of a start-camera setting ("Chase", "Far chase", "In-car",
// "Bumper", "TV"); TV only on a track with TV camera stations.
CameraMode start_camera(std::string_view setting, bool has_tv);

// The followed car's checkpoint event and lap count as seen; the lap, split
// and sector messages cleared.
void note_viewed_car(RaceInPlay& play);
// After the followed car changed: note_viewed_car, and the split deltas and
// the finish timer cleared.
void switch_viewed_car(RaceInPlay& play);

// The computer drivers' names of a grid for a replay: an empty text for each
// human-driven car.
std::vector<std::string> driver_names(const kelv_sim::session::Race& race);

// A folder joined with a plain file name.
std::filesystem::path join_path(const std::filesystem::path& folder, std::string name);

// A file in `folder` named stem + ext that no file takes yet: the stem, then
// stem-2, stem-3, ...
std::filesystem::path free_file_name(const std::filesystem::path& folder, std::string_view stem,
                                     std::string_view ext);

// For each grid pair (league place, car index), in grid order, whose car is
// in the race order: (league place, finishing place from 1).
std::vector<league::PlaceValue> league_places(std::span<const std::pair<size_t, size_t>> grid,
                                              std::span<const size_t> order);

// The season outcome and its movie of a season-end number 1..7; none for
// any other number.
std::optional<std::pair<league::LeagueOutcome, uint32_t>> season_end(uint32_t number);

// The camera keys of one race frame.
struct CameraKeys {
  bool camera_view = false, cycle = false, change = false, in_car = false, out_car = false;
};
// ChangeCamera: Chase, FarChase, InCar, Bumper and back to Chase; in the
// replay viewer Bumper goes on to TV where the track has TV stations. Goal
// and TV go to Chase.
CameraMode change_camera(CameraMode m, bool has_tv, bool transport);
// The camera after the frame's camera keys, each acting on what the one
// before left: CameraView, Goal with CyclePlayers, ChangeCamera, InCarView,
// OutCarView.
CameraMode camera_after_keys(CameraMode m, const CameraKeys& keys, bool has_tv, bool transport,
                             bool remaster);
// The CameraStart value of a camera (TV is 4); none for Goal.
std::optional<size_t> stored_camera(CameraMode m);
// CyclePlayers: the next car followed and noted (note_viewed_car).
void follow_next_car(RaceInPlay& play);

// The replay viewer's label of a camera: "CHASE", "FAR", "IN-CAR", "BUMPER",
// "GOAL", "TV".
std::string_view camera_label(CameraMode mode);

// The label of the player's car: "{name} ({team})", or the name alone.
std::string player_label(std::string_view name, std::string_view team);

}  // namespace kelvrun::front
