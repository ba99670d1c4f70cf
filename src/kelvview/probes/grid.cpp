/*
 * Prepares what the light bake reads: the bricks along the asphalt, a ray-castable tree of the
 * scene's triangles, and a hash over both. ProbeInput::gather builds the tree first, then the
 * grid, and hashes last because the hash reads both. The grid comes from collision faces, whose
 * corners are worked out from planes, turned into marked bricks and then widened by from_marked.
 * The tree keeps parallel lists of positions, albedo and normals under one triangle index, and
 * build_bvh rearranges only the order list that its leaves point into. A grid past its limits
 * comes back empty, with a message on standard error.
 */
#include "kelvview/probes/grid.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include <fmt/core.h>

#include "kelv-data/col.hpp"
#include "kelv-data/say.hpp"
#include "kelv-sim/world.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvview::probes {

// Probe ray length: anything further counts as sky.
// range: 10..1000
// unit: m
// applies: reload
// area: Graphics/Probes
KELV_TUNABLE_F32(MAX_T, 150.0f);

// A probe whose upward rays meet a back face first more often than this share
// lies under or inside geometry; its value comes from its neighbours.
// range: 0..1
// applies: reload
// area: Graphics/Probes
KELV_TUNABLE_F32(INVALID_BACK, 0.75f);

// The upward cone of the inside test: ray direction y above this.
// range: 0..1
// applies: reload
// area: Graphics/Probes
KELV_TUNABLE_F32(UP_CONE, 0.5f);

// Radius of the cone of rays a probe sends towards the sun.
// range: 0.005..0.5
// unit: rad
// applies: reload
// area: Graphics/Probes
KELV_TUNABLE_F32(SUN_CONE, 0.05f);

namespace tune = kelv_tune::tune;

// Ties the stored HASH_START to the constants it stands for: changing the version, step, cell
// count or ray count without updating it stops the build.
static_assert(fnv_word(fnv_word(fnv_word(fnv_word(FNV_BASIS, uint32_t(CACHE_VERSION)),
                                         std::bit_cast<uint32_t>(STEP)),
                                uint32_t(CELLS)),
                       RAYS) == HASH_START);

namespace {

// The largest finite float, the starting bound for the minimum and maximum searches.
constexpr float FAR = 3.4028235e38f;

double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
std::array<double, 3> cross(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Folds only A to Z, so the result does not depend on the locale; "Asphalt" matches "asphalt".
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lo = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lo(a[i]) != lo(b[i])) return false;
  }
  return true;
}

// Casting to unsigned keeps the bits of negative coordinates, so bricks on both sides of zero hash
// alike well-defined words.
struct BrickHash {
  size_t operator()(const Brick& b) const {
    uint64_t h = FNV_BASIS;
    for (int32_t v : b) h = fnv_word(h, uint32_t(v));
    return size_t(h);
  }
};

// The face's edge planes as stored, reversed ones turned round; a reference
// past the table is left out.
std::vector<std::array<float, 4>> face_edges(const kelv_data::col::Col& col,
                                             const kelv_data::col::ColFace& face) {
  std::vector<std::array<float, 4>> out;
  for (uint16_t r : kelv_data::col::edge_planes(face)) {
    // References count from 1 and carry the reversal in the top bit: 1 gives entry 0, and 0x8003
    // gives entry 2, reversed. Reference 0 wraps to 32767, which the next line drops unless the
    // table is that long.
    const size_t k = (size_t(r) - 1) & 0x7FFF;
    if (k >= col.edge_planes.size()) continue;
    std::array<float, 4> e = col.edge_planes[k];
    // Negating all four terms keeps the same plane but swaps its inner and outer side, which
    // face_polygon tests.
    if (r & 0x8000) e = {-e[0], -e[1], -e[2], -e[3]};
    out.push_back(e);
  }
  return out;
}

// An IEEE total-order key of a float.
int32_t total_key(float f) {
  // Negative floats have their lower 31 bits flipped, so that -2 sorts below -1 as an integer;
  // positive ones stay as they are. NaN gets a fixed place too, which gives build_bvh the
  // consistent ordering nth_element requires.
  const int32_t i = std::bit_cast<int32_t>(f);
  return i ^ ((i >> 31) & 0x7fffffff);
}

}  // namespace

