#pragma once
// Gamepads: the gamepad service the controls read (an interface with an SDL2
// GameController implementation and a fake for tests and headless runs), and
// what the controls make of it each frame (Controls::poll, car_input and the
// rest are defined in pads.cpp).
//
// Service conventions: axis values -1..1 with y positive up; LeftZ always 0
// on the SDL service (a GameController has no such axis); LeftTrigger2 and
// RightTrigger2 are analog buttons 0..1 that also report presses. Pad ids are
// the service's own (stable while a pad stays connected).
//
// Rumble: an effect is built for a set of pads from one base effect (strong
// or weak motor, 16-bit magnitude, a play length in 50 ms ticks) and plays at
// a gain the game sets each frame. Dropping the effect stops and releases it.
//
// Threads: main thread only, inside the event loop.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelvrun/controls/controls.hpp"

namespace kelvrun::controls {

enum class PadAxis : uint8_t { LeftStickX, LeftStickY, LeftZ, RightStickX, RightStickY };

struct PadInfo {
  uint32_t id = 0;
  std::string name;                // the mapping's name when known, else the system's
  std::optional<uint16_t> vendor;  // USB vendor id when known
  bool rumble = false;             // supports force feedback
};

struct PadEvent {
  enum class Kind : uint8_t { Pressed, Released, ButtonValue, Axis, Connected, Disconnected };
  Kind kind;
  uint32_t pad = 0;
  std::optional<PadButton> button{};  // button events; none for a button the service cannot name
  PadAxis axis = PadAxis::LeftStickX;
  float value = 0.0f;  // ButtonValue 0..1, Axis -1..1
};

enum class RumbleKind : uint8_t { Strong, Weak };

class RumbleEffect {
 public:
  virtual ~RumbleEffect() = default;  // stops and releases the effect
  virtual std::expected<void, std::string> start() = 0;
  virtual void set_gain(float gain) = 0;  // clamped to 0 or more
};

class PadService {
 public:
  virtual ~PadService() = default;
  virtual std::vector<PadInfo> pads() = 0;
  virtual std::optional<PadEvent> next_event() = 0;
  virtual float axis(uint32_t pad, PadAxis axis) = 0;
  virtual std::optional<float> button_value(uint32_t pad, PadButton button) = 0;
  // An effect repeating for as long as it lives, at gain 0.
  virtual std::expected<std::unique_ptr<RumbleEffect>, std::string> build_rumble(
      const std::vector<uint32_t>& pads, RumbleKind kind, uint16_t magnitude, uint32_t ticks) = 0;
};

struct PadContext {
  std::unique_ptr<PadService> service;
};
struct PadEffect {
  std::unique_ptr<RumbleEffect> effect;
};

// The SDL2 GameController service; the SDL error text when it cannot start.
std::expected<std::unique_ptr<PadService>, std::string> open_sdl_pads();

// PlayStation for vendor 0x054C or a name (ASCII lower case) holding
// "playstation", "dualshock", "dualsense", "ps3", "ps4", "ps5" or
// "wireless controller"; otherwise Xbox.
PadFamily pad_family(const PadInfo& pad);

// The right stick of the pad pushed furthest (a later pad wins ties), after
// the stick dead zone: x right, y up, each -1..1; (0, 0) without pads.
std::array<float, 2> right_stick(Controls& c);

/// A rumble level change of this much or less is not sent (unless it is a
/// change to or from exactly 0).
inline constexpr float RUMBLE_STEP = 0.02f;
// Sends the race's strong and weak rumble levels as the two effects' gains
// (each clamped to 0..1) when the controls hold exactly two effects and a
// level moved by more than RUMBLE_STEP or went to or from exactly 0;
// remembers what it sent.
void send_rumble(Controls& c, float strong, float weak);

}  // namespace kelvrun::controls
