/*
 * Clips flat outlines into triangles and merges nearly coincident corners of a finished triangle
 * list without turning triangles over. triangulate drives a Ring whose point indexes and scores
 * shrink together until three points are left. merge_close numbers the distinct positions, lets
 * snap pick a target for each by way of CellLists, then asks harmful_snaps which moves to take
 * back, repeating until the answer is empty, and only then rewrites the vertices. The remaining
 * functions are rounding, unit vector and lookup helpers; state lives only in the objects of a
 * call.
 */
#include "kelvview/procgen/body/body.hpp"

#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "kelv-data/say.hpp"
#include "kelvview/procgen/body/parallel.hpp"

namespace kelvview::procgen::body {

namespace {

[[noreturn]] void stop(const char* what) {
  kelv_data::say::line(stderr, what);
  std::abort();
}

float cross2(const Vec2& u, const Vec2& v) {
  return u[0] * v[1] - u[1] * v[0];
}
Vec2 sub2(const Vec2& a, const Vec2& b) {
  return {a[0] - b[0], a[1] - b[1]};
}
float len2(const Vec2& a) {
  return std::sqrt(a[0] * a[0] + a[1] * a[1]);
}
bool same2(const Vec2& a, const Vec2& b) {
  return a[0] == b[0] && a[1] == b[1];
}

// The ear clipper's remaining outline: point indexes and their scores.
struct Ring {
  std::span<const Vec2> pts;
  // Runs parallel to score: position k means the same corner in both, so an erase in one needs the
  // same erase in the other.
  std::vector<uint32_t> idx;
  std::vector<float> score;

  size_t prev(size_t k) const { return (k + idx.size() - 1) % idx.size(); }
  size_t next(size_t k) const { return (k + 1) % idx.size(); }

  // (b - a) x (c - b) at position k.
  float turn(size_t k) const {
    const Vec2 &a = pts[idx[prev(k)]], &b = pts[idx[k]], &c = pts[idx[next(k)]];
    return cross2(sub2(b, a), sub2(c, b));
  }

  // By the sine rule, the shortest side times the turn over the product of the sides is the sine
  // of the smallest angle. A 3-4-5 corner turning left gives 3 * 12 / 60 = 0.6.
  float ear_score(size_t k) const {
    const Vec2 &a = pts[idx[prev(k)]], &b = pts[idx[k]], &c = pts[idx[next(k)]];
    const float turn_ab = cross2(sub2(b, a), sub2(c, b));
    const float ca = len2(sub2(c, a)), cb = len2(sub2(c, b)), ba = len2(sub2(b, a));
    const float shortest = std::min(std::min(ca, cb), ba);
    // With two corners at one place the shortest side is 0, and the floor on the divisor makes the
    // score 0 rather than NaN.
    const float s = shortest * turn_ab / std::max(ca * cb * ba, 1e-18f);
    if (!(s > 1e-6f)) return 0;
    for (const uint32_t i : idx) {
      const Vec2& p = pts[i];
      // Compared by position, not index: an outline may pass through a corner's place twice, and
      // that second visit must not block the ear.
      if (same2(p, a) || same2(p, b) || same2(p, c)) continue;
      if (cross2(sub2(b, a), sub2(p, a)) >= -EAR_EPS &&
          cross2(sub2(c, b), sub2(p, b)) >= -EAR_EPS && cross2(sub2(a, c), sub2(p, c)) >= -EAR_EPS)
        return 0;
    }
    return s;
  }

