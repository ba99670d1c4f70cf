#include "kelv-sim/cast_index.hpp"

#include <emmintrin.h>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <set>
#include <type_traits>

#include "kelv-sim/vec_lanes.hpp"

namespace kelv_sim::world {

namespace col = kelv_data::col;
using col::Cell;
using col::Col;
using col::ColHit;

namespace {

// The fraction a cell's nearest crossing must beat (Col::cast's own start).
constexpr float NO_HIT_LIMIT = 10000.0f;
// Grid coordinates from here on are left to Col::cast (its cell is saturated).
constexpr float CELL_LIMIT = 2147483648.0f;
// A leaf entry's word offset, and the number of word offsets there can be.
constexpr uint16_t LEAF_WORD = 0x7FFF;
constexpr size_t LEAF_WORDS = size_t{LEAF_WORD} + 1;

uint16_t u16_at(const std::vector<uint8_t>& area, uint64_t off) {
  uint16_t v;
  std::memcpy(&v, area.data() + off, 2);
  return v;
}

bool same_bits(const kelv_data::Vec4& p, const kelv_data::Vec4& q) {
  return std::memcmp(p.data(), q.data(), sizeof p) == 0;
}

// The edge-plane index of an edge reference (bit 15 is the reversal).
size_t edge_index(uint16_t ref) {
  return size_t((ref - 1) & 0x7FFF);
}

// Lanes whose float bits, read as unsigned, are at or above those of
// CELL_LIMIT: the sign bit set (negative, -0, negative NaN) or, read as
// signed, above CELL_LIMIT's bits less one.
__m128i far_lanes(__m128 g) {
  const __m128i bits = _mm_castps_si128(g);
  return _mm_or_si128(
      _mm_cmplt_epi32(bits, _mm_setzero_si128()),
      _mm_cmpgt_epi32(bits, _mm_set1_epi32(int32_t(std::bit_cast<uint32_t>(CELL_LIMIT) - 1))));
}

// Lanes whose step between cells is 0, 1 or -1.
__m128i short_step(__m128i d) {
  return _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi32(d, _mm_setzero_si128()), _mm_cmpeq_epi32(d, _mm_set1_epi32(1))),
      _mm_cmpeq_epi32(d, _mm_set1_epi32(-1)));
}

// Lanes that step up one cell and end on the boundary: not short of float(e)
// of the end's cell number (the conversion rounds as the scalar one).
__m128i on_boundary_up(__m128i step, __m128i e, __m128 g) {
  return _mm_andnot_si128(_mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(e), g)),
                          _mm_cmpeq_epi32(step, _mm_set1_epi32(1)));
}

// Lanes of four floats from two registers of two doubles, and back.
__m128d low_wide(__m128 v) {
  return _mm_cvtps_pd(v);
}
__m128d high_wide(__m128 v) {
  return _mm_cvtps_pd(_mm_movehl_ps(v, v));
}
__m128 narrow(__m128d lo, __m128d hi) {
  return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}
// Four lanes of the masks of two double compares.
__m128 narrow_mask(__m128d lo, __m128d hi) {
  return _mm_shuffle_ps(_mm_castpd_ps(lo), _mm_castpd_ps(hi), _MM_SHUFFLE(2, 0, 2, 0));
}
using vec::lane_mask;
using vec::select;

// skin_crossing in lanes for da and db two lanes a register: its branches
// become masks and selects, each lane doing the scalar operations on the same
// values in the same order, its tests the same ordered compares (false for a
// NaN, as in C). The lanes that cross are set in the answer; t and h hold the
// fraction and skin offset there (in the others what the formulas give).
[[gnu::always_inline]] inline __m128 skin_crossings(__m128d da_lo, __m128d da_hi, __m128d db_lo,
                                                    __m128d db_hi, __m128& t, __m128& h) {
  const __m128 zero = _mm_setzero_ps(), skin = _mm_set1_ps(col::SKIN);
  __m128 sa = narrow(da_lo, da_hi);
  const __m128 inside =
      _mm_and_ps(_mm_cmplt_ps(_mm_set1_ps(-col::SKIN), sa), _mm_cmple_ps(sa, zero));
  sa = select(inside, _mm_add_ps(sa, skin), sa);
  const __m128 past_a = _mm_cmpnle_ps(sa, zero);  // not sa <= 0
  h = _mm_and_ps(inside, skin);                   // SKIN or +0
  __m128 sb = narrow(_mm_add_pd(db_lo, low_wide(h)), _mm_add_pd(db_hi, high_wide(h)));
  const __m128 in_skin = _mm_and_ps(_mm_cmplt_ps(zero, sb), _mm_cmplt_ps(sb, skin));
  sb = select(in_skin, _mm_sub_ps(sb, skin), sb);
  const __m128d sa_lo = low_wide(sa), sa_hi = high_wide(sa);
  t = narrow(_mm_div_pd(sa_lo, _mm_sub_pd(sa_lo, low_wide(sb))),
             _mm_div_pd(sa_hi, _mm_sub_pd(sa_hi, high_wide(sb))));
  return _mm_and_ps(past_a, _mm_cmpngt_ps(sb, zero));  // and not sb > 0
}

// The f32 edge test's bound for a face's edge planes (see meet_four): scale
// 2^-20 A and slack 2^-20 B + 2^-30 - EDGE_TOLERANCE, each rounded up, for A
// the largest |n.x| + |n.y| + |n.z| and B the largest |d| of the planes; both
// +inf where A passes 2^40 or B 2^80 (or either is not a number), which keeps
// every f32 sum of a point within 2^40 of the origin far from overflow.
struct SureBound {
  float scale, slack;
};
float rounded_up(double v) {
  const float f = static_cast<float>(v);
  return double(f) < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}
SureBound sure_bound(std::span<const std::array<double, 4>> planes) {
  double a = 0, b = 0;
  for (const std::array<double, 4>& w : planes) {
    const double n = std::fabs(w[0]) + std::fabs(w[1]) + std::fabs(w[2]), d = std::fabs(w[3]);
    if (!(n <= 0x1p40 && d <= 0x1p80)) {
      const float inf = std::numeric_limits<float>::infinity();
      return {inf, inf};
    }
    a = std::max(a, n);
    b = std::max(b, d);
  }
  return {rounded_up(0x1p-20 * a), rounded_up(0x1p-20 * b + 0x1p-30 - double(col::EDGE_TOLERANCE))};
}

}  // namespace

