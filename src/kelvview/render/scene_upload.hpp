#pragma once
// The scene upload: a track's Scene turned into the renderer's SceneGpu in
// small steps, so the main thread can keep drawing the loading screen.
//
// UploadPlan holds the CPU work (texture mip chains, hologram edge lists, the
// rearranged world copies, the world bounds, the grass edge map's padded
// rows); scene_upload_plan builds it on
// any thread from the Scene alone. A SceneUpload is the upload in progress:
// the texture arrays made up front and an ordered list of steps, each at most
// one texture layer with its mips, one sky mip level, one small buffer or one
// UPLOAD_CHUNK slice of a large one. Gpu::upload_scene runs steps until all
// are done or a time budget is spent (checked between steps). The sky step
// also makes the scene's views and bind groups, and a scene with a grass edge
// map has a step for each of its textures (the map, the map without the fill,
// the trail) before the last. The final step only gathers what the steps made
// and installs the SceneGpu in one go; until then the renderer keeps its
// previous scene. Everything but the plan runs on the main thread.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "kelv-gpu/device.hpp"
#include "kelvview/mesh/vertex.hpp"
#include "kelvview/render/scene_gpu.hpp"

namespace kelvview::scene {
struct Scene;
struct GrassEdges;
}  // namespace kelvview::scene

