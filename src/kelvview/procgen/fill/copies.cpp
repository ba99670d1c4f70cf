// Fill pieces that copy existing geometry: scene objects, stamped parts of
// the world, and models of the tree pack.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelv-data/say.hpp"
#include "kelv-data/text.hpp"
#include "kelvview/procgen/fill/builder.hpp"

namespace kelvview::procgen::fill {

namespace {

namespace text = kelv_data::text;

constexpr float DEG = std::numbers::pi_v<float> / 180.0f;

// The negated test also catches a nan length, so a normal that cannot be scaled to length 1
// becomes straight up instead of spreading nan into the lighting.
P3 unit_or_up(const P3& n) {
  const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(l > 0) || !std::isfinite(l)) return {0, 1, 0};
  return {n[0] / l, n[1] / l, n[2] / l};
}

}  // namespace

// A quaternion holds half the angle: a quarter turn gives about (0, 0.707, 0, 0.707), which rotate
// uses to take (1, 0, 0) to (0, 0, -1).
std::array<float, 4> yaw_rotation(float radians) {
  return {0, std::sin(radians / 2), 0, std::cos(radians / 2)};
}

// Expects a unit quaternion; with another length the result is no longer a pure turn.
P3 rotate(const std::array<float, 4>& q, const P3& v) {
  // v + 2w (q x v) + 2 q x (q x v)
  const P3 u = {q[0], q[1], q[2]};
  const auto cross = [](const P3& a, const P3& b) {
    return P3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  const P3 t = cross(u, v);
  const P3 tt = cross(u, t);
  return {v[0] + 2 * q[3] * t[0] + 2 * tt[0], v[1] + 2 * q[3] * t[1] + 2 * tt[1],
          v[2] + 2 * q[3] * t[2] + 2 * tt[2]};
}

void place_object(std::vector<Vertex>& out, std::span<const Vertex> mesh, const P3& centre,
                  const std::array<float, 4>& q, float k, const Rgb3& base,
                  const WorldSamples& samples) {
  // Finds the lowest point so the mesh can stand on the centre. With a lowest y of -0.5 and k = 2,
  // a vertex at y 1.5 ends up 4 above the centre. A nan height is passed over, and a mesh without
  // a finite lowest point is not shifted.
  float m = INFINITY;
  for (const Vertex& v : mesh)
    if (!std::isnan(v.pos[1])) m = std::min(m, v.pos[1]);
  if (!std::isfinite(m)) m = 0;
  for (const Vertex& v : mesh) {
    Vertex o;
    const P3 r = rotate(q, {k * v.pos[0], k * (v.pos[1] - m), k * v.pos[2]});
    o.pos = {centre[0] + r[0], centre[1] + r[1], centre[2] + r[2]};
    o.normal = unit_or_up(rotate(q, v.normal));
    for (size_t c = 0; c < 3; ++c) o.color[c] = v.layer >= 0 ? base[c] : v.color[c];
    // Reads the source vertex's env, because the copy's env is set to 0 further down. The light is
    // looked up at the placed position and turned normal, so the object takes on the light of its
    // new spot.
    if (!(v.layer < 0 && v.env == mesh::SELF_LIT_ENV)) {
      const Rgba light = samples.light(o.pos, o.normal);
      for (size_t c = 0; c < 3; ++c) o.color[c] *= light[c];
    }
    o.color[3] = 1;
    o.uv = v.uv;
    o.layer = v.layer;
    o.env = 0;
    out.push_back(o);
  }
}

std::vector<Vertex> stamp_triangles(std::span<const Vertex> world, const FillStamp& stamp,
                                    const std::vector<bool>* taken,
                                    const std::vector<bool>* hidden) {
  std::vector<Vertex> out;
  // Works in file coordinates, where z is negated against the world, so undoing the stamp's yaw is
  // a turn by minus that yaw; place_copy later adds the copy's own yaw without a sign change.
  const auto p = yaw_rotation(-stamp.yaw * DEG);
  const float hx = stamp.size[0] / 2, hz = stamp.size[2] / 2;
  // A null list, or one shorter than the world's triangle count, leaves the remaining triangles
  // unmarked.
  const auto marked = [](const std::vector<bool>* flags, size_t i) {
    return flags && i < flags->size() && (*flags)[i];
  };
  const P3& c = stamp.centre;
  for (size_t i = 0; i + 1 <= world.size() / 3; ++i) {
    const Vertex* v = &world[3 * i];
    const P3 g = {(v[0].pos[0] + v[1].pos[0] + v[2].pos[0]) / 3,
                  (v[0].pos[1] + v[1].pos[1] + v[2].pos[1]) / 3,
                  -(v[0].pos[2] + v[1].pos[2] + v[2].pos[2]) / 3};
    const P3 l = rotate(p, {g[0] - c[0], g[1] - c[1], g[2] - c[2]});
    // The box is centred in x and z but not in height: a size of (10, 4, 10) accepts -5 to 5
    // sideways and heights from the floor value up to 4, all relative to the stamp's centre. A
    // triangle is taken whole or not at all, so its corners may reach outside.
    if (l[1] > stamp.size[1] || std::fabs(l[0]) > hx || std::fabs(l[2]) > hz ||
        l[1] < stamp.floor || marked(taken, i) || marked(hidden, i))
      continue;
    for (size_t k = 0; k < 3; ++k) {
      Vertex o = v[k];
      o.pos = rotate(p, {v[k].pos[0] - c[0], v[k].pos[1] - c[1], -v[k].pos[2] - c[2]});
      o.normal = rotate(p, {v[k].normal[0], v[k].normal[1], -v[k].normal[2]});
      out.push_back(o);
    }
  }
  return out;
}

void place_copy(std::vector<Vertex>& out, std::span<const Vertex> copy, const P3& centre,
                const std::array<float, 4>& q, float k) {
  for (const Vertex& v : copy) {
    Vertex o = v;
    const P3 r = rotate(q, {k * v.pos[0], k * v.pos[1], k * v.pos[2]});
    // The copy is kept in file coordinates, so z is negated only here, after turning and moving;
    // the normal below follows the same order.
    o.pos = {centre[0] + r[0], centre[1] + r[1], -(centre[2] + r[2])};
    const P3 u = rotate(q, v.normal);
    o.normal = {u[0], u[1], -u[2]};
    out.push_back(o);
  }
}

// True only the first time a key is seen. The callers here put the kind of piece into the key, so
// an object and a stamp of the same name each get their warning.
bool FillBuilder::warn_once(const std::string& key) {
  return warned_.insert(key).second;
}

void FillBuilder::object(const Object& o) {
  const auto& props = scene_.props;
  const auto& names = scene_.prop_names;
  const Vertex* found = nullptr;
  size_t found_size = 0;
  if (props.size() >= 4 && !names.empty()) {
    // Leaves the last three scene objects out of the search. The check for at least 4 above keeps
    // this unsigned subtraction from wrapping round.
    const size_t candidates = std::min(names.size(), props.size() - 3);
    const std::string want = text::lower(o.name);
    for (size_t i = 0; i < candidates; ++i)
      if (!props[i].empty() && text::lower(names[i]) == want) {
        found = props[i].data();
        found_size = props[i].size();
        break;
      }
  }
  if (!found) {
    if (warn_once(fmt::format("<object {}>", o.name)))
      kelv_data::say::err("fill: no scene object '{}' on this track, piece skipped", o.name);
    return;
  }
  const Rgb3 base = {scene_.object_brightness[0] * PROP_TEX_FACE,
                     scene_.object_brightness[1] * PROP_TEX_FACE,
                     scene_.object_brightness[2] * PROP_TEX_FACE};
  // Both the z of the centre and the yaw change sign, since place_object works in world space.
  place_object(vertices, {found, found_size}, {o.centre[0], o.centre[1], -o.centre[2]},
               yaw_rotation(-o.yaw * DEG), std::max(o.scale, 0.01f), base, samples);
}

void FillBuilder::stamp(const StampCopy& c) {
  const std::string key = text::lower(c.name);
  auto it = stamp_cache_.find(key);
  if (it == stamp_cache_.end()) {
    // Stays empty when no stamp has this name, and that result is cached too, so later copies skip
    // the search. A stamp that exists but catches no triangles is stored as an empty list and
    // places nothing without a warning.
    std::optional<std::vector<Vertex>> entry;
    for (const FillStamp& s : stamps_)
      if (text::lower(s.name) == key) {
        // Cuts from the scene's world alone, so geometry added by earlier fill pieces does not end
        // up in a copy.
        entry = stamp_triangles(scene_.world, s, scene_.water_taken, scene_.card_hidden);
        break;
      }
    it = stamp_cache_.emplace(key, std::move(entry)).first;
  }
  if (!it->second) {
    if (warn_once(fmt::format("<stamp {}>", c.name)))
      kelv_data::say::err("fill: no Stamp '{}' in the fill file, piece skipped", c.name);
    return;
  }
  place_copy(vertices, *it->second, c.centre, yaw_rotation(c.yaw * DEG), std::max(c.scale, 0.01f));
}

void FillBuilder::model(const Model& m) {
  if (!scene_.tree_layers) return;
  // A single colour for the whole model, sampled just above its foot as if for ground facing up.
  const Rgba f = samples.light({m.centre[0], m.centre[1] + 0.1f, -m.centre[2]}, {0, 1, 0});
  trees::LightSource light;
  // The lambda holds a pointer into this builder's ground_light, so that must not be replaced
  // while the model is being placed.
  if (ground_light) light.at = [gl = &*ground_light](const P3& p) { return gl->at(p); };
  light.match = tree_match ? &*tree_match : nullptr;
  light.fallback = {f[0], f[1], f[2]};
  // warn_once runs only after place_model has failed, so a model that was placed does not use up
  // its warning key.
  if (!trees::place_model(m.name, {m.centre[0], m.centre[1], -m.centre[2]}, m.scale, -m.yaw * DEG,
                          light, scene_.light.sun_dir, *scene_.tree_layers, vertices) &&
      warn_once(fmt::format("<model {}>", m.name)))
    kelv_data::say::err("fill: no model '{}' in the tree pack", m.name);
}

}  // namespace kelvview::procgen::fill