// Finds the corners by meeting the face plane with each pair of edge planes and keeping the points
// on the inner side of all edges. The corners come in pair order, not round the outline, which is
// enough for from_world, as it only takes their extent.
std::optional<std::vector<V3>> face_polygon(const std::array<float, 4>& plane,
                                            std::span<const std::array<float, 4>> edges) {
  const std::array<double, 3> n{plane[0], plane[1], plane[2]};
  const double d = plane[3];
  std::vector<V3> pts;
  for (size_t j = 0; j < edges.size(); ++j) {
    for (size_t k = j + 1; k < edges.size(); ++k) {
      const std::array<double, 3> nj{edges[j][0], edges[j][1], edges[j][2]};
      const std::array<double, 3> nk{edges[k][0], edges[k][1], edges[k][2]};
      const auto jk = cross(nj, nk);
      const double det = dot(n, jk);
      // A determinant near zero means two of the three planes are almost parallel and have no
      // usable common point. Written as a negation, the test also drops NaN.
      if (!(std::abs(det) >= 1e-6)) continue;
      const auto kn = cross(nk, n), jn = cross(n, nj);
      const double dj = edges[j][3], dk = edges[k][3];
      std::array<double, 3> p{};
      // Solves the three plane equations at once. The plane y = 2, stored as (0, 1, 0, -2), with
      // the edges x = 0 and z = 0 gives jk = (0, -1, 0) and det = -1, hence the point (0, 2, 0).
      for (int a = 0; a < 3; ++a) p[a] = -(d * jk[a] + dj * kn[a] + dk * jn[a]) / det;
      bool inside = true;
      for (const auto& e : edges) {
        // The tolerance of 0.01 is needed because a corner lies on its own two edges, where
        // rounding can put it slightly outside.
        if (!(e[0] * p[0] + e[1] * p[1] + e[2] * p[2] + e[3] >= -0.01)) {
          inside = false;
          break;
        }
      }
      if (!inside) continue;
      const V3 q{float(p[0]), float(p[1]), float(p[2])};
      bool near = false;
      // When three or more edges meet in one corner, several pairs find it; points within 0.001 of
      // a kept one are dropped so that the count below means distinct corners.
      for (const V3& s : pts) {
        const float dx = q[0] - s[0], dy = q[1] - s[1], dz = q[2] - s[2];
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.001f) {
          near = true;
          break;
        }
      }
      if (!near) pts.push_back(q);
    }
  }
  if (pts.size() < 3) return std::nullopt;
  return pts;
}

// Marks the bricks touched by the bounding box of each asphalt face, so a slanted face also marks
// bricks that it does not cross itself.
ProbeGrid ProbeGrid::from_world(const kelv_sim::world::World& world) {
  std::vector<bool> asphalt;
  for (const auto& m : world.materials) asphalt.push_back(ascii_iequal(m.name, "asphalt"));

  std::unordered_set<Brick, BrickHash> marked;
  for (const auto& face : world.col.faces) {
    // A face whose material lies past the slot table falls back to material 0, and is then judged
    // by that material's name.
    const uint64_t m = face.material < world.slots.size() ? world.slots[face.material] : 0;
    if (m >= asphalt.size() || !asphalt[m]) continue;
    const auto edges = face_edges(world.col, face);
    const auto poly = face_polygon(face.plane, edges);
    if (!poly) continue;
    V3 lo{FAR, FAR, FAR}, hi{-FAR, -FAR, -FAR};
    bool finite = true;
    for (const V3& p : *poly) {
      // The grid's z axis runs opposite to the collision data's. The sign is turned before the
      // extent is taken, so lo stays below hi.
      const V3 s{p[0], p[1], -p[2]};
      for (int a = 0; a < 3; ++a) {
        finite = finite && std::isfinite(s[a]);
        lo[a] = std::min(lo[a], s[a]);
        hi[a] = std::max(hi[a], s[a]);
      }
    }
    // Has to come before the integer conversions below, which have no defined result for infinity
    // or NaN.
    if (!finite) continue;
    std::array<int64_t, 3> b0{}, b1{};
    bool huge = false;
    uint64_t cells = 1;
    for (int a = 0; a < 3; ++a) {
      // floor, not truncation: a coordinate just below 0 belongs to brick -1, while truncation
      // would put it in brick 0.
      b0[a] = int64_t(std::floor(double(lo[a]) / BRICK));
      b1[a] = int64_t(std::floor(double(hi[a]) / BRICK));
      huge = huge || b1[a] - b0[a] + 1 > FACE_BRICKS;
      cells *= uint64_t(b1[a] - b0[a] + 1);
    }
    // An oversized face is skipped alone and the others still count; the test also comes before
    // cells is used, since that product may have wrapped for such a face.
    if (huge) continue;
    // Every marked brick adds at least itself to the grid: past the limit
    // the grid is refused anyway, so stop marking.
    if (cells > GRID_BRICKS || marked.size() > GRID_BRICKS) {
      kelv_data::say::err("local light: the road covers more than {} bricks; no volume",
                          GRID_BRICKS);
      return {};
    }
    for (int64_t x = b0[0]; x <= b1[0]; ++x)
      for (int64_t y = b0[1]; y <= b1[1]; ++y)
        for (int64_t z = b0[2]; z <= b1[2]; ++z)
          marked.insert({int32_t(x), int32_t(y), int32_t(z)});
  }
  // The set has no fixed order; from_marked sorts, so the grid does not depend on it.
  std::vector<Brick> list(marked.begin(), marked.end());
  return from_marked(list);
}

