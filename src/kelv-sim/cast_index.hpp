#pragma once
// A flat index over a track's collision grid for the race's segment casts.
//
// Col::cast finds a fine cell's face list through the root grid and the
// octree, reads the list's raw bytes and widens each face's plane and edge
// planes to double on every visit. The index does that work once: a fine
// cell's list is one table look-up away (for grids up to DENSE_CELLS cells;
// larger ones find the leaf through Col::leaf_at), each list holds only the
// faces a cast can meet (indexes inside the face table, edge references inside
// the edge-plane table, each face once), and each face's planes are kept
// widened, a reversed edge plane negated.
//
// A cast through the index gives exactly the answer of Col::cast for the same
// grid, bit for bit: the same cells in the same order, the same operations on
// the same values in the same order, the same first-listed face on equal
// fractions. It handles the segments of a car's casts itself, those whose walk
// stays in one fine cell or steps once into a neighbour along one axis with
// both ends at or above the grid's origin; every other segment (longer walks,
// ends below the origin, past 2^31 cells or not finite) is cast by Col::cast.
//
// Built when a world loads, read-only afterwards: any number of threads may
// cast at once. A cast allocates nothing.

#include <emmintrin.h>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kelv-data/col.hpp"
#include "kelv-sim/vec.hpp"

namespace kelv_sim::world {

// The answer of World::raycast: the material's index into World::materials,
// then the crossing exactly as the grid's cast gives it.
struct WorldHit {
  uint64_t material = 0;
  float t = 0;       // fraction of the segment at the crossing
  vec::Vec3 point;   // the crossing point
  vec::Plane plane;  // the face's plane (outward normal, d)

  bool operator==(const WorldHit&) const = default;
};

// A grid's hit as the world reports it: the grid material number n stands for
// materials[slots[n]], a number past the end of `slots` for material 0.
WorldHit world_hit(const kelv_data::col::ColHit& hit, std::span<const uint64_t> slots);

// The skin rules of Col's casts for a plane (n, d) and a segment a -> b,
// given da = n.a + d and db = n.b + d summed in double as the grid does: false
// when the segment does not cross the plane from front to back; else the
// fraction t at the crossing and the skin offset h (SKIN when the start lay
// within the skin, else 0).
inline bool skin_crossing(double da, double db, float& t, float& h) {
  using kelv_data::col::SKIN;
  float sa = static_cast<float>(da);
  const bool inside = -SKIN < sa && sa <= 0.0f;
  if (inside) sa = sa + SKIN;
  if (sa <= 0.0f) return false;
  h = inside ? SKIN : 0.0f;
  float sb = static_cast<float>(db + double(h));
  if (0.0f < sb && sb < SKIN) sb = sb - SKIN;
  if (sb > 0.0f) return false;
  t = static_cast<float>(double(sa) / (double(sa) - double(sb)));
  return true;
}

// kelv_data::col::plane_crossing, inline: the fraction at which a -> b
// crosses the plane (n, d) under the skin rules.
inline std::optional<float> plane_crossing(const vec::Vec3& n, float d, const vec::Vec3& a,
                                           const vec::Vec3& b) {
  const double n0 = n.x, n1 = n.y, n2 = n.z;
  const double da = n0 * double(a.x) + n1 * double(a.y) + n2 * double(a.z) + double(d);
  const double db = n0 * double(b.x) + n1 * double(b.y) + n2 * double(b.z) + double(d);
  float t = 0, h = 0;
  if (!skin_crossing(da, db, t, h)) return std::nullopt;
  return t;
}

// Four segments a(i) -> b(i), one array of four per coordinate.
struct FourSegments {
  alignas(16) std::array<float, 4> ax{}, ay{}, az{}, bx{}, by{}, bz{};
  vec::Vec3 a(size_t i) const { return {ax[i], ay[i], az[i]}; }
  vec::Vec3 b(size_t i) const { return {bx[i], by[i], bz[i]}; }
};

// Of four casts, what a wheel's suspension reads: per segment, whether it met
// a face and, where it did, the fraction of the segment at the crossing, the
// face's plane (normal nx, ny, nz and d) and material as WorldHit has them;
// every value 0 where it met nothing.
struct FourGround {
  alignas(16) std::array<float, 4> t{}, nx{}, ny{}, nz{}, d{};
  std::array<uint64_t, 4> material{};
  unsigned met = 0;  // bit i: segment i met a face