CastIndex CastIndex::of(const Col& grid) {
  CastIndex x;
  auto ends = [](const auto& v) { return std::array{v.data(), v.data() + v.size()}; };
  x.faces_ends_ = ends(grid.faces);
  x.planes_ends_ = ends(grid.edge_planes);
  x.lists_ends_ = ends(grid.lists);
  x.root_ends_ = ends(grid.root);
  x.nodes_ends_ = ends(grid.nodes);
  x.size_ = grid.size;
  for (size_t i = 0; i < 3; ++i) x.size_lanes_[i].fill(grid.size[i]);
  for (size_t i = 0; i < 3; ++i) x.place_lanes_[i].fill(grid.offset[i]);
  x.place_lanes_[3].fill(grid.scale);
  x.shift_ = grid.shift;

  // Faces, with their edge planes in reference order. A face with a reference
  // past the edge-plane table is never within its edges, so it is listed nowhere.
  const size_t face_count = grid.faces.size();
  std::vector<bool> can_meet(face_count, true);
  std::vector<std::array<double, 4>> edges;
  struct FaceEdges {
    size_t first = 0, count = 0;
  };
  std::vector<FaceEdges> face_edges(face_count);
  for (size_t f = 0; f < face_count; ++f) {
    const col::ColFace& face = grid.faces[f];
    face_edges[f].first = edges.size();
    for (uint16_t r : col::edge_planes(face)) {
      if (edge_index(r) >= grid.edge_planes.size()) {
        can_meet[f] = false;
        break;
      }
      const kelv_data::Vec4& e = grid.edge_planes[edge_index(r)];
      std::array<double, 4> w{e[0], e[1], e[2], e[3]};
      // -(n.p + d) of the widened plane is (-n).p + (-d) exactly, and f32
      // rounding is symmetric, so the negated plane gives the negated test.
      if (r & 0x8000)
        for (double& v : w) v = -v;
      edges.push_back(w);
    }
    face_edges[f].count = edges.size() - face_edges[f].first;
  }
  // A face is within its edges when every test passes, whatever their order,
  // so edges that a neighbour has reversed (to about 1/4096) are tested
  // first: a point beyond one lies in the neighbour, and one test tells.
  auto key = [](const std::array<double, 4>& w, double sign) {
    std::array<int64_t, 4> k{};
    for (size_t i = 0; i < 4; ++i) {
      const double v = std::round(sign * w[i] * 4096.0);
      k[i] = std::fabs(v) < 1e15 ? int64_t(v) : 0;  // NaN and huge values: 0
    }
    return k;
  };
  std::set<std::array<int64_t, 4>> planes;
  for (const std::array<double, 4>& w : edges) planes.insert(key(w, 1.0));
  for (const FaceEdges& fe : face_edges) {
    const auto first = edges.begin() + ptrdiff_t(fe.first);
    std::stable_partition(first, first + ptrdiff_t(fe.count), [&](const std::array<double, 4>& w) {
      return planes.contains(key(w, -1.0));
    });
  }
  // The members of every face: its planes and its edge planes, and the first
  // face that answers as it does.
  std::map<std::array<uint32_t, 5>, uint16_t> answering;
  std::vector<Member> faces(face_count);
  for (size_t f = 0; f < face_count; ++f) {
    const kelv_data::Vec4& plane = grid.faces[f].plane;
    Member& m = faces[f];
    m.n0 = _mm_set1_pd(plane[0]);
    m.n1 = _mm_set1_pd(plane[1]);
    m.n2 = _mm_set1_pd(plane[2]);
    m.d = _mm_set1_pd(plane[3]);
    m.normal = _mm_setr_ps(plane[0], plane[1], plane[2], 0.0f);
    std::array<uint32_t, 5> answer{0, 0, 0, 0, grid.faces[f].material};
    std::memcpy(answer.data(), plane.data(), sizeof plane);
    m.face = answering.try_emplace(answer, uint16_t(f)).first->second;
    m.edges = uint32_t(x.edges_.size());
    const FaceEdges& fe = face_edges[f];
    for (size_t i = 0; i < fe.count; ++i) {
      const std::array<double, 4>& w = edges[fe.first + i];
      // Widened f32 values, some negated: each is an f32 value exactly.
      x.edges_.push_back({_mm_set1_pd(w[0]), _mm_set1_pd(w[1]), _mm_set1_pd(w[2]),
                          _mm_set1_pd(w[3]), _mm_set1_ps(float(w[0])), _mm_set1_ps(float(w[1])),
                          _mm_set1_ps(float(w[2])), _mm_set1_ps(float(w[3]))});
    }
    m.edge_count = uint16_t(fe.count);
    const SureBound bound = sure_bound(std::span(edges).subspan(fe.first, fe.count));
    m.edge_scale = _mm_set1_ps(bound.scale);
    m.edge_slack = _mm_set1_ps(bound.slack);
  }

  // Lists of every leaf the index reaches, read as Col::cast reads them: a
  // list whose count or members run past the area is empty; faces past the
  // table and faces listed again in the same list are left out (a repeat gives
  // the same fraction, and the first of equal fractions wins).
  x.lists_.push_back({});
  x.word_list_.assign(LEAF_WORDS, 0);
  std::vector<bool> read(LEAF_WORDS, false);
  std::vector<uint32_t> listed_in(face_count, 0);
  const uint64_t area = grid.lists.size();
  uint64_t scanned = 0;
  auto read_leaf = [&](uint16_t entry) {
    if (static_cast<int16_t>(entry) >= 0) return true;  // empty, or a node
    const uint16_t w = entry & LEAF_WORD;
    if (read[w]) return true;
    read[w] = true;
    const uint64_t base = 4 * uint64_t{w};
    if (base + 2 > area) return true;
    const uint64_t count = u16_at(grid.lists, base);
    if (base + 2 + 2 * count > area) return true;
    scanned += count;
    if (scanned > MAX_LISTED) return false;
    const uint32_t id = uint32_t(x.lists_.size());
    List list{uint32_t(x.members_.size()), 0};
    for (uint64_t i = 0; i < count; ++i) {
      const uint16_t f = u16_at(grid.lists, base + 2 + 2 * i);
      if (f >= face_count || !can_meet[f] || listed_in[f] == id) continue;
      listed_in[f] = id;
      Member m = faces[f];
      m.same_plane = x.members_.size() > list.begin &&
                     same_bits(grid.faces[x.members_.back().face].plane, grid.faces[f].plane);
      x.members_.push_back(m);
    }
    list.end = uint32_t(x.members_.size());
    if (list.end == list.begin) return true;
    x.lists_.push_back(list);
    x.word_list_[w] = id;
    return true;
  };
  for (uint16_t e : grid.root)
    if (!read_leaf(e)) return {};
  for (const std::array<uint16_t, 8>& node : grid.nodes)
    for (uint16_t e : node)
      if (!read_leaf(e)) return {};

  const uint64_t cells = uint64_t{grid.size[0]} * grid.size[1] * grid.size[2];
  if (cells <= DENSE_CELLS) {
    x.cell_list_.resize(cells);
    size_t i = 0;
    for (int32_t cx = 0; cx < grid.size[0]; ++cx)
      for (int32_t cy = 0; cy < grid.size[1]; ++cy)
        for (int32_t cz = 0; cz < grid.size[2]; ++cz) {
          const std::optional<uint16_t> w = grid.leaf_at({cx, cy, cz});
          x.cell_list_[i++] = w ? x.word_list_[*w] : 0;
        }
  }
  x.built_ = true;
  return x;
}

