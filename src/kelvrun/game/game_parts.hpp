#pragma once
// Small records the Game holds: the pending screen change, the dialogs the
// update reads, the attract demo's snapshot and the sound outputs. Kept apart from game.hpp so the record itself stays a list of
// fields.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kelvrun/controls/controls.hpp"
#include "kelvrun/game/settings.hpp"
#include "kelvrun/screen.hpp"

namespace kelvrun::front {

// The physical keys held down this frame, kept by the window shell.
using HeldKeys = std::set<controls::KeyCode>;

// The three keys that show the alternative credits while held together.
inline constexpr std::array<controls::KeyCode, 3> CHORD_KEYS = {
    controls::KeyCode::ControlLeft, controls::KeyCode::ShiftLeft, controls::KeyCode::KeyC};

// A screen change waiting for its fade.
struct PendingScreen {
  Screen target = Screen::Main;
  std::optional<size_t> cursor;  // the item to put the cursor on in the new screen
  float fade_ms = 0.0f;          // fade left, ms
  bool operator==(const PendingScreen&) const = default;
};

// The display values a display change can take back.
struct DisplaySettings {
  size_t monitor = 0;
  bool fullscreen = false;
  bool wide = true;
  Resolution resolution = {1280, 720};
  bool vsync = false;

  static DisplaySettings of(const Settings& s) {
    return {s.monitor, s.fullscreen, s.wide, s.resolution, s.vsync};
  }
  void put(Settings& s) const {
    s.monitor = monitor, s.fullscreen = fullscreen, s.wide = wide, s.resolution = resolution,
    s.vsync = vsync;
  }
  bool operator==(const DisplaySettings&) const = default;
};

// The "Keep these settings?" question after a display change.
struct DisplayRevert {
  // Seconds the question waits before the old display values come back.
  static constexpr float KEEP_SECONDS = 15.0f;
  enum class State : uint8_t { Open, OpenLeave, Closed };
  State state = State::Closed;
  uint8_t choice = 1;  // 0 Keep, 1 Revert
  DisplaySettings before;
  float seconds_left = 0.0f;

  bool open() const { return state != State::Closed; }
};

// The requester's open text entry: which text and the text when it opened
// (given back on cancel). Modes: 0 driver name, 1 team tag, 2 league name,
// 3..12 chat keys 0..9.
struct TextEntry {
  uint8_t mode = 0;
  std::string saved;
};

// What the attract demo overrides and gives back.
struct AttractSnapshot {
  HudChoices hud;
  uint8_t kind = 0;  // GameKind
};

// Idle seconds on the main menu that start the attract demo.
inline constexpr float ATTRACT_IDLE_S = 120.0f;
// The idle limit after a demo that ran to its end.
inline constexpr float ATTRACT_REARM_S = 10.0f;
// Laps of the attract demo's race.
inline constexpr uint32_t ATTRACT_LAPS = 25;

// One audio output device: its identity (what SoundDevice keeps) and label.
struct OutputDevice {
  std::string name;
  std::string label;
  bool operator==(const OutputDevice&) const = default;
};

}  // namespace kelvrun::front
