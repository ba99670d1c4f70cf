/*
 * Subdivides triangles with long edges, finds the open edges of a triangle set, measures distances
 * to such edges and turns triangles into line lists. One recursive template does the splitting for
 * bare positions and for full vertices, relying on small overloads for position, midpoint and
 * output. Open edges are found by comparing corners rounded to centimetres, so nearly equal
 * corners can still join. An EdgeGrid sorts its edges into xz cells once, in its constructor, and
 * distance then only reads them.
 */
#include "kelvview/procgen/fill/mesh_tools.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace kelvview::procgen::fill {

namespace {

using mesh::Vertex;

// Rounds to whole centimetres, 1.234 becoming 123. The work is done in double and clamped, since
// casting an out-of-range value is undefined; nan becomes 0.
int64_t cm64(float v) {
  const double r = std::round(double(v) * 100.0);
  if (std::isnan(r)) return 0;
  if (r <= -9223372036854775808.0) return INT64_MIN;
  if (r >= 9223372036854775808.0) return INT64_MAX;
  return int64_t(r);
}

// The constructor and distance must both use this function, or a query would look in other cells
// than those the edges were filed in.
int32_t cell_of(float v, float c) {
  const double f = std::floor(double(v) / double(c));
  if (std::isnan(f)) return 0;
  if (f <= -2147483648.0) return INT32_MIN;
  if (f >= 2147483647.0) return INT32_MAX;
  return int32_t(f);
}

uint64_t pack(int32_t ix, int32_t iz) {
  return (uint64_t(uint32_t(ix)) << 32) | uint32_t(iz);
}

float length(const P3& a, const P3& b) {
  const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The sum is the same in either order, so two triangles that walk a shared edge in opposite
// directions get the identical midpoint and no crack opens.
P3 mid(const P3& a, const P3& b) {
  return {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f};
}

const P3& position(const P3& p) {
  return p;
}
const P3& position(const Vertex& v) {
  return v.pos;
}

P3 midpoint(const P3& a, const P3& b) {
  return mid(a, b);
}
Vertex midpoint(const Vertex& a, const Vertex& b) {
  Vertex m = a;  // layer and env from the edge's first corner
  m.pos = mid(a.pos, b.pos);
  for (size_t i = 0; i < 2; ++i) m.uv[i] = (a.uv[i] + b.uv[i]) * 0.5f;
  for (size_t i = 0; i < 4; ++i) m.color[i] = (a.color[i] + b.color[i]) * 0.5f;
  m.normal = mid(a.normal, b.normal);
  return m;
}

template <class C>
void emit(const std::array<C, 3>& t, std::vector<Tri>& out) requires std::same_as<C, P3> {
  out.push_back(t);
}
// Appends three vertices for one triangle, which is why split divides the output size by per.
template <class C>
void emit(const std::array<C, 3>& t, std::vector<Vertex>& out) requires std::same_as<C, Vertex> {
  out.insert(out.end(), t.begin(), t.end());
}

// Cuts a triangle until no edge exceeds OCEAN_EDGE, appending the pieces to out. Returns false if
// the limit stopped the work somewhere; running into SPLIT_DEPTH still counts as true. The parts
// keep the winding of t.
template <class C, class Out>
bool split(const std::array<C, 3>& t, uint32_t depth, Out& out, size_t limit, size_t per) {
  if (depth > SPLIT_DEPTH) {
    emit(t, out);
    return true;
  }
  // The triangle is still written whole, so the surface stays closed. Pending siblings do the
  // same, so out can end somewhat above the limit.
  if (out.size() / per >= limit) {
    emit(t, out);
    return false;
  }
  // Which edges are cut depends on their own length alone, so a neighbour sharing an edge makes
  // the same choice about it.
  std::array<bool, 3> long_edge{};
  for (size_t i = 0; i < 3; ++i)
    long_edge[i] = length(position(t[i]), position(t[(i + 1) % 3])) > OCEAN_EDGE;
  const int count = int(long_edge[0]) + int(long_edge[1]) + int(long_edge[2]);
  if (count == 0) {
    emit(t, out);
    return true;
  }
  std::vector<std::array<C, 3>> parts;
  if (count == 3) {
    const C mab = midpoint(t[0], t[1]), mbc = midpoint(t[1], t[2]), mca = midpoint(t[2], t[0]);
    parts = {{t[0], mab, mca}, {mab, t[1], mbc}, {mca, mbc, t[2]}, {mab, mbc, mca}};
  } else if (count == 2) {
    // The corner where the two long edges meet: edge (p -> q) and (r -> p).
    size_t p = 0;
    // Edge i runs from corner i to the next and edge i + 2 arrives at corner i. If edges 0 and 2
    // are long, p is 0: the corner at p is cut off and the remaining quad becomes two triangles.
    for (size_t i = 0; i < 3; ++i)
      if (long_edge[i] && long_edge[(i + 2) % 3]) p = i;
    const size_t q = (p + 1) % 3, r = (p + 2) % 3;
    const C out_m = midpoint(t[p], t[q]), in_m = midpoint(t[r], t[p]);
    parts = {{in_m, t[p], out_m}, {out_m, t[q], t[r]}, {out_m, t[r], in_m}};
  } else {
    size_t p = 0;
    for (size_t i = 0; i < 3; ++i)
      if (long_edge[i]) p = i;
    const size_t q = (p + 1) % 3, r = (p + 2) % 3;
    const C m = midpoint(t[p], t[q]);
    parts = {{t[p], m, t[r]}, {m, t[q], t[r]}};
  }
  bool whole = true;
  // The call stands before && on purpose: the other way round, a first false would skip the
  // remaining parts and leave holes.
  for (const auto& part : parts) whole = split(part, depth + 1, out, limit, per) && whole;
  return whole;
}

}  // namespace

// Corners at 1.001 and 1.004 both give 100 and count as one; two that straddle a rounding step
// stay apart however close they are.
CornerKey corner_key(const P3& p) {
  return {cm64(p[0]), cm64(p[1]), cm64(p[2])};
}

size_t CornerKeyHash::operator()(const CornerKey& k) const {
  uint64_t h = uint64_t(k.x) * 0x9E3779B97F4A7C15ull;
  // Folding in the shifted running value makes the order of the coordinates count, so swapping x
  // and y normally gives another hash.
  h ^= uint64_t(k.y) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
  h ^= uint64_t(k.z) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
  return size_t(h);
}

// An edge used by one triangle is open, one used by more is inner. Two triangles forming a quad
// have five distinct edges; the diagonal is counted twice and the other four are returned.
std::vector<Edge> boundary_edges(std::span<const Tri> tris) {
  struct EdgeKeyHash {
    size_t operator()(const std::pair<CornerKey, CornerKey>& k) const {
      const CornerKeyHash h;
      return h(k.first) * 31 + h(k.second);
    }
  };
  struct Entry {
    uint32_t count = 0;
    size_t order = 0;
  };
  std::unordered_map<std::pair<CornerKey, CornerKey>, Entry, EdgeKeyHash> counts;
  std::vector<Edge> first;  // each edge key's end points as first met
  for (const Tri& t : tris) {
    for (size_t i = 0; i < 3; ++i) {
      const P3 &a = t[i], &b = t[(i + 1) % 3];
      CornerKey ka = corner_key(a), kb = corner_key(b);
      // Sorting the ends gives both walking directions the same key.
      if (kb < ka) std::swap(ka, kb);
      // The entry remembers its position in first, so the result follows the order of the input
      // and not that of the hash map.
      auto [it, fresh] = counts.try_emplace({ka, kb}, Entry{0, first.size()});
      if (fresh) first.push_back({a, b});
      ++it->second.count;
    }
  }
  std::vector<bool> once(first.size(), false);
  for (const auto& [key, e] : counts) once[e.order] = e.count == 1;
  std::vector<Edge> out;
  for (size_t i = 0; i < first.size(); ++i)
    if (once[i]) out.push_back(first[i]);
  return out;
}

EdgeGrid::EdgeGrid(std::vector<Edge> edges, float cell) : edges_(std::move(edges)), cell_(cell) {
  // With a zero, negative or non-finite cell size nothing can be filed, so the edges all go to the
  // wide list.
  const bool usable = cell_ > 0 && std::isfinite(cell_);
  for (size_t e = 0; e < edges_.size(); ++e) {
    const Edge& s = edges_[e];
    if (!usable) {
      wide_.push_back(uint32_t(e));
      continue;
    }
    const int32_t x0 = cell_of(std::min(s[0][0], s[1][0]), cell_);
    const int32_t x1 = cell_of(std::max(s[0][0], s[1][0]), cell_);
    const int32_t z0 = cell_of(std::min(s[0][2], s[1][2]), cell_);
    const int32_t z1 = cell_of(std::max(s[0][2], s[1][2]), cell_);
    // Very long edges and those with nan coordinates would fill too many cells or the wrong ones;
    // distance tests them directly instead.
    if (int64_t(x1) - x0 > EDGE_WIDE_CELLS || int64_t(z1) - z0 > EDGE_WIDE_CELLS ||
        std::isnan(s[0][0] + s[1][0] + s[0][2] + s[1][2])) {
      wide_.push_back(uint32_t(e));
      continue;
    }
    // An edge is entered in each cell its bounding box touches, so a query may meet it more than
    // once, which does not alter a minimum.
    for (int64_t ix = x0; ix <= x1; ++ix)
      for (int64_t iz = z0; iz <= z1; ++iz)
        cells_[pack(int32_t(ix), int32_t(iz))].push_back(uint32_t(e));
  }
  if (cells_.empty()) return;
  int64_t lx = INT32_MAX, hx = INT32_MIN, lz = INT32_MAX, hz = INT32_MIN;
  for (const auto& [key, ids] : cells_) {
    const int64_t ix = int32_t(uint32_t(key >> 32)), iz = int32_t(uint32_t(key));
    lx = std::min(lx, ix), hx = std::max(hx, ix), lz = std::min(lz, iz), hz = std::max(hz, iz);
  }
  const uint64_t nx = uint64_t(hx - lx + 1), nz = uint64_t(hz - lz + 1);
  // A wide, sparse spread stays in the hash map, as a flat table would be mostly empty cells.
  if (nx * nz > DENSE_CELLS) return;
  dense_x0_ = int32_t(lx), dense_z0_ = int32_t(lz);
  dense_nx_ = uint32_t(nx), dense_nz_ = uint32_t(nz);
  dense_first_.assign(nx * nz + 1, 0);
  const auto index = [&](uint64_t key) {
    const int64_t ix = int32_t(uint32_t(key >> 32)), iz = int32_t(uint32_t(key));
    return size_t(uint64_t(iz - lz) * nx + uint64_t(ix - lx));
  };
  // Counts are written one slot late so that the running sum turns them into start offsets. Counts
  // 2, 0, 3 become 0, 2, 2, 5, and cell k owns the ids from entry k up to entry k + 1.
  for (const auto& [key, ids] : cells_) dense_first_[index(key) + 1] = uint32_t(ids.size());
  for (size_t k = 1; k < dense_first_.size(); ++k) dense_first_[k] += dense_first_[k - 1];
  dense_ids_.resize(dense_first_.back());
  for (const auto& [key, ids] : cells_)
    std::copy(ids.begin(), ids.end(), dense_ids_.begin() + dense_first_[index(key)]);
  cells_.clear();
}

// Returns the 3D distance to the nearest edge, capped at the cell size. The cap is what makes the
// 3 by 3 block of cells enough: an edge nearer than one cell must touch it.
float EdgeGrid::distance(const P3& p) const {
  float best = cell_;
  const auto test = [&](uint32_t e) {
    const P3 &a = edges_[e][0], &b = edges_[e][1];
    const float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    // Keeps an edge of no length from dividing by zero; t is then 0 and the distance is to its
    // first end.
    const float len2 = std::max(ux * ux + uy * uy + uz * uz, 1e-12f);
    float t = ((p[0] - a[0]) * ux + (p[1] - a[1]) * uy + (p[2] - a[2]) * uz) / len2;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = p[0] - (a[0] + t * ux), dy = p[1] - (a[1] + t * uy),
                dz = p[2] - (a[2] + t * uz);
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!std::isnan(d) && d < best) best = d;
  };
  for (uint32_t e : wide_) test(e);
  if (dense_nx_ > 0) {
    // Relative to the table's corner, in 64 bits as the difference can exceed an int32_t. The
    // loops clamp to the table, so a point far outside visits no cells.
    const int64_t cx = int64_t(cell_of(p[0], cell_)) - dense_x0_,
                  cz = int64_t(cell_of(p[2], cell_)) - dense_z0_;
    for (int64_t iz = std::max<int64_t>(cz - 1, 0); iz <= std::min<int64_t>(cz + 1, dense_nz_ - 1);
         ++iz)
      for (int64_t ix = std::max<int64_t>(cx - 1, 0);
           ix <= std::min<int64_t>(cx + 1, dense_nx_ - 1); ++ix) {
        const size_t k = size_t(iz) * dense_nx_ + size_t(ix);
        for (uint32_t i = dense_first_[k]; i < dense_first_[k + 1]; ++i) test(dense_ids_[i]);
      }
    return best;
  }
  if (cells_.empty()) return best;
  const int32_t cx = cell_of(p[0], cell_), cz = cell_of(p[2], cell_);
  for (int64_t ix = int64_t(cx) - 1; ix <= int64_t(cx) + 1; ++ix)
    for (int64_t iz = int64_t(cz) - 1; iz <= int64_t(cz) + 1; ++iz) {
      // Skips neighbours beyond the int32_t range, which would otherwise wrap to cells on the far
      // side.
      if (ix < INT32_MIN || ix > INT32_MAX || iz < INT32_MIN || iz > INT32_MAX) continue;
      const auto it = cells_.find(pack(int32_t(ix), int32_t(iz)));
      if (it == cells_.end()) continue;
      for (uint32_t e : it->second) test(e);
    }
  return best;
}

