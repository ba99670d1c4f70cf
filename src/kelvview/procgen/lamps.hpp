#pragma once
// Lamp builder pieces shared with the body build: the light a generated lamp
// places, and the ray cast onto cage faces that lamps, LED scans and surface
// probes use.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "kelvview/procgen/cage.hpp"

namespace kelvview::procgen::lamps {

// One light of the lamps part: the job's halo segment it stands for and its
// two points (game frame, x in the cage frame until the pipeline shifts it).
struct LampLight {
  uint64_t segment = 0;
  std::array<Vec3, 2> ends{};
  float value = 0;
  uint16_t number = 0;
};

struct RayHit {
  Vec3 point{};
  Vec3 normal{};
  size_t face = 0;  // index into the face list
};

// Casts a ray from O = P + 0.3 D along -D (through P and on without limit)
// against each face's fan of triangles (first corner, k, k + 1), Moller-
// Trumbore, borders included; faces of fewer than 3 corners are passed over.
// The nearest hit wins, the first found on a tie. The normal is the face's
// normal scaled to unit length, or D itself when that cannot be done. Reads
// only; allocates nothing.
std::optional<RayHit> raycast_faces(std::span<const CagePoly* const> faces, const Vec3& p,
                                    const Vec3& d);

}  // namespace kelvview::procgen::lamps
