/*
 * Turns water specs and the world mesh into surface vertices, shader rows, a mask of replaced
 * triangles and bed vertices. build works in two passes: the first selects the world triangles of
 * the texture bodies and narrows them to a connected piece where one is asked for, the second
 * makes the geometry, closes holes, measures shore distance and splits triangles. The passes are
 * separate because a body without a piece gives way to pieces claimed anywhere in the list.
 * Texture names are compared by texture_key, and UINT32_MAX stands for untextured triangles.
 */
#include "kelvview/procgen/water/water.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "kelv-data/say.hpp"
#include "kelvview/procgen/fill/triangulate.hpp"

namespace kelvview::procgen::water {

namespace {

using fill::CornerKey;
using fill::CornerKeyHash;
using fill::WaterArea;
using fill::WaterSpec;
using fill::WaterStyle;
using fill::WaterTexture;

constexpr float DEG_TO_RAD = 0.017453292f;

// Rounds down, so one or two leftover vertices at the end are never read as a triangle.
size_t triangle_count(const World& w) {
  return w.world.size() / 3;
}

Tri corners(const World& w, size_t t) {
  return {w.world[3 * t].pos, w.world[3 * t + 1].pos, w.world[3 * t + 2].pos};
}

bool in_set(const std::vector<uint32_t>& set, uint32_t id) {
  return std::find(set.begin(), set.end(), id) != set.end();
}

// No value means the triangle lies past the end of the texture list; this differs from UINT32_MAX,
// which is a listed but untextured triangle.
std::optional<uint32_t> tri_texture(const World& w, size_t t) {
  if (t >= w.world_tri_texture.size()) return std::nullopt;
  return w.world_tri_texture[t];
}

// The non-empty parts of a '+'-joined list, in order.
std::vector<std::string_view> parts(std::string_view names) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start <= names.size()) {
    // Without a further '+', find gives npos and min turns it into the size, so start ends up past
    // the size and the loop stops.
    const size_t end = std::min(names.find('+', start), names.size());
    if (end > start) out.push_back(names.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

P3 sub(const P3& a, const P3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
P3 cross(const P3& a, const P3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float norm(const P3& a) {
  return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

}  // namespace

std::string texture_key(std::string_view name) {
  std::string k(name);
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  // Runs after the lower-casing, so "Sea.IFF" becomes "sea". Only ASCII letters are folded.
  if (k.size() > 3 && k.ends_with(".iff")) k.resize(k.size() - 4);
  return k;
}

std::vector<uint32_t> texture_ids(std::span<const std::string> names, std::string_view name) {
  const std::string key = texture_key(name);
  if (key == texture_key(fill::UNTEXTURED)) return {UINT32_MAX};
  std::vector<uint32_t> ids;
  // Stopping below UINT32_MAX keeps a real index from being mistaken for the untextured marker.
  for (size_t i = 0; i < names.size() && i < UINT32_MAX; ++i)
    if (texture_key(names[i]) == key) ids.push_back(uint32_t(i));
  if (ids.empty()) kelv_data::say::err("water: no world texture '{}'", name);
  return ids;
}

std::vector<uint32_t> body_triangles(const World& world, std::string_view names) {
  const std::vector<std::string_view> list = parts(names);
  if (list.empty()) return {};
  const std::vector<uint32_t> own = texture_ids(world.texture_names, list[0]);
  std::vector<uint32_t> extra;
  for (size_t i = 1; i < list.size(); ++i) {
    const auto ids = texture_ids(world.texture_names, list[i]);
    extra.insert(extra.end(), ids.begin(), ids.end());
  }
  const size_t n = triangle_count(world);
  // Heights of the flat triangles of the own texture, each taken from a first corner. One within
  // LEVEL_TOLERANCE of a known level is dropped: after 1.00, a height of 1.03 adds nothing and
  // 1.06 becomes a new level.
  std::vector<float> levels;
  for (size_t t = 0; t < n; ++t) {
    const auto tex = tri_texture(world, t);
    if (!tex || !in_set(own, *tex)) continue;
    const Tri c = corners(world, t);
    if (std::fabs(c[1][1] - c[0][1]) < LEVEL_TOLERANCE &&
        std::fabs(c[2][1] - c[0][1]) < LEVEL_TOLERANCE &&
        std::none_of(levels.begin(), levels.end(),
                     [&](float l) { return std::fabs(l - c[0][1]) < LEVEL_TOLERANCE; }))
      levels.push_back(c[0][1]);
  }
  std::vector<uint32_t> out;
  for (size_t t = 0; t < n && t < UINT32_MAX; ++t) {
    const auto tex = tri_texture(world, t);
    if (!tex) continue;
    // The own texture is taken at any slope; the level test below applies to the further names
    // only. Testing it first also keeps a triangle named by both from being added twice.
    if (in_set(own, *tex)) {
      out.push_back(uint32_t(t));
      continue;
    }
    if (!in_set(extra, *tex)) continue;
    const Tri c = corners(world, t);
    const bool at_level = std::any_of(levels.begin(), levels.end(), [&](float l) {
      return std::fabs(c[0][1] - l) < LEVEL_TOLERANCE && std::fabs(c[1][1] - l) < LEVEL_TOLERANCE &&
             std::fabs(c[2][1] - l) < LEVEL_TOLERANCE;
    });
    if (at_level) out.push_back(uint32_t(t));
  }
  return out;
}

std::optional<size_t> piece_seed(std::span<const Tri> tris, const P3& p) {
  std::optional<size_t> best;
  float best_d = 0;
  for (size_t i = 0; i < tris.size(); ++i) {
    const Tri& t = tris[i];
    const float x0 = t[0][0], z0 = t[0][2];
    // Twice the signed area of the triangle seen in xz, the divisor of the weights below. Near
    // zero the triangle is vertical or degenerate; the negated test also skips NaN.
    const float det = (t[1][0] - x0) * (t[2][2] - z0) - (t[2][0] - x0) * (t[1][2] - z0);
    if (!(std::fabs(det) >= 1e-9f)) continue;
    const float w1 = ((p[0] - x0) * (t[2][2] - z0) - (t[2][0] - x0) * (p[2] - z0)) / det;
    const float w2 = ((t[1][0] - x0) * (p[2] - z0) - (p[0] - x0) * (t[1][2] - z0)) / det;
    const float w0 = 1 - w1 - w2;
    // The small negative margin lets a point on a shared edge count as inside despite rounding.
    if (!(w0 >= -1e-4f && w1 >= -1e-4f && w2 >= -1e-4f)) continue;
    const float y = w0 * t[0][1] + w1 * t[1][1] + w2 * t[2][1];
    const float d = std::fabs(y - p[1]);
    if (!best || d < best_d) best = i, best_d = d;
  }
  // best is empty past this line, so the centroid search starts afresh. It compares squared
  // distances, which keep the same order; an empty list still gives nullopt.
  if (best) return best;
  for (size_t i = 0; i < tris.size(); ++i) {
    const Tri& t = tris[i];
    float d = 0;
    for (size_t k = 0; k < 3; ++k) {
      const float g = (t[0][k] + t[1][k] + t[2][k]) / 3 - p[k];
      d += g * g;
    }
    if (!best || d < best_d) best = i, best_d = d;
  }
  return best;
}

// Union-find over triangle positions: the first triangle seen at a corner is remembered, and later
// ones there are joined to it. The larger root is always hung under the smaller, which makes the
// root the smallest position. If triangle 2 touches 0 and then 1, parent[2] becomes 0, then
// parent[1] becomes 0, and all three labels are 0.
std::vector<size_t> piece_labels(std::span<const Tri> tris) {
  std::vector<size_t> parent(tris.size());
  std::iota(parent.begin(), parent.end(), size_t(0));
  const auto find = [&](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::unordered_map<CornerKey, size_t, CornerKeyHash> first;
  for (size_t i = 0; i < tris.size(); ++i)
    for (const P3& c : tris[i]) {
      const auto [it, fresh] = first.try_emplace(fill::corner_key(c), i);
      if (fresh) continue;
      const size_t a = find(it->second), b = find(i);
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
  std::vector<size_t> labels(tris.size());
  // A separate pass is needed because a later join can change the root of an earlier triangle.
  for (size_t i = 0; i < tris.size(); ++i) labels[i] = find(i);
  return labels;
}

std::optional<BedMaterial> bed_material(const World& world, std::string_view name) {
  const std::vector<uint32_t> set = texture_ids(world.texture_names, name);
  if (world.world_tri_texture.empty()) return std::nullopt;
  std::optional<BedMaterial> m;
  double sum_a = 0;
  std::array<double, 4> sum_c{};
  for (size_t t = 0; t < triangle_count(world); ++t) {
    const auto tex = tri_texture(world, t);
    if (!tex || !in_set(set, *tex)) continue;
    const Vertex* v = &world.world[3 * t];
    // A negative layer has no picture to borrow, so it supplies neither the layer nor a share of
    // the colour.
    if (v[0].layer < 0) continue;
    if (!m) m = BedMaterial{v[0].layer, {1, 1, 1, 1}};
    const float a = norm(cross(sub(v[1].pos, v[0].pos), sub(v[2].pos, v[0].pos))) / 2;
    sum_a += a;
    for (size_t k = 0; k < 4; ++k)
      sum_c[k] += double(a) * (double(v[0].color[k]) + v[1].color[k] + v[2].color[k]) / 3;
  }
  // With zero total area the colour stays white instead of being divided by zero. Areas 1 and 3
  // with channel values 0 and 1 give 0.75.
  if (m && sum_a > 0)
    for (size_t k = 0; k < 4; ++k) m->colour[k] = float(sum_c[k] * (1 / sum_a));
  return m;
}

std::array<Vertex, 3> flat_bed(const Tri& t, const BedMaterial& m) {
  Tri c = t;
  const P3 u = sub(c[1], c[0]), w = sub(c[2], c[0]);
  // The y part of the cross product of u and w; unless it is positive, two corners are swapped so
  // the triangle faces up. Corners (0, 0), (1, 0), (0, 1) in xz give -1 and are swapped.
  if (!(u[2] * w[0] - u[0] * w[2] > 0)) std::swap(c[1], c[2]);
  std::array<Vertex, 3> out;
  for (size_t i = 0; i < 3; ++i) {
    Vertex& v = out[i];
    v.pos = c[i];
    v.uv = {c[i][0] / BED_TILE, c[i][2] / BED_TILE};
    v.color = m.colour;
    v.layer = m.layer;
    v.normal = {0, 1, 0};
    v.env = 0;
  }
  return out;
}

// Links the boundary edges into a graph of welded corners, walks it into closed outlines, then
// triangulates the small outlines that lie inside a larger one.
HoleFill close_holes(std::span<const Tri> surface, float max_area,
                     const std::optional<BedMaterial>& bed) {
  HoleFill out;
  // Written as a negation so that NaN, like zero or a negative limit, closes nothing.
  if (!(max_area > 0)) return out;
  struct Node {
    P3 pos;
    std::vector<size_t> next;
  };
  std::vector<Node> nodes;
  std::unordered_map<CornerKey, size_t, CornerKeyHash> index;
  const auto node = [&](const P3& p) {
    const auto [it, fresh] = index.try_emplace(fill::corner_key(p), nodes.size());
    if (fresh) nodes.push_back({p, {}});
    return it->second;
  };
  for (const fill::Edge& e : fill::boundary_edges(surface)) {
    const size_t a = node(e[0]), b = node(e[1]);
    // Both ends fell on the same corner key; a link from a node to itself would spoil the count of
    // two neighbours.
    if (a == b) continue;
    nodes[a].next.push_back(b);
    nodes[b].next.push_back(a);
  }
  struct Outline {
    std::vector<P3> points;
    std::vector<std::array<float, 2>> xz;
    double area = 0;
  };
  std::vector<Outline> outlines;
  std::vector<bool> visited(nodes.size(), false);
  for (size_t start = 0; start < nodes.size(); ++start) {
    if (visited[start]) continue;
    Outline o;
    size_t cur = start;
    std::optional<size_t> prev;
    bool closed = false;
    // Walks from neighbour to neighbour without stepping straight back. A corner with other than
    // two neighbours ends the walk, so open chains and outlines that meet at a shared corner are
    // dropped.
    while (true) {
      visited[cur] = true;
      o.points.push_back(nodes[cur].pos);
      const auto& nb = nodes[cur].next;
      std::optional<size_t> next;
      for (size_t n : nb)
        if (!prev || n != *prev) {
          next = n;
          break;
        }
      if (!next || nb.size() != 2) break;
      if (*next == start) {
        closed = o.points.size() >= 3;
        break;
      }
      if (visited[*next]) break;
      prev = cur;
      cur = *next;
    }
    if (!closed) continue;
    // Shoelace sum in xz, twice the signed area; the sign only tells the direction of the walk. A
    // 2 by 3 rectangle gives 12 or -12, hence area 6.
    double s = 0;
    for (size_t i = 0; i < o.points.size(); ++i) {
      const P3 &a = o.points[i], &b = o.points[(i + 1) % o.points.size()];
      s += double(a[0]) * b[2] - double(b[0]) * a[2];
      o.xz.push_back({a[0], a[2]});
    }
    o.area = std::fabs(s) / 2;
    outlines.push_back(std::move(o));
  }
  // Even-odd test: counts the edges crossed going towards +x from p. Comparing both ends with the
  // same > counts a corner on the line once and skips level edges, which would divide by zero.
  const auto inside = [](const Outline& o, const P3& p) {
    bool in = false;
    for (size_t k = 0; k < o.points.size(); ++k) {
      const P3 &a = o.points[k], &b = o.points[(k + 1) % o.points.size()];
      if ((a[2] > p[2]) == (b[2] > p[2])) continue;
      const float x = a[0] + (p[2] - a[2]) / (b[2] - a[2]) * (b[0] - a[0]);
      if (x > p[0]) in = !in;
    }
    return in;
  };
  for (const Outline& h : outlines) {
    if (!(h.area <= max_area)) continue;
    // The outer rim of the surface lies in no larger outline, so it is left alone even when it is
    // under max_area. The strict comparison also keeps an outline from matching itself.
    const bool hole = std::any_of(outlines.begin(), outlines.end(), [&](const Outline& o) {
      return o.area > h.area && inside(o, h.points[0]);
    });
    if (!hole) continue;
    for (const auto& idx : fill::triangulate(h.xz)) {
      // xz and points are filled in the same order, so an index from the flat triangulation also
      // finds the corner with its height.
      const Tri t{h.points[idx[0]], h.points[idx[1]], h.points[idx[2]]};
      out.surface.push_back(t);
      if (bed) {
        const auto b = flat_bed(t, *bed);
        out.bed.insert(out.bed.end(), b.begin(), b.end());
      }
    }
  }
  return out;
}

// Four floats make one row, and the order is the layout the shader rows are read in, so a value
// may not move alone. Direction changes from degrees to radians (90 becomes about 1.571), and two
// zeros pad the last row.
std::array<float, ROWS * 4> Params::packed(const WaterSpec& s) {
  return {s.deep[0],
          s.deep[1],
          s.deep[2],
          s.clarity,
          s.shallow[0],
          s.shallow[1],
          s.shallow[2],
          s.wave_height,
          s.wave_length,
          s.speed,
          s.direction * DEG_TO_RAD,
          s.chop,
          s.style == WaterStyle::Ocean ? 1.0f : 0.0f,
          s.foam,
          s.reflect,
          s.shore_foam,
          s.shore[0],
          s.shore[1],
          s.shore[2],
          s.visibility,
          s.extinction,
          s.refraction,
          s.tiling,
          s.normals,
          s.foam_height,
          s.caustics,
          0.0f,
          0.0f};
}

WaterMeshes build(std::span<const WaterSpec> specs, const World& world) {
  WaterMeshes out;
  if (specs.size() > MAX_BODIES) {
    kelv_data::say::err("water: only the first {} of {} bodies are used", MAX_BODIES, specs.size());
    specs = specs.first(MAX_BODIES);
  }
  // The triangle lists of the Texture bodies, narrowed by their Piece points.
  std::vector<std::vector<uint32_t>> lists(specs.size());
  // Triangles kept by bodies with a Piece point. This pass must finish before any geometry is
  // made, so that an earlier body without a piece also leaves them out.
  std::unordered_set<uint32_t> claimed;
  for (size_t i = 0; i < specs.size(); ++i) {
    const auto* tex = std::get_if<WaterTexture>(&specs[i].source);
    if (!tex) continue;
    lists[i] = body_triangles(world, tex->name);
    if (!tex->piece) continue;
    const auto& q = *tex->piece;
    std::vector<Tri> pos;
    for (uint32_t t : lists[i]) pos.push_back(corners(world, t));
    // Records carry z with the opposite sign to the world, so it is negated here and for the area
    // points below.
    const auto seed = piece_seed(pos, {q[0], q[1], -q[2]});
    if (!seed) {
      kelv_data::say::err("water: no '{}' triangle for piece {} {} {}", tex->name, q[0], q[1],
                          q[2]);
      lists[i].clear();
      continue;
    }
    const std::vector<size_t> labels = piece_labels(pos);
    std::vector<uint32_t> kept;
    // labels and the seed index positions in lists[i], not world triangles.
    for (size_t k = 0; k < lists[i].size(); ++k)
      if (labels[k] == labels[*seed]) kept.push_back(lists[i][k]);
    lists[i] = std::move(kept);
    claimed.insert(lists[i].begin(), lists[i].end());
  }
  for (size_t i = 0; i < specs.size(); ++i) {
    const WaterSpec& spec = specs[i];
    // Pushed for every body, even one that ends up without triangles, so that row i stays the row
    // of body i.
    out.rows.push_back(Params::packed(spec));
    std::vector<Tri> surface;
    std::vector<Vertex> bed;
    if (const auto* area = std::get_if<WaterArea>(&spec.source)) {
      for (const auto& idx : fill::triangulate(area->points)) {
        Tri t;
        for (size_t k = 0; k < 3; ++k)
          t[k] = {area->points[idx[k]][0], area->level, -area->points[idx[k]][1]};
        surface.push_back(t);
      }
      if (spec.bed)
        if (const auto m = bed_material(world, *spec.bed))
          for (const Tri& t : surface) {
            const auto b = flat_bed(t, *m);
            bed.insert(bed.end(), b.begin(), b.end());
          }
    } else {
      const auto& tex = std::get<WaterTexture>(spec.source);
      const std::string_view names = tex.name;
      const auto material = bed_material(world, names.substr(0, names.find('+')));
      for (uint32_t t : lists[i]) {
        if (!tex.piece && !claimed.empty() && claimed.contains(t)) continue;
        const Tri c = corners(world, t);
        // An untextured triangle has no picture to show under the water, so it gets a flat bed in
        // the body's own material. The others keep their world vertices.
        if (material && tri_texture(world, t) == UINT32_MAX) {
          const auto b = flat_bed(c, *material);
          bed.insert(bed.end(), b.begin(), b.end());
        } else {
          bed.insert(bed.end(), world.world.begin() + 3 * t, world.world.begin() + 3 * t + 3);
        }
        // Allocated at the first taken triangle, so the mask stays empty when no body takes one.
        if (out.taken.empty()) out.taken.assign(triangle_count(world), 0);
        out.taken[t] = 1;
        surface.push_back(c);
      }
      // Must come before the boundary edges are collected below; otherwise the rims of closed
      // holes would count as shore.
      if (spec.fill_holes > 0) {
        HoleFill h = close_holes(surface, spec.fill_holes, material);
        surface.insert(surface.end(), h.surface.begin(), h.surface.end());
        bed.insert(bed.end(), h.bed.begin(), h.bed.end());
      }
    }
    // Shore distance.
    const bool ocean = spec.style == WaterStyle::Ocean;
    const float calm_scale = std::max(2 * spec.wave_length, 4.0f);
    const bool builds_bed = spec.bed_depth > 0 && !bed.empty();
    std::optional<fill::EdgeGrid> grid;
    // At BED_SLOPE 0.25 the bed reaches its full depth 4 * bed_depth from the shore, 8 m for a
    // depth of 2, so the grid is given the larger of that and calm_scale.
    if (builds_bed)
      grid.emplace(fill::boundary_edges(surface), std::max(calm_scale, 4 * spec.bed_depth));
    else if (ocean)
      grid.emplace(fill::boundary_edges(surface), calm_scale);
    // Carries the body index in the vertex: body 2 gets 18.
    const float env = WATER_ENV + float(i);
    bool whole = true;
    const auto add_surface = [&](const Tri& t) {
      for (const P3& p : t) {
        Vertex v;
        v.pos = p;
        v.uv = {p[0], -p[2]};
        // Runs from 0 on the shore to 1 at calm_scale. With a wave length of 3 the scale is 6, so
        // a vertex 3 m out gets 0.5. Other styles have no shore calming and stay at 1.
        const float calm = ocean && grid ? std::min(grid->distance(p) / calm_scale, 1.0f) : 1.0f;
        v.color = {calm, 1, 1, 1};
        v.layer = -1;
        v.normal = {0, 1, 0};
        v.env = env;
        out.surface.push_back(v);
      }
    };
    if (ocean) {
      std::vector<Tri> pieces;
      // The split stands before && whole so that it still runs for the remaining triangles after
      // one has returned false.
      for (const Tri& t : surface)
        whole = fill::split_surface_triangle(t, 0, pieces, MAX_SPLIT_TRIANGLES) && whole;
      for (const Tri& t : pieces) add_surface(t);
    } else {
      for (const Tri& t : surface) add_surface(t);
    }
    if (builds_bed) {
      std::vector<Vertex> pieces;
      for (size_t k = 0; k + 3 <= bed.size(); k += 3)
        whole = fill::split_bed_triangle({bed[k], bed[k + 1], bed[k + 2]}, 0, pieces,
                                         MAX_SPLIT_TRIANGLES) &&
                whole;
      for (Vertex& v : pieces) {
        // Lowers the bed with distance from the shore, where it stays at its own height. For a
        // depth of 2, a vertex 4 m out sinks 1 m and one 10 m out stops at 2 m.
        v.pos[1] -= std::min(BED_SLOPE * grid->distance(v.pos), spec.bed_depth);
        out.bed.push_back(v);
      }
    }
    if (!whole)
      kelv_data::say::err("water: body {} is split no finer (over {} triangles)", i,
                          MAX_SPLIT_TRIANGLES);
  }
  return out;
}

}  // namespace kelvview::procgen::water
