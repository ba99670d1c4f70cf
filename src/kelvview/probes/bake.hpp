#pragma once
// The light probe bake: one `Probe` per lattice point of every brick of a
// `ProbeGrid`, from 64 rotated rays (sky visibility, bounced albedo, the
// inside test) and 16 rays towards the sun. Probes found inside geometry take
// their values from their face neighbours.
//
// Runs on the calling thread and fans out over `threads` scoped worker
// threads that claim jobs of CHUNK probes from an atomic counter; the result
// does not depend on the number of workers. A shared cancel flag, read before
// every claim, abandons the bake.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelvview/probes/grid.hpp"

namespace kelvview::probes {

/// Probes per job.
inline constexpr uint32_t CHUNK = 256;

struct Probe {
  std::array<float, 4> vis{};                    // sky visibility (constant, y, z, x)
  std::array<std::array<float, 4>, 3> bounce{};  // red, green, blue (constant, y, z, x)
  float back = 0;                                // share of upward rays that met a back face first
  float sun = 0;                                 // share of sun rays that reached the sky

  bool operator==(const Probe&) const = default;
};

/// Open space: all sky, no bounce, full sun.
inline constexpr Probe OPEN{{1, 0, 0, 0}, {}, 0, 1};

/// The six face-neighbour steps, in fill order.
inline constexpr std::array<Brick, 6> STEPS = {
    {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};

struct BakeStats {
  uint64_t tris = 0;      // the caller fills it in
  uint64_t probes = 0;    // distinct lattice points
  uint64_t invalid = 0;   // probes inside geometry
  uint64_t unfilled = 0;  // invalid probes no neighbour could fill
  uint64_t shade = 0;     // probes with sun < 0.5
  float bvh_ms = 0;       // the caller fills it in
  float bake_ms = 0;

  // "{} tris (BVH {:.0} ms), {} probes, {} invalid ({:.1} %, {} unfilled),
  // {:.1} % in the shade, bake {:.0} ms"
  std::string text() const;
};

struct Baked {
  ProbeGrid grid;
  // 125 per brick in grid order; inside a brick x fastest, then y, then z.
  std::vector<Probe> probes;
  BakeStats stats;
};

using Ray = V3;

// The 64 directions of the golden spiral over the sphere.
std::vector<Ray> ray_set();
// The rays towards the sun (none when the sun cannot be normalised or is at
// or below the horizon).
std::vector<Ray> sun_rays(const V3& sun);
// One probe at a position (metres).
Probe bake_probe(const Bvh& bvh, const V3& pos, const std::vector<Ray>& rays,
                 const std::vector<Ray>& sun);

// The state the workers share.
struct BakeJobs {
  const Bvh* bvh = nullptr;
  const std::vector<Brick>* points = nullptr;  // lattice coordinates
  const std::vector<Ray>* rays = nullptr;
  const std::vector<Ray>* sun = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  std::atomic<uint64_t> next{0};
};
using JobResult = std::pair<uint64_t, std::vector<Probe>>;  // start, its probes

// Runs `workers` scoped threads over the jobs; each worker's finished jobs.
std::vector<std::vector<JobResult>> bake_chunks(uint32_t workers, BakeJobs& jobs);

// The whole bake; none when `cancel` was set.
std::optional<Baked> bake(const ProbeInput& input, ProbeGrid grid, const V3& sun, uint32_t threads,
                          const std::atomic<bool>& cancel);

}  // namespace kelvview::probes
