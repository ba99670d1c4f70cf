#pragma once
// Grass of the remaster look: the triangles of the grass textures, turned
// into shell base vertices (a smoothed normal, the distance to the nearest
// non-grass edge in alpha, the body in env), the five shader rows of each
// body, and an edge map: that distance per texel of a grid over the grass,
// 0 where other world geometry lies on the grass.
//
// Messages (standard error, one line each; the build never fails):
//   "grass: only the first {} of {} bodies are used",
//   "grass: no world texture '{}'".
//
// Runs once per track load on the thread that builds the scene.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvview/procgen/fill/builder.hpp"
#include "kelvview/procgen/fill/mesh_tools.hpp"
#include "kelvview/procgen/fill/records.hpp"

namespace kelvview::procgen::grass {

using fill::GrassSpec;
using fill::GrassStyle;
using fill::P3;
using fill::Tri;
using mesh::Vertex;

inline constexpr size_t MAX_BODIES = 4;
inline constexpr size_t ROWS = 5;
inline constexpr float GRASS_ENV = 32.0f;
inline constexpr float UP_MIN = 0.5f;  // least normal y of a grass triangle
inline constexpr float TEXEL = 0.5f;   // edge map texel, m
inline constexpr uint32_t MAX_SIZE = 4096;
// Blade pass limits of the renderer.
inline constexpr uint32_t ULTRA_MAX_BLADES = 1u << 21;
inline constexpr uint32_t BLADE_SEGMENTS = 3;

using World = fill::SceneView;

// Lower case, a trailing ".iff" cut.
std::string texture_key(std::string_view name);
// Indexes of the world textures whose key equals the name's, ascending.
std::vector<uint32_t> world_texture_ids(std::span<const std::string> names, std::string_view name);
// The automatic body of a style from the world's "gras..." textures, or none.
std::optional<GrassSpec> tag_textures(GrassStyle style, std::span<const std::string> names);

struct Params {
  static std::array<float, ROWS * 4> packed(const GrassSpec& spec);
};

// Distance to the non-grass world per texel: byte / 255 x scale metres.
struct EdgeMap {
  float origin_x = 0, origin_z = 0;
  uint32_t width = 0, height = 0;
  float texel = 0;
  float scale = 0;
  std::vector<uint8_t> bytes;  // row by row along z, x fastest
  // The texels that world fill pieces alone clear, each with its value
  // without them (index into bytes, value): the map while the fill is off.
  std::vector<std::pair<uint32_t, uint8_t>> under_fill{};
};

struct GrassMeshes {
  std::vector<Vertex> vertices;  // three per grass triangle
  // The triangles on the world come first, then those on world fill pieces
  // (drawn only while the fill is): the count of the latter's vertices.
  size_t fill_vertices = 0;
  std::vector<float> params;                             // ROWS x 4 per body
  std::vector<std::pair<std::string, uint64_t>> bodies;  // style word, triangles
  std::optional<EdgeMap> edge;
};

// The edge map over the grass triangles (nothing without finite bounds).
std::optional<EdgeMap> edge_map(std::span<const Tri> grass, float scale,
                                const fill::EdgeGrid& edges);

/// A covering triangle this far (m) below the grass still covers it.
inline constexpr float COVER_BELOW = 0.05f;

// Clears (0) the texels whose centre lies inside a covering triangle (xz)
// at a height from COVER_BELOW under the grass there (the highest grass
// triangle over that centre) to `above` over it: the turf does not grow
// through a road ribbon or a water surface laid on the grass; a bridge
// higher up leaves it. Texels no grass triangle covers are left.
void clear_covered(EdgeMap& map, std::span<const Tri> grass, std::span<const Tri> covers,
                   float above);

GrassMeshes build(std::span<const GrassSpec> bodies, const World& world,
                  std::span<const Vertex> fill_vertices);

}  // namespace kelvview::procgen::grass
