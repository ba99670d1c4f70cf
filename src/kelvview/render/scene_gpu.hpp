#pragma once
// SceneGpu: the renderer's record of the installed track scene: vertex buffers
// by kind with their vertex counts, the texture views, the texture pack map,
// the world bounds, the hologram road slot and the view bind groups. Built by
// the last step of a scene upload, read by the frame renderer every frame.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kelv-gpu/device.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/grass.hpp"

namespace kelvview::render {

struct VertexBuffer {
  gpu::Buffer buffer;
  uint32_t count = 0;  // vertices of the data (0 for an empty list's dummy vertex)
  // The box of the data's positions (model space), when it has vertices.
  bool bounded = false;
  std::array<float, 3> lo{}, hi{};
};

// Widens `vb`'s box by the positions of `vertices`.
void add_bounds(VertexBuffer& vb, std::span<const Vertex> vertices);

// A world vertex list with two ranges: [cards_start, cards_end) draws the
// world with its tree cards, [models_start, models_end) with tree models.
struct WorldRanges {
  uint32_t cards_start = 0, cards_end = 0, models_start = 0, models_end = 0;
};

// A run of whole triangles of a world vertex list (vertices [first, first +
// count)) with its bounding box: the environment probe draws only the runs
// within its reach.
struct WorldChunk {
  uint32_t first = 0, count = 0;
  std::array<float, 3> lo{}, hi{};
};

/// Vertices of a world chunk at most (256 triangles).
inline constexpr uint32_t WORLD_CHUNK = 768;

// The world vertex list cut into runs of WORLD_CHUNK vertices (the last one
// shorter), each with its box; a trailing partial triangle is left out.
std::vector<WorldChunk> world_chunks(std::span<const Vertex> vertices);

// The vertex ranges of `range` to draw from a point at `centre` within
// `reach` metres: the chunks whose box comes that near, cut to `range`, with
// neighbouring runs joined into one.
std::vector<Range> chunks_within(std::span<const WorldChunk> chunks, Range range,
                                 const std::array<float, 3>& centre, float reach);

struct SceneGpu;

// The vertex buffer of car mesh `model` (car c's mesh k is CAR_MESHES c + k):
// the generated body when asked for, built and `near` (the remaster look,
// within the car detail distance), else for a body at `level` 1..3 that car's
// lower-detail body of that level when it has one, else the classic mesh;
// none for an unknown model.
const VertexBuffer* car_buffer(const SceneGpu& sg, uint32_t model, uint8_t level,
                               const RemasterView& view, bool near = true);

// Whether `mesh` is car mesh `model`'s generated body (not its classic mesh
// or one of its lower-detail bodies).
bool is_generated_body(const SceneGpu& sg, uint32_t model, const VertexBuffer* mesh);

struct SceneGpu {
  VertexBuffer tris, lines;
  std::optional<VertexBuffer> fill, water, grass;
  std::optional<VertexBuffer> world_without_water, world_with_trees;
  WorldRanges without_water_ranges{}, with_trees_ranges{};
  // The chunks of the world list the probe draws (world_with_trees when
  // there is one, else tris).
  std::vector<WorldChunk> probe_chunks;
  // The chunks of tris and of world_without_water, which the main pass draws
  // within its view.
  std::vector<WorldChunk> tris_chunks, without_water_chunks;
  // The chunks of `grass`, which the shells draw within their reach.
  std::vector<WorldChunk> grass_chunks;
  // Where the edge map holds turf: the shells draw only there (none: the
  // scene has no usable map).
  std::optional<TurfTiles> turf{};
  TurfRectCache turf_rects{};
  std::vector<VertexBuffer> cars, holograms;
  std::vector<std::optional<VertexBuffer>> remaster_cars, holograms_generated;
  std::vector<std::array<std::optional<VertexBuffer>, 3>> car_levels;
  std::array<float, 3> bounds_min{}, bounds_max{};

  gpu::Texture textures, pack, sky, sky_hdri;
  SceneViews views;
  LocalLightGpu local;
  GlobalsGroups groups;
  GrassTrailGpu grass_trail;
  // The Ultra blades' placement group over `grass` ("grass blades"), made by
  // the first frame that places blades.
  std::optional<gpu::BindGroup> grass_blades{};
  std::optional<VertexBuffer> hologram_road{};
  // The scene's light direction and, when its HDRI sky's sun lights it, that
  // sun's yaw (degrees) and elevation (radians): the local light's sun.
  std::array<float, 3> light_dir{0, 1, 0};
  std::optional<std::array<float, 2>> hdri_sun{};

  // Copies of the scene's per-draw tables.
  std::vector<std::array<float, 28>> water_rows;
  std::vector<std::array<float, 20>> grass_rows;
  uint32_t grass_fill_vertices = 0;  // the trailing `grass` vertices, on world fill pieces
};

}  // namespace kelvview::render