// Widens each marked brick to 3 x 2 x 3: its neighbours in x and z and the layer above, with
// nothing added below. The limit is tested before the widening, which bounds the memory, and again
// on the distinct bricks.
ProbeGrid ProbeGrid::from_marked(std::span<const Brick> marked) {
  ProbeGrid g;
  if (marked.size() > GRID_BRICKS) {
    kelv_data::say::err("local light: {} bricks, more than {}; no volume", marked.size(),
                        GRID_BRICKS);
    return g;
  }
  g.bricks.reserve(marked.size() * 18);
  for (const Brick& b : marked) {
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = 0; dy <= 1; ++dy)
        for (int64_t dz = -1; dz <= 1; ++dz) {
          const int64_t x = b[0] + dx, y = b[1] + dy, z = b[2] + dz;
          // Sums are taken in 64 bits so that a neighbour beyond the 32-bit range is left out, not
          // wrapped. y needs no lower test because dy is never negative.
          if (x < INT32_MIN || x > INT32_MAX || y > INT32_MAX || z < INT32_MIN || z > INT32_MAX)
            continue;
          g.bricks.push_back({int32_t(x), int32_t(y), int32_t(z)});
        }
  }
  // Sorting puts duplicates side by side for unique and fixes the order on which probe positions,
  // atlas slots and the input hash depend. Marks at (0, 0, 0) and (1, 0, 0) push 36 bricks, of
  // which 24 remain.
  std::sort(g.bricks.begin(), g.bricks.end());
  g.bricks.erase(std::unique(g.bricks.begin(), g.bricks.end()), g.bricks.end());
  if (g.bricks.size() > GRID_BRICKS) {
    kelv_data::say::err("local light: {} bricks, more than {}; no volume", g.bricks.size(),
                        GRID_BRICKS);
    return {};
  }
  // The box below can only be measured with at least one brick; its starting extremes would
  // overflow when subtracted.
  if (g.bricks.empty()) return g;
  std::array<int64_t, 3> lo{INT64_MAX, INT64_MAX, INT64_MAX}, hi{INT64_MIN, INT64_MIN, INT64_MIN};
  for (const Brick& b : g.bricks)
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min<int64_t>(lo[a], b[a]);
      hi[a] = std::max<int64_t>(hi[a], b[a]);
    }
  const std::array<int64_t, 3> d{hi[0] - lo[0] + 1, hi[1] - lo[1] + 1, hi[2] - lo[2] + 1};
  if (d[0] > BOX_BRICKS || d[1] > BOX_BRICKS || d[2] > BOX_BRICKS) {
    kelv_data::say::err("local light: {}x{}x{} bricks, more than {} on an axis; no volume", d[0],
                        d[1], d[2], BOX_BRICKS);
    return {};
  }
  if (uint64_t(d[0]) * uint64_t(d[1]) * uint64_t(d[2]) > INDEX_CELLS) {
    kelv_data::say::err("local light: {}x{}x{} bricks, more than {} index cells", d[0], d[1], d[2],
                        INDEX_CELLS);
    return {};
  }
  return g;
}