bool CastIndex::same_place(const Col& grid) const {
  const std::array<float, 4> place{grid.offset[0], grid.offset[1], grid.offset[2], grid.scale};
  for (size_t i = 0; i < 4; ++i)
    if (std::bit_cast<uint32_t>(place_lanes_[i][0]) != std::bit_cast<uint32_t>(place[i]))
      return false;
  return true;
}

uint32_t CastIndex::leaf_list_id(const Col& grid, const Cell& c) const {
  const std::optional<uint16_t> w = grid.leaf_at(c);
  return w ? word_list_[*w] : 0;
}

const CastIndex::List& CastIndex::leaf_list(const Col& grid, const Cell& c) const {
  return lists_[leaf_list_id(grid, c)];
}

[[gnu::always_inline]] inline const CastIndex::List* CastIndex::list_at(const Col& grid,
                                                                        const Cell& c) const {
  if (!(c[0] < int32_t{size_[0]} && c[1] < int32_t{size_[1]} && c[2] < int32_t{size_[2]}))
    return nullptr;
  if (cell_list_.empty()) return &leaf_list(grid, c);
  return &lists_[cell_list_[(size_t(c[0]) * size_[1] + size_t(c[1])) * size_[2] + size_t(c[2])]];
}

CastIndex::Ray CastIndex::prepare(const Col& grid, const vec::Vec3& a, const vec::Vec3& b) const {
  Ray r{.a = a, .b = b};
  const double a0 = a.x, a1 = a.y, a2 = a.z;
  const double b0 = b.x, b1 = b.y, b2 = b.z;
  const double dx = b0 - a0, dy = b1 - a1, dz = b2 - a2;
  const double l2 = dx * dx + dy * dy + dz * dz;
  if (l2 == 0.0) return r;
  // The grid coordinates of the ends in lanes x, y, z (lane 3 is 0), each
  // lane's add and mul as alone.
  const __m128 offset = _mm_setr_ps(grid.offset[0], grid.offset[1], grid.offset[2], 0.0f);
  const __m128 k = _mm_set1_ps(grid.scale);
  const __m128 gs = _mm_mul_ps(_mm_add_ps(_mm_setr_ps(a.x, a.y, a.z, 0.0f), offset), k);
  const __m128 ge = _mm_mul_ps(_mm_add_ps(_mm_setr_ps(b.x, b.y, b.z, 0.0f), offset), k);
  // Below the origin (-0 included), far out or not a number: the whole cast.
  r.kind = Ray::WHOLE;
  if (_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(far_lanes(gs), far_lanes(ge)))) != 0) return r;
  // The cells (truncation as int32_t(float)); one cell, or one step along
  // one axis; any other walk: the whole cast.
  const __m128i s = _mm_cvttps_epi32(gs), e = _mm_cvttps_epi32(ge);
  const __m128i step = _mm_sub_epi32(e, s);
  const int moved =
      ~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(step, _mm_setzero_si128()))) & 7;
  if ((moved & (moved - 1)) != 0) return r;
  if (moved != 0 && (_mm_movemask_ps(_mm_castsi128_ps(short_step(step))) & 7) != 7) return r;

  r.kind = Ray::WALK;
  r.reach = static_cast<float>(std::sqrt(l2)) + col::SKIN;
  alignas(16) int32_t cs[4], ce[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(cs), s);
  _mm_store_si128(reinterpret_cast<__m128i*>(ce), e);
  // The start cell, then the end cell unless the segment stops on the
  // boundary between them stepping up (the walk ends there).
  r.first = list_at(grid, {cs[0], cs[1], cs[2]});
  if (moved != 0 && (_mm_movemask_ps(_mm_castsi128_ps(on_boundary_up(step, e, ge))) & 7) == 0)
    r.second = list_at(grid, {ce[0], ce[1], ce[2]});
  return r;
}