// Here out holds one entry a triangle, so limit is compared with its size directly.
bool split_surface_triangle(const Tri& t, uint32_t depth, std::vector<Tri>& out, size_t limit) {
  return split(t, depth, out, limit, 1);
}

// The limit still counts triangles, though out holds three vertices for each.
bool split_bed_triangle(const std::array<Vertex, 3>& t, uint32_t depth, std::vector<Vertex>& out,
                        size_t limit) {
  return split(t, depth, out, limit, 3);
}

// Lists a triangle's corners as 0, 1, 1, 2, 2, 0, so three vertices become six. An edge shared by
// two triangles is written twice, and an incomplete triangle at the end is dropped.
std::vector<Vertex> wire_lines(std::span<const Vertex> vertices,
                               const std::array<float, 4>& colour) {
  std::vector<Vertex> out;
  out.reserve(vertices.size() / 3 * 6);
  for (size_t t = 0; t + 3 <= vertices.size(); t += 3) {
    for (size_t i = 0; i < 3; ++i)
      for (size_t k : {i, (i + 1) % 3}) {
        Vertex v = vertices[t + k];
        v.color = colour;
        // Untextured, so that the given colour shows on its own.
        v.layer = -1;
        v.env = 0;
        out.push_back(v);
      }
  }
  return out;
}

}  // namespace kelvview::procgen::fill
