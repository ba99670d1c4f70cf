#pragma once
// The pad's rumble: what the player's car feels turned into the two levels
// of a gamepad's rumble, low (thumps: hits and hard landings; the rough
// surface) and high (the surface buzz, a pulsing kerb rattle, wheelspin,
// locked brakes). The race tick updates it once a frame after the countdown;
// the Game zeroes it on frames without a driven race. Seconds, m/s.

#include <array>
#include <utility>

namespace kelvrun::controls {

inline constexpr float RUMBLE_FULL_AT = 16.7f;        // m/s: the surface rumble is at full strength
inline constexpr float RUMBLE_SURFACE_LOW = 0.6f;     // roughness to the low channel
inline constexpr float RUMBLE_SURFACE_HIGH = 0.8f;    // roughness to the high channel
inline constexpr float RUMBLE_KERB = 0.35f;           // kerb rattle, high channel
inline constexpr float RUMBLE_KERB_HZ_PER_MS = 0.9f;  // its pulse rate per m/s of speed
inline constexpr float RUMBLE_WHEELSPIN = 0.3f;
inline constexpr float RUMBLE_LOCKED = 0.2f;
inline constexpr float RUMBLE_HIT_FULL = 15.0f;   // m/s closing speed of a full thump
inline constexpr float RUMBLE_HIT_DECAY = 0.25f;  // s a full thump takes to die away
inline constexpr float RUMBLE_AIR_MIN = 0.3f;     // s in the air before a landing thumps
inline constexpr float RUMBLE_LANDING = 0.4f;

// One frame of the player's car.
struct RumbleInput {
  std::array<bool, 4> contact{};     // the wheel touches a surface
  std::array<float, 4> roughness{};  // of the surface under it
  std::array<bool, 4> kerb{};
  float speed = 0;      // m/s
  float hit_speed = 0;  // m/s, this frame's hardest hit
  bool wheelspin = false;
  bool locked = false;
};

struct Rumble {
  float thump = 0;       // 0..1, decaying
  float kerb_phase = 0;  // 0..1
  float air_time = 0;    // s with no wheel down

  // One frame of dt seconds; strength is the Vibration setting as a
  // fraction (clamped to 0..1). The levels (low, high), each 0..1.
  std::pair<float, float> update(float dt, const RumbleInput& in, float strength);
};

}  // namespace kelvrun::controls
