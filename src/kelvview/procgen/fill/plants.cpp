// Fill plants: trees, pines, bushes and rocks from trunks, blobs and cones,
// textured from the classic tree cards' leaf and bark rectangles.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelv-data/text.hpp"
#include "kelvview/procgen/fill/builder.hpp"

namespace kelvview::procgen::fill {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// Ring latitudes as fractions of a quarter turn: -54, 0 and 54 degrees.
constexpr std::array<float, 3> LATS = {-0.6f, 0.0f, 0.6f};

using Box = std::array<float, 4>;
// A missing leaf or trunk box makes plant() fall back to planar or wall mapping at the given
// scale. Lookup takes the first row whose stem matches, so a repeated stem would hide the later
// row.
constexpr std::array<PlantTex, 17> PLANT_TEXTURES = {{
    {Species::Tree, "tree3.iff", Box{0.359f, 0.181f, 0.674f, 0.474f},
     Box{0.478f, 0.621f, 0.511f, 0.991f}},
    {Species::Tree, "_ettree3.iff", Box{0.325f, 0.185f, 0.588f, 0.605f},
     Box{0.225f, 0.63f, 0.412f, 0.667f}},
    {Species::Tree, "tree5.iff", Box{0.367f, 0.33f, 0.469f, 0.438f},
     Box{0.445f, 0.625f, 0.477f, 0.991f}},
    {Species::Tree, "tree6.iff", Box{0.353f, 0.22f, 0.807f, 0.538f},
     Box{0.454f, 0.703f, 0.555f, 0.989f}},
    {Species::Tree, "_ettree1.iff", Box{0.438f, 0.094f, 0.583f, 0.316f},
     Box{0.438f, 0.692f, 0.49f, 0.991f}},
    {Species::Pine, "tree7.iff", Box{0.31f, 0.32f, 0.644f, 0.609f},
     Box{0.218f, 0.625f, 0.816f, 0.992f}},
    {Species::Pine, "_tree1.iff", Box{0.383f, 0.328f, 0.594f, 0.609f},
     Box{0.32f, 0.625f, 0.617f, 0.992f}},
    {Species::Bush, "buske.iff", Box{0.235f, 0.312f, 0.852f, 0.594f},
     Box{0.296f, 0.625f, 0.79f, 0.828f}},
    {Species::Rock, "rock1.iff", Box{0.05f, 0.3f, 0.95f, 0.95f}, std::nullopt},
    {Species::Rock, "rock2.iff", Box{0.05f, 0.3f, 0.95f, 0.95f}, std::nullopt},
    {Species::Rock, "_mberg1_.iff", std::nullopt, std::nullopt},
    {Species::Rock, "64tberg.iff", std::nullopt, std::nullopt},
    {Species::Rock, "64tberg2.iff", std::nullopt, std::nullopt},
    {Species::Rock, "v3berg.iff", std::nullopt, std::nullopt},
    {Species::Rock, "v3berg2.iff", std::nullopt, std::nullopt},
    {Species::Rock, "barne.iff", std::nullopt, std::nullopt},
    {Species::Rock, "barne2.iff", std::nullopt, std::nullopt},
}};

// Cuts at the first dot; a name without one is kept whole, since substr accepts npos as a length.
std::string stem(std::string_view name) {
  return kelv_data::text::lower(name.substr(0, name.find('.')));
}

P3 mid(const P3& a, const P3& b) {
  return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
}
P3 sub(const P3& a, const P3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

}  // namespace

// Compares lowercased stems, so "Tree3.png" finds the "tree3.iff" row. Returns null for a name
// outside the table; otherwise the pointer is into static data.
const PlantTex* plant_texture(std::string_view name) {
  const std::string key = stem(name);
  for (const PlantTex& row : PLANT_TEXTURES)
    if (stem(row.name) == key) return &row;
  return nullptr;
}

// Advances the caller's state and returns a value in [0, 1). The top 24 bits fit a float exactly,
// so rounding cannot produce 1. The state must not be 0, which the shifts would leave at 0 for
// good.
float xorshift(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return float(x >> 8) * 0x1p-24f;
}

// Six-sided tapering tube standing on B, open at both ends, two triangles a side. The hint points
// horizontally from the axis to the middle of the side, so both halves of a side share it.
void FillBuilder::trunk(const P3& B, float r0, float r1, float h, float layer, const UvMap& map) {
  for (int k = 0; k < 6; ++k) {
    const float a = float(k) / 6 * 2 * PI, a2 = float(k + 1) / 6 * 2 * PI;
    const P3 b = {B[0] + r0 * std::cos(a), B[1], B[2] + r0 * std::sin(a)};
    const P3 b2 = {B[0] + r0 * std::cos(a2), B[1], B[2] + r0 * std::sin(a2)};
    const P3 t2 = {B[0] + r1 * std::cos(a2), B[1] + h, B[2] + r1 * std::sin(a2)};
    const P3 t = {B[0] + r1 * std::cos(a), B[1] + h, B[2] + r1 * std::sin(a)};
    const P3 hint = {(b[0] + b2[0]) / 2 - B[0], 0, (b[2] + b2[2]) / 2 - B[2]};
    add_tri({b, b2, t2}, {map.at(b), map.at(b2), map.at(t2)}, layer, hint);
    add_tri({b, t2, t}, {map.at(b), map.at(t2), map.at(t)}, layer, hint);
  }
}

// Jittered ellipsoid from two poles and three rings of n points: 6n triangles, 42 for n = 7. It
// draws 2 + 3n numbers in a fixed order (bottom, top, then rings upward), so reordering the draws
// changes the shape a state gives.
void FillBuilder::blob(const P3& C, const P3& r, float j, uint32_t n, uint32_t& state, float layer,
                       const UvMap& map) {
  // A factor from 1 - j up to 1 + j; with j = 0.18 that is 0.82 to 1.18.
  const auto jitter = [&] { return 1 + j * (2 * xorshift(state) - 1); };
  const float fb = jitter();
  const P3 Ab = {C[0], C[1] - fb * r[1], C[2]};
  const float ft = jitter();
  const P3 At = {C[0], C[1] + ft * r[1], C[2]};
  std::array<std::vector<P3>, 3> ring;
  for (size_t i = 0; i < 3; ++i) {
    const float c = std::cos(LATS[i] * PI / 2), s = std::sin(LATS[i] * PI / 2);
    for (uint32_t k = 0; k < n; ++k) {
      const float e = jitter();
      const float b = float(k) / float(n) * 2 * PI;
      ring[i].push_back({C[0] + std::cos(b) * c * r[0] * e, C[1] + s * r[1] * e,
                         C[2] + std::sin(b) * c * r[2] * e});
    }
  }
  const auto tri = [&](const P3& a, const P3& b, const P3& c, const P3& hint) {
    add_tri({a, b, c}, {map.at(a), map.at(b), map.at(c)}, layer, hint);
  };
  const auto &R0 = ring[0], &R1 = ring[1], &R2 = ring[2];
  for (uint32_t h = 0; h < n; ++h) {
    // The last side reuses point 0 itself; a freshly jittered point there would leave the seam
    // open.
    const uint32_t l = h + 1 == n ? 0 : h + 1;
    const P3 m = sub(mid(R0[h], R0[l]), C);
    // The hint runs from the centre to the ring edge, tipped down by 1 here and up by 1 at the top
    // fan.
    tri(Ab, R0[l], R0[h], {m[0], m[1] - 1, m[2]});
    const P3 lower = sub(mid(R0[h], R1[l]), C);
    tri(R0[h], R0[l], R1[l], lower);
    tri(R0[h], R1[l], R1[h], lower);
    const P3 upper = sub(mid(R1[h], R2[l]), C);
    tri(R1[h], R1[l], R2[l], upper);
    tri(R1[h], R2[l], R2[h], upper);
    const P3 m2 = sub(mid(R2[h], R2[l]), C);
    tri(At, R2[h], R2[l], {m2[0], m2[1] + 1, m2[2]});
  }
}

// Emits one plant at its centre, choosing maps from the texture table and the shape from species,
// scale and variant. Without a trunk texture of its own, the plant uses the leaf's name and layer
// for the trunk.
void FillBuilder::plant(const Plant& p, std::string_view leaf, float s, float layer) {
  const std::string_view trunk_name = p.trunk ? std::string_view(*p.trunk) : leaf;
  const float trunk_layer = p.trunk ? texture_layer(*p.trunk) : layer;
  const PlantTex* leaf_row = plant_texture(leaf);
  const PlantTex* trunk_row = plant_texture(trunk_name);
  const std::optional<std::array<float, 4>> leaf_box = leaf_row ? leaf_row->leaf : std::nullopt;
  const std::optional<std::array<float, 4>> trunk_box = trunk_row ? trunk_row->trunk : std::nullopt;

  // Negating z mirrors the plane, which reverses the sense of turning, so the yaw is negated as
  // well. The quaternion holds half the angle: a yaw of 90 gives a half angle of -45 degrees about
  // y.
  const P3 P = {p.centre[0], p.centre[1], -p.centre[2]};
  if (p.yaw != 0) {
    const float half = -p.yaw * PI / 180 / 2;
    transform = Transform{P, {0, std::sin(half), 0, std::cos(half)}};
  }
  // The product wraps modulo 2^32, and the low bit keeps the state non-zero as xorshift needs;
  // variant 0 starts from 1. Equal variants repeat the same draws.
  uint32_t state = (p.variant * 2654435761u) | 1u;
  const float N = std::max(p.scale, 0.05f);

  const auto trunk_map = [&](float h) {
    if (!trunk_box) return UvMap{UvMap::Wall, s};
    return UvMap{UvMap::Box, P[0], P[1], P[2], h, *trunk_box};
  };
  const auto crown_map = [&](const P3& axis, float y0, float h) {
    if (!leaf_box) return UvMap{UvMap::Planar, s};
    return UvMap{UvMap::Box, axis[0], y0, axis[2], h, *leaf_box};
  };
  switch (p.species) {
    case Species::Tree: {
      trunk(P, 0.35f * N, 0.22f * N, 4.2f * N, trunk_layer, trunk_map(4.2f * N));
      const float R = (0.7f * xorshift(state) + 2.8f) * N;
      const P3 c = {P[0], P[1] + 6.8f * N, P[2]};
      // At N = 1 and the smallest R of 2.8, the crown's underside before jitter is at 6.8 - 3.08 =
      // 3.72, below the trunk's top at 4.2. The map spans the unjittered height.
      blob(c, {R, 1.1f * R, R}, 0.18f, 7, state, layer, crown_map(c, c[1] - 1.1f * R, 2.2f * R));
      break;
    }
    case Species::Pine: {
      trunk(P, 0.3f * N, 0.2f * N, 3.0f * N, trunk_layer, trunk_map(3.0f * N));
      // Base height, radius and height of each cone. The tops at 7.4 and 9.7 pass the next bases
      // at 5.2 and 8.0, so the tiers overlap. A pine draws no random numbers, so its variant
      // changes nothing.
      static constexpr std::array<std::array<float, 3>, 3> CONES = {
          {{2.4f, 3.2f, 5.0f}, {5.2f, 2.5f, 4.5f}, {8.0f, 1.7f, 4.0f}}};
      for (const auto& cone : CONES) {
        const float b = cone[0] * N, r = cone[1] * N, h = cone[2] * N;
        const UvMap map = crown_map(P, P[1] + b, h);
        const P3 apex = {P[0], P[1] + b + h, P[2]};
        for (int k = 0; k < 8; ++k) {
          const float a0 = float(k) * 0.125f * 2 * PI, a1 = float(k + 1) * 0.125f * 2 * PI;
          const P3 q0 = {P[0] + r * std::cos(a0), P[1] + b, P[2] + r * std::sin(a0)};
          const P3 q1 = {P[0] + r * std::cos(a1), P[1] + b, P[2] + r * std::sin(a1)};
          const P3 m = mid(q0, q1);
          add_tri({q0, q1, apex}, {map.at(q0), map.at(q1), map.at(apex)}, layer,
                  P3{m[0] - P[0], 0.3f * r / std::max(h, 0.1f), m[2] - P[2]});
        }
      }
      break;
    }
    case Species::Bush: {
      const float b = (0.5f * xorshift(state) + 1.3f) * N;
      const P3 c = {P[0], P[1] + 0.6f * N, P[2]};
      // The centre is 0.6 N up but the half height is at least 0.975 N, so before jitter the blob
      // reaches below the plant's base.
      blob(c, {b, 0.75f * b, b}, 0.2f, 7, state, layer, crown_map(c, c[1] - 0.75f * b, 1.5f * b));
      break;
    }
    case Species::Rock: {
      // Separate draws for the three radii, taken before blob continues from the same state.
      const float u1 = xorshift(state), u2 = xorshift(state), u3 = xorshift(state);
      const P3 r = {(0.8f * u1 + 1.4f) * N, (0.4f * u2 + 0.8f) * N, (0.7f * u3 + 1.2f) * N};
      const P3 c = {P[0], P[1] + 0.4f * N, P[2]};
      blob(c, r, 0.3f, 6, state, layer, crown_map(c, c[1] - r[1], 2 * r[1]));
      break;
    }
  }
  // The transform belongs to the builder, so it must be cleared or the next plant with zero yaw
  // would inherit this one.
  transform.reset();
}

}  // namespace kelvview::procgen::fill