bool CastIndex::meet(const List& list, __m128 a, __m128 b, double reach, Found& f) const {
  // The nearest face of the list that the segment meets, with the plane test,
  // skin rules and edge tests of Col::cast term by term on the same values,
  // in lanes where one operation serves two values: the lanes of a and b for
  // the plane's distances, two edge planes at a time for the edge tests. IEEE
  // add, sub, mul and conversions give the same bits in a lane as alone.
  const __m128 ab = _mm_sub_ps(b, a);
  const __m128 xy = _mm_unpacklo_ps(a, b), z = _mm_unpackhi_ps(a, b);
  const __m128d e0 = _mm_cvtps_pd(xy), e1 = _mm_cvtps_pd(_mm_movehl_ps(xy, xy)),
                e2 = _mm_cvtps_pd(z);
  const __m128 below = _mm_set1_ps(-col::EDGE_TOLERANCE);
  bool have = false;
  float best = NO_HIT_LIMIT;
  // The crossing of the latest plane tested: a member on the same plane
  // would compute the same values from the same bits.
  bool crossed = false;
  float t = 0, h = 0;
  const Member* const end = members_.data() + list.end;
  for (const Member* m = members_.data() + list.begin; m != end; ++m) {
    if (!m->same_plane) {
      crossed = false;
      // n.a + d and n.b + d, to which the skin offset is added last as in Col::cast.
      const __m128d dist =
          _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(m->n0, e0), _mm_mul_pd(m->n1, e1)),
                                _mm_mul_pd(m->n2, e2)),
                     m->d);
      const double da = _mm_cvtsd_f64(dist);
      if (da >= reach || !skin_crossing(da, _mm_cvtsd_f64(_mm_unpackhi_pd(dist, dist)), t, h))
        continue;
      crossed = true;
    } else if (!crossed) {
      continue;
    }
    if (!(t < best)) continue;
    // (a + t ab) + h n per axis; lane 3 stays 0 (t lies in (0, 1]).
    const __m128 q = _mm_add_ps(_mm_add_ps(a, _mm_mul_ps(_mm_set1_ps(t), ab)),
                                _mm_mul_ps(_mm_set1_ps(h), m->normal));
    const __m128d q01 = _mm_cvtps_pd(q), q2 = _mm_cvtps_pd(_mm_movehl_ps(q, q));
    const __m128d p0 = _mm_unpacklo_pd(q01, q01), p1 = _mm_unpackhi_pd(q01, q01),
                  p2 = _mm_unpacklo_pd(q2, q2);
    // Two edge planes at a time, one in each lane (an odd one out in both).
    bool within = true;
    const EdgePlane* const ep = edges_.data() + m->edges;
    for (size_t i = 0; within && i < m->edge_count; i += 2) {
      const EdgePlane& u = ep[i];
      const EdgePlane& v = ep[i + 1 < m->edge_count ? i + 1 : i];
      const __m128d s =
          _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_unpacklo_pd(u.w0, v.w0), p0),
                                           _mm_mul_pd(_mm_unpacklo_pd(u.w1, v.w1), p1)),
                                _mm_mul_pd(_mm_unpacklo_pd(u.w2, v.w2), p2)),
                     _mm_unpacklo_pd(u.w3, v.w3));
      // Lanes 2 and 3 of the f32 pair are 0, never below the tolerance.
      within = _mm_movemask_ps(_mm_cmplt_ps(_mm_cvtpd_ps(s), below)) == 0;
    }
    if (!within) continue;
    have = true;
    best = t;
    f.point = q;
    f.face = m->face;
  }
  f.t = best;
  return have;
}

template <bool Points, bool EndsFirst>
[[gnu::always_inline]] inline unsigned CastIndex::meet_four(const List& list, const FourLanes& l,
                                                            const FourWide& w, unsigned lanes,
                                                            __m128 reach, FoundLanes& f) const {
  // meet() in lanes, a segment in each: per lane the same operations on the
  // same values in the same order, meet()'s branches masks (a lane leaves
  // the tests where meet() would), and its loops run while a lane is left.
  // A face is within its edges when no edge test fails, in any order.
  const __m128d reach0 = low_wide(reach), reach1 = high_wide(reach);
  const __m128 abx = _mm_sub_ps(l.bx, l.ax), aby = _mm_sub_ps(l.by, l.ay),
               abz = _mm_sub_ps(l.bz, l.az);
  const __m128 below = _mm_set1_ps(-col::EDGE_TOLERANCE);
  const __m128 wanted = lane_mask(lanes);
  __m128 best = _mm_set1_ps(NO_HIT_LIMIT);
  __m128 fx = f.x, fy = f.y, fz = f.z;
  __m128 faces = _mm_castsi128_ps(f.face);
  __m128 crossed = _mm_setzero_ps(), t = _mm_setzero_ps(), h = _mm_setzero_ps();
  __m128 qx = t, qy = t, qz = t, extent = t;
  bool crossing_made = false;  // q and extent hold the crossings of the latest plane
  unsigned have = 0;
  const Member* const end = members_.data() + list.end;
  for (const Member* m = members_.data() + list.begin; m != end; ++m) {
    if (!m->same_plane) {
      crossing_made = false;
      auto dist = [m](__m128d x, __m128d y, __m128d z) {
        return _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(m->n0, x), _mm_mul_pd(m->n1, y)),
                                     _mm_mul_pd(m->n2, z)),
                          m->d);
      };
      const __m128d db0 = dist(w.bx0, w.by0, w.bz0), db1 = dist(w.bx1, w.by1, w.bz1);
      if constexpr (EndsFirst) {
        // An end at SKIN or more in front stays there with the skin offset
        // added (h >= 0, the sum and the conversion to f32 rounding
        // monotonically onto values no smaller than SKIN): not behind.
        const __m128d skin = _mm_set1_pd(double(col::SKIN));
        const unsigned in_front = unsigned(
            _mm_movemask_ps(narrow_mask(_mm_cmple_pd(skin, db0), _mm_cmple_pd(skin, db1))));
        if ((in_front & lanes) == lanes) {
          crossed = _mm_setzero_ps();
          continue;
        }
      }
      const __m128d da0 = dist(w.ax0, w.ay0, w.az0), da1 = dist(w.ax1, w.ay1, w.az1);
      // Not da >= reach (a NaN goes on to the skin rules, as in meet()).
      const __m128 near = narrow_mask(_mm_cmpnge_pd(da0, reach0), _mm_cmpnge_pd(da1, reach1));
      crossed = _mm_and_ps(_mm_and_ps(wanted, near), skin_crossings(da0, da1, db0, db1, t, h));
    }
    const __m128 nearer = _mm_and_ps(crossed, _mm_cmplt_ps(t, best));
    if (_mm_movemask_ps(nearer) == 0) continue;
    if (!crossing_made) {
      // (a + t ab) + h n per axis: the same for every member on the plane.
      const __m128 n = m->normal;
      qx = _mm_add_ps(_mm_add_ps(l.ax, _mm_mul_ps(t, abx)),
                      _mm_mul_ps(h, _mm_shuffle_ps(n, n, _MM_SHUFFLE(0, 0, 0, 0))));
      qy = _mm_add_ps(_mm_add_ps(l.ay, _mm_mul_ps(t, aby)),
                      _mm_mul_ps(h, _mm_shuffle_ps(n, n, _MM_SHUFFLE(1, 1, 1, 1))));
      qz = _mm_add_ps(_mm_add_ps(l.az, _mm_mul_ps(t, abz)),
                      _mm_mul_ps(h, _mm_shuffle_ps(n, n, _MM_SHUFFLE(2, 2, 2, 2))));
      // The largest |coordinate| of each point; a NaN where that is 2^40 or
      // more (or not a number), so that no f32 sum is sure there.
      const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
      extent = _mm_max_ps(_mm_max_ps(_mm_and_ps(qx, magnitude), _mm_and_ps(qy, magnitude)),
                          _mm_and_ps(qz, magnitude));
      extent = _mm_or_ps(extent, _mm_cmpnlt_ps(extent, _mm_set1_ps(0x1p40f)));
      crossing_made = true;
    }
    // The lanes below the tolerance of the edge plane `e`, its sums widened.
    auto outside = [&](const EdgePlane& e) {
      auto s = [&](__m128d x, __m128d y, __m128d z) {
        return _mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(e.w0, x), _mm_mul_pd(e.w1, y)), _mm_mul_pd(e.w2, z)),
            e.w3);
      };
      return _mm_cmplt_ps(narrow(s(low_wide(qx), low_wide(qy), low_wide(qz)),
                                 s(high_wide(qx), high_wide(qy), high_wide(qz))),
                          below);
    };
    // An edge test is first made in f32, where its sum s_f of the same
    // values (the point's coordinates and the plane's, f32 values all) is
    // cheaper: where s_f exceeds `sure` the widened test passes surely, and
    // where s_f lies below -2 EDGE_TOLERANCE - sure it fails surely.
    // Proof: let S be the exact sum n.p + d and M = sum |n_i p_i| + |d|, at
    // most A P + B (A, B as for sure_bound(), P the largest |p_i|; A, P <=
    // 2^40 and B <= 2^80, so nothing overflows). The widened sum s_d (exact
    // products, three double adds) lies within 3 2^-53 M of S; s_f (four
    // roundings a term at most) within 4.01 2^-24 M + 2^-147. `sure` is
    // scale P + slack in f32, at least m - EDGE_TOLERANCE for m = 2^-20 (A P
    // + B) (1 - 2^-23) + 2^-30 - 2^-24 (2^-30 + EDGE_TOLERANCE) - 2^-149, and
    // the bound below is -EDGE_TOLERANCE - m or less, give or take 2^-24 of
    // itself. So s_f > sure gives s_d > -EDGE_TOLERANCE, and f32(s_d)
    // (rounding monotonically, onto an f32 value) is not below it; s_f below
    // the bound gives s_d below -EDGE_TOLERANCE - 2^-33, the f32 value next
    // below it, and f32(s_d) is below -EDGE_TOLERANCE. NaNs and infinities in
    // `sure` or s_f make both compares false: the widened test decides, as it
    // does wherever a lane is sure of neither.
    const __m128 sure = _mm_add_ps(_mm_mul_ps(m->edge_scale, extent), m->edge_slack);
    __m128 within = nearer;
    for (const EdgePlane *ep = edges_.data() + m->edges, *ep_end = ep + m->edge_count; ep != ep_end;
         ++ep) {
      const __m128 s_f =
          _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(ep->f0, qx), _mm_mul_ps(ep->f1, qy)),
                                _mm_mul_ps(ep->f2, qz)),
                     ep->f3);
      const __m128 unsure_within = _mm_and_ps(_mm_cmpngt_ps(s_f, sure), within);
      if (_mm_movemask_ps(unsure_within) == 0) continue;
      __m128 out = _mm_cmplt_ps(s_f, _mm_sub_ps(_mm_set1_ps(-2.0f * col::EDGE_TOLERANCE), sure));
      if (_mm_movemask_ps(_mm_andnot_ps(out, unsure_within)) != 0) out = outside(*ep);
      within = _mm_andnot_ps(out, within);
      if (_mm_movemask_ps(within) == 0) break;
    }
    const unsigned met = unsigned(_mm_movemask_ps(within));
    if (met == 0) continue;
    have |= met;
    best = select(within, t, best);
    if constexpr (Points) {
      fx = select(within, qx, fx);
      fy = select(within, qy, fy);
      fz = select(within, qz, fz);
    }
    faces = select(within, _mm_castsi128_ps(_mm_set1_epi32(m->face)), faces);
  }
  f.t = select(lane_mask(have), best, f.t);
  f.x = fx, f.y = fy, f.z = fz;
  f.face = _mm_castps_si128(faces);
  return have;
}

