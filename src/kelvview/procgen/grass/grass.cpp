#include "kelvview/procgen/grass/grass.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "kelv-data/say.hpp"
#include "kelvview/loading/threads.hpp"

namespace kelvview::procgen::grass {

namespace {

using fill::CornerKey;
using fill::CornerKeyHash;

struct GrassTri {
  std::array<Vertex, 3> v;
  uint32_t body;
};

bool contains(const std::vector<uint32_t>& set, uint32_t id) {
  return std::find(set.begin(), set.end(), id) != set.end();
}

uint32_t saturate_u32(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return UINT32_MAX;
  return uint32_t(v);
}

uint8_t byte_of(float d, float scale) {
  const float r = std::round(std::min(d, scale) / scale * 255.0f);
  if (!(r > 0)) return 0;
  return uint8_t(std::min(r, 255.0f));
}

// Squared 2D distance from c to the segment a-b (xz).
float segment_distance2(float cx, float cz, const P3& a, const P3& b) {
  const float ux = b[0] - a[0], uz = b[2] - a[2];
  const float len2 = std::max(ux * ux + uz * uz, 1e-12f);
  const float t = std::clamp(((cx - a[0]) * ux + (cz - a[2]) * uz) / len2, 0.0f, 1.0f);
  const float dx = cx - (a[0] + t * ux), dz = cz - (a[2] + t * uz);
  return dx * dx + dz * dz;
}

// The barycentric weights of the texel centres of one map row against one
// triangle, in the float arithmetic every pass of the map uses.
struct RowWeights {
  P3 p0, p1, p2;
  float area;