namespace kelvview::render {

using mesh::Vertex;

/// The per-frame time a race load spends on the upload.
inline constexpr std::chrono::milliseconds UPLOAD_BUDGET{6};
/// Bytes of one slice of a large vertex buffer (74,898 vertices fit one slice).
inline constexpr uint64_t UPLOAD_CHUNK = uint64_t(4) << 20;
/// Edge colour of a car mesh's hologram.
inline constexpr std::array<float, 4> HOLO_LINE = {1.0f, 1.0f, 1.0f, 0.20f};
/// Edge colour of a generated body's hologram.
inline constexpr std::array<float, 4> HOLO_LINE_GEN = {1.0f, 1.0f, 1.0f, 0.04f};
/// The pack texel of a scene without a texture pack (a flat normal).
inline constexpr std::array<uint8_t, 4> NO_PACK_TEXEL = {128, 128, 255, 255};

struct WorldVariant {
  std::vector<Vertex> vertices;
  WorldRanges ranges;
};

// The grass edge map in the rows its textures are written from: each row
// padded to `pitch` (a multiple of 256) bytes, and the same rows with the
// texels under the world fill put back (none when the fill clears no texel of
// the map).
struct GrassEdgeRows {
  uint32_t width = 0, height = 0, pitch = 0;
  std::vector<uint8_t> edge;
  std::optional<std::vector<uint8_t>> without_fill;
};

// The rows of a map of at least one texel whose texels cover its size; none
// otherwise (the upload then binds a 1 x 1 zero map).
std::optional<GrassEdgeRows> grass_edge_rows(const scene::GrassEdges& edges);

struct UploadPlan {
  std::vector<std::vector<std::vector<uint8_t>>> texture_mips;  // levels 1..8 per scene texture
  std::vector<std::vector<std::vector<uint8_t>>> pack_mips;     // levels below 0 per pack layer
  std::vector<std::vector<Vertex>> car_holograms;               // per car mesh
  std::vector<std::optional<std::vector<Vertex>>> generated_holograms;  // none for an empty mesh
  std::optional<WorldVariant> without_water, with_trees;
  std::vector<WorldChunk> probe_chunks;  // of with_trees when there is one, else the world
  std::vector<WorldChunk> world_chunks, without_water_chunks;  // of the world, of without_water
  std::vector<WorldChunk> grass_chunks;                        // of the grass
  std::optional<TurfTiles> turf;                               // of the grass over its edge map
  std::optional<GrassEdgeRows> grass_edges;                    // of the scene's edge map
  std::array<float, 3> bounds_min{}, bounds_max{};
  // What the plan took over from its scene (race_upload_plan): the
  // generated car meshes, the car detail levels and the level 0 pixels of
  // the scene textures and of the pack layers; each is freed once its step
  // has written it. Absent: the upload reads the scene's own.
  std::optional<std::vector<std::vector<Vertex>>> car_generated;
  std::optional<std::vector<std::array<std::vector<Vertex>, 3>>> car_levels;
  std::optional<std::vector<std::vector<uint8_t>>> textures, pack_layers;
};

// The mip chain of a square RGBA8 image of side s: level 0 a copy, then each
// level half the side (integer), each texel the 2 x 2 byte sum shifted right
// by 2, down to side 1.
std::vector<std::vector<uint8_t>> mip_chain(std::span<const uint8_t> image, uint32_t side);

// Six vertices (the segments a-b, b-c, c-a) per whole triangle, in `colour`,
// layer -1, env 0, position, uv and normal of the corner.
std::vector<Vertex> hologram_edges(std::span<const Vertex> tris,
                                   const std::array<float, 4>& colour);

// The world with its tree cards first and its water left out; a flag past
// the end of its list counts as false.
WorldVariant world_variant(std::span<const Vertex> world, const std::vector<bool>& water_tri,
                           std::span<const Vertex> water_bed, const std::vector<bool>& tree_cards,
                           std::span<const Vertex> tree_models);

UploadPlan scene_upload_plan(const scene::Scene& scene);

// The plan of a race's scene, which is uploaded once and then only drawn in
// race frames: scene_upload_plan without the hologram edge lists (only the
// menus' hologram frames draw them, with the garage's and the menu drive's
// scenes; a race's "hologram" buffers hold no vertices and it has no
// "hologram generated" ones), and the plan takes over what nothing but the
// upload's own steps reads: the generated car meshes and the car detail
// levels (the scene keeps empty lists) and the pixels of the scene textures
// and of the pack layers (the scene keeps as many empty layers), so the
// upload frees each as soon as it is written and the race never holds them
// twice.
UploadPlan race_upload_plan(scene::Scene& scene);

enum class SceneBuf : uint8_t {
  Tris,
  Fill,
  Water,
  WithoutWater,
  WithTrees,
  Grass,
  Lines,
  Car,
  RemasterCar,
  CarLevel,
  Hologram,
  HologramGenerated,
};

// The buffer's label (also the GPU buffer's).
const char* label(SceneBuf kind);

struct UploadStep {
  // GrassMap: index 0 the edge map, 1 the map without the fill, 2 the trail
  // with the sampler and the bind groups.
  enum class Kind : uint8_t {
    TextureLayer,
    PackLayer,
    SkyImage,
    SkyHdriMip,
    Buffer,
    Final,
    GrassMap
  };
  Kind kind = Kind::Final;
  uint32_t index = 0;  // layer, mip level, or car mesh / car
  SceneBuf buf = SceneBuf::Tris;
  uint32_t level = 0;  // detail level of "car level"
};

struct SceneUpload {
  UploadPlan plan;
  std::vector<UploadStep> steps;
  size_t cursor = 0;
  bool complete = false;
  gpu::Texture textures, pack, sky_hdri;
  std::optional<gpu::Texture> sky{};
  std::map<std::tuple<SceneBuf, uint32_t, uint32_t>, VertexBuffer> buffers;
  gpu::Buffer large{};  // the buffer being written in slices
  uint64_t large_written = 0;
  VertexBuffer large_box{};  // the box of its slices written so far
  uint32_t texture_layers = 0, pack_layers = 0, pack_side = 1;
  uint32_t hdri_levels = 1;
  uint32_t hdri_width = 0, hdri_height = 0;  // 0: no HDRI (a zero texel instead)
  uint32_t sky_width = 0, sky_height = 0;    // 0: no background picture
  // Made by the sky step for the final one.
  std::optional<SceneViews> views{};
  LocalLightGpu local{};
  GlobalsGroups groups{};
  // Made by the grass map steps (only for a map the device can hold).
  bool grass_map = false;
  GrassTrailGpu grass{};
};

// cursor / max(steps, 1).
float upload_fraction(const SceneUpload& upload);

// The vertices a buffer step uploads; an absent variant or edge list gives
// an empty slice.
std::span<const Vertex> upload_slice(const UploadStep& step, const scene::Scene& scene,
                                     const UploadPlan& plan);

// The 4096-byte "texture pack ids" contents: two i32 per scene texture layer
// (colour, normal+roughness), -1 for none or an id not below `pack_layers`.
std::vector<int32_t> pack_map(const std::vector<std::array<int32_t, 2>>& ids, uint32_t pack_layers);

}  // namespace kelvview::render