namespace {

// The grid's own cast, out of line: rare, and its frame is large.
[[gnu::noinline]] std::optional<WorldHit> whole_cast(const Col& grid,
                                                     std::span<const uint64_t> slots,
                                                     const vec::Vec3& a, const vec::Vec3& b) {
  const std::optional<ColHit> hit = grid.cast({a.x, a.y, a.z}, {b.x, b.y, b.z});
  if (!hit) return std::nullopt;
  return world_hit(*hit, slots);
}

}  // namespace

void CastIndex::finish(const Col& grid, std::span<const uint64_t> slots, const Ray& r,
                       std::optional<WorldHit>& out) const {
  if (r.kind == Ray::NONE) {
    out.reset();
    return;
  }
  if (r.kind == Ray::WHOLE) {
    out = whole_cast(grid, slots, r.a, r.b);
    return;
  }
  const __m128 a = _mm_setr_ps(r.a.x, r.a.y, r.a.z, 0.0f),
               b = _mm_setr_ps(r.b.x, r.b.y, r.b.z, 0.0f);
  Found f;
  if (!(r.first && meet(*r.first, a, b, r.reach, f)) &&
      !(r.second && meet(*r.second, a, b, r.reach, f))) {
    out.reset();
    return;
  }
  const col::ColFace& face = grid.faces[f.face];
  const uint64_t m = face.material;
  alignas(16) float point[4];
  _mm_store_ps(point, f.point);
  out = WorldHit{.material = m < slots.size() ? slots[m] : 0,
                 .t = f.t,
                 .point = {point[0], point[1], point[2]},
                 .plane = vec::plane_from_array(face.plane)};
}

std::optional<WorldHit> CastIndex::cast(const Col& grid, std::span<const uint64_t> slots,
                                        const vec::Vec3& a, const vec::Vec3& b) const {
  std::optional<WorldHit> out;
  finish(grid, slots, prepare(grid, a, b), out);
  return out;
}

