// The fill's primitives (lit triangles, texture layers, uv maps) and the
// meshes of its geometric pieces.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelv-data/say.hpp"
#include "kelv-data/text.hpp"
#include "kelvview/procgen/fill/builder.hpp"
#include "kelvview/procgen/fill/triangulate.hpp"

namespace kelvview::procgen::fill {

namespace {

using Quat = std::array<float, 4>;  // x, y, z, w
constexpr float PI = std::numbers::pi_v<float>;

P3 add(const P3& a, const P3& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
P3 sub(const P3& a, const P3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
P3 scale(const P3& a, float k) {
  return {a[0] * k, a[1] * k, a[2] * k};
}
float dot(const P3& a, const P3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
P3 cross(const P3& a, const P3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float length(const P3& a) {
  return std::sqrt(dot(a, a));
}
// File frame to world frame.
P3 world(const P3& p) {
  // Negating z mirrors the frame, so a winding that is counter-clockwise in the file becomes
  // clockwise here. Callers that know which way a face should look pass add_tri a hint to settle
  // it.
  return {p[0], p[1], -p[2]};
}

// v turned by q: 2(u.v)u + (w^2 - u.u)v + 2w(u x v).
P3 turn(const Quat& q, const P3& v) {
  const P3 u = {q[0], q[1], q[2]};
  const float w = q[3];
  // This is a pure rotation only for a unit q. With q = (0, 0.7071, 0, 0.7071), a yaw of 90
  // degrees, v = (0, 0, 1) leaves just the cross term and comes out as (1, 0, 0).
  return add(add(scale(u, 2 * dot(u, v)), scale(v, w * w - dot(u, u))), scale(cross(u, v), 2 * w));
}
// Order matters: turning by mul(a, b) turns by b first and then by a.
Quat mul(const Quat& a, const Quat& b) {
  return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
          a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
          a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
          a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}
// Half angles of degrees.
float half(float degrees) {
  return degrees * PI / 360.0f;
}

// One texture repeat spans s metres of the xz plane, so with s = 4 a point at x = 8 gets u = 2.
// World coordinates are used directly, so neighbouring pieces with the same scale line up.
std::array<float, 2> planar(const P3& p, float s) {
  return {p[0] / s, p[2] / s};
}

// The unit xz direction of v, or (0, 0) when it has no length.
std::array<float, 2> nz(float x, float z) {
  const float inv = 1.0f / std::sqrt(x * x + z * z);
  // A zero length makes inv infinite and a nan fails the first test; both end as (0, 0), which
  // hill reads as no direction.
  if (!(inv > 0) || !std::isfinite(inv)) return {0, 0};
  return {x * inv, z * inv};
}

constexpr P3 UP = {0, 1, 0};

}  // namespace

std::array<float, 2> UvMap::at(const P3& p) const {
  switch (kind) {
    case Planar:
      return {p[0] / a, p[2] / a};
    case Wall:
      // Summing x and z keeps u changing along walls that run with either axis.
      return {p[0] / a + p[2] / a, p[1] / a};
    case Box: {
      // The box is wrapped round the vertical axis through (a, c). Taking the angle's absolute
      // value mirrors the two halves, so u runs out and back without a jump where atan2 wraps.
      const float angle = std::atan2(p[2] - c, p[0] - a);
      // The share of the height above b, held to 0..1; b = 2, d = 4 and y = 3 give 0.25. The floor
      // on d avoids dividing by zero, and share 0 lands on box[3].
      const float share = std::clamp((p[1] - b) / std::max(d, 0.001f), 0.0f, 1.0f);
      return {box[0] + (box[2] - box[0]) * std::fabs(angle) / PI,
              box[3] - (box[3] - box[1]) * share};
    }
  }
  return {0, 0};
}

FillBuilder::FillBuilder(const SceneView& scene, std::span<const FillStamp> stamps)
    : samples(WorldSamples::build(scene.world, scene.light)), scene_(scene), stamps_(stamps) {
  // Texture layers by stem: the first world triangle using a stem sets it.
  const size_t tris = scene.world.size() / 3;
  for (size_t i = 0; i < tris && i < scene.world_tri_texture.size(); ++i) {
    const uint32_t t = scene.world_tri_texture[i];
    if (t >= scene.texture_names.size()) continue;
    const float layer = scene.world[3 * i].layer;
    // Written as a negated test so that a nan layer is skipped along with the negative, untextured
    // ones.
    if (!(layer >= 0)) continue;
    std::string key =
        kelv_data::text::lower(scene.texture_names[t].substr(0, scene.texture_names[t].find('.')));
    // try_emplace leaves an existing entry alone, which is what makes the first triangle's layer
    // win.
    layer_map_.try_emplace(std::move(key), layer);
  }
}

// Matches by the same key as the constructor: lower case, cut at the first dot, so "Grass.01.png"
// looks up "grass". An unknown name yields -1, the untextured layer, and is reported once per stem
// however many pieces use it.
float FillBuilder::texture_layer(std::string_view name) {
  const std::string key = kelv_data::text::lower(name.substr(0, name.find('.')));
  if (const auto it = layer_map_.find(key); it != layer_map_.end()) return it->second;
  // A piece without a Texture key is simply untextured.
  if (!name.empty() && warned_.insert(key).second)
    kelv_data::say::err("fill: texture '{}' is not in this track's set", name);
  return -1.0f;
}

// The way geometry built in this file reaches the vertex list. The optional transform is applied
// first, so the normal, the hint test and the sampled light belong to the final position. The hint
// is a direction, hence turned without the pivot; without a hint the corner order decides the
// facing.
void FillBuilder::add_tri(const std::array<P3, 3>& in,
                          const std::array<std::array<float, 2>, 3>& uv, float layer,
                          std::optional<P3> hint) {
  std::array<P3, 3> p = in;
  if (transform) {
    for (P3& x : p) x = add(transform->pivot, turn(transform->rotation, sub(x, transform->pivot)));
    if (hint) hint = turn(transform->rotation, *hint);
  }
  P3 n = cross(sub(p[1], p[0]), sub(p[2], p[0]));
  const float m = 1.0f / length(n);
  n = (m > 0 && std::isfinite(m)) ? scale(n, m) : P3{0, 0, 0};
  // Zero-area, nan and overflowing triangles all arrive here with a zero normal and add nothing,
  // so callers need not filter them.
  if (n[0] == 0 && n[1] == 0 && n[2] == 0) return;
  std::array<size_t, 3> order = {0, 1, 2};
  // A ground triangle whose normal came out as (0, -1, 0) has dot -1 with UP; it is negated and
  // the last two corners swap, keeping winding and normal in agreement.
  if (hint && dot(n, *hint) < 0) {
    n = scale(n, -1);
    order = {0, 2, 1};
  }
  // Positions and uvs are both read through i, so a swapped corner keeps its own texture
  // coordinate.
  for (const size_t i : order)
    vertices.push_back({.pos = p[i],
                        .uv = uv[i],
                        .color = samples.light(p[i], n),
                        .layer = layer,
                        .normal = n,
                        .env = mesh::PLAIN_ENV});
}

void FillBuilder::ground(const Ground& g, float s, float layer) {
  std::vector<P3> pts;
  std::vector<std::array<float, 2>> xz;
  for (const GroundPoint& gp : g.points) {
    const float wz = -gp.z;
    // A written height is taken as absolute; a point without one is dropped onto the sampled
    // ground. pts and xz must stay parallel, because triangulate's indices into xz are used on
    // pts.
    pts.push_back({gp.x, gp.y ? *gp.y : samples.ground_y(gp.x, wz), wz});
    xz.push_back({gp.x, wz});
  }
  for (const auto& t : triangulate(xz)) {
    const std::array<P3, 3> tri = {pts[t[0]], pts[t[1]], pts[t[2]]};
    add_tri(tri, {planar(tri[0], s), planar(tri[1], s), planar(tri[2], s)}, layer, UP);
  }
}

// Centre is the middle of the base, not of the volume: a Size of 4, 3, 6 spans x and z by 2 and 3
// metres either side and y from 0 to 3. Four walls and a roof are built, with no underside.
void FillBuilder::block(const Block& b, float s, float layer) {
  const auto qy = [](float a) { return Quat{0, std::sin(half(a)), 0, std::cos(half(a))}; };
  const auto qx = [](float a) { return Quat{std::sin(half(a)), 0, 0, std::cos(half(a))}; };
  const auto qz = [](float a) { return Quat{0, 0, std::sin(half(a)), std::cos(half(a))}; };
  // Applied right to left: roll, then pitch, then yaw.
  const Quat q = mul(qy(b.yaw), mul(qx(b.pitch), qz(b.roll)));
  // Built in the file's frame, each point turned to the world's.
  const auto at = [&](float sx, float y, float sz) {
    return world(add(b.centre, turn(q, {sx * b.size[0] / 2, y, sz * b.size[2] / 2})));
  };
  static constexpr std::array<std::array<float, 2>, 4> C = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
  const P3 centre = world(b.centre);
  // A direction, not a point, so the centre is left out; adding it lifts a base corner to its roof
  // corner even when the block is tilted.
  const P3 h = world(turn(q, {0, b.size[1], 0}));
  const float sy = b.size[1];
  for (size_t k = 0; k < 4; ++k) {
    const P3 A = at(C[k][0], 0, C[k][1]), B = at(C[(k + 1) % 4][0], 0, C[(k + 1) % 4][1]);
    // From the base centre to the middle of the base edge, which points outward and stays correct
    // under rotation.
    const P3 hint = sub(scale(add(A, B), 0.5f), centre);
    const float l = length(sub(B, A)) / s;
    const std::array<float, 2> ua = {0, A[1] / s}, ub = {l, B[1] / s};
    const std::array<float, 2> ubh = {l, (B[1] + sy) / s}, uah = {0, (A[1] + sy) / s};
    add_tri({A, B, add(B, h)}, {ua, ub, ubh}, layer, hint);
    add_tri({A, add(B, h), add(A, h)}, {ua, ubh, uah}, layer, hint);
  }
  std::array<P3, 4> r;
  for (size_t k = 0; k < 4; ++k) r[k] = at(C[k][0], b.size[1], C[k][1]);
  const P3 up = world(turn(q, UP));
  // Without a Roof key the roof shares the walls' layer.
  const float roof = b.roof ? texture_layer(*b.roof) : layer;
  add_tri({r[0], r[1], r[2]}, {planar(r[0], s), planar(r[1], s), planar(r[2], s)}, roof, up);
  add_tri({r[0], r[2], r[3]}, {planar(r[0], s), planar(r[2], s), planar(r[3], s)}, roof, up);
}

// With no hint, the order of From and To picks the side that faces out: a run along +x gives a
// normal of world +z. The top edge follows the slope of the two ends, as both rise by the same
// height.
void FillBuilder::wall(const Wall& w, float s, float layer) {
  const P3 A = world(w.from), B = world(w.to), H = {0, w.height, 0};
  const float l = length(sub(B, A)) / s;
  add_tri({A, B, add(B, H)}, {{{0, A[1] / s}, {l, B[1] / s}, {l, (B[1] + w.height) / s}}}, layer,
          std::nullopt);
  add_tri({A, add(B, H), add(A, H)},
          {{{0, A[1] / s}, {l, (B[1] + w.height) / s}, {0, (A[1] + w.height) / s}}}, layer,
          std::nullopt);
}

// Builds a ridge with a strip falling to each side. Needs at least two points, since the first one
// takes its direction from c[1].
void FillBuilder::hill(const Hill& h, float s, float layer) {
  const size_t n = h.points.size();
  std::vector<P3> c(n), L(n), R(n);
  for (size_t i = 0; i < n; ++i) {
    const GroundPoint& g = h.points[i];
    const float wz = -g.z;
    // The hill's height applies only to points without their own; a written height is the ridge's
    // absolute height.
    c[i] = {g.x, g.y ? *g.y : samples.ground_y(g.x, wz) + h.height, wz};
  }
  for (size_t i = 0; i < n; ++i) {
    std::array<float, 2> d;
    if (i == 0) {
      d = nz(c[1][0] - c[0][0], c[1][2] - c[0][2]);
    } else if (i == n - 1) {
      d = nz(c[i][0] - c[i - 1][0], c[i][2] - c[i - 1][2]);
    } else {
      const auto a = nz(c[i][0] - c[i - 1][0], c[i][2] - c[i - 1][2]);
      const auto b = nz(c[i + 1][0] - c[i][0], c[i + 1][2] - c[i][2]);
      // Unit directions are averaged, so a long segment does not outweigh a short one at a bend.
      d = nz(a[0] + b[0], a[1] + b[1]);
    }
    // The sideways offset, perpendicular to the ridge. Direction (1, 0) with width 10 gives (0,
    // -5), putting L five metres towards -z and R five towards +z.
    const float ox = d[1] * h.width / 2, oz = -d[0] * h.width / 2;
    L[i] = {c[i][0] + ox, samples.ground_y(c[i][0] + ox, c[i][2] + oz) + h.base, c[i][2] + oz};
    R[i] = {c[i][0] - ox, samples.ground_y(c[i][0] - ox, c[i][2] - oz) + h.base, c[i][2] - oz};
  }
  // Carried from segment to segment so that the texture runs on along the ridge instead of
  // restarting.
  float dist = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    const float d0 = dist, d1 = dist + length(sub(c[i + 1], c[i]));
    dist = d1;
    // Across the hill v is the slope distance from the ridge: 0 on it, negative on the left,
    // positive on the right.
    const auto uvl = [&](size_t k, float d) {
      return std::array<float, 2>{d / s, -length(sub(c[k], L[k])) / s};
    };
    const auto uvr = [&](size_t k, float d) {
      return std::array<float, 2>{d / s, length(sub(c[k], R[k])) / s};
    };
    const std::array<float, 2> c0 = {d0 / s, 0}, c1 = {d1 / s, 0};
    add_tri({L[i], L[i + 1], c[i + 1]}, {uvl(i, d0), uvl(i + 1, d1), c1}, layer, UP);
    add_tri({L[i], c[i + 1], c[i]}, {uvl(i, d0), c1, c0}, layer, UP);
    add_tri({c[i], c[i + 1], R[i + 1]}, {c0, c1, uvr(i + 1, d1)}, layer, UP);
    add_tri({c[i], R[i + 1], R[i]}, {c0, uvr(i + 1, d1), uvr(i, d0)}, layer, UP);
  }
}

// Reads three vertices unconditionally, so fewer must not get here. A fourth adds a second
// triangle on the diagonal from v[0] to v[2], and the vertex order alone decides the facing.
void FillBuilder::patch(const Patch& p, float s, float layer) {
  std::vector<P3> v;
  for (const P3& x : p.vertices) v.push_back(world(x));
  const auto uv = [&](const P3& x) { return std::array<float, 2>{x[0] / s, x[2] / s}; };
  add_tri({v[0], v[1], v[2]}, {uv(v[0]), uv(v[1]), uv(v[2])}, layer, std::nullopt);
  if (v.size() == 4)
    add_tri({v[0], v[2], v[3]}, {uv(v[0]), uv(v[2]), uv(v[3])}, layer, std::nullopt);
}

void FillBuilder::skirt(const Skirt& k, float s, float layer) {
  const WorldOutline outline = world_outline(scene_.world);
  if (outline.points.size() < 3) return;
  float floor = std::numeric_limits<float>::infinity();
  for (const Vertex& v : scene_.world)
    if (v.pos[1] < floor) floor = v.pos[1];  // nan never lower
  // With a lowest world vertex at -2 and a drop of 5, the last value is -7.
  SkirtShape shape{outline.points, outline.centre, k.radius, floor - k.drop};
  const auto rings = skirt_rings(outline.points, shape);
  const size_t m = rings.size();
  for (size_t i = 0; i < m; ++i) {
    // Wraps round so the last column joins the first and the band closes.
    const size_t j = (i + 1) % m;
    for (size_t r = 0; r < 3; ++r) {
      const P3 &a = rings[i][r], &b = rings[j][r], &c = rings[j][r + 1], &d = rings[i][r + 1];
      add_tri({a, b, c}, {planar(a, s), planar(b, s), planar(c, s)}, layer, UP);
      add_tri({a, c, d}, {planar(a, s), planar(c, s), planar(d, s)}, layer, UP);
    }
  }
  // Stored last. From now on ground_y uses this shape where no world vertex is near, so pieces
  // added after the skirt can stand on it, while earlier ones fell back to the nearest vertex.
  samples.skirt = std::move(shape);
}

void FillBuilder::add_piece(const FillPiece& piece) {
  // A nan scale fails the comparison too and takes the default, so the divisions by s below never
  // see zero.
  const float s = piece.uv_scale > 0 ? piece.uv_scale : DEFAULT_UV_SCALE;
  // Models, clouds, object and stamp copies carry no texture of their own.
  const bool textured = !(
      std::holds_alternative<Model>(piece.kind) || std::holds_alternative<Cloud>(piece.kind) ||
      std::holds_alternative<Object>(piece.kind) || std::holds_alternative<StampCopy>(piece.kind));
  const float layer = textured ? texture_layer(piece.texture) : -1.0f;
  // The branch is chosen at compile time for each kind. A kind without a branch compiles and adds
  // nothing, so a new one needs its own line here.
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Ground>)
          ground(k, s, layer);
        else if constexpr (std::is_same_v<K, Block>)
          block(k, s, layer);
        else if constexpr (std::is_same_v<K, Wall>)
          wall(k, s, layer);
        else if constexpr (std::is_same_v<K, Hill>)
          hill(k, s, layer);
        else if constexpr (std::is_same_v<K, Patch>)
          patch(k, s, layer);
        else if constexpr (std::is_same_v<K, Skirt>)
          skirt(k, s, layer);
        else if constexpr (std::is_same_v<K, Plant>)
          plant(k, piece.texture, s, layer);
        else if constexpr (std::is_same_v<K, Object>)
          object(k);
        else if constexpr (std::is_same_v<K, StampCopy>)
          stamp(k);
        else if constexpr (std::is_same_v<K, Model>)
          model(k);
        // Clouds are no geometry.
      },
      piece.kind);
}

}  // namespace kelvview::procgen::fill
