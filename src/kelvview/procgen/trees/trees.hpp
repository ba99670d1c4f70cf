#pragma once
// The tree pack and the trees of the remaster look.
//
// The pack is the built-in vegetation library (assets/make_trees.py): a
// glTF 2.0 text imported once per run, on first use from any thread, into
// texture layers of the scene's format (TEX x TEX RGBA8) and models by node
// name. A failed import writes "trees: the tree pack does not load: {}"
// once; the run then has no pack and callers degrade (cards stay, model
// pieces are skipped).
//
// The classic tracks draw trees as crossed cards. replace_cards groups the
// card triangles of the world into trees; pack_meshes puts a pack model in
// each tree's place, picked and turned by a hash of its position and tinted
// towards its card picture. Match measures the cards against the ground
// light so that fill models placed by name (place_model) sit in the track
// like its own trees.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvview/mesh/vertex.hpp"

namespace kelvview::procgen::trees {

using mesh::Vertex;
using P3 = std::array<float, 3>;
using Rgb = std::array<float, 3>;
using Layer = std::vector<uint8_t>;

inline constexpr uint32_t TEX = 256;
inline constexpr double ALPHA_BOOST = 2.0;
inline constexpr float MERGE = 0.25f;
inline constexpr float MIN_HEIGHT = 0.5f;
inline constexpr float CROWN = 0.85f;
inline constexpr std::array<float, 2> MATCH = {0.4f, 4.0f};
inline constexpr std::array<float, 2> WIDEN = {0.8f, 1.6f};
inline constexpr std::array<float, 2> LIGHT_RATIO = {0.5f, 1.5f};

struct PackVertex {
  bool textured = false;
  uint32_t layer = 0;
  std::array<float, 2> uv{};
  std::array<float, 4> colour{1, 1, 1, 1};
  P3 pos{};
  P3 normal{0, 1, 0};
};

struct PackModel {
  std::vector<PackVertex> vertices;  // three a triangle
  float height = 0.001f;             // bottom to top, m
  float width = 0.001f;              // the larger of the x and z extents
  Rgb colour{1, 1, 1};               // mean apparent colour
};

struct TreePack {
  std::vector<Layer> layers;
  std::map<std::string, PackModel, std::less<>> models;
};

// Imports a glTF 2.0 text (pictures in its buffers or data URIs).
std::expected<TreePack, std::string> import_pack(std::span<const uint8_t> gltf);
// The built-in pack, imported on the first call; null when it did not load.
const TreePack* pack();
// A copy of the pack's layers; empty without a pack.
std::vector<Layer> pack_layers();

// The pack models that replace a card picture (by its stem, any case).
std::optional<std::span<const std::string_view>> swap_for(std::string_view texture);
// Channel sums / max(weight, 1e-6), rounded and clamped, as R | G << 8 | B << 16.
uint32_t quantise_rgb(double r, double g, double b, double weight);
// A picture (8-bit RGB or RGBA rows) box-filtered onto one TEX x TEX layer.
Layer picture_layer(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                    uint32_t channels);
// Mean RGB / 255 over the texels with alpha 128 or more; (1, 1, 1) without.
Rgb opaque_mean(std::span<const uint8_t> layer);

// One tree found among the world's cards.
struct CardTree {
  bool has_layer = false;
  uint32_t layer = 0;
  std::string texture;  // the card texture's name as the world lists it
  float centre_x = 0, centre_z = 0, base_y = 0, height = 0, width = 0;
  Rgb colour{};
  uint64_t first_triangle = 0;  // the tree's first world triangle
};

struct CardSwap {
  std::vector<CardTree> trees;
  std::vector<uint8_t> hidden;  // per world triangle: 1 where a tree replaces it
};

// A piece of the world: its triangles first .. end - 1.
struct Range {
  uint64_t first = 0, end = 0;
};

CardTree measure_cards(std::span<const Vertex> world, std::span<const uint64_t> tris,
                       std::string_view texture);
CardSwap replace_cards(std::span<const Vertex> world, std::span<const Range> ranges,
                       std::span<const uint32_t> tri_texture, std::span<const std::string> names);

// The model a tree's position picks from a row of `count` and its turn.
struct Pick {
  size_t index = 0;
  float yaw = 0;  // radians
};
Pick pick(const CardTree& tree, size_t count);

std::vector<Vertex> pack_meshes(std::span<const CardTree> trees, const P3& light_dir,
                                std::span<const Layer> scene_layers, uint64_t layer_offset);
std::vector<Vertex> pack_meshes(const TreePack* pack, std::span<const CardTree> trees,
                                const P3& light_dir, std::span<const Layer> scene_layers,
                                uint64_t layer_offset);

struct CardFamily {
  std::vector<std::string> models;
  Rgb colour{1, 1, 1};
};

using LightAt = std::function<std::optional<Rgb>(const P3&)>;

struct Match {
  std::vector<CardFamily> families;
  Rgb light{1, 1, 1};

  static std::optional<Match> build(std::span<const CardTree> trees,
                                    std::span<const Layer> scene_layers, const LightAt& at);
};

struct LightSource {
  LightAt at;
  const Match* match = nullptr;
  Rgb fallback{1, 1, 1};
};

std::vector<Rgb> family_colours(std::span<const CardFamily> families, std::string_view model);
Rgb colour_scale(std::span<const Rgb> targets, const Rgb& model_colour);

// Appends a pack model at pos, scaled and turned, tinted and lit; false
// (nothing appended) without a pack or a model of that exact name.
bool place_model(std::string_view name, const P3& pos, float scale, float yaw,
                 const LightSource& light, const P3& light_dir, uint64_t layer_offset,
                 std::vector<Vertex>& out);
// The same with a given pack.
bool place_model(const TreePack* pack, std::string_view name, const P3& pos, float scale, float yaw,
                 const LightSource& light, const P3& light_dir, uint64_t layer_offset,
                 std::vector<Vertex>& out);

}  // namespace kelvview::procgen::trees