template <bool Points, bool EndsFirst, class Met, class Other>
[[gnu::always_inline]] inline void CastIndex::four_walks(const Col& grid, const FourLanes& l,
                                                         unsigned wanted, Met&& met,
                                                         Other&& other) const {
  // prepare() for the four segments in the lanes of one register per value:
  // every lane does exactly the scalar operation (IEEE add, sub, mul, sqrt and
  // conversions are exact per lane; truncation and integer compares too). A
  // lane that is not a walk of the index is left to other().
  const FourWide w{low_wide(l.ax), high_wide(l.ax), low_wide(l.ay), high_wide(l.ay),
                   low_wide(l.az), high_wide(l.az), low_wide(l.bx), high_wide(l.bx),
                   low_wide(l.by), high_wide(l.by), low_wide(l.bz), high_wide(l.bz)};
  auto length2 = [](__m128d x, __m128d y, __m128d z) {
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y)), _mm_mul_pd(z, z));
  };
  const __m128d l2_lo =
      length2(_mm_sub_pd(w.bx0, w.ax0), _mm_sub_pd(w.by0, w.ay0), _mm_sub_pd(w.bz0, w.az0));
  const __m128d l2_hi =
      length2(_mm_sub_pd(w.bx1, w.ax1), _mm_sub_pd(w.by1, w.ay1), _mm_sub_pd(w.bz1, w.az1));
  const __m128d zero = _mm_setzero_pd();
  const int no_length =
      _mm_movemask_pd(_mm_cmpeq_pd(l2_lo, zero)) | _mm_movemask_pd(_mm_cmpeq_pd(l2_hi, zero)) << 2;

  auto place = [&](size_t i) { return _mm_load_ps(place_lanes_[i].data()); };
  const __m128 gsx = _mm_mul_ps(_mm_add_ps(l.ax, place(0)), place(3));
  const __m128 gsy = _mm_mul_ps(_mm_add_ps(l.ay, place(1)), place(3));
  const __m128 gsz = _mm_mul_ps(_mm_add_ps(l.az, place(2)), place(3));
  const __m128 gex = _mm_mul_ps(_mm_add_ps(l.bx, place(0)), place(3));
  const __m128 gey = _mm_mul_ps(_mm_add_ps(l.by, place(1)), place(3));
  const __m128 gez = _mm_mul_ps(_mm_add_ps(l.bz, place(2)), place(3));
  // The cells (truncation as int32_t(float)), the steps between them, and
  // the walks of at most one step along one axis.
  const __m128i sx = _mm_cvttps_epi32(gsx), sy = _mm_cvttps_epi32(gsy), sz = _mm_cvttps_epi32(gsz);
  const __m128i ex = _mm_cvttps_epi32(gex), ey = _mm_cvttps_epi32(gey), ez = _mm_cvttps_epi32(gez);
  // Far lanes (far_lanes() of any of the six): the sign bit set in any
  // coordinate, or one at or past CELL_LIMIT or not a number, which alone of
  // the coordinates without the sign bit truncates to INT32_MIN, the others
  // to cells in [0, 2^31). So the sign bit of all twelve or-ed together.
  auto bits = [](__m128 g) { return _mm_castps_si128(g); };
  const __m128i far = _mm_or_si128(
      _mm_or_si128(_mm_or_si128(_mm_or_si128(bits(gsx), bits(gsy)), bits(gsz)),
                   _mm_or_si128(_mm_or_si128(bits(gex), bits(gey)), bits(gez))),
      _mm_or_si128(_mm_or_si128(_mm_or_si128(sx, sy), sz), _mm_or_si128(_mm_or_si128(ex, ey), ez)));
  const __m128i stepx = _mm_sub_epi32(ex, sx), stepy = _mm_sub_epi32(ey, sy),
                stepz = _mm_sub_epi32(ez, sz);
  const __m128i zero_i = _mm_setzero_si128();
  const __m128i still_x = _mm_cmpeq_epi32(stepx, zero_i), still_y = _mm_cmpeq_epi32(stepy, zero_i),
                still_z = _mm_cmpeq_epi32(stepz, zero_i);
  // The lanes that stay in their start cell: the walks of the wheels' short
  // rays nearly always, which leaves only the far lanes to the grid.
  const int stays =
      _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(_mm_and_si128(still_x, still_y), still_z)));
  int whole = _mm_movemask_ps(_mm_castsi128_ps(far));
  if (stays != 15) {
    // Two axes or more moved: fewer than two still (each still axis adds -1).
    const __m128i two_moved = _mm_cmpgt_epi32(
        _mm_add_epi32(_mm_add_epi32(still_x, still_y), still_z), _mm_set1_epi32(-2));
    // With one axis moved at most, the sum of the steps is the step: -1, 0 or 1
    // when the sum + 1, read as unsigned, is at most 2 (the sum wraps only
    // where two axes moved or a lane is far, and those are the grid's anyway).
    const __m128i step_sum = _mm_add_epi32(_mm_add_epi32(stepx, stepy), stepz);
    const __m128i long_step = _mm_cmpgt_epi32(
        _mm_xor_si128(_mm_add_epi32(step_sum, _mm_set1_epi32(1)), _mm_set1_epi32(INT32_MIN)),
        _mm_set1_epi32(INT32_MIN + 2));
    whole |= _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(two_moved, long_step)));
  }
  // The reach: float(sqrt(l2)) + SKIN, sqrt_pd and cvtpd_ps being sqrtsd and
  // cvtsd2ss per lane.
  const __m128 reach =
      _mm_add_ps(narrow(_mm_sqrt_pd(l2_lo), _mm_sqrt_pd(l2_hi)), _mm_set1_ps(col::SKIN));
  // Which cells lie inside the grid (the cells are at or above the origin).
  auto size = [&](size_t axis) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(size_lanes_[axis].data()));
  };
  auto inside = [&](__m128i x, __m128i y, __m128i z) {
    return _mm_movemask_ps(_mm_castsi128_ps(
        _mm_and_si128(_mm_and_si128(_mm_cmplt_epi32(x, size(0)), _mm_cmplt_epi32(y, size(1))),
                      _mm_cmplt_epi32(z, size(2)))));
  };

  // The walks' start lists first, then their faces: walks that start in the
  // same list meet its faces side by side, a walk alone as a single cast
  // would; then the end lists of the walks that met nothing at the start,
  // except where a walk stops on the boundary stepping up (it ends there).
  const unsigned walks = wanted & 15 & ~unsigned(no_length | whole);
  const bool dense = !cell_list_.empty();
  FoundLanes found{_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(),
                   _mm_setzero_si128()};
  // The segments of `same` through `list`: side by side, or one alone as a
  // single cast would.
  auto meet_group = [&](const List& list, unsigned same) __attribute__((always_inline))->unsigned {
    if ((same & (same - 1)) != 0)
      return meet_four<Points, EndsFirst>(list, l, w, same, reach, found);
    const size_t i = size_t(std::countr_zero(same));
    // Segment i's ends as one register each (lanes x, y, z, 0), as finish() makes them.
    alignas(16) float e[7][4];
    _mm_store_ps(e[0], l.ax), _mm_store_ps(e[1], l.ay), _mm_store_ps(e[2], l.az);
    _mm_store_ps(e[3], l.bx), _mm_store_ps(e[4], l.by), _mm_store_ps(e[5], l.bz);
    _mm_store_ps(e[6], reach);
    Found f;
    if (!meet(list, _mm_setr_ps(e[0][i], e[1][i], e[2][i], 0.0f),
              _mm_setr_ps(e[3][i], e[4][i], e[5][i], 0.0f), e[6][i], f))
      return 0;
    const __m128 lane = lane_mask(1u << i);
    found.t = select(lane, _mm_set1_ps(f.t), found.t);
    found.x = select(lane, _mm_shuffle_ps(f.point, f.point, _MM_SHUFFLE(0, 0, 0, 0)), found.x);
    found.y = select(lane, _mm_shuffle_ps(f.point, f.point, _MM_SHUFFLE(1, 1, 1, 1)), found.y);
    found.z = select(lane, _mm_shuffle_ps(f.point, f.point, _MM_SHUFFLE(2, 2, 2, 2)), found.z);
    found.face = _mm_castps_si128(
        select(lane, _mm_castsi128_ps(_mm_set1_epi32(f.face)), _mm_castsi128_ps(found.face)));
    return 1u << i;
  };
  // The segments of `lanes` through the lists of their cells (x, y, z):
  // those in the same list side by side.
  auto meet_cells = [&](__m128i x, __m128i y, __m128i z, unsigned lanes)
      __attribute__((always_inline)) {
    alignas(16) uint32_t id[4] = {};
    __m128i ids;
    if (dense) {
      // The cell's place in the table, (x ny + y) nz + z for a grid of nx by
      // ny by nz cells, in f32: exact, the table having at most 2^20 cells.
      // Lanes left out read the first cell's.
      const __m128 place =
          _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(x), _mm_cvtepi32_ps(size(1))),
                                           _mm_cvtepi32_ps(y)),
                                _mm_cvtepi32_ps(size(2))),
                     _mm_cvtepi32_ps(z));
      alignas(16) int32_t at[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(at),
                      _mm_and_si128(_mm_cvttps_epi32(place), _mm_castps_si128(lane_mask(lanes))));
      // The ids' lanes from the values in registers (one wide load over four
      // narrow stores would wait for them to be written out), then stored
      // for the loop below to read lane by lane.
      auto list_of = [&](size_t i) {
        return _mm_cvtsi32_si128(int32_t(cell_list_[size_t(at[i])]));
      };
      ids = _mm_unpacklo_epi64(_mm_unpacklo_epi32(list_of(0), list_of(1)),
                               _mm_unpacklo_epi32(list_of(2), list_of(3)));
      _mm_store_si128(reinterpret_cast<__m128i*>(id), ids);
    } else {
      alignas(16) int32_t c[3][4];
      _mm_store_si128(reinterpret_cast<__m128i*>(c[0]), x);
      _mm_store_si128(reinterpret_cast<__m128i*>(c[1]), y);
      _mm_store_si128(reinterpret_cast<__m128i*>(c[2]), z);
      for (size_t i = 0; i < 4; ++i)
        if (lanes >> i & 1) id[i] = leaf_list_id(grid, {c[0][i], c[1][i], c[2][i]});
      ids = _mm_load_si128(reinterpret_cast<const __m128i*>(id));
    }
    unsigned met_any = 0;
    while (lanes != 0) {
      const size_t i = size_t(std::countr_zero(lanes));
      const unsigned same = lanes & unsigned(_mm_movemask_ps(_mm_castsi128_ps(
                                        _mm_cmpeq_epi32(ids, _mm_set1_epi32(int32_t(id[i]))))));
      lanes &= ~same;
      met_any |= meet_group(lists_[id[i]], same);
    }
    return met_any;
  };
  const unsigned starts = walks & unsigned(inside(sx, sy, sz));
  unsigned met_lanes = starts != 0 ? meet_cells(sx, sy, sz, starts) : 0;
  if (const unsigned rest = walks & ~met_lanes & ~unsigned(stays); rest != 0) {
    const __m128i ends_on_boundary =
        _mm_or_si128(_mm_or_si128(on_boundary_up(stepx, ex, gex), on_boundary_up(stepy, ey, gey)),
                     on_boundary_up(stepz, ez, gez));
    const unsigned ends = rest & unsigned(inside(ex, ey, ez)) &
                          ~unsigned(_mm_movemask_ps(_mm_castsi128_ps(ends_on_boundary)));
    if (ends != 0) met_lanes |= meet_cells(ex, ey, ez, ends);
  }
  if (met_lanes != 0) met(met_lanes, found);
  for (unsigned left = wanted & 15 & ~walks; left != 0; left &= left - 1)
    other(size_t(std::countr_zero(left)));
}

