#pragma once
// Generated wheels of the remaster look: the tyre (a superellipse section),
// the lip between rim and tyre, the inner face towards the car, and either a
// plain dished face carrying the classic alloy texture or the rim of the
// car's rim recipe (procgen/wheels/rim.hpp). Also the shared pieces: the revolve of
// a 2D profile round the axle, the polyline simplification, the point curves
// of the dish, and the small profile and ring operations of the rim builder.
//
// Frame: the wheel's own, centred on the hub, metres. x runs along the axle
// (the outer face towards +x before the side sign), a profile point (x, r) at
// angle a round the axle lies at (x, r sin a, r cos a) in game space; output
// vertices store (side x, y, -z) and the normal alike. Meshes are unindexed
// triangle lists (three Vertex records per triangle) in the order made.
//
// Nothing fails: degenerate triangles are dropped, and a piece of the wheel
// whose vertices come out non-finite (a NaN or infinite recipe value feeding
// it) is left out whole, the other pieces kept. Pure functions: wheels may be
// built on any thread, in parallel.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "kelvview/mesh/vertex.hpp"
#include "kelvview/procgen/body/cage.hpp"
#include "kelvview/procgen/wheels/rimfile.hpp"

namespace kelvview::procgen {

using mesh::Vertex;
using UvMap = std::array<float, 6>;  // u = m0 p + m1 q + m2, v = m3 p + m4 q + m5

/// Segments round the axle; a multiple of 4 so rings reach y = +-r and z = +-r.
inline constexpr uint32_t SEGMENTS = 32;
/// Rim face radius, fraction of the tyre radius (recipe Rim).
inline constexpr float RIM = 0.70f;
/// Tread env: the layer is the rubber's colour, the next its normal and roughness.
inline constexpr float TYRE_ENV = mesh::TYRE_ENV;
/// Mean of the tread colour picture, so a tinted tread averages the tyre colour.
inline constexpr float TYRE_TEX_MEAN = 37.6f / 255.0f;
/// Metres of tread covered by one tile of the tread picture.
inline constexpr float TYRE_TILE = 0.4f;
/// The classic alloy pictures draw the rim's lip at this fraction of the radius.
inline constexpr float RIM_TEXTURE = 0.9f;
/// Polished rim metal.
inline constexpr float METAL_ENV = mesh::METAL_ENV;
/// Brake caliper: turned back by the wheel's spin in the shaders.
inline constexpr float CALIPER_ENV = mesh::CALIPER_ENV;
/// Rings of the backing colours read from the alloy picture.
inline constexpr size_t BACKING_RINGS = 16;
/// Pieces each star outline edge is split into.
inline constexpr uint32_t SPLIT = 2;

// The classic alloy picture fitted to one wheel (made by scene::build_wheels).
struct AlloyMap {
  Vec4 face_colour{};
  Vec4 lip_colour{};
  UvMap map{};
  float layer = 0;
};

// What the rim reads from the alloy picture (procgen/wheels/alloy.hpp).
struct RimLook {
  std::array<Vec3, BACKING_RINGS> backing{};  // hub (0) to rim, between the spokes
  uint64_t spokes = 0;                        // detected count, 3..12
  float phase = 0;                            // angle of a spoke centre, rad
  Vec3 shade{};                               // mean of the darkest quarter
};

struct WheelSpec {
  std::optional<RimRecipe> recipe;  // none without a recipe or without an AlloyMap
  RimLook look;                     // read only with a recipe
  std::optional<AlloyMap> alloy;
  bool tyre_texture = false;  // the "tyre" pair is in the scene
  float tyre_layer = 0;
  float radius = 0.35f;      // R: highest point of the classic wheel, m
  float half_width = 0.15f;  // W, m
  float side = 1;            // +1 or -1: multiplies every x
  Vec3 tint{1, 1, 1};        // the scene's object brightness
};

// ---- simplification and curves --------------------------------------------------

// Ramer-Douglas-Peucker over points of N components: the indexes kept,
// ascending, first and last included; a point exactly at the tolerance from
// its chord is dropped.
template <size_t N>
std::vector<uint32_t> simplify_polyline(std::span<const std::array<float, N>> pts, float tol);

// Cubic Hermite through points sorted by x with finite-difference tangents.
float smooth_curve_at(std::span<const Vec2> pts, float x);
// A DishPoint curve at x: smooth, or split at its sharp points.
float curve_at(std::span<const RimDishPoint> curve, float x);
std::vector<std::vector<RimDishPoint>> split_at_sharp(std::span<const RimDishPoint> curve);
// The u of sharp DishPoints strictly inside 0..1, ascending, without repeats.
std::vector<float> sharp_dish_stops(const std::optional<std::vector<RimDishPoint>>& curve);

// The rim face surface: x of the face at a distance r from the axle.
struct RimFace {
  float face_x = 0, half_width = 0, rim_radius = 0, dish = 0;
  const std::vector<RimDishPoint>* curve = nullptr;  // used with two points or more
  float operator()(float r) const;
};
RimFace rim_face(const RimRecipe& recipe, float rim_radius, float half_width);

// ---- revolve ---------------------------------------------------------------------

// Appends the ring of triangles swept by profile points from..=to (from <
// to) round the axle: SEGMENTS steps, one colour per point. `textured` maps
// the tread picture (env TYRE_ENV); else `alloy` maps the wheel's AlloyMap
// (WheelSpec::alloy) when it has one; else untextured.
void revolve_profile(std::vector<Vertex>& out, const WheelSpec& spec, std::span<const Vec2> pts,
                     std::span<const Vec4> colours, bool alloy, size_t from, size_t to,
                     bool textured, float layer);

// The tyre's derived sizes for a radius R: rim radius, bead radius, section
// centre height, radial semi-axis and the bead parameter t0.
struct TyreSizes {
  float rim = 0, bead = 0, centre = 0, semi = 0, t0 = 0;
};
TyreSizes tyre_sizes(const RimRecipe& recipe, float radius);

// The generated wheel of one spec.
std::vector<Vertex> build_wheel(const WheelSpec& spec);

// ---- profile and ring operations ---------------------------------------------------

struct RingVertex {
  Vec4 colour{};
  Vec3 pos{};
  Vec3 normal{};
};

// Superellipse section points (sgn(cos) |cos|^e A, sgn(sin) |sin|^e B + C).
std::vector<Vec2> tyre_section_point(std::span<const float> angles, float a, float e, float c,
                                     float b);
// (x_b, i R_b / 16) for i = i0..=i1.
std::vector<Vec2> backing_profile(float x_b, float r_b, uint32_t i0, uint32_t i1);
// Indexes in start..end whose flag is set.
std::vector<uint32_t> kept_indexes(std::span<const uint8_t> flags, size_t start, size_t end);
// A closed outline with every edge cut into SPLIT pieces.
std::vector<Vec2> split_edges(std::span<const Vec2> outline);
// t of the records (t, a, b) with b != 0 (NaN counts) and 0 < t < 1.
std::vector<float> ring_positions(const std::optional<std::vector<RimDishPoint>>& records);
// f S for each fraction, kept strictly inside lo + 1e-5 .. hi - 1e-5.
std::vector<float> inner_radii(std::span<const float> fractions, float s, float lo, float hi);
// ((1 - c^2) H + F(c R_c) + 0.004, c R_c).
std::vector<Vec2> cap_dome_profile(std::span<const float> fractions, float r_c, float h,
                                   const std::function<float(float)>& face);
// (F(r) - 0.001, r) with r = (R_o - d) t.
std::vector<Vec2> face_follow_profile(std::span<const float> fractions, float r_o, float d,
                                      const std::function<float(float)>& face);
std::vector<Vec2> segment_normals(std::span<const Vec2> profile);
// Normalised sums of neighbouring segment normals, (1, 0) where none.
std::vector<Vec2> vertex_normals(std::span<const Vec2> segments, size_t i0, size_t i1);
// The caliper section's six points at angle a round the axle.
std::vector<RingVertex> caliper_ring(float a, std::span<const Vec2, 6> points,
                                     std::span<const Vec2, 6> normals, const Vec4& colour);

// One station of a spoke (see spoke_station_ring).
struct Station {
  float twist = 0;   // tau, rad
  Vec3 dir{};        // d: unit, radial in the wheel plane
  Vec3 across{};     // s: unit, across the spoke (already leaned)
  float radius = 0;  // rho
  float shift = 0;   // sigma
  float face0 = 0;   // F0
  float lift = 0;    // lambda mu
};
// Section vertices (u, w, nu, nw) placed at a station over the face F.
std::vector<RingVertex> spoke_station_ring(std::span<const Vec4> section, const Station& station,
                                           const std::function<float(float)>& face,
                                           const Vec4& colour);

// ---- shared helpers -----------------------------------------------------------------

// Appends a rim triangle (side x, y, -z), dropped below |n|^2 1e-14, turned to
// agree with its corner normals; env 0, untextured.
void push_rim_tri(std::vector<Vertex>& out, float side, const RingVertex& a, const RingVertex& b,
                  const RingVertex& c);
// Drops everything from `mark` on when any vertex there is not finite.
void keep_finite(std::vector<Vertex>& out, size_t mark);

}  // namespace kelvview::procgen
