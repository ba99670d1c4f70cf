#pragma once
// Face filling and the cage's smoothing passes: the constrained Delaunay fill
// of a planar outline with inner points, the facing triangulation with its
// triangular lattice, T-junction cutting, edge splitting and the Refine pass,
// and the Smooth zones (zone polygons, remeshing, fairing, the zone pass).
//
// Frames and units: cage frame, metres, 32-bit floats (procgen/body/cage.hpp);
// the fairing solve and the in-circle test run in double precision.
// Points are matched by weld key (body::grid_key, 1 mm cells). Every function
// is a pure function of its arguments and may run on many body workers at
// once; maps keyed by weld keys serve lookups only, so no result depends on
// hashing order.
//
// Size plans: a pass that would make more than MAX_PLAN corners, lattice
// points or triangles keeps its input as it was and counts the refusal in its
// Report; a zone of more than MAX_FAIR_VERTICES vertices is remeshed but left
// unfaired, also counted.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/body/bodyfile.hpp"
#include "kelvview/procgen/body/cage.hpp"

namespace kelvview::procgen::smooth {

using body::GridKey;
using Tri = std::array<uint32_t, 3>;

// The most corners, lattice points or triangles one plan may make (the body
// job's triangle ceiling).
inline constexpr double MAX_PLAN = 2'000'000;
// The largest zone the fairing solves; larger zones keep their flat remesh.
inline constexpr size_t MAX_FAIR_VERTICES = 20'000;
// How far (m) a corner may lie off an open edge and be cut into it (Refine).
inline constexpr float SEAM_TOL = 1e-3f;
// How close (m) a corner must lie to an edge to cut it (zones).
inline constexpr float WELD_T = 2e-3f;
// Largest height difference (m) of a level edge's ends.
inline constexpr float LEVEL_TOL = 2e-3f;

// What the passes refused or skipped; summed into the body job's report.
struct Report {
  uint64_t refused_plans = 0;   // plans over MAX_PLAN, input kept
  uint64_t unfaired_zones = 0;  // zones over MAX_FAIR_VERTICES
};

// ---- weld keys --------------------------------------------------------------------

struct KeyHash {
  size_t operator()(const GridKey& k) const {
    uint64_t h = uint64_t(uint32_t(k.x)) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(uint32_t(k.y)) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
    h ^= uint64_t(uint32_t(k.z)) * 0x165667B19E3779F9ull + (h >> 31);
    return size_t(h ^ (h >> 32));
  }
};
using KeyPair = std::pair<GridKey, GridKey>;  // a directed edge: start, end
struct KeyPairHash {
  size_t operator()(const KeyPair& p) const {
    return KeyHash{}(p.first) * 31 + KeyHash{}(p.second);
  }
};
using EdgeSet = std::unordered_set<KeyPair, KeyPairHash>;
using EdgeSpacings = std::unordered_map<KeyPair, float, KeyPairHash>;

// ---- constrained Delaunay fill -------------------------------------------------------

inline constexpr uint32_t NONE = UINT32_MAX;

// The fill's working record: counter-clockwise triangles, and per triangle
// the neighbour across edge k (corner k to corner k + 1), NONE at the outline.
struct Triangulation {
  std::vector<Tri> tris;
  std::vector<std::array<uint32_t, 3>> adj;
  std::vector<Vec2> points;
  uint32_t outline = 0;  // the first `outline` points are the outline, in order
};

// Ear clipping of the first n points (counter-clockwise), then every further
// point inserted with flips back to the Delaunay condition; outline edges are
// never flipped or split. Points outside, on the outline or on an edge without
// a neighbour stay in no triangle. n must not exceed the point count.
std::vector<Tri> delaunay_fill(std::span<const Vec2> points, size_t n);

// Flips the edges of the listed triangles (and the edges the flips expose)
// until every non-outline edge passes the in-circle test (double precision,
// relative to the far point, 1e-14), or 50 x triangles + 1000 flips are spent;
// the triangulation stays valid either way.
void legalize(Triangulation& t, std::span<const uint32_t> triangles);

// ---- facing triangulation --------------------------------------------------------------

struct FillVertex {
  Vec3 pos{};
  std::optional<uint32_t> corner;  // the input corner it is; none for a lattice point
};
struct Facing {
  std::vector<FillVertex> vertices;  // the corners in facing order, then the lattice
  std::vector<Tri> tris;             // (b - a) x (c - a) points to the facing side
};

// The planar loop `corners` (at least two) turned to face `facing` (unit),
// filled with the lattice of `spacing` (m, positive) and triangulated.
Facing triangulate_facing(std::span<const Vec3> corners, const Vec3& facing, float spacing,
                          Report* report = nullptr);

// A triangular lattice of `spacing` in the plane of `face` (normal `normal`),
// anchored in model space so mirrored faces get mirrored lattices; only points
// inside the face and more than 0.55 x spacing from every edge of `clearance`.
// None (and a refusal counted) when the candidates would pass MAX_PLAN.
std::vector<Vec3> lattice_points(std::span<const Vec3> face, const Vec3& normal,
                                 std::span<const Vec3> clearance, float spacing,
                                 Report* report = nullptr);

// Mean value coordinates of q in the polygon (double precision inside), one
// f32 weight per corner, summing to 1; 1/n each when they cannot be formed.
// A q on a corner gets that corner alone, one on an edge the edge's blend.
std::vector<float> mean_value_weights(std::span<const Vec2> polygon, const Vec2& q);

// ---- T-junctions, edge splitting, Refine ---------------------------------------------------

// Every corner of the cage that lies on another edge (more than 2 mm from its
// ends and within SEAM_TOL with open_only, WELD_T without) cut into that edge.
// With open_only only edges that no face runs the other way are cut.
std::vector<CagePoly> t_junctions(std::span<const CagePoly> cage, bool open_only);

// The face with every edge that has a target cut into round(length / target)
// equal pieces (length between the ends' weld keys); none when no edge has a
// target. A plan over MAX_PLAN corners gives the face unchanged.
std::optional<CagePoly> split_edges(const CagePoly& face,
                                    std::span<const std::optional<float>> targets,
                                    Report* report = nullptr);
std::optional<CagePoly> split_long_edges(const CagePoly& face, float step,
                                         Report* report = nullptr);

// The Refine pass: optional open T-junction cut, every edge split at `step`,
// `step` as fill spacing of faces without one. A new cage, same face order.
std::vector<CagePoly> refine(std::span<const CagePoly> cage, float step, bool seams,
                             Report* report = nullptr);

// The face's edges whose reverse is in `edges` split at `step`, its fill
// spacing then 2 x step; the face itself when no edge is in the set.
CagePoly split_zone_edges(CagePoly face, const EdgeSet& edges, float step,
                          Report* report = nullptr);

// Directed edge -> fill spacing of the (last) face with a positive spacing.
EdgeSpacings edge_spacings(std::span<const CagePoly> cage);

// ---- Smooth zones -----------------------------------------------------------------------

// One zone polygon: the face's corners with repeated weld cells dropped, wound
// with its stored normal.
struct FaceLoop {
  std::vector<uint32_t> corners;  // indexes into the source face
  std::vector<Vec3> points;
  std::vector<GridKey> keys;
  Vec3 normal{};  // unit Newell normal, zero when it cannot be formed
};
FaceLoop face_loop(const CagePoly& face);

struct ZoneResult {
  std::vector<CagePoly> faces;  // the zone's new triangles
  EdgeSet hard;                 // directed outline and crease edges of the remesh
};

// Fairing results shared by the body jobs of one model: a fairing whose
// input (the faces' corner positions in order, the stiffness per face, the
// pinned and level keys) equals an earlier one's bit for bit takes that
// one's corner positions instead of solving again, waiting for them when the
// earlier one is still solving. The answer is the same either way, since a
// fairing is a function of that input alone. Safe to share between threads.
class FairMemo;
std::shared_ptr<FairMemo> make_fair_memo();

// Remeshes and fairs one zone. `round` and `max_deg` hold one value per face.
ZoneResult fair_zone(std::vector<CagePoly> faces, std::span<const float> round,
                     std::span<const float> max_deg, const bodyfile::Smooth& record,
                     Report* report = nullptr, FairMemo* memo = nullptr);

// What the wheel arches left, so zones keep off the arch lips.
struct ArchValues {
  float clearance = 0, lip = 0, drop = 0;
};

struct ZoneSelection {
  std::vector<CagePoly> zone, rest;  // each in cage order
};
ZoneSelection select_zone(std::vector<CagePoly> cage, const bodyfile::Smooth& record,
                          std::span<const std::pair<Vec3, Vec3>> boxes, std::span<const Vec3> hubs,
                          float radius, const ArchValues& arch);

// Runs the recipe's Smooth lines in order, then makes shared edges of faces
// with fill spacings agree on their cut points.
void apply_zones(std::vector<CagePoly>& cage, std::span<const Vec3> hubs, float radius,
                 const bodyfile::BodyRecipe& recipe, Report* report = nullptr,
                 FairMemo* memo = nullptr);

// The stiffness of a face's springs: 0.25 x (step / round)^4 (f32 ratio and
// power, double factor); 0 when round is not above 0.
double spring_stiffness(float step, float round);

// Moves the corners of the zone's new faces (in place) to minimise the
// squared cotangent Laplacian plus springs of `stiffness` per face; pinned
// keys stay put, level keys keep y. Conjugate gradients in double.
void fair_faces(std::vector<CagePoly>& faces, std::span<const double> stiffness,
                const std::unordered_set<GridKey, KeyHash>& pinned,
                const std::unordered_set<GridKey, KeyHash>& level);

}  // namespace kelvview::procgen::smooth

namespace kelvview::procgen {

// Each face through smooth::split_long_edges at `step` (a copy when that
// gives nothing), then a fill spacing of exactly 0 replaced by `step`.
std::vector<CagePoly> refine_collect(std::span<const CagePoly> faces, float step,
                                     smooth::Report* report = nullptr);

}  // namespace kelvview::procgen