void CastIndex::cast_four(const Col& grid, std::span<const uint64_t> slots,
                          const std::array<vec::Vec3, 4>& a, const std::array<vec::Vec3, 4>& b,
                          std::array<std::optional<WorldHit>, 4>& out) const {
  const vec::AxisLanes la = vec::axis_lanes(a.data()), lb = vec::axis_lanes(b.data());
  // Emptied by making them anew, without a test of what each held (WorldHit
  // has nothing to destroy).
  static_assert(std::is_trivially_destructible_v<WorldHit>);
  for (std::optional<WorldHit>& o : out) ::new (&o) std::optional<WorldHit>();
  // The hull's probe segments nearly always end in front of every plane of
  // their lists (the wheels' rays cross theirs): their ends are tested first.
  four_walks<true, true>(
      grid, {la.x, la.y, la.z, lb.x, lb.y, lb.z}, 15,
      [&](unsigned lanes, const FoundLanes& f) {
        alignas(16) float t[4], x[4], y[4], z[4];
        alignas(16) int32_t faces[4];
        _mm_store_ps(t, f.t), _mm_store_ps(x, f.x), _mm_store_ps(y, f.y), _mm_store_ps(z, f.z);
        _mm_store_si128(reinterpret_cast<__m128i*>(faces), f.face);
        for (; lanes != 0; lanes &= lanes - 1) {
          const size_t i = size_t(std::countr_zero(lanes));
          const col::ColFace& face = grid.faces[size_t(faces[i])];
          const uint64_t m = face.material;
          out[i] = WorldHit{.material = m < slots.size() ? slots[m] : 0,
                            .t = t[i],
                            .point = {x[i], y[i], z[i]},
                            .plane = vec::plane_from_array(face.plane)};
        }
      },
      [&](size_t i) { out[i] = cast(grid, slots, a[i], b[i]); });
}