// Averages each layer's RGBA pixels after raising them to GAMMA, as the mean of encoded bytes
// would be wrong for light: one black and one white pixel give 0.5.
std::vector<V3> layer_means(std::span<const std::vector<uint8_t>> layers) {
  std::array<float, 256> lin{};
  for (int i = 0; i < 256; ++i) lin[i] = std::pow(float(i) / 255.0f, GAMMA);
  std::vector<V3> out;
  out.reserve(layers.size());
  for (const auto& px : layers) {
    double r = 0, g = 0, b = 0;
    uint64_t n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
      // Mostly transparent pixels do not count, so the colour hidden under cut-out areas stays out
      // of the mean.
      if (px[i + 3] < 128) continue;
      r += lin[px[i]];
      g += lin[px[i + 1]];
      b += lin[px[i + 2]];
      ++n;
    }
    // White leaves the vertex colour unchanged when the constructor multiplies by it.
    if (n == 0)
      out.push_back({1, 1, 1});
    else
      out.push_back({float(r / double(n)), float(g / double(n)), float(b / double(n))});
  }
  return out;
}

// Takes three consecutive vertices as one triangle and ignores a remainder. The layer and the
// normal are read from the first vertex alone, while albedo is kept for each corner.
Bvh::Bvh(std::span<const mesh::Vertex> vertices, std::span<const std::vector<uint8_t>> layers) {
  const auto means = layer_means(layers);
  const size_t n = vertices.size() / 3;
  tris.reserve(n);
  albedo.reserve(n);
  normals.reserve(n);
  for (size_t t = 0; t < n; ++t) {
    const mesh::Vertex* c = &vertices[3 * t];
    V3 lc{1, 1, 1};
    const float layer = c[0].layer;
    // A negative, too large or NaN layer fails this test and keeps the white factor.
    if (layer >= 0.0f && layer < float(means.size())) lc = means[size_t(layer)];
    Tri pos{}, alb{};
    for (int k = 0; k < 3; ++k)
      for (int a = 0; a < 3; ++a) {
        pos[3 * k + a] = c[k].pos[a];
        // Colours below zero are raised to zero first, because a fractional power of a negative
        // number is NaN.
        alb[3 * k + a] = std::pow(std::max(c[k].color[a], 0.0f), GAMMA) * lc[a];
      }
    tris.push_back(pos);
    albedo.push_back(alb);
    normals.push_back(c[0].normal);
  }
  build_bvh(tris, order, nodes);
}

// The three lists must be equally long: cast looks up normals by triangle index, and input_hash
// walks all three by the length of albedo.
Bvh::Bvh(std::vector<Tri> t, std::vector<Tri> a, std::vector<V3> n)
    : tris(std::move(t)), albedo(std::move(a)), normals(std::move(n)) {
  build_bvh(tris, order, nodes);
}

