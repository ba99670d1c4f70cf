#pragma once
// The light probes' input, gathered once per loaded track: the grid of 8 m
// bricks of probes that covers the road (from the asphalt faces of the
// collision world), the world mesh's triangles with their linear albedo in a
// bounding volume hierarchy for the bake's ray casts, and a 64-bit hash of all
// of it that keys the probe cache.
//
// Positions are scene space (x, y up, z); a COL point (x, y, z) is the scene
// point (x, y, -z). The probe of lattice coordinate (i, j, k) sits at
// (STEP i, STEP j, STEP k) metres; brick (bx, by, bz) covers [8 bx, 8 bx + 8)
// on each axis and holds the 5 x 5 x 5 probes 4 bx .. 4 bx + 4, so
// neighbouring bricks share their border probes.
//
// A `ProbeInput` is built on the race loader thread (or the main thread) and
// never changed afterwards; any number of bake workers read it without locks.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "kelv-tune/tune.hpp"
#include "kelvview/mesh/vertex.hpp"

namespace kelv_sim::world {
struct World;
}
namespace kelvview::scene {
struct Scene;
}

namespace kelvview::probes {

/// Probe spacing, metres.
inline constexpr float STEP = 2.0f;
/// Cells per brick axis.
inline constexpr int32_t CELLS = 4;
/// Probes per brick axis.
inline constexpr int32_t SIDE = CELLS + 1;
/// Brick edge, metres.
inline constexpr float BRICK = STEP * CELLS;
/// Most triangles a hierarchy leaf holds.
inline constexpr uint32_t LEAF = 4;
/// Exponent from stored colours to linear light.
inline constexpr float GAMMA = 2.2f;
/// Raised when the bake or the cache layout changes in a way the hash does not show.
inline constexpr uint64_t CACHE_VERSION = 2;
/// Rays per probe and rays towards the sun.
inline constexpr uint32_t RAYS = 64;
inline constexpr uint32_t SUN_RAYS = 16;

// Limits that keep a broken or enormous world from asking for a volume no GPU
// could hold: a face spanning more bricks than FACE_BRICKS on an axis (or with
// a non-finite point) is skipped; a grid of more than GRID_BRICKS bricks, or
// whose box spans more than BOX_BRICKS on an axis or has more than INDEX_CELLS
// cells, gives no volume.
inline constexpr int64_t FACE_BRICKS = 4096;
inline constexpr size_t GRID_BRICKS = 65536;
inline constexpr int64_t BOX_BRICKS = 2048;
inline constexpr uint64_t INDEX_CELLS = uint64_t{1} << 24;

/// 64-bit FNV-1a over 32-bit words.
inline constexpr uint64_t FNV_BASIS = 0xcbf29ce484222325ull;
inline constexpr uint64_t FNV_PRIME = 0x100000001b3ull;
inline constexpr uint64_t fnv_word(uint64_t h, uint32_t w) {
  return (h ^ uint64_t{w}) * FNV_PRIME;
}
/// The hash after its four constant words (CACHE_VERSION, STEP, CELLS, RAYS).
inline constexpr uint64_t HASH_START = 0x8e46f63b0a2d93b3ull;

// Probe tunables (read at every use; part of the hash).
extern kelv_tune::tune::F32Cell MAX_T;
extern kelv_tune::tune::F32Cell INVALID_BACK;
extern kelv_tune::tune::F32Cell UP_CONE;
extern kelv_tune::tune::F32Cell SUN_CONE;

using Brick = std::array<int32_t, 3>;
using V3 = std::array<float, 3>;

// The bricks to bake, sorted ascending by (x, y, z), without duplicates. A
// brick's position in this list is its slot in the stored volume.
struct ProbeGrid {
  std::vector<Brick> bricks;

  // The bricks around the world's asphalt faces: each face's polygon box
  // marks bricks, and each marked brick adds itself and its neighbours one
  // sideways and one up (18 bricks). Oversized grids give an empty grid and
  // a line on standard error.
  static ProbeGrid from_world(const kelv_sim::world::World& world);
  // The same from the marked bricks alone (sorted result, limits applied).
  static ProbeGrid from_marked(std::span<const Brick> marked);

  bool operator==(const ProbeGrid&) const = default;
};

// The polygon of a COL face rebuilt from its own plane and its edge planes
// (file coordinates): the points where the face plane meets two edge planes,
// kept when no edge plane puts them more than 0.01 outside and no earlier
// point lies within 0.001. Fewer than three points: none.
std::optional<std::vector<V3>> face_polygon(const std::array<float, 4>& plane,
                                            std::span<const std::array<float, 4>> edges);

struct BvhNode {
  V3 min{}, max{};
  uint32_t first = 0;  // leaf: first entry of `order`; interior: left child (right = first + 1)
  uint32_t count = 0;  // leaf: triangle count; 0: interior
};

struct Hit {
  uint32_t tri = 0;  // triangle index (scene order)
  float u = 0, v = 0, t = 0;
};

struct CastResult {
  std::optional<Hit> hit;
  float back = 3.4028235e38f;  // nearest back face before the hit (or t_max)
};

class Bvh {
 public:
  using Tri = std::array<float, 9>;  // corners 0, 1, 2: x, y, z each

  Bvh() = default;
  // Triangles of `vertices` (three per triangle, leftovers ignored) with
  // their corner albedo from the vertex colour and the mean colour of the
  // corner-0 layer among `layers` (RGBA8, TEX x TEX each).
  Bvh(std::span<const mesh::Vertex> vertices, std::span<const std::vector<uint8_t>> layers);
  // Triangles given directly (albedo 1, normal from the winding): tests and
  // tools.
  Bvh(std::vector<Tri> tris, std::vector<Tri> albedo, std::vector<V3> normals);

  // The nearest front-facing triangle along the unit direction `dir` up to
  // t_max (a triangle faces the ray when normal . dir <= 0), and the nearest
  // back face met before it.
  CastResult cast(const V3& origin, const V3& dir, float t_max) const;

  std::vector<Tri> tris;
  std::vector<uint32_t> order;
  std::vector<BvhNode> nodes;
  std::vector<Tri> albedo;
  std::vector<V3> normals;
};

// Orders triangles in a hierarchy: leaves of at most LEAF, splits at the
// median centroid of the widest centroid axis (a selection, not a sort).
void build_bvh(const std::vector<Bvh::Tri>& tris, std::vector<uint32_t>& order,
               std::vector<BvhNode>& nodes);

// The mean linear colour of each layer over its pixels with alpha >= 128;
// (1, 1, 1) for a layer without one.
std::vector<V3> layer_means(std::span<const std::vector<uint8_t>> layers);

// The input hash over the bake constants, the current probe tunables, the
// triangles and the grid.
uint64_t input_hash(const Bvh& bvh, const ProbeGrid& grid);

struct ProbeInput {
  Bvh bvh;
  ProbeGrid grid;
  uint64_t tri_count = 0;  // world vertices / 3
  uint64_t hash = 0;
  float bvh_ms = 0;

  // Everything a bake of the scene needs. Never fails.
  static ProbeInput gather(const scene::Scene& scene, const kelv_sim::world::World& world);
  // The same from parts (the bake's tests and benchmarks).
  static ProbeInput from_parts(Bvh bvh, ProbeGrid grid);
};

}  // namespace kelvview::probes