  // Segment i's answer from a whole cast's.
  void set(size_t i, const std::optional<WorldHit>& hit);
};

// plane_crossing for four segments at once, segment i against the plane of
// lane i of `planes` (its nx, ny, nz and d): bit i of the answer is set where
// segment i crosses, t[i] the fraction there (0 elsewhere), as plane_crossing
// gives them.
unsigned plane_crossings(const FourSegments& s, const FourGround& planes, std::array<float, 4>& t);

class CastIndex {
 public:
  // Grids of at most this many fine cells get a table of every cell's list.
  static constexpr uint64_t DENSE_CELLS = uint64_t{1} << 20;
  // The most list entries the index reads; a grid whose lists are longer
  // together (lists that overlap in the file, each read whole) is not indexed.
  static constexpr uint64_t MAX_LISTED = uint64_t{1} << 22;

  // An index that covers no grid.
  CastIndex() = default;

  // The index of `col`, covering exactly that grid's storage.
  static CastIndex of(const kelv_data::col::Col& col);

  // True when this is the index of `col` as it is now: built from the same
  // tables in the same storage with the same grid size and shift. (A copy of a
  // grid lives in other storage; its copy of the index covers nothing.)
  bool covers(const kelv_data::col::Col& col) const {
    return built_ && faces_ends_[0] == col.faces.data() &&
           faces_ends_[1] == col.faces.data() + col.faces.size() &&
           planes_ends_[0] == col.edge_planes.data() &&
           planes_ends_[1] == col.edge_planes.data() + col.edge_planes.size() &&
           lists_ends_[0] == col.lists.data() &&
           lists_ends_[1] == col.lists.data() + col.lists.size() &&
           root_ends_[0] == col.root.data() && root_ends_[1] == col.root.data() + col.root.size() &&
           nodes_ends_[0] == col.nodes.data() &&
           nodes_ends_[1] == col.nodes.data() + col.nodes.size() && size_[0] == col.size[0] &&
           size_[1] == col.size[1] && size_[2] == col.size[2] && shift_ == col.shift &&
           same_place(col);
  }

  // What world_hit(col.cast(a, b), slots) gives, for the grid the index covers.
  std::optional<WorldHit> cast(const kelv_data::col::Col& col, std::span<const uint64_t> slots,
                               const vec::Vec3& a, const vec::Vec3& b) const;
  // out[i] = cast(col, slots, a[i], b[i]) for four segments at once.
  void cast_four(const kelv_data::col::Col& col, std::span<const uint64_t> slots,
                 const std::array<vec::Vec3, 4>& a, const std::array<vec::Vec3, 4>& b,
                 std::array<std::optional<WorldHit>, 4>& out) const;
  // The casts of the segments in `wanted` (bit i for segment i) as cast()
  // answers them, less their crossing points; the others meet nothing.
  FourGround ground_four(const kelv_data::col::Col& col, std::span<const uint64_t> slots,
                         const FourSegments& s, unsigned wanted) const;

 private:
  // A face of a list, with what its tests read: its plane widened, each of
  // n.x, n.y, n.z and d in both lanes (a lane for each end of a segment).
  struct Member {
    __m128d n0{}, n1{}, n2{}, d{};
    __m128 normal{};          // the stored f32 normal; lane 3 is 0
    uint32_t edges = 0;       // first plane in edges_
    uint16_t edge_count = 0;  // edge planes
    // Index into the grid's faces: the first face with the same plane (bit
    // for bit) and material, which is all of a face that an answer reads, so
    // faces met that answer alike carry the same number.
    uint16_t face = 0;
    bool same_plane = false;  // the plane of the member before, bit for bit
    // The bound for the edge tests' first pass in f32 (see meet_four): a
    // crossing point p whose f32 sum of an edge plane exceeds
    // edge_scale * max(|p.x|, |p.y|, |p.z|) + edge_slack (which holds
    // -EDGE_TOLERANCE) passes the widened test surely. Each in every lane;
    // both +inf where the face's edge planes are too large for the bound or
    // not finite, so that no f32 sum is sure.
    __m128 edge_scale{}, edge_slack{};
  };
  // An edge plane of a face widened, each of n.x, n.y, n.z and d in both
  // lanes (a lane for each of two crossing points), then each in f32 in
  // every lane (a lane for each of four crossing points).
  struct EdgePlane {
    __m128d w0{}, w1{}, w2{}, w3{};
    __m128 f0{}, f1{}, f2{}, f3{};
  };
  // A run of members_.
  struct List {
    uint32_t begin = 0, end = 0;
  };