  float w1(float cx, float cz) const {
    return ((p2[2] - p0[2]) * (cx - p0[0]) - (p2[0] - p0[0]) * (cz - p0[2])) / area;
  }
  float w2(float cx, float cz) const {
    return ((cz - p0[2]) * (p1[0] - p0[0]) - (cx - p0[0]) * (p1[2] - p0[2])) / area;
  }
};

float centre(float origin, uint32_t i, float texel) {
  return origin + (float(i) + 0.5f) * texel;
}

// The texels ia..ib (a range of one row, j) where the weight `w` is not
// below 0. Along a row each weight is a monotonic function of the texel
// index, rounding included (every step of its arithmetic rounds monotonically
// and the centre grows with the index), so the texels where it holds are one
// run and a binary search finds its ends exactly. None when it holds nowhere.
template <typename W>
std::optional<std::pair<uint32_t, uint32_t>> run_where(const EdgeMap& m, uint32_t ia, uint32_t ib,
                                                       float cz, const W& w) {
  const auto holds = [&](uint32_t i) { return w(centre(m.origin_x, i, m.texel), cz) >= 0; };
  const bool first = holds(ia), last = holds(ib);
  if (first && last) return std::pair{ia, ib};
  // The first texel where `holds` changes, searching a run known to change.
  const auto change = [&](uint32_t lo, uint32_t hi, bool at_lo) {
    while (hi - lo > 1) {
      const uint32_t mid = lo + (hi - lo) / 2;
      (holds(mid) == at_lo ? lo : hi) = mid;
    }
    return hi;
  };
  if (first) return std::pair{ia, change(ia, ib, true) - 1};
  if (last) return std::pair{change(ia, ib, false), ib};
  // Neither end holds: with a monotonic weight it holds nowhere.
  return std::nullopt;
}

// Calls f(texel index, w0, w1, w2) for every texel of the map whose centre
// lies inside the triangle in plan (all three weights not below 0), row by
// row from `row0` up to (not including) `row1`, each row by rising index;
// triangles of no area in plan (|doubled area| under 1e-6) pass. Only the
// run of each row where w1 and w2 hold is visited; which texels are called,
// and in what order, is the same as testing every texel of the box.
template <typename F>
void each_inside(const EdgeMap& m, const Tri& t, uint32_t row0, uint32_t row1, F&& f) {
  const RowWeights rw{
      t[0], t[1], t[2],
      (t[2][2] - t[0][2]) * (t[1][0] - t[0][0]) - (t[2][0] - t[0][0]) * (t[1][2] - t[0][2])};
  const P3 &p0 = t[0], &p1 = t[1], &p2 = t[2];
  if (!(std::fabs(rw.area) >= 1e-6f)) return;
  const float lx = std::min({p0[0], p1[0], p2[0]}), hx = std::max({p0[0], p1[0], p2[0]});
  const float lz = std::min({p0[2], p1[2], p2[2]}), hz = std::max({p0[2], p1[2], p2[2]});
  const double i0 = std::max(0.0, std::floor(double((lx - m.origin_x) / m.texel)));
  const double i1 = std::min(double(m.width) - 1, std::ceil(double((hx - m.origin_x) / m.texel)));
  const double j0 = std::max(double(row0), std::floor(double((lz - m.origin_z) / m.texel)));
  const double j1 = std::min(double(row1) - 1, std::ceil(double((hz - m.origin_z) / m.texel)));
  if (!(i0 <= i1) || !(j0 <= j1)) return;
  // The monotonic runs need finite arithmetic; otherwise every texel is tested.
  bool finite = std::isfinite(rw.area);
  for (const P3& p : t) finite = finite && std::isfinite(p[0]) && std::isfinite(p[2]);
  const auto w1 = [&](float cx, float cz) { return rw.w1(cx, cz); };
  const auto w2 = [&](float cx, float cz) { return rw.w2(cx, cz); };
  for (uint32_t j = uint32_t(j0); j <= uint32_t(j1); ++j) {
    const float cz = centre(m.origin_z, j, m.texel);
    uint32_t ia = uint32_t(i0), ib = uint32_t(i1);
    if (finite) {
      const auto a = run_where(m, ia, ib, cz, w1);
      if (!a) continue;
      const auto b = run_where(m, a->first, a->second, cz, w2);
      if (!b) continue;
      ia = b->first, ib = b->second;
    }
    for (uint32_t i = ia; i <= ib; ++i) {
      const float cx = centre(m.origin_x, i, m.texel);
      const float a1 = rw.w1(cx, cz), a2 = rw.w2(cx, cz), a0 = 1 - a1 - a2;
      if (a0 >= 0 && a1 >= 0 && a2 >= 0) f(size_t(j) * m.width + i, a0, a1, a2);
    }
  }
}

// Runs band(row0, row1) over bands of the map's rows on the loaders' threads.
// Each texel lies in one band, and each band visits the triangles in their
// order, so a texel sees the same writes in the same order as on one thread.
template <typename F>
void each_band(const EdgeMap& m, F&& band) {
  constexpr uint32_t ROWS_PER_BAND = 32;
  const uint32_t bands = (m.height + ROWS_PER_BAND - 1) / ROWS_PER_BAND;
  loading::run_tasks(bands, loading::loader_threads(), [&](size_t b) {
    const uint32_t r0 = uint32_t(b) * ROWS_PER_BAND;
    band(r0, std::min(m.height, r0 + ROWS_PER_BAND));
  });
}

// The height of the highest grass triangle over each texel centre (-inf
// where none lies).
std::vector<float> grass_tops(const EdgeMap& m, std::span<const Tri> grass) {
  std::vector<float> top(m.bytes.size(), -INFINITY);
  each_band(m, [&](uint32_t r0, uint32_t r1) {
    for (const Tri& t : grass)
      each_inside(m, t, r0, r1, [&](size_t k, float w0, float w1, float w2) {
        top[k] = std::max(top[k], w0 * t[0][1] + w1 * t[1][1] + w2 * t[2][1]);
      });
  });
  return top;
}

void clear_under(EdgeMap& m, std::span<const float> top, std::span<const Tri> covers, float above) {
  each_band(m, [&](uint32_t r0, uint32_t r1) {
    for (const Tri& t : covers)
      each_inside(m, t, r0, r1, [&](size_t k, float w0, float w1, float w2) {
        const float y = w0 * t[0][1] + w1 * t[1][1] + w2 * t[2][1];
        if (y >= top[k] - COVER_BELOW && y <= top[k] + above) m.bytes[k] = 0;
      });
  });
}

}  // namespace

std::string texture_key(std::string_view name) {
  std::string k(name);
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (k.ends_with(".iff")) k.resize(k.size() - 4);
  return k;
}

std::vector<uint32_t> world_texture_ids(std::span<const std::string> names, std::string_view name) {
  const std::string key = texture_key(name);
  std::vector<uint32_t> ids;
  for (size_t i = 0; i < names.size() && i < UINT32_MAX; ++i)
    if (texture_key(names[i]) == key) ids.push_back(uint32_t(i));
  return ids;
}

std::optional<GrassSpec> tag_textures(GrassStyle style, std::span<const std::string> names) {
  std::vector<std::string> keys;
  for (const std::string& n : names) {
    const std::string k = texture_key(n);
    if (k.size() < 4 || !k.starts_with("gras")) continue;
    if (k.size() >= 7 && k.starts_with("grasmur")) continue;
    GrassStyle s = GrassStyle::Meadow;
    if (k.size() >= 7 && k.starts_with("grasfad"))
      s = GrassStyle::Verge;
    else if (k.size() >= 6 && k.starts_with("graspa"))
      s = GrassStyle::Patch;
    if (s == style && std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
  }
  if (keys.empty()) return std::nullopt;
  const std::array<std::string_view, 4> words = {"Texture", "x", "Style",
                                                 fill::GRASS_NAMES[size_t(style)]};
  auto spec = GrassSpec::parse(words);
  if (!spec) return std::nullopt;
  spec->textures = std::move(keys);
  return *spec;
}

std::array<float, ROWS * 4> Params::packed(const GrassSpec& s) {
  return {s.height,  s.density,       s.thickness,   float(s.shells), s.reach,
          s.sway,    s.root_shade,    s.edge_fade,   s.tint[0],       s.tint[1],
          s.tint[2], s.tip_mix,       s.tip[0],      s.tip[1],        s.tip[2],
          0.0f,      s.blade_density, s.blade_width, s.blade_reach,   s.blade_bend};
}

std::optional<EdgeMap> edge_map(std::span<const Tri> grass, float scale,
                                const fill::EdgeGrid& edges) {
  if (grass.empty()) return std::nullopt;
  float x0 = INFINITY, x1 = -INFINITY, z0 = INFINITY, z1 = -INFINITY;
  for (const Tri& t : grass)
    for (const P3& p : t) {
      if (!std::isnan(p[0])) x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]);
      if (!std::isnan(p[2])) z0 = std::min(z0, p[2]), z1 = std::max(z1, p[2]);
    }
  if (!std::isfinite(x0) || !std::isfinite(x1)) return std::nullopt;
  EdgeMap m;
  const float ex = x1 - x0, ez = z1 - z0;
  const float extent = std::isnan(ez) ? ex : std::max(ex, ez);
  m.texel = std::max(TEXEL, (extent + 1) / float(MAX_SIZE - 2));
  if (!std::isfinite(m.texel)) return std::nullopt;
  m.origin_x = x0 - m.texel;
  m.origin_z = z0 - m.texel;
  m.width = saturate_u32(std::ceil(double((x1 - m.origin_x) / m.texel))) + 1;
  m.height = saturate_u32(std::ceil(double((z1 - m.origin_z) / m.texel))) + 1;
  // Keeps the map within MAX_SIZE on both sides whatever the z bounds did.
  m.width = std::min(m.width, MAX_SIZE);
  m.height = std::min(m.height, MAX_SIZE);
  m.scale = scale;
  m.bytes.assign(size_t(m.width) * m.height, 0);
  std::vector<uint8_t> written(m.bytes.size(), 0);
  const float h = m.texel * 0.5f * std::sqrt(2.0f);
  each_band(m, [&](uint32_t row0, uint32_t row1) {
    for (const Tri& t : grass) {
      const P3 &p0 = t[0], &p1 = t[1], &p2 = t[2];
      const float area = (p2[2] - p0[2]) * (p1[0] - p0[0]) - (p2[0] - p0[0]) * (p1[2] - p0[2]);
      if (!(std::fabs(area) >= 1e-6f)) continue;
      const float lx = std::min({p0[0], p1[0], p2[0]}), hx = std::max({p0[0], p1[0], p2[0]});
      const float lz = std::min({p0[2], p1[2], p2[2]}), hz = std::max({p0[2], p1[2], p2[2]});
      const double i0 = std::max(0.0, std::floor(double((lx - h - m.origin_x) / m.texel)));
      const double i1 =
          std::min(double(m.width) - 1, std::ceil(double((hx + h - m.origin_x) / m.texel)));
      const double j0 = std::max(double(row0), std::floor(double((lz - h - m.origin_z) / m.texel)));
      const double j1 =
          std::min(double(row1) - 1, std::ceil(double((hz + h - m.origin_z) / m.texel)));
      if (!(i0 <= i1) || !(j0 <= j1)) continue;
      const bool finite =
          std::isfinite(lx) && std::isfinite(hx) && std::isfinite(lz) && std::isfinite(hz);
      // Distance per unit of barycentric weight from each corner's opposite
      // edge's line: |doubled area| / that edge's length.
      const std::array<float, 3> len = {std::fabs(area) / std::hypot(p2[0] - p1[0], p2[2] - p1[2]),
                                        std::fabs(area) / std::hypot(p0[0] - p2[0], p0[2] - p2[2]),
                                        std::fabs(area) / std::hypot(p1[0] - p0[0], p1[2] - p0[2])};
      for (uint32_t j = uint32_t(j0); j <= uint32_t(j1); ++j) {
        const float cz = m.origin_z + (float(j) + 0.5f) * m.texel;
        // Only texels within h in x of the triangle's part inside the strip
        // |z - cz| <= h can lie within h of it (a texel's width more for the
        // rounding); long thin triangles would otherwise scan a box of texels
        // they are nowhere near. A triangle with a corner at infinity keeps the
        // box.
        float lo = INFINITY, hi = -INFINITY;
        const float za = cz - h, zb = cz + h;
        for (size_t k = 0; k < 3; ++k) {
          const P3 &a = t[k], &b = t[(k + 1) % 3];
          if (a[2] >= za && a[2] <= zb) lo = std::min(lo, a[0]), hi = std::max(hi, a[0]);
          for (const float zc : {za, zb})
            if ((a[2] - zc) * (b[2] - zc) < 0) {
              const float x = a[0] + (zc - a[2]) / (b[2] - a[2]) * (b[0] - a[0]);
              lo = std::min(lo, x), hi = std::max(hi, x);
            }
        }
        double ia = i0, ib = i1;
        if (finite) {
          if (!(lo <= hi)) continue;
          ia = std::max(i0, std::floor(double((lo - h - m.texel - m.origin_x) / m.texel)));
          ib = std::min(i1, std::ceil(double((hi + h + m.texel - m.origin_x) / m.texel)));
        }
        for (double fi = ia; fi <= ib; ++fi) {
          const uint32_t i = uint32_t(fi);
          const float cx = m.origin_x + (float(i) + 0.5f) * m.texel;
          const float w1 = ((p2[2] - p0[2]) * (cx - p0[0]) - (p2[0] - p0[0]) * (cz - p0[2])) / area;
          const float w2 = ((cz - p0[2]) * (p1[0] - p0[0]) - (cx - p0[0]) * (p1[2] - p0[2])) / area;
          const float w0 = 1 - w1 - w2;
          if (!(w0 >= 0 && w1 >= 0 && w2 >= 0)) {
            // Farther than h beyond one edge's line is farther than h from
            // the whole triangle; only the rest measure the three segments.
            if (w0 * len[0] < -h || w1 * len[1] < -h || w2 * len[2] < -h) continue;
            const float d2 =
                std::min({segment_distance2(cx, cz, p0, p1), segment_distance2(cx, cz, p1, p2),
                          segment_distance2(cx, cz, p2, p0)});
            if (!(d2 <= h * h)) continue;
          }
          const float a0 = std::max(w0, 0.0f), a1 = std::max(w1, 0.0f), a2 = std::max(w2, 0.0f);
          const float y = (a0 * p0[1] + a1 * p1[1] + a2 * p2[1]) / std::max(a0 + a1 + a2, 1e-6f);
          const uint8_t value = byte_of(edges.distance({cx, y, cz}), scale);
          const size_t k = size_t(j) * m.width + i;
          m.bytes[k] = written[k] ? std::min(m.bytes[k], value) : value;
          written[k] = 1;
        }
      }
    }
  });
  return m;
}