FourGround CastIndex::ground_four(const Col& grid, std::span<const uint64_t> slots,
                                  const FourSegments& s, unsigned wanted) const {
  // Each met face's plane (nx, ny, nz, d) as one register, its lanes turned
  // into those of the answer at the end; or, where all four met the same
  // face (the members of a list name the first of the faces that answer
  // alike), that face's plane alone. The answer is written once, at the end.
  __m128 plane[4] = {};
  __m128 t = _mm_setzero_ps();
  std::array<uint64_t, 4> material{};
  unsigned met_lanes = 0;
  bool one_face = false;
  four_walks<false, false>(
      grid,
      {_mm_load_ps(s.ax.data()), _mm_load_ps(s.ay.data()), _mm_load_ps(s.az.data()),
       _mm_load_ps(s.bx.data()), _mm_load_ps(s.by.data()), _mm_load_ps(s.bz.data())},
      wanted,
      [&](unsigned lanes, const FoundLanes& f) {
        t = _mm_and_ps(lane_mask(lanes), f.t);
        met_lanes = lanes;
        if (lanes == 15 && _mm_movemask_ps(_mm_castsi128_ps(
                               _mm_cmpeq_epi32(f.face, _mm_shuffle_epi32(f.face, 0)))) == 15) {
          const col::ColFace& face = grid.faces[size_t(_mm_cvtsi128_si32(f.face))];
          const uint64_t m = face.material;
          plane[0] = _mm_loadu_ps(face.plane.data());
          material.fill(m < slots.size() ? slots[m] : 0);
          one_face = true;
          return;
        }
        alignas(16) int32_t faces[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(faces), f.face);
        for (; lanes != 0; lanes &= lanes - 1) {
          const size_t i = size_t(std::countr_zero(lanes));
          const col::ColFace& face = grid.faces[size_t(faces[i])];
          const uint64_t m = face.material;
          static_assert(sizeof face.plane == 4 * sizeof(float));
          plane[i] = _mm_loadu_ps(face.plane.data());
          material[i] = m < slots.size() ? slots[m] : 0;
        }
      },
      [&](size_t i) {
        const std::optional<WorldHit> hit = cast(grid, slots, s.a(i), s.b(i));
        if (!hit) return;
        plane[i] = _mm_setr_ps(hit->plane.n.x, hit->plane.n.y, hit->plane.n.z, hit->plane.d);
        const __m128 lane = lane_mask(1u << i);
        t = select(lane, _mm_set1_ps(hit->t), t);
        material[i] = hit->material;
        met_lanes |= 1u << i;
      });
  FourGround out;
  _mm_store_ps(out.t.data(), t);
  out.material = material;
  out.met = met_lanes;
  if (one_face) {
    const __m128 p = plane[0];
    _mm_store_ps(out.nx.data(), _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0)));
    _mm_store_ps(out.ny.data(), _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
    _mm_store_ps(out.nz.data(), _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2)));
    _mm_store_ps(out.d.data(), _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3)));
    return out;
  }
  _MM_TRANSPOSE4_PS(plane[0], plane[1], plane[2], plane[3]);
  _mm_store_ps(out.nx.data(), plane[0]);
  _mm_store_ps(out.ny.data(), plane[1]);
  _mm_store_ps(out.nz.data(), plane[2]);
  _mm_store_ps(out.d.data(), plane[3]);
  return out;
}

unsigned plane_crossings(const FourSegments& s, const FourGround& planes, std::array<float, 4>& t) {
  // plane_crossing in lanes, the sums widened to double two lanes at a time.
  const __m128 nx = _mm_load_ps(planes.nx.data()), ny = _mm_load_ps(planes.ny.data()),
               nz = _mm_load_ps(planes.nz.data()), d = _mm_load_ps(planes.d.data());
  const __m128 ax = _mm_load_ps(s.ax.data()), ay = _mm_load_ps(s.ay.data()),
               az = _mm_load_ps(s.az.data());
  const __m128 bx = _mm_load_ps(s.bx.data()), by = _mm_load_ps(s.by.data()),
               bz = _mm_load_ps(s.bz.data());
  // n.p + d summed left to right, for the lanes `half` picks.
  auto distance = [&](auto half, __m128 x, __m128 y, __m128 z) {
    return _mm_add_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(half(nx), half(x)), _mm_mul_pd(half(ny), half(y))),
                   _mm_mul_pd(half(nz), half(z))),
        half(d));
  };
  const __m128d da_lo = distance(low_wide, ax, ay, az), da_hi = distance(high_wide, ax, ay, az);
  const __m128d db_lo = distance(low_wide, bx, by, bz), db_hi = distance(high_wide, bx, by, bz);
  __m128 at, h;
  const __m128 crossed = skin_crossings(da_lo, da_hi, db_lo, db_hi, at, h);
  _mm_storeu_ps(t.data(), _mm_and_ps(crossed, at));
  return unsigned(_mm_movemask_ps(crossed));
}

void FourGround::set(size_t i, const std::optional<WorldHit>& hit) {
  met = (met & ~(1u << i)) | unsigned(hit.has_value()) << i;
  t[i] = hit ? hit->t : 0.0f;
  nx[i] = hit ? hit->plane.n.x : 0.0f;
  ny[i] = hit ? hit->plane.n.y : 0.0f;
  nz[i] = hit ? hit->plane.n.z : 0.0f;
  d[i] = hit ? hit->plane.d : 0.0f;
  material[i] = hit ? hit->material : 0;
}

WorldHit world_hit(const ColHit& hit, std::span<const uint64_t> slots) {
  const uint64_t m = hit.material;
  return WorldHit{.material = m < slots.size() ? slots[m] : 0,
                  .t = hit.t,
                  .point = vec::from_array(hit.point),
                  .plane = vec::plane_from_array(hit.plane)};
}

}  // namespace kelv_sim::world
