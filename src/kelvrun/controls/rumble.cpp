/*
 * Turns one frame of car state into the two motor levels. A thump decays linearly and is raised by
 * landings and hits, and surface effects are laid over it while a wheel touches. Sources combine
 * by maximum, not by sum, and strength scales the result last.
 */
#include "kelvrun/controls/rumble.hpp"

#include <algorithm>
#include <cmath>

namespace kelvrun::controls {

std::pair<float, float> Rumble::update(float dt, const RumbleInput& in, float strength) {
  const int n = int(std::count(in.contact.begin(), in.contact.end(), true));
  const float decayed = thump - dt / RUMBLE_HIT_DECAY;
  float candidate = std::max(decayed, 0.0f);
  if (n > 0) {
    // Tested before air_time is cleared, so only the first frame of contact can count as a
    // landing.
    if (air_time > RUMBLE_AIR_MIN) candidate = std::max(decayed, RUMBLE_LANDING);
    air_time = 0;
  } else {
    air_time += dt;
  }
  thump = std::max(candidate, std::clamp(in.hit_speed / RUMBLE_HIT_FULL, 0.0f, 1.0f));

  float low = thump, high = 0;
  if (n > 0) {
    float sum = 0;
    for (size_t w = 0; w < 4; ++w)
      if (in.contact[w]) sum += in.roughness[w];
    const float mean = sum / float(n);
    const float a = std::clamp(in.speed / RUMBLE_FULL_AT, 0.0f, 1.0f);
    low = std::max(thump, RUMBLE_SURFACE_LOW * mean * a);
    high = std::max(RUMBLE_SURFACE_HIGH * mean * a, 0.0f);
    if (std::ranges::any_of(in.kerb, [](bool k) { return k; })) {
      const float p = kerb_phase + dt * in.speed * RUMBLE_KERB_HZ_PER_MS;
      // Keeps the fraction, so the rattle is on for half of each cycle: 10 m/s gives 9 pulses a
      // second.
      kerb_phase = std::isfinite(p) ? p - std::floor(p) : 0.0f;
      if (kerb_phase < 0.5f) high = std::max(high, RUMBLE_KERB * a);
    }
    if (in.wheelspin) high = std::max(high, RUMBLE_WHEELSPIN);
    if (in.locked && in.speed > 1.0f) high = std::max(high, RUMBLE_LOCKED);
  }
  const float k = std::clamp(strength, 0.0f, 1.0f);
  return {std::clamp(low * k, 0.0f, 1.0f), std::clamp(high * k, 0.0f, 1.0f)};
}

}  // namespace kelvrun::controls