void clear_covered(EdgeMap& m, std::span<const Tri> grass, std::span<const Tri> covers,
                   float above) {
  if (m.bytes.empty() || covers.empty()) return;
  clear_under(m, grass_tops(m, grass), covers, above);
}

GrassMeshes build(std::span<const GrassSpec> bodies, const World& world,
                  std::span<const Vertex> fill_vertices) {
  GrassMeshes out;
  if (bodies.size() > MAX_BODIES) {
    kelv_data::say::err("grass: only the first {} of {} bodies are used", MAX_BODIES,
                        bodies.size());
    bodies = bodies.first(MAX_BODIES);
  }
  const size_t world_tris = world.world.size() / 3;
  const auto texture_of = [&](size_t t) -> std::optional<uint32_t> {
    if (t >= world.world_tri_texture.size()) return std::nullopt;
    return world.world_tri_texture[t];
  };
  std::vector<GrassTri> grass, on_fill;
  std::vector<bool> claimed(world_tris, false);
  std::vector<bool> fill_taken(fill_vertices.size() / 3, false);
  for (size_t b = 0; b < bodies.size(); ++b) {
    const GrassSpec& body = bodies[b];
    const auto rows = Params::packed(body);
    out.params.insert(out.params.end(), rows.begin(), rows.end());
    std::vector<uint32_t> ids;
    for (const std::string& name : body.textures) {
      const auto found = world_texture_ids(world.texture_names, name);
      if (found.empty()) kelv_data::say::err("grass: no world texture '{}'", name);
      ids.insert(ids.end(), found.begin(), found.end());
    }
    const size_t before = grass.size() + on_fill.size();
    std::vector<float> layers;
    for (size_t t = 0; t < world_tris; ++t) {
      const auto tex = texture_of(t);
      if (!tex || !contains(ids, *tex)) continue;
      const Vertex* v = &world.world[3 * t];
      if (v[0].normal[1] > UP_MIN) {
        grass.push_back({{v[0], v[1], v[2]}, uint32_t(b)});
        claimed[t] = true;
      }
      if (v[0].layer >= 0 && std::find(layers.begin(), layers.end(), v[0].layer) == layers.end())
        layers.push_back(v[0].layer);
    }
    for (size_t t = 0; t + 3 <= fill_vertices.size(); t += 3) {
      const Vertex* v = &fill_vertices[t];
      if (v[0].normal[1] > UP_MIN &&
          std::find(layers.begin(), layers.end(), v[0].layer) != layers.end()) {
        on_fill.push_back({{v[0], v[1], v[2]}, uint32_t(b)});
        fill_taken[t / 3] = true;
      }
    }
    out.bodies.emplace_back(std::string(fill::GRASS_NAMES[size_t(body.style)]),
                            grass.size() + on_fill.size() - before);
  }
  out.fill_vertices = on_fill.size() * 3;
  grass.insert(grass.end(), on_fill.begin(), on_fill.end());
  float reach = 0.01f;
  for (const GrassSpec& b : bodies)
    if (!std::isnan(b.edge_fade)) reach = std::max(reach, b.edge_fade);
  std::vector<fill::Edge> edges;
  for (size_t t = 0; t < world_tris; ++t) {
    if (claimed[t]) continue;
    const Vertex* v = &world.world[3 * t];
    edges.push_back({v[0].pos, v[1].pos});
    edges.push_back({v[1].pos, v[2].pos});
    edges.push_back({v[2].pos, v[0].pos});
  }
  const fill::EdgeGrid grid(std::move(edges), reach);
  std::unordered_map<CornerKey, P3, CornerKeyHash> sums;
  for (const GrassTri& g : grass)
    for (const Vertex& v : g.v) {
      P3& s = sums[fill::corner_key(v.pos)];
      for (size_t k = 0; k < 3; ++k) s[k] += v.normal[k];
    }
  out.vertices.reserve(grass.size() * 3);
  std::vector<Tri> positions;
  positions.reserve(grass.size());
  for (const GrassTri& g : grass) {
    const float fade = bodies[g.body].edge_fade;
    for (const Vertex& c : g.v) {
      Vertex v = c;
      const P3& s = sums[fill::corner_key(c.pos)];
      const float len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
      if (len > 1e-6f) v.normal = {s[0] / len, s[1] / len, s[2] / len};
      v.color[3] = std::min(grid.distance(c.pos), fade);
      v.env = GRASS_ENV + float(g.body);
      out.vertices.push_back(v);
    }
    positions.push_back({g.v[0].pos, g.v[1].pos, g.v[2].pos});
  }
  out.edge = edge_map(positions, reach, grid);
  if (out.edge) {
    // What lies on the grass (a road ribbon over a grass ground, a water
    // surface) keeps the turf from growing through it.
    // The world's covers first, then the fill pieces': what the latter
    // alone clear is kept for the map without the fill.
    std::vector<Tri> covers, fill_covers;
    for (size_t t = 0; t < world_tris; ++t)
      if (!claimed[t])
        covers.push_back(
            {world.world[3 * t].pos, world.world[3 * t + 1].pos, world.world[3 * t + 2].pos});
    for (size_t t = 0; t < fill_taken.size(); ++t)
      if (!fill_taken[t])
        fill_covers.push_back(
            {fill_vertices[3 * t].pos, fill_vertices[3 * t + 1].pos, fill_vertices[3 * t + 2].pos});
    float tallest = 0;
    for (const GrassSpec& b : bodies)
      if (b.height > tallest) tallest = b.height;
    EdgeMap& m = *out.edge;
    const std::vector<float> top =
        covers.empty() && fill_covers.empty() ? std::vector<float>{} : grass_tops(m, positions);
    if (!covers.empty()) clear_under(m, top, covers, tallest);
    if (!fill_covers.empty()) {
      const std::vector<uint8_t> without_fill = m.bytes;
      clear_under(m, top, fill_covers, tallest);
      for (size_t k = 0; k < m.bytes.size(); ++k)
        if (m.bytes[k] != without_fill[k]) m.under_fill.emplace_back(uint32_t(k), without_fill[k]);
    }
  }
  return out;
}

}  // namespace kelvview::procgen::grass
