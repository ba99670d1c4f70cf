#pragma once
// The replay viewer's state while the race view plays a recording, and its
// constants. The transport keys (transport_keys.hpp) read and write it once a
// frame on the main thread; the viewer itself adds what it draws and plays.
//
// Times are file times of the recording in milliseconds: 6000 at the start
// signal, 0 at the start of the file.

#include <cstdint>
#include <vector>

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
  TARGET_PREV_LAP = 0,
  TARGET_REWIND = 1,
  TARGET_PLAY = 2,
  TARGET_FORWARD = 3,
  TARGET_NEXT_LAP = 4,
  TARGET_SPEED = 5,
  TARGET_CAMERA = 6,
  TARGET_TELEMETRY = 7,
  TARGET_TIME_BAR = 8,
  TARGET_DIAGRAM = 9,
  TARGET_END_CHOICE = 10,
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

struct Playback {
  std::vector<double> lap_marks;  // file times at which the player's laps begin, first 6000
  double length = 0.0;            // ms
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
};

}  // namespace kelvrun::playback
