#pragma once
// SceneGpu: the renderer's record of the installed track scene: vertex buffers
// by kind with their vertex counts, the texture views, the texture pack map,
// the world bounds, the hologram road slot and the view bind groups. Built by
// the last step of a scene upload, read by the frame renderer every frame.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kelv-gpu/gpu.hpp"
#include "kelvview/render/gpu.hpp"

namespace kelvview::render {

struct VertexBuffer {
  gpu::Buffer buffer;
  uint32_t count = 0;  // vertices of the data (0 for an empty list's dummy vertex)
};

// A world vertex list with two ranges: [cards_start, cards_end) draws the
// world with its tree cards, [models_start, models_end) with tree models.
struct WorldRanges {
  uint32_t cards_start = 0, cards_end = 0, models_start = 0, models_end = 0;
};

struct SceneGpu {
  VertexBuffer tris, lines;
  std::optional<VertexBuffer> fill, water, grass;
  std::optional<VertexBuffer> world_without_water, world_with_trees;
  WorldRanges without_water_ranges{}, with_trees_ranges{};
  std::vector<VertexBuffer> cars, holograms;
  std::vector<std::optional<VertexBuffer>> remaster_cars, holograms_generated;
  std::vector<std::array<std::optional<VertexBuffer>, 3>> car_levels;
  std::array<float, 3> bounds_min{}, bounds_max{};

  gpu::Texture textures, pack, sky, sky_hdri;
  SceneViews views;
  LocalLightGpu local;
  GlobalsGroups groups;
  GrassTrailGpu grass_trail;
  std::optional<VertexBuffer> hologram_road{};
  // The scene's light direction and, when its HDRI sky's sun lights it, that
  // sun's yaw (degrees) and elevation (radians): the local light's sun.
  std::array<float, 3> light_dir{0, 1, 0};
  std::optional<std::array<float, 2>> hdri_sun{};

  // Copies of the scene's per-draw tables.
  std::vector<std::array<float, 28>> water_rows;
  std::vector<std::array<float, 20>> grass_rows;
};

}  // namespace kelvview::render
