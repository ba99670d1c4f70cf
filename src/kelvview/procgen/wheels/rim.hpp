#pragma once
// The rim of a generated wheel, built from the car's rim recipe and the look
// read from its classic alloy picture, appended to the wheel's mesh in this
// order: backing disc (env 0), centre cap, rim face, spoke star, window
// plates, spoke groups, lugs, rivets, wire spokes (all env METAL_ENV), then
// the caliper (env CALIPER_ENV, turned back by the wheel's spin in the
// shaders).
//
// Frame and units as procgen/wheels/wheel.hpp: corners are built in game space at
// (x, r sin a, r cos a) and stored through push_rim_tri. Every piece whose
// vertices come out non-finite is left out whole. Pure; any thread.

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "kelvview/procgen/wheels/wheel.hpp"

namespace kelvview::procgen {

using FaceFn = std::function<float(float)>;

// Appends the rim of `spec` (which holds the recipe and the look).
void build_rim(std::vector<Vertex>& out, const WheelSpec& spec, const AlloyMap& alloy, float rr,
               float w, const RimFace& face);

// The steps of build_rim, in its order.
enum class RimPiece : uint8_t {
  Backing,
  Cap,
  Face,
  Star,
  Windows,
  Groups,
  Lugs,
  Rivets,
  Wire,
  Caliper
};
// One step alone, its env left at 0 (for tests and measurements).
void build_rim_piece(std::vector<Vertex>& out, const WheelSpec& spec, const AlloyMap& alloy,
                     float rr, float w, const RimFace& face, RimPiece piece);

// ---- spoke groups ----------------------------------------------------------------

// Column j (0..5) of a group's rows at path parameter t (0 first row, 1 last).
float group_column_at(const RimGroup& g, float t, size_t j);
// (radius, sweep, offset, width, lift, slope, roll) at t for side s.
std::array<float, 7> group_section_at(const RimGroup& g, float t, float s);
// Outline points (x, y, nx, ny) of a spoke section of half size c and depth e.
std::vector<Vec4> section_outline(Section kind, float c, float e);
// The larger of the inner height and the face floor (x, r pairs) + 4 mm at r.
float above_floor(const FaceFn& inner, std::span<const Vec2> floor, float r);
// The x of the face points (x, r) at radius v; none below the first point.
std::optional<float> face_point_x(std::span<const Vec2> points, float v);

// One ring of corners per parameter, each the section at t placed along the
// spoke at `angle` (radial u0, across w0), sizes scaled by f.
std::vector<std::vector<RingVertex>> spoke_section_rings(
    std::span<const float> ts, const std::function<std::array<float, 7>(float)>& section,
    float angle, const Vec3& u0, const Vec3& w0, float f, Section kind, float depth,
    const FaceFn& base, float drop, float k, const Vec4& colour);

// The kept stations (path parameters) of one side of a group.
std::vector<float> spoke_stations(float rr, float w, const FaceFn& base, const RimGroup& g,
                                  float side, float tol, std::span<const float> stops);

// ---- face ---------------------------------------------------------------------------

// The sampled face bands between neighbouring knot radii, each thinned.
std::vector<std::vector<Vec2>> radial_bands(std::span<const float> knots, const FaceFn& face,
                                            float l, float tol);

// ---- spoke star ----------------------------------------------------------------------

std::vector<Vec2> star_outline(uint32_t spokes, float phase, float rr, float a, float b, float c);
std::vector<Vec2> outline_normals(std::span<const Vec2> outline);

// ---- details ---------------------------------------------------------------------------

// The face x at the lug centre, then at each corner of its outline.
std::vector<float> lug_face_heights(const Vec2& centre, float angle, float radius, uint32_t sides,
                                    const FaceFn& face, float centre_height);
// The caliper's nine section rings.
std::vector<std::vector<RingVertex>> caliper_rings(float at, float span, float rr, float w,
                                                   const Vec4& colour);

}  // namespace kelvview::procgen
