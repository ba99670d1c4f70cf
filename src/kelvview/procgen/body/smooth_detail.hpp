#pragma once
// Helpers the smooth module's parts share; not for other modules.

#include "kelvview/procgen/body/smooth.hpp"

namespace kelvview::procgen::smooth {

// An edge's length between its ends' weld keys (f32, m).
float key_length(const GridKey& ka, const GridKey& kb);
// round(length / step), halves away from zero, as a saturating count.
uint64_t piece_count(float length, float step);
// Point k of n along the edge pi -> pj, computed from the end with the lower
// weld key, so both faces of an edge get the same bits.
Vec3 edge_point(const Vec3& pi, const Vec3& pj, const GridKey& ki, const GridKey& kj, uint64_t k,
                uint64_t n);
// The ear clipping of the first n points with its neighbours (steps before
// the first legalize of delaunay_fill).
Triangulation ear_triangulation(std::span<const Vec2> points, size_t n);
// legalize with an explicit flip budget; answers the flips left.
uint64_t legalize_with_budget(Triangulation& t, std::span<const uint32_t> triangles,
                              uint64_t budget);

// The triangles a refine of the cage at `step` is expected to give.
double refine_plan(std::span<const CagePoly> cage, float step);

// The fairing's linear system, built from the zone's new faces.
using D3 = std::array<double, 3>;
struct Rows {
  std::vector<uint32_t> vertex, start, end;  // per row: the free vertex, its neighbours' range
  std::vector<uint32_t> nb;                  // neighbour indexes, all rows
  std::vector<double> w;                     // their weights, summing to 1 per row
};
struct FairSystem {
  std::vector<D3> x0;                                // start positions per vertex
  std::vector<std::vector<uint32_t>> corner_vertex;  // per face, per corner
  std::vector<uint8_t> fixed, flat;                  // pinned; level (free in x and z only)
  std::vector<double> k;                             // spring stiffness per vertex
  Rows rows;
  bool any_free = false, springs = false;
};
FairSystem build_fair_system(const std::vector<CagePoly>& faces, std::span<const double> stiffness,
                             const std::unordered_set<GridKey, KeyHash>& pinned,
                             const std::unordered_set<GridKey, KeyHash>& level);
// How fair_faces runs its solve: the three axes in one loop on this thread,
// each axis on its own thread, or by the zone's size. All give the same bits.
enum class FairThreads { Joint, Axes, Auto };
// The smallest zone (vertices) Auto solves on three threads.
inline constexpr size_t MIN_THREADED_FAIR_VERTICES = 500;
// The solve's positions per vertex, the iterations it ran, and per axis the
// first iteration its residual was within tolerance (the limit when never).
struct FairSolution {
  std::vector<D3> x;
  uint64_t iterations = 0;
  std::array<uint64_t, 3> first_within{};
};
FairSolution solve_fair(const FairSystem& sys, FairThreads threads);
void fair_faces(std::vector<CagePoly>& faces, std::span<const double> stiffness,
                const std::unordered_set<GridKey, KeyHash>& pinned,
                const std::unordered_set<GridKey, KeyHash>& level, FairThreads threads,
                FairMemo* memo = nullptr);
// How many fairings the memo has solved, and how many took a stored result.
struct FairMemoCounts {
  uint64_t solved = 0, reused = 0;
};
FairMemoCounts fair_memo_counts(const FairMemo& memo);
// The energy the fairing minimises, at the faces' current corner positions.
double fair_energy(const FairSystem& sys, const std::vector<CagePoly>& faces);

}  // namespace kelvview::procgen::smooth
