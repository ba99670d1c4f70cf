#pragma once
// The race in play (Game::race) and its classification.
//
// Owned by the Game on the main thread from Game::enter_race until the next
// race or the way back to the menu; the race tick steps it once a frame. The
// results screen reads it after the finish (it is no longer ticked then).
// Units: seconds for timers, milliseconds for race times.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kelv-sim/demo.hpp"
#include "kelv-sim/session.hpp"
#include "kelv-sim/sheet.hpp"
#include "kelvrun/front/race_setup.hpp"
#include "kelvview/drive/session.hpp"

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

struct RaceInPlay {
  // The race view's drive session, which owns the race.
  kelvview::drive::Session session;
  uint8_t play_kind = 0;  // 1 while a recording is watched
  size_t demo_slot = 0;
  size_t track = 0;                 // index into the track table
  std::vector<std::string> labels;  // per car: the name the HUD shows
  std::optional<HudMessage> message;
  std::optional<float> finish_timer;  // s since the player finished or was knocked out
  float map_zoom = 250.0f;            // m
  bool knockout = false;
  std::optional<uint32_t> league_division;
  std::optional<kelv_sim::demo::QdeRecorder> qde_recorder;  // the race recorded as a demo
};

// A finished race's demo waiting for the player to name and save it.
struct RecordedDemo {
  kelv_data::qde::Qde qde;
  std::optional<std::string> name;  // while typed
  uint8_t choice = 0;               // the dialog's choice, 0 Yes
};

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

// The label of the player's car: "{name} ({team})", or the name alone.
std::string player_label(std::string_view name, std::string_view team);

}  // namespace kelvrun::front
