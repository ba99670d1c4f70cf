#pragma once
// The records a generated car body starts from and hands back: the cage face,
// a classic lamp segment, a hand fix and the report of applying the fixes.
//
// Frames (lengths in metres, 32-bit floats):
//   game frame   the classic model's car-local coordinates: x right, y up,
//                z forward;
//   cage frame   the game frame moved by minus the recipe's Body `centre`
//                along x, so the car's middle lies at x = 0;
//   scene frame  x and y as the game frame, z negated (generated vertices).

#include <array>
#include <cstdint>
#include <vector>

namespace kelvview::procgen {

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;
using Rgb = std::array<uint8_t, 3>;

// One face of the cage (cage frame). The three corner lists always have the
// same length. A face owns its lists; the cage owns its faces in a stable
// order that the passes keep unless they say otherwise.
struct CagePoly {
  std::vector<Vec3> points;
  std::vector<Vec4> colours;  // RGBA per corner
  std::vector<Vec2> uvs;      // (0, 0) on untextured faces
  Vec3 normal{};              // outward, not necessarily of unit length
  float layer = -1;           // texture array layer; negative for none
  float env = 0;              // the shading code of the vertices made from it
  float smooth_deg = 0;       // own smoothing angle; 0: the Body line's applies
  float step = 0;             // own triangle edge length; 0: none
  Rgb tag{};                  // the classic colour, before any repaint
};

// A classic lamp segment in the cage frame with its colour.
struct HaloSegment {
  Vec3 start{}, end{};
  Rgb colour{};
};

// One hand fix: the point at `at` moves by `by` (game frame, before the drop).
struct BodyFix {
  Vec3 at{}, by{};

  bool operator==(const BodyFix&) const = default;
};

// What applying a car's fixes found; total == matched + stale.size().
struct FixReport {
  std::vector<BodyFix> stale;  // in fix-list order
  uint64_t total = 0;
  uint64_t matched = 0;
};

}  // namespace kelvview::procgen
