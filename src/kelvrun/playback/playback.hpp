#pragma once
// The replay viewer's state while the race view plays a recording, and its
// constants. The transport keys (transport_keys.hpp) read and write it once a
// frame on the main thread; the viewer itself adds what it draws and plays.
//
// Times are file times of the recording in milliseconds: 6000 at the start
// signal, 0 at the start of the file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelv_data::qde {
struct Qde;
}
namespace kelv_sim::race {
struct TrackAnalysis;
}

namespace kelvrun::playback {

/// Playback speeds the speed index selects.
inline constexpr double RATES[] = {0.25, 0.5, 1.0, 2.0, 4.0};
/// The speed index of normal speed.
inline constexpr uint32_t NORMAL = 2;
/// Speed while Rewind or Forward is held.
inline constexpr double HOLD_RATE = 4.0;
/// Seconds the transport card stays after the last input.
inline constexpr float SHOW_FOR = 3.2f;
/// A hold of Rewind or Forward shorter than this (s) is a tap.
inline constexpr float TAP_MAX = 0.22f;
/// The jump of a tap (ms).
inline constexpr double TAP_SKIP = 5000.0;
/// PrevLap within this of a lap's start (ms) goes to the lap before.
inline constexpr double LAP_BACK_MS = 1500.0;
/// The file time of the green light (ms).
inline constexpr double GO_MS = 6000.0;
/// The spacing of the keyframes (ms of file time) while they fit the budget.
inline constexpr double KEY_MS = 500.0;
/// The most the keyframes may hold (bytes); past it every other one is
/// dropped and the spacing doubles.
inline constexpr size_t KEYFRAME_BUDGET = size_t(256) << 20;
/// The longest simulation sub-step of the viewer (s), and the shortest cut
/// near the end of the recording.
inline constexpr double STEP_S = 1.0 / 30.0;
inline constexpr double MIN_STEP_S = 0.0001;
/// Samples of the speed trace the telemetry diagram draws.
inline constexpr size_t TRACE_POINTS = 354;
/// The card's fade and the diagram's unfold ease at this rate (1/s).
inline constexpr float EASE = 12.0f;

// The transport actions, in order.
enum class TransportAction : uint8_t {
  PlayPause,
  Rewind,
  Forward,
  PrevLap,
  NextLap,
  Faster,
  Slower,
  Telemetry,
  Restart,
  Confirm,
  CycleSpeed,
  NextCamera,
};
inline constexpr size_t TRANSPORT_ACTIONS = 12;

// A set of transport actions (one bit each).
struct ActionSet {
  uint16_t bits = 0;
  bool has(TransportAction a) const { return bits >> uint8_t(a) & 1u; }
  void add(TransportAction a) { bits |= uint16_t(1u << uint8_t(a)); }
  bool empty() const { return bits == 0; }
  bool operator==(const ActionSet&) const = default;
};

// The clickable targets of the transport card.
enum Target : int64_t {
  TargetPrevLap = 0,
  TargetRewind = 1,
  TargetPlay = 2,
  TargetForward = 3,
  TargetNextLap = 4,
  TargetSpeed = 5,
  TargetCamera = 6,
  TargetTelemetry = 7,
  TargetTimeBar = 8,
  TargetDiagram = 9,
  TargetEndChoice = 10,
};
inline constexpr int64_t NO_TARGET = -1;

// One target: id, value (an end-choice pill: 0 watch again, 1 back to the
// list) and its rectangle in the card's canvas units.
struct HitTarget {
  int64_t id = NO_TARGET, value = 0;
  float x = 0, y = 0, width = 0, height = 0;
};

// The pointer over the card's canvas.
struct Pointer {
  bool present = false;
  float x = 0, y = 0;
};

// A race snapshot as the viewer keeps it: opaque, with the memory it holds.
struct Snapshot {
  virtual ~Snapshot() = default;
  virtual size_t bytes() const = 0;
};

// One keyframe: the race at a file time.
struct Keyframe {
  double time = 0.0;                         // ms
  std::shared_ptr<const Snapshot> snapshot;  // shared by copies of the viewer, never changed
};

// The race the viewer plays: the simulation with its view, seen through the
// few calls the viewer makes, so that a scripted race can stand in for it.
class ReplayRace {
 public:
  virtual ~ReplayRace() = default;
  // The race's file time (ms): 6000 at the green light, 6000 minus the
  // countdown left before it.
  virtual double clock() const = 0;
  virtual std::unique_ptr<Snapshot> snapshot() const = 0;
  // Puts the race back exactly into a snapshot this race took.
  virtual void restore(const Snapshot& snap) = 0;
  // Advances the simulation by s seconds; with the view its effects and
  // camera follow.
  virtual void advance(double s, bool with_view) = 0;
  // Places the recorded cars at the recording's poses for the race's clock,
  // after a sub-step of s seconds.
  virtual void place_recorded(double s) = 0;
  // Only the camera moves.
  virtual void camera_tick(float dt) = 0;
  // Clears particles, skid marks and light walls.
  virtual void reset_effects() = 0;
};

// The fastest point of the speed trace.
struct TopMark {
  uint32_t kmh = 0;
  double time = 0.0;  // ms
  bool operator==(const TopMark&) const = default;
};

struct Playback {
  std::vector<double> lap_marks;   // file times at which the player's laps begin, first 6000
  double length = 0.0;             // ms: the last record's time, 0 without records
  std::optional<double> finish;    // ms: the recorded player's finish
  std::optional<size_t> best_lap;  // index into lap_marks
  std::optional<TopMark> top_mark;
  std::vector<float> trace;         // km/h at TRACE_POINTS equal steps; empty until needed
  std::vector<Keyframe> keyframes;  // rising times, each at least key_ms after the last
  double key_ms = KEY_MS;           // doubles each time the keyframes are thinned
  size_t keyframe_budget = KEYFRAME_BUDGET;
  size_t keyframe_bytes = 0;
  float card_alpha = 1.0f;  // 0..1, eased
  float unfold = 0.0f;      // 0..1: how far the diagram is open, eased
  bool playing = true;
  uint32_t speed = NORMAL;  // index into RATES
  bool telemetry = false;
  bool camera_request = false;  // the race tick switches to the next camera
  bool end_choice = false;      // the end of the recording shows its choice
  uint32_t choice = 0;          // 0 watch again, 1 back to the list
  bool leave = false;           // back to the list asked for
  float card_timer = SHOW_FOR;  // s the card stays
  int32_t scrub = 0;            // -1, 0, +1
  float hold_time = 0.0f;       // s Rewind or Forward has been held
  double hold_start = 0.0;      // file time where the hold began
  ActionSet previous;           // last frame's actions
  Pointer last_pointer;
  bool button_was = false;  // the left button last frame
  int64_t hover = NO_TARGET, hover_value = 0;
  int64_t pressed = NO_TARGET, pressed_value = 0;
  bool drag = false;
  bool preview = false;
  double preview_time = 0.0;  // ms, drawn by the overlay

  // The viewer (playback/viewer.cpp). `slot` is the recorded player's
  // position in the records' car lists.

  // The viewer of a recording: its end, and with the track's shape the
  // recorded player's lap starts, finish and best lap.
  static Playback open(const kelv_data::qde::Qde& demo, const kelv_sim::race::TrackAnalysis* track);
  // One frame of dt seconds: a keyframe when due, the trace when the
  // diagram or a marker needs it, then a seek, a step or the camera alone.
  // True when the frame sought (the caller resets the camera).
  bool update(ReplayRace& race, const kelv_data::qde::Qde& demo, size_t slot, float dt,
              std::optional<double> seek_to);
  // Advances the race by s seconds of file time in sub-steps of at most
  // STEP_S, placing the recorded car after each; the clock after it.
  double step(ReplayRace& race, double s, bool with_view);
  // Jumps to file time t (clamped to 0..length).
  void seek(ReplayRace& race, double t);
  // Fills the trace and the top mark once.
  void build_trace(const kelv_data::qde::Qde& demo, size_t slot);
  // A keyframe of the race when due.
  void keyframe_if_due(ReplayRace& race);
  // Fades the card and unfolds the diagram (after update).
  void ease_card(float dt);
};

}  // namespace kelvrun::playback
