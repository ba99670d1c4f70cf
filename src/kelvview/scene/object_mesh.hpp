#pragma once
// Classic polygons (the world's cells and the objects of props, podium
// emblems and cars) turned into scene triangles.
//
// One polygon of n corners becomes a fan of n - 2 triangles around corner 0,
// each wound so that its normal agrees with the polygon's face normal (when
// the face normal exists). Positions and normals are mirrored into scene
// coordinates (z negated). Texture coordinates address texel centres of the
// source picture: ((u byte + 0.5) / width, (v byte + 0.5) / height).
//
// Colour rule: a colour's bytes (r, g, b) times the brightness / 255, alpha 1;
// world colours are limited to 1, object colours are not (a brightness above 1
// lifts them). In a Tron scene the alpha carries a code instead (TRON_*).
//
// A polygon whose corner names a vertex outside the positions, or one without
// any colour, is skipped: the game's files hold none, and a broken file must
// not stop the load.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kelv-data/myo.hpp"
#include "kelv-data/myw.hpp"
#include "kelv-data/pdi.hpp"
#include "kelvview/mesh/vertex.hpp"
#include "kelvview/scene/textures.hpp"

namespace kelvview::scene {

using mesh::GLOSS_ENV;
using mesh::PROP_ENV;
using mesh::RETRO_ENV;
using mesh::SELF_LIT_ENV;

// Base of the colour alpha in a Tron scene.
inline constexpr float TRON_CODE = 2.0f;
// Tron code bit: untextured flat polygon, black fill.
inline constexpr uint32_t TRON_DARK = 8;
// Tron code: colour-keyed texture, blue times 0.25 and no outline.
inline constexpr uint32_t TRON_KEYED = 16;

// The road sign textures, tagged by name: the game's data carries no
// reflectivity.
inline constexpr std::array<std::string_view, 30> RETRO_TEXTURES = {
    "_100m",    "_200m",  "_300m",    "_vpil1",   "_vpil2",   "_vpil3",   "arro2",   "arro3",
    "arroc",    "arrod",  "krok",     "krok2b",   "pilsg",    "pilsvrt",  "lilapil", "_lilapil",
    "_mgulpil", "fetpil", "greenpil", "_moskylt", "redarow1", "redarow2", "closed2", "skyl3",
    "sky2b",    "skyp",   "skyc",     "work",     "skyl2",    "skyl2d"};

// Whether a texture name (its part before the first '.') is a sign texture,
// ignoring ASCII case.
bool is_retro_texture(std::string_view name);

struct ObjectMeshOptions {
  // Present for objects (may be empty), absent for world cells.
  const std::vector<kelv_data::Vec3>* vertex_normals = nullptr;
  std::span<const kelv_data::Vec4> face_normals;
  Vec3 brightness{1, 1, 1};
  bool tron = false;
};

// Where a textured polygon's texture comes from.
struct TextureRequest {
  std::string_view name;
  SceneTextures* textures = nullptr;
  const std::vector<kelv_data::pdi::Pdi>* containers = nullptr;
};

// Appends the polygon's triangles (3 (n - 2) vertices) to out.
void object_vertices(std::vector<Vertex>& out, const kelv_data::myo::MyoPoly& poly,
                     std::span<const kelv_data::Vec3> positions,
                     std::span<const uint8_t> texel_bytes,
                     const std::optional<TextureRequest>& texture,
                     const ObjectMeshOptions& options);

// The texture name a polygon's reference selects: reference / 12 indexes the
// texture table, whose entry indexes the names. None when the polygon has no
// reference or no texel offset, or an index is out of range.
std::optional<std::string_view> poly_texture_name(const std::vector<uint32_t>& texture_table,
                                                  const std::vector<std::string>& texture_names,
                                                  const kelv_data::myo::MyoPoly& poly);

// The mesh of one prop or podium emblem object: env 8 for sign faces, 9 for
// env polygons, every other env cleared to 0 except self-lit faces (10).
std::vector<Vertex> prop_mesh(const kelv_data::myo::Myo& object, SceneTextures& textures,
                              const std::vector<kelv_data::pdi::Pdi>& containers,
                              const Vec3& brightness, bool tron);

}  // namespace kelvview::scene

namespace kelvview::scene {

struct Scene;

// The world mesh: every polygon of every cell in order into scene.world, one
// world_tri_texture entry per triangle and one world_cells entry per cell (its
// value the file offset of the cell's object, the largest u64 for a cell
// without one). A hologram scene's polygons carry no texture, but their
// world_tri_texture entries are kept.
void build_world_mesh(Scene& scene, const kelv_data::myw::Myw& world, SceneTextures& textures,
                      const std::vector<kelv_data::pdi::Pdi>& containers, const Vec3& brightness,
                      bool tron, bool hologram);

}  // namespace kelvview::scene