  // The corner to clip: the best ear, else the corner turning most to the left.
  size_t choose() const {
    std::optional<size_t> best;
    for (size_t k = 0; k < idx.size(); ++k)
      if (score[k] > 0 && (!best || score[k] >= score[*best])) best = k;
    if (best) return *best;
    float best_turn = 0;
    for (size_t k = 0; k < idx.size(); ++k) {
      const float t = turn(k);
      // A NaN turn taken from the first corner would lose no comparison, so the next corner
      // replaces it outright.
      if (!best || t >= best_turn || std::isnan(best_turn)) {
        best = k;
        best_turn = t;
      }
    }
    return *best;
  }
};

}  // namespace

int32_t grid_coord(float c) {
  return kelv_data::num::sat_cast<int32_t>(std::round(c / WELD));
}

GridKey grid_key(const Vec3& p) {
  return {grid_coord(p[0]), grid_coord(p[1]), grid_coord(p[2])};
}

int32_t floor_cell(float c, float size) {
  // Floor, not truncation: at a size of 0.0005, -0.0002 falls in cell -1 and 0.0002 in cell 0,
  // where truncation would make cell 0 twice as wide.
  return kelv_data::num::sat_cast<int32_t>(std::floor(c / size));
}

std::optional<Vec3> unit(const Vec3& a) {
  const float l = length(a);
  if (!(l > 0) || !std::isfinite(l)) return std::nullopt;
  return Vec3{a[0] / l, a[1] / l, a[2] / l};
}

Vec3 unit_or_zero(const Vec3& a) {
  return unit(a).value_or(Vec3{0, 0, 0});
}

std::vector<Tri> triangulate(std::span<const Vec2> outline) {
  std::vector<Tri> out;
  if (outline.size() < 3) return out;
  out.reserve(outline.size() - 2);
  Ring r{outline, {}, {}};
  r.idx.resize(outline.size());
  for (size_t i = 0; i < outline.size(); ++i) r.idx[i] = uint32_t(i);
  r.score.resize(outline.size());
  for (size_t k = 0; k < outline.size(); ++k) r.score[k] = r.ear_score(k);
  while (r.idx.size() > 3) {
    const size_t d = r.choose();
    out.push_back({r.idx[r.prev(d)], r.idx[d], r.idx[r.next(d)]});
    r.idx.erase(r.idx.begin() + ptrdiff_t(d));
    r.score.erase(r.score.begin() + ptrdiff_t(d));
    // After the erase, position d holds the corner that followed. Clipping corner 4 of 5 leaves 4,
    // so before is 3 and at wraps to 0.
    const size_t before = (d + r.idx.size() - 1) % r.idx.size();
    r.score[before] = r.ear_score(before);
    const size_t at = d % r.idx.size();
    r.score[at] = r.ear_score(at);
  }
  out.push_back({r.idx[0], r.idx[1], r.idx[2]});
  return out;
}

void push_tri(std::vector<Vertex>& out, const Vertex& a, const Vertex& b, const Vertex& c) {
  const Vec3 f = cross(sub(b.pos, a.pos), sub(c.pos, a.pos));
  // The cross product is twice the area long, so an area of 1e-7 gives 2e-7, squared 4e-14.
  if (dot(f, f) < 4e-14f) return;
  const Vec3 s = add(add(a.normal, b.normal), c.normal);
  out.push_back(a);
  if (dot(f, s) < 0) {
    out.push_back(c);
    out.push_back(b);
  } else {
    out.push_back(b);
    out.push_back(c);
  }
}

// Bits, not values: 0 and -0 are different keys here, though same3 calls them equal.
std::array<uint32_t, 3> position_bits(const Vec3& p) {
  std::array<uint32_t, 3> b;
  std::memcpy(b.data(), p.data(), sizeof b);
  return b;
}

std::array<Vec3, 3> merge_tri_positions(const MergeMap& map, const std::array<Vec3, 3>& tri) {
  std::array<Vec3, 3> out;
  for (size_t k = 0; k < 3; ++k) {
    const auto it = map.find(position_bits(tri[k]));
    if (it == map.end()) stop("merge map misses a position of the mesh");
    out[k] = it->second;
  }
  return out;
}

std::array<Vertex, 3> merge_tri_vertices(const MergeMap& map, const std::array<Vertex, 3>& tri) {
  const auto p = merge_tri_positions(map, {tri[0].pos, tri[1].pos, tri[2].pos});
  std::array<Vertex, 3> out = tri;
  for (size_t k = 0; k < 3; ++k) out[k].pos = p[k];
  return out;
}

namespace {

using Cell = std::array<int32_t, 3>;
struct CellHash {
  size_t operator()(const Cell& c) const {
    return BitsHash{}({uint32_t(c[0]), uint32_t(c[1]), uint32_t(c[2])});
  }
};

// The cell is as wide as the merge distance, so two points close enough to merge are at most one
// cell apart on each axis; snap's search of 27 cells rests on this.
Cell merge_cell(const Vec3& p) {
  return {floor_cell(p[0], MERGE), floor_cell(p[1], MERGE), floor_cell(p[2], MERGE)};
}

bool same3(const Vec3& a, const Vec3& b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// The distinct positions of a vertex list in the order they first appear,
// and each vertex's index among them.
struct Positions {
  std::vector<Vec3> points;
  std::vector<uint32_t> of_vertex;
};

Positions distinct_positions(const std::vector<Vertex>& vertices) {
  Positions out;
  out.of_vertex.reserve(vertices.size());
  // Open addressing over the position bits: slot -> index into out.points.
  constexpr uint32_t EMPTY = UINT32_MAX;
  // A power of two lets the mask replace a remainder, and at least twice as many slots as vertices
  // leaves free ones to end each probe: 100 vertices get 256.
  size_t n = 16;
  while (n < 2 * vertices.size()) n <<= 1;
  std::vector<uint32_t> slots(n, EMPTY);
  std::vector<std::array<uint32_t, 3>> bits;
  for (const Vertex& v : vertices) {
    const std::array<uint32_t, 3> b = position_bits(v.pos);
    for (size_t i = BitsHash{}(b) & (n - 1);; i = (i + 1) & (n - 1)) {
      if (slots[i] == EMPTY) {
        slots[i] = uint32_t(out.points.size());
        out.points.push_back(v.pos);
        bits.push_back(b);
        out.of_vertex.push_back(slots[i]);
        break;
      }
      if (bits[slots[i]] == b) {
        out.of_vertex.push_back(slots[i]);
        break;
      }
    }
  }
  return out;
}

// The representatives of the snap by cell, in an open-addressed table: each
// cell's representatives in the order they were added.
class CellLists {
 public:
  // most must cover the number of add calls: the table does not grow, and first and add stop
  // probing only at the cell itself or at a free slot.
  explicit CellLists(size_t most) {
    size_t n = 16;
    while (n < 2 * most) n <<= 1;
    slots_.resize(n);
    next_.reserve(most);
    points_.reserve(most);
  }

  // The first representative of the cell, or NONE; next() walks on.
  uint32_t first(const Cell& c) const {
    for (size_t i = slot_of(c);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (s.first == NONE) return NONE;
      if (s.cell == c) return s.first;
    }
  }
  uint32_t next(uint32_t r) const { return next_[r]; }
  const Vec3& point(uint32_t r) const { return points_[r]; }

  void add(const Cell& c, const Vec3& p) {
    const uint32_t r = uint32_t(points_.size());
    points_.push_back(p);
    next_.push_back(NONE);
    for (size_t i = slot_of(c);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& s = slots_[i];
      if (s.first == NONE) {
        s = {c, r, r};
        return;
      }
      if (s.cell == c) {
        // Linking at the tail keeps the order of adding, which snap's choice of the first match
        // relies on.
        next_[s.last] = r;
        s.last = r;
        return;
      }
    }
  }

  static constexpr uint32_t NONE = UINT32_MAX;

 private:
  struct Slot {
    Cell cell{};
    uint32_t first = NONE, last = NONE;
  };
  size_t slot_of(const Cell& c) const { return CellHash{}(c) & (slots_.size() - 1); }
  std::vector<Slot> slots_;
  std::vector<uint32_t> next_;
  std::vector<Vec3> points_;
};

// Step 1: every position's first match among earlier representatives, by
// index into the positions.
std::vector<Vec3> snap(const std::vector<Vec3>& points) {
  std::vector<Vec3> to;
  to.reserve(points.size());
  CellLists grid(points.size());
  // Points are measured against representatives, not against points that already moved, so chains
  // do not drift. At 0, 0.4 and 0.8 mm on a line, the second goes to 0 and the third stays as a
  // new representative.
  for (const Vec3& p : points) {
    const Cell c = merge_cell(p);
    std::optional<Vec3> match;
    for (int64_t dz = -1; dz <= 1 && !match; ++dz)
      for (int64_t dy = -1; dy <= 1 && !match; ++dy)
        for (int64_t dx = -1; dx <= 1 && !match; ++dx) {
          // 64-bit sums, since a saturated cell index plus or minus 1 would overflow 32 bits.
          const int64_t x = c[0] + dx, y = c[1] + dy, z = c[2] + dz;
          constexpr int64_t LO = INT32_MIN, HI = INT32_MAX;
          if (x < LO || x > HI || y < LO || y > HI || z < LO || z > HI) continue;
          for (uint32_t r = grid.first(Cell{int32_t(x), int32_t(y), int32_t(z)});
               r != CellLists::NONE; r = grid.next(r))
            if (length(sub(grid.point(r), p)) < MERGE) {
              match = grid.point(r);
              break;
            }
        }
    if (!match) {
      grid.add(c, p);
      match = p;
    }
    to.push_back(*match);
  }
  return to;
}

// Step 2: one pass over the triangles; the moved corners of broken ones, as
// indexes into the positions.
// The triangles are checked on threads, each chunk listing its own; the
// lists are joined in triangle order.
std::vector<uint32_t> harmful_snaps(const std::vector<Vertex>& tris, const Positions& at,
                                    const std::vector<Vec3>& to) {
  const size_t count = tris.size() / 3;
  const size_t grain = chunk_grain(count, 4096);
  std::vector<std::vector<uint32_t>> lists((count + grain - 1) / grain);
  for_chunks(count, grain, [&](size_t chunk, size_t begin, size_t end) {
    std::vector<uint32_t>& listed = lists[chunk];
    for (size_t t = 3 * begin; t < 3 * end; t += 3) {
      const uint32_t* id = &at.of_vertex[t];
      const std::array<Vec3, 3> old = {tris[t].pos, tris[t + 1].pos, tris[t + 2].pos};
      const std::array<Vec3, 3> now = {to[id[0]], to[id[1]], to[id[2]]};
      if (same3(now[0], now[1]) || same3(now[1], now[2]) || same3(now[0], now[2])) continue;
      const Vec3 n_old = cross(sub(old[1], old[0]), sub(old[2], old[0]));
      const Vec3 n_new = cross(sub(now[1], now[0]), sub(now[2], now[0]));
      const Vec3 s = add(add(tris[t].normal, tris[t + 1].normal), tris[t + 2].normal);
      // Broken means turned by 90 degrees or more, newly facing against its normals, or too thin.
      // A triangle that faced against its normals before the snap is not blamed for that.
      const bool broken = dot(n_old, n_new) <= 0 || (dot(n_new, s) < 0 && dot(n_old, s) >= 0) ||
                          dot(n_new, n_new) < 4e-14f;
      if (!broken) continue;
      // Only moved corners are listed; a triangle with none adds nothing, which lets merge_close's
      // loop end.
      for (size_t k = 0; k < 3; ++k)
        if (position_bits(now[k]) != position_bits(old[k])) listed.push_back(id[k]);
    }
  });
  std::vector<uint32_t> listed;
  for (const auto& l : lists) listed.insert(listed.end(), l.begin(), l.end());
  return listed;
}

}  // namespace

void merge_close(std::vector<Vertex>& triangles, std::vector<uint32_t>* per_triangle) {
  const Positions at = distinct_positions(triangles);
  std::vector<Vec3> to = snap(at.points);
  // Taking back one corner can break a neighbouring triangle that was fine, hence another round.
  // Each round returns at least one moved position to its place for good, so the rounds run out.
  for (;;) {
    const auto listed = harmful_snaps(triangles, at, to);
    if (listed.empty()) break;
    for (const uint32_t p : listed) to[p] = at.points[p];
  }
  std::vector<Vertex> out;
  out.reserve(triangles.size());
  size_t kept = 0;
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    std::array<Vertex, 3> v = {triangles[t], triangles[t + 1], triangles[t + 2]};
    for (size_t k = 0; k < 3; ++k) v[k].pos = to[at.of_vertex[t + k]];
    if (same3(v[0].pos, v[1].pos) || same3(v[1].pos, v[2].pos) || same3(v[0].pos, v[2].pos))
      continue;
    out.insert(out.end(), v.begin(), v.end());
    // Packed in place: kept never runs ahead of t / 3, so no entry is overwritten before it is
    // read. If triangle 1 of 3 drops, entry 2 moves to place 1.
    if (per_triangle && t / 3 < per_triangle->size())
      (*per_triangle)[kept] = (*per_triangle)[t / 3];
    ++kept;
  }
  if (per_triangle && per_triangle->size() > kept) per_triangle->resize(kept);
  triangles = std::move(out);
}

}  // namespace kelvview::procgen::body