// Splits from the top with a job stack instead of recursion. A leaf's first and count give a range
// of order; an inner node has count 0, and first names its left child, with the right one directly
// after it.
void build_bvh(const std::vector<Bvh::Tri>& tris, std::vector<uint32_t>& order,
               std::vector<BvhNode>& nodes) {
  const uint32_t n = uint32_t(tris.size());
  order.resize(n);
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  std::vector<V3> centroid(n);
  for (uint32_t i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a)
      centroid[i][a] = (tris[i][a] + tris[i][3 + a] + tris[i][6 + a]) / 3.0f;

  nodes.assign(1, BvhNode{});
  struct Job {
    uint32_t node, start, end;
  };
  std::vector<Job> stack{{0, 0, n}};
  while (!stack.empty()) {
    const Job j = stack.back();
    stack.pop_back();
    BvhNode node{{FAR, FAR, FAR}, {-FAR, -FAR, -FAR}, 0, 0};
    V3 clo{FAR, FAR, FAR}, chi{-FAR, -FAR, -FAR};
    for (uint32_t i = j.start; i < j.end; ++i) {
      const auto& t = tris[order[i]];
      for (int k = 0; k < 3; ++k)
        for (int a = 0; a < 3; ++a) {
          node.min[a] = std::min(node.min[a], t[3 * k + a]);
          node.max[a] = std::max(node.max[a], t[3 * k + a]);
        }
      for (int a = 0; a < 3; ++a) {
        clo[a] = std::min(clo[a], centroid[order[i]][a]);
        chi[a] = std::max(chi[a], centroid[order[i]][a]);
      }
    }
    if (j.end - j.start <= LEAF) {
      node.first = j.start;
      node.count = j.end - j.start;
      nodes[j.node] = node;
      continue;
    }
    const float ex = chi[0] - clo[0], ey = chi[1] - clo[1], ez = chi[2] - clo[2];
    // Splits along the axis on which the centroids spread widest; ties go to x before y and y
    // before z.
    const int axis = (ex >= ey && ex >= ez) ? 0 : (ey >= ez ? 1 : 2);
    // The split is by position, not by coordinate, so triangles with equal centroids are still
    // divided and the work ends. A range from 100 to 201 splits at 150, into 50 and 51 triangles.
    const uint32_t mid = uint32_t((uint64_t(j.start) + j.end) / 2);
    std::nth_element(order.begin() + j.start, order.begin() + mid, order.begin() + j.end,
                     [&](uint32_t a, uint32_t b) {
                       return total_key(centroid[a][axis]) < total_key(centroid[b][axis]);
                     });
    // Both children are added together, which keeps them adjacent. Growing the list can move it,
    // so the node is built as a local copy and stored by index.
    const uint32_t left = uint32_t(nodes.size());
    nodes.push_back({});
    nodes.push_back({});
    node.first = left;
    node.count = 0;
    nodes[j.node] = node;
    stack.push_back({left, j.start, mid});
    stack.push_back({left + 1, mid, j.end});
  }
}

namespace {

// The entry distance of a ray into a box, or none when it misses or starts
// beyond `best`. Slab values that are not numbers (a zero direction on the
// box's plane) leave the bound as it was.
inline bool enter_box(const BvhNode& n, const V3& o, const V3& inv, float best, float& tnear) {
  // Starting lo at 0 rejects boxes behind the ray and gives 0 when it starts inside. With a slab
  // from 2 to 4, origin 0 and inverse direction 2, the distances are 4 and 8; a best of 3 then
  // rules the box out.
  float lo = 0.0f, hi = best;
  for (int a = 0; a < 3; ++a) {
    float t0 = (n.min[a] - o[a]) * inv[a];
    float t1 = (n.max[a] - o[a]) * inv[a];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > lo) lo = t0;
    if (t1 < hi) hi = t1;
  }
  tnear = lo;
  return hi >= lo;
}

}  // namespace

