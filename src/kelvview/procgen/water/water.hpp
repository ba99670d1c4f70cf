#pragma once
// Water bodies of the remaster look: a track's Water records and its world
// mesh become the water surfaces (drawn by the water pass), seven shader
// rows per body, a flag per world triangle the water takes over, and the bed
// drawn in the taken triangles' place.
//
// A Texture body takes world triangles: those of its own texture, plus those
// of further '+'-joined names (or "untextured") that lie flat at one of the
// own texture's levels; with a Piece point only the connected piece there.
// An Area body is a polygon of the record's points at its Level.
//
// Messages (standard error, one line each; the build never fails):
//   "water: only the first {} of {} bodies are used",
//   "water: no world texture '{}'",
//   "water: no '{}' triangle for piece {} {} {}",
//   "water: body {} is split no finer (over 1000000 triangles)".
//
// Runs on the thread that builds the scene; reads its inputs only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvview/procgen/fill/builder.hpp"
#include "kelvview/procgen/fill/mesh_tools.hpp"
#include "kelvview/procgen/fill/records.hpp"

namespace kelvview::procgen::water {

using fill::P3;
using fill::Tri;
using mesh::Vertex;

inline constexpr size_t MAX_BODIES = 4;
inline constexpr size_t ROWS = 7;
inline constexpr float WATER_ENV = 16.0f;
inline constexpr float LEVEL_TOLERANCE = 0.05f;
inline constexpr float BED_SLOPE = 0.25f;  // m of depth per m from the shore
inline constexpr float BED_TILE = 4.0f;    // m per bed texture repeat
// A body stops splitting its triangles at this many.
inline constexpr size_t MAX_SPLIT_TRIANGLES = 1000000;

// The world as the water reads it: triangle t is vertices 3t..3t+2.
using World = fill::SceneView;

// A texture name lower-cased, a trailing ".iff" cut (".iff" alone gives "").
std::string texture_key(std::string_view name);
// Indexes of the world textures with the name's key (ascending); "untextured"
// gives UINT32_MAX alone. Nothing: the message and an empty set.
std::vector<uint32_t> texture_ids(std::span<const std::string> names, std::string_view name);

// The world triangles of a '+'-joined name list, ascending, before any Piece.
std::vector<uint32_t> body_triangles(const World& world, std::string_view names);
// The list position a Piece point designates: the containing triangle
// (xz) whose plane is nearest in height, else the nearest centroid.
std::optional<size_t> piece_seed(std::span<const Tri> tris, const P3& p);
// One label per triangle, equal within a piece joined by shared corners (to
// the centimetre): the smallest list position of the piece.
std::vector<size_t> piece_labels(std::span<const Tri> tris);

struct BedMaterial {
  float layer = 0;
  std::array<float, 4> colour{1, 1, 1, 1};
};
// The first textured triangle's layer and the area-weighted mean colour of
// a texture's triangles.
std::optional<BedMaterial> bed_material(const World& world, std::string_view name);
// A flat bed triangle: wound counter-clockwise seen from above, uv x/4 z/4.
std::array<Vertex, 3> flat_bed(const Tri& t, const BedMaterial& m);

struct HoleFill {
  std::vector<Tri> surface;
  std::vector<Vertex> bed;  // three a triangle; empty without a material
};
// Closes the simple boundary loops of at most `max_area` m^2 that lie inside
// a larger loop of the same surface, at the heights of their rims.
HoleFill close_holes(std::span<const Tri> surface, float max_area,
                     const std::optional<BedMaterial>& bed);

// The seven shader rows of a body.
struct Params {
  static std::array<float, ROWS * 4> packed(const fill::WaterSpec& spec);
};

struct WaterMeshes {
  std::vector<Vertex> surface;
  std::vector<std::array<float, ROWS * 4>> rows;
  std::vector<uint8_t> taken;  // per world triangle; empty when none is taken
  std::vector<Vertex> bed;
};

WaterMeshes build(std::span<const fill::WaterSpec> specs, const World& world);

}  // namespace kelvview::procgen::water
