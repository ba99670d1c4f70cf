#pragma once
// Proximity arrows: which opponents close beside or behind the followed car
// get an arrow, by the gap between the cars' footprints (their four body
// corners in the ground plane), and the arrows' fades (Proximity::update,
// declared with the session). Metres and seconds; main thread.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "kelvview/drive/session.hpp"

namespace kelvview::drive::proximity {

inline constexpr float RANGE = 16;       // m: gap below which an arrow shows
inline constexpr float NEAR = 0.5f;      // m: fully red
inline constexpr float FRONT_HALF = 60;  // degrees each side of the nose left out
inline constexpr size_t MAX_ARROWS = 3;
inline constexpr float FADE = 0.2f;     // s
inline constexpr float OUT = 0.8f;      // m beyond the footprint
inline constexpr float LIFT = 0.3f;     // m over the model origin
inline constexpr float LENGTH = 0.55f;  // m
inline constexpr float DEPTH = 0.15f;   // m
inline constexpr uint32_t SLICES = 24;
inline constexpr uint32_t GRID = 6;
inline constexpr char32_t GLYPH = U'\u00bb';
inline constexpr float EYE_NEAR = 0.3f;  // m
inline constexpr float FOV_X = 90;       // degrees at 4:3
// cos 60 degrees in single precision.
inline constexpr float FRONT_COS = 0.49999997f;

using Footprint = std::array<std::array<float, 2>, 4>;  // (x, z) corners in order

// The gap between two footprints: 0 when a corner of either lies inside or
// on the other, else the smallest corner-to-edge distance both ways.
float proximity_marks(const Footprint& a, const Footprint& b);

// Car i's footprint in the world (x, z) at its drawn pose.
Footprint footprint(const Race& race, size_t i);

// An opponent as the arrows' choice sees it.
struct Opponent {
  size_t car = 0;
  Footprint footprint{};
  bool on_screen = false;  // the race camera shows it
};
// The cars that get an arrow: gap under RANGE, outside the front cone round
// forward (a unit (x, z)), not on screen; the MAX_ARROWS nearest, equal gaps
// in the given order.
std::vector<size_t> pick_arrows(const Footprint& mine, std::array<float, 2> forward,
                                std::span<const Opponent> others);

// The fade step: towards target by dt / FADE, never past it.
float fade_step(float fade, float target, float dt);

}  // namespace kelvview::drive::proximity

namespace kelvview::drive {
using proximity::proximity_marks;
}
