#pragma once
// Small glTF 2.0 fixtures written in code: one binary buffer, accessors,
// meshes, nodes, materials and PNG pictures, saved as a glTF text (the buffer
// as a data: uri) or as a GLB container. The document is a plain JSON value
// that tests edit to make broken variants.

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv_test::gltf {

using F3 = std::array<float, 3>;

// A PNG of width x height pixels of `channels` (1 grey, 2 grey-alpha, 3 RGB,
// 4 RGBA) at 8 or 16 bits, samples big-endian for 16 bits, no compression.
std::vector<uint8_t> png(uint32_t width, uint32_t height, int channels, int bits,
                         const std::vector<uint8_t>& samples);

struct Prim {
  std::vector<F3> positions;
  std::vector<F3> normals;                // none: no NORMAL
  std::vector<uint32_t> indices;          // none: no indices
  std::vector<std::array<float, 2>> uvs;  // none: no TEXCOORD_0
  std::optional<int> material;
  std::optional<int> mode;
};

class Doc {
 public:
  Doc();

  nlohmann::json json;
  std::vector<uint8_t> bin;

  // A view of bytes appended to the buffer (4-byte aligned).
  int add_view(const std::vector<uint8_t>& bytes);
  int add_floats(const std::vector<float>& values, int components);
  int add_indices(const std::vector<uint32_t>& values);
  int add_mesh(const std::string& name, const std::vector<Prim>& prims);
  // A node; name empty for none, mesh < 0 for none.
  int add_node(const std::string& name, int mesh, F3 translation = {0, 0, 0},
               std::optional<F3> scale = std::nullopt);
  void add_child(int parent, int child);
  void add_root(int node);
  int add_material(const std::string& name, std::array<float, 4> factor = {1, 1, 1, 1},
                   bool double_sided = false, std::optional<int> texture = std::nullopt);
  // An image in a buffer view and a texture of it; returns the texture.
  int add_png_texture(const std::vector<uint8_t>& png_bytes);

  std::string text() const;          // glTF text, buffer as a data: uri
  std::vector<uint8_t> glb() const;  // GLB container
};

// Twelve triangles of a box from lo to hi, outward facing.
Prim box(F3 lo, F3 hi, std::optional<int> material = std::nullopt);
// One triangle.
Prim triangle(F3 a, F3 b, F3 c, std::optional<int> material = std::nullopt);

// A car model as another tool would make one: a car of 4.2 m with its hubs at
// x +-0.8, y 0.3, z +-1.3 (wheel radius 0.3, half-width 0.12), its body a blue
// box from y 0.45 to 1.2 (the tyres show below it), in materials with names
// this game does not know, and no lamp materials. Only the wheel nodes that
// `wheels` asks for (in the order FL, FR, BR, BL) are named and hold a green
// tyre box round their origin, a colour no car of the game has. The file's
// front is at +z, its left at +x (the car's frame turned half a turn).
Doc car_made_elsewhere(std::array<bool, 4> wheels);

}  // namespace kelv_test::gltf