// Finds the nearest front face and, separately, a back face distance. Back faces do not shorten
// the search, so r.back can be larger than the hit's distance, and back faces beyond the best
// front hit so far are passed over. Distances are in multiples of the length of d.
CastResult Bvh::cast(const V3& o, const V3& d, float t_max) const {
  CastResult r;
  // A tree without triangles still has a root, whose count of 0 would be taken for an inner node.
  if (nodes.empty() || tris.empty()) return r;
  float best = t_max;
  const V3 inv{1.0f / d[0], 1.0f / d[1], 1.0f / d[2]};
  // Median splits keep the depth at most ~log2(n) + 1, so a fixed stack holds it.
  std::array<uint32_t, 128> stack;
  size_t sp = 0;
  float tn = 0;
  if (!enter_box(nodes[0], o, inv, best, tn)) return r;
  stack[sp++] = 0;
  while (sp > 0) {
    const BvhNode& node = nodes[stack[--sp]];
    // best may have shrunk since this node was pushed, so the box is tested again before its
    // contents.
    if (!enter_box(node, o, inv, best, tn)) continue;
    if (node.count > 0) {
      for (uint32_t i = node.first; i < node.first + node.count; ++i) {
        const uint32_t ti = order[i];
        const Tri& t = tris[ti];
        const V3 c0{t[0], t[1], t[2]};
        const V3 e1{t[3] - c0[0], t[4] - c0[1], t[5] - c0[2]};
        const V3 e2{t[6] - c0[0], t[7] - c0[1], t[8] - c0[2]};
        const V3 p{d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2],
                   d[0] * e2[1] - d[1] * e2[0]};
        const float det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
        // The ray runs parallel to the triangle, or the triangle has no area, and the divisions
        // below would be meaningless.
        if (std::abs(det) < 1e-12f) continue;
        const V3 s{o[0] - c0[0], o[1] - c0[1], o[2] - c0[2]};
        const float u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
        // u and v are the weights of the second and third corner, and 1 - u - v is that of the
        // first. The negated form also rejects NaN.
        if (!(u >= 0.0f && u <= 1.0f)) continue;
        const V3 q{s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                   s[0] * e1[1] - s[1] * e1[0]};
        const float v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
        if (v < 0.0f || u + v > 1.0f) continue;
        const float tt = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
        // The small lower bound keeps a ray from hitting the surface it starts on. At equal
        // distances the hit found first stays.
        if (!(tt > 1e-4f) || tt >= best) continue;
        const V3& nn = normals[ti];
        // The stored normal decides the side, not the winding of the corners; a ray at right
        // angles to the normal counts as meeting the front.
        if (nn[0] * d[0] + nn[1] * d[1] + nn[2] * d[2] <= 0.0f) {
          best = tt;
          r.hit = Hit{ti, u, v, tt};
        } else {
          r.back = std::min(r.back, tt);
        }
      }
      continue;
    }
    const uint32_t l = node.first, rr = node.first + 1;
    float tl = 0, tr = 0;
    const bool hl = enter_box(nodes[l], o, inv, best, tl);
    const bool hr = enter_box(nodes[rr], o, inv, best, tr);
    if (hl && hr) {
      // The nearer child is pushed last and so visited first, which shrinks best early and lets
      // more of the farther one be skipped.
      if (tr < tl) {
        stack[sp++] = l;
        stack[sp++] = rr;
      } else {
        stack[sp++] = rr;
        stack[sp++] = l;
      }
    } else if (hl) {
      stack[sp++] = l;
    } else if (hr) {
      stack[sp++] = rr;
    }
  }
  return r;
}

// Covers the tunables as well as the geometry and bricks, because they change the bake without
// changing either. Values enter as raw bits in a fixed order, and a different order would make
// existing cache files miss.
uint64_t input_hash(const Bvh& bvh, const ProbeGrid& grid) {
  auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  uint64_t h = HASH_START;
  h = fnv_word(h, bits(tune::load_f32(MAX_T)));
  h = fnv_word(h, bits(tune::load_f32(INVALID_BACK)));
  h = fnv_word(h, bits(tune::load_f32(UP_CONE)));
  h = fnv_word(h, bits(GAMMA));
  h = fnv_word(h, SUN_RAYS);
  h = fnv_word(h, bits(tune::load_f32(SUN_CONE)));
  h = fnv_word(h, uint32_t(bvh.albedo.size()));
  for (size_t t = 0; t < bvh.albedo.size(); ++t) {
    for (float f : bvh.tris[t]) h = fnv_word(h, bits(f));
    for (float f : bvh.albedo[t]) h = fnv_word(h, bits(f));
    for (float f : bvh.normals[t]) h = fnv_word(h, bits(f));
  }
  for (const Brick& b : grid.bricks)
    for (int32_t v : b) h = fnv_word(h, uint32_t(v));
  return h;
}

ProbeInput ProbeInput::gather(const scene::Scene& scene, const kelv_sim::world::World& world) {
  const auto t0 = std::chrono::steady_clock::now();
  ProbeInput in;
  in.bvh = Bvh(scene.world, scene.textures);
  // Taken before the grid is built, so the time covers only the texture means, the triangle lists
  // and the tree.
  in.bvh_ms =
      std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
  in.grid = ProbeGrid::from_world(world);
  in.tri_count = scene.world.size() / 3;
  in.hash = input_hash(in.bvh, in.grid);
  return in;
}

ProbeInput ProbeInput::from_parts(Bvh bvh, ProbeGrid grid) {
  ProbeInput in;
  in.bvh = std::move(bvh);
  in.grid = std::move(grid);
  // Counts from the member, since the argument has been moved from by now.
  in.tri_count = in.bvh.tris.size();
  in.hash = input_hash(in.bvh, in.grid);
  return in;
}

}  // namespace kelvview::probes
