#pragma once
// Cage edits of a generated body and the sampling they share: profiles, the
// heights of the cage under a point, faces built with another face's look,
// the normal refresh and the box tests; then the recipe's box and profile
// edits (mirrors, pushes, warps, paints, carbon), slice lines, panels,
// chamfers and thickened plates.
//
// Every pass takes the cage (cage frame: metres, x right, y up, z forward, the
// car symmetric about x = 0) by reference and the recipe's records of its
// kind, works through them in recipe order (each sees the cage as the ones
// before left it), keeps the faces' order (a rebuilt face's pieces take its
// place) and appends new faces at the end. Passes never fail: a record that
// selects nothing or a degenerate face leaves the cage as it was. Boxes are
// inclusive; a "centre" box test compares |x| so that a box written for the
// right side acts on both; a "corners" box test is used as written.
//
// The look of a face: its per-corner colours and uvs, layer, env, smoothing
// angle, fill step and tag. Plain functions on values; no state; any number
// of body workers may run them at once on their own cages.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "kelvview/procgen/body/bodyfile.hpp"
#include "kelvview/procgen/body/cage.hpp"

namespace kelvview::procgen {

/// One weave tile of the carbon texture, m.
inline constexpr float CARBON_TILE = 0.04f;
/// Vertex colour of carbon fibre, multiplied by the weave texture.
inline constexpr Vec4 CARBON_TINT = {0.7f, 0.7f, 0.72f, 1.0f};

// The planar carbon uv of a point: projected along the largest component of
// |n| (z first, then x, on ties) and scaled by 1 / CARBON_TILE.
Vec2 carbon_uv(const Vec3& p, const Vec3& n);

}  // namespace kelvview::procgen

namespace kelvview::procgen::cuts {

/// The weld grid, m (the body builder's grid).
inline constexpr float WELD = 1e-3f;
/// How close a face must come to a box or a point to a plane to count, m.
inline constexpr float ON = 1e-5f;
/// How far a plate edge may lie outside the plate's innermost |x| and still grow a leg, m.
inline constexpr float LEG_EDGE = 0.01f;
/// How deep a leg's foot reaches into the surface below it, m.
inline constexpr float LEG_BURY = 0.01f;
/// Colour of a panel's inner face.
inline constexpr Vec4 OPENING = {0.02f, 0.02f, 0.02f, 1.0f};
/// Most sections, samples or insertions a single record may ask for; a record
/// over it is left out and counted (the counts come from recipe numbers).
inline constexpr double MAX_COUNT = 4096;

using Cage = std::vector<CagePoly>;
using Profile = std::span<const Vec2>;

// ---- sampling -----------------------------------------------------------------

// A monotone piecewise cubic through the (position, value) points, flat
// outside them and with zero end tangents; 1 for an empty profile.
float profile_at(Profile profile, float x);

// The heights at which the vertical line through (x, z) meets the cage's
// faces (as fans from corner 0), highest first, none within 1 mm of the last
// one kept.
std::vector<float> heights_at(std::span<const CagePoly> cage, float x, float z);

// For each point, the nearest surface more than 1 mm below it, LEG_BURY
// deeper: (found, x, h - LEG_BURY, z), or (not found, x, NaN, z).
struct Ground {
  bool found = false;
  Vec3 point{};
};
std::array<Ground, 4> measure_sections(const std::array<Vec3, 4>& points,
                                       std::span<const CagePoly> cage);

// A face on `outline`, wound and facing along `facing`, with the first colour,
// first uv, face values and tag of `look` (which has at least one corner).
CagePoly poly_like(const CagePoly& look, std::vector<Vec3> outline, const Vec3& facing);
// A face with no corners and the normal, face values and tag of `look`.
CagePoly empty_like(const CagePoly& look);

// s / |s| computed as s * (1 / |s|), when that reciprocal is a finite number
// above 0.
std::optional<Vec3> reciprocal_unit(const Vec3& s);

// The unit Newell normal of the corners, or `old` when it cannot be
// normalised, turned to the side of `old`.
Vec3 refreshed_normal(std::span<const Vec3> points, const Vec3& old);
void refresh_normal(CagePoly& face);

// |a - b| under half a weld cell on every axis.
bool weld_match(const Vec3& a, const Vec3& b);

// Every corner inside lo..hi (a face with no corners passes).
bool corners_in_box(const CagePoly& face, const Vec3& lo, const Vec3& hi);
// The corners' mean inside lo..hi with |x| (a face with no corners fails).
bool centre_in_box(const CagePoly& face, const Vec3& lo, const Vec3& hi);

// ---- box and profile edits ------------------------------------------------------

// The mirror image of a face: corners reversed with x negated, colours and
// uvs reversed with them, the normal's x negated, the rest copied.
CagePoly mirror_face(const CagePoly& face);
// The mirror images of the faces whose every corner lies in lo..hi, in order.
std::vector<CagePoly> mirrored_in_box(std::span<const CagePoly> faces, const Vec3& lo,
                                      const Vec3& hi);

void apply_mirrors(Cage& cage, std::span<const bodyfile::MirrorBox> lines);
void apply_pushes(Cage& cage, std::span<const bodyfile::Push> lines);

// The weight of one warp at a point: x profile at |x| times y profile times z
// profile. A point moved by the warps in order (x moves mirrored for x < 0).
float warp_weight(const bodyfile::Warp& warp, const Vec3& p);
Vec3 warp_point(std::span<const bodyfile::Warp> warps, Vec3 p);
void apply_warps(Cage& cage, std::span<const bodyfile::Warp> lines);

void apply_paints(Cage& cage, std::span<const bodyfile::Paint> lines);
void apply_carbon(Cage& cage, std::span<const bodyfile::Carbon> lines, float layer);

// ---- slices, panels, chamfers, plates ------------------------------------------

// The face overlaps the box shrunk by ON, with |x| (strict comparisons).
bool reaches_box(const CagePoly& face, const Vec3& lo, const Vec3& hi);
void apply_slices(Cage& cage, std::span<const bodyfile::Slice> lines);

// Corner indexes of a face without the corners that weld-match the next one.
std::vector<size_t> panel_outline(const CagePoly& face);
// The mitred inward offset of every outline corner by `frame` (capped at four
// band widths; corners turning back on themselves move along one edge).
std::vector<Vec3> inset_outline(std::span<const Vec3> points, std::span<const size_t> outline,
                                const Vec3& n, float frame);
void apply_panels(Cage& cage, std::span<const bodyfile::Panel> lines);

// Puts x into the first edge c-e (either way, weld-matched) of every face.
void split_edges_at(Cage& cage, const Vec3& c, const Vec3& e, const Vec3& x);
void apply_chamfers(Cage& cage, std::span<const bodyfile::Chamfer> lines);

// Turns the up-facing faces of each line's box into a closed plate. Returns
// the number of lines left out because their Split insertions would pass
// MAX_COUNT.
uint32_t apply_thicken(Cage& cage, std::span<const bodyfile::Thicken> lines);

}  // namespace kelvview::procgen::cuts