  // A segment on its way through the index: its ends, then either nothing
  // to cast (NONE: no length), Col::cast's own walk (WHOLE), or the lists of
  // the cells it visits (WALK; null where a cell lies outside the grid).
  struct Ray {
    vec::Vec3 a, b;
    enum Kind : uint8_t { NONE, WHOLE, WALK } kind = NONE;
    double reach = 0;  // the segment's length and the skin: farther planes are not met
    const List* first = nullptr;
    const List* second = nullptr;
  };
  // The nearest face met.
  struct Found {
    float t;
    __m128 point;  // lanes x, y, z
    uint16_t face;
  };
  Ray prepare(const kelv_data::col::Col& col, const vec::Vec3& a, const vec::Vec3& b) const;
  // Whether the segment a -> b (lanes x, y, z, 0) meets a face of the list
  // nearer than `reach`; f its nearest one.
  bool meet(const List& list, __m128 a, __m128 b, double reach, Found& f) const;
  // The answer of the cast the ray stands for.
  void finish(const kelv_data::col::Col& col, std::span<const uint64_t> slots, const Ray& r,
              std::optional<WorldHit>& out) const;
  // Four segments' ends in lanes, one register per coordinate.
  struct FourLanes {
    __m128 ax, ay, az, bx, by, bz;
  };
  // Their ends widened to double, two lanes a register (0 and 1, 2 and 3).
  struct FourWide {
    __m128d ax0, ax1, ay0, ay1, az0, az1, bx0, bx1, by0, by1, bz0, bz1;
  };
  // The nearest faces that four segments met, lane by lane, kept in
  // registers: the fraction, the crossing point (x, y, z) and the face.
  struct FoundLanes {
    __m128 t, x, y, z;
    __m128i face;
  };
  // meet() for the segments of `lanes` (bit i for lane i) side by side, all
  // through the same list, reach[i] for each: the answer's bit i is set where
  // segment i met a face of the list, lane i of f then its nearest one (the
  // other lanes of f are left as they were; the crossing points only where
  // Points is asked for, else left as they were in every lane). With
  // EndsFirst a plane is passed over, its segments' starts not tested, where
  // every segment ends SKIN or more in front of it: none of them crosses it.
  template <bool Points, bool EndsFirst>
  unsigned meet_four(const List& list, const FourLanes& l, const FourWide& w, unsigned lanes,
                     __m128 reach, FoundLanes& f) const;
  // Casts the segments of `wanted` through the index: met(lanes, f) once for
  // the walks of the index that meet a face (bit i of `lanes` for segment i,
  // lane i of f its nearest face, its crossing point only where Points is
  // asked for), if any; other(i) for each segment the index does not walk
  // (no length, or Col::cast's own walk). EndsFirst as for meet_four.
  template <bool Points, bool EndsFirst, class Met, class Other>
  void four_walks(const kelv_data::col::Col& col, const FourLanes& l, unsigned wanted, Met&& met,
                  Other&& other) const;

  // The list of a fine cell at or above the origin, or null outside the grid.
  const List* list_at(const kelv_data::col::Col& col, const kelv_data::col::Cell& c) const;
  // The list of a fine cell inside the grid, through the grid's octree, and
  // its index in lists_.
  const List& leaf_list(const kelv_data::col::Col& col, const kelv_data::col::Cell& c) const;
  uint32_t leaf_list_id(const kelv_data::col::Col& col, const kelv_data::col::Cell& c) const;

  // The storage of the grid the index was built from: each table's start and end.
  std::array<const kelv_data::col::ColFace*, 2> faces_ends_{};
  std::array<const kelv_data::Vec4*, 2> planes_ends_{};
  std::array<const uint8_t*, 2> lists_ends_{};
  std::array<const uint16_t*, 2> root_ends_{};
  std::array<const std::array<uint16_t, 8>*, 2> nodes_ends_{};
  std::array<uint16_t, 3> size_{};
  uint16_t shift_ = 0;
  bool built_ = false;
  // size_ in the lanes of a register per axis.
  alignas(16) std::array<std::array<int32_t, 4>, 3> size_lanes_{};
  // The grid's offset (x, y, z) and scale, each in the lanes of a register.
  alignas(16) std::array<std::array<float, 4>, 4> place_lanes_{};
  // Whether `col` has the offset and scale of place_lanes_, bit for bit.
  bool same_place(const kelv_data::col::Col& col) const;

  std::vector<EdgePlane> edges_;     // widened; reversed ones negated
  std::vector<Member> members_;      // of every list
  std::vector<List> lists_;          // lists_[0] is empty
  std::vector<uint32_t> word_list_;  // list of each leaf word offset
  std::vector<uint32_t> cell_list_;  // list of each fine cell, or empty
};

}  // namespace kelv_sim::world
