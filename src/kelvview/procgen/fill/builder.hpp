#pragma once
// The world fill builder: turns a track's fill file into extra scenery for
// the remaster look (ground, blocks, walls, hills, patches, the skirt round
// the world), lit by borrowing the world's vertex colours and set on its
// ground. One build per track load, on the scene's loading thread; the
// builder is private to the call and reads the scene only.
//
// Output: unindexed Vertex records, three per triangle, env 0, positions in
// world space (a file point (x, y, z) is the world's (x, y, -z); a file yaw
// of a degrees turns by -a about y).
//
// Warnings (standard error, at most once per key per build):
//   "fill: texture '{}' is not in this track's set".

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "kelvview/mesh/vertex.hpp"
#include "kelvview/procgen/fill/file.hpp"
#include "kelvview/procgen/trees/trees.hpp"

namespace kelvview::procgen::fill {

using mesh::Vertex;
using Rgba = std::array<float, 4>;

inline constexpr float CELL = 4.0f;         // world sample cells, m
inline constexpr float LIGHT_CELL = 16.0f;  // ground light cells, m
inline constexpr float LIGHT_REACH = 6.0f;  // m above or below the ground
inline constexpr std::array<float, 4> RING_T = {0.0f, 0.05f, 0.3f, 1.0f};
inline constexpr uint32_t OUTLINE_BINS = 128;
inline constexpr int64_t WIDE_CELLS = 64;
// A build stops adding pieces at this many triangles.
inline constexpr size_t MAX_TRIANGLES = 2000000;

// The scene's light: ambient and sun colours (linear RGB) and the unit
// direction towards the sun.
struct Light {
  Rgb3 ambient{}, sun{};
  P3 sun_dir{0, 1, 0};
};

// What the builders read of the scene under construction.
struct SceneView {
  std::span<const Vertex> world;                // three per world triangle
  std::span<const uint32_t> world_tri_texture;  // may be shorter; UINT32_MAX untextured
  std::span<const std::string> texture_names;   // as the track gives them
  Light light;
  std::optional<uint64_t> tree_layers;  // where the tree pack's layers start
  // What copies and library models read: the scene objects (the last three
  // are the podium emblems) and their names, the object brightness, the
  // world triangles that water took or tree models hid, the tree cards and
  // the scene's texture layers.
  std::span<const std::vector<Vertex>> props = {};
  std::span<const std::string> prop_names = {};
  Rgb3 object_brightness{1, 1, 1};
  const std::vector<bool>* water_taken = nullptr;
  const std::vector<bool>* card_hidden = nullptr;
  std::span<const trees::CardTree> cards = {};
  std::span<const std::vector<uint8_t>> layers = {};
};

// A lit object's textured face: this share of the object brightness.
inline constexpr float PROP_TEX_FACE = 200.0f / 255.0f;

// A turn about the vertical axis by `radians`, as (x, y, z, w).
std::array<float, 4> yaw_rotation(float radians);
P3 rotate(const std::array<float, 4>& q, const P3& v);

// A (cx, cz) cell key as one 64-bit number: floor(x / size) and floor(z /
// size), each saturated to i32 (nan 0).
uint64_t cell_key(float x, float z, float size);

// The world's edge and what the skirt's band falls to; heights of ground
// points beyond the world come from it.
struct SkirtShape {
  std::vector<P3> points;
  P3 centre{};
  float radius = 0;
  float base = 0;  // the lowest world vertex y minus the skirt's drop

  float height(float x, float z) const;
};

// The world's vertices by 4 m cell, for the fill's light and ground height.
struct WorldSamples {
  struct Sample {
    Rgba colour;
    P3 pos, normal;
  };
  std::optional<SkirtShape> skirt;
  Light sun;
  std::unordered_map<uint64_t, std::vector<Sample>> cells;
  std::span<const Vertex> world;

  static WorldSamples build(std::span<const Vertex> world, const Light& light);
  // The colour of the nearest world vertex within 12 m facing the same way
  // (normals' dot > 0.5), else ambient + sun x max(0, n . sun_dir), alpha 1.
  Rgba light(const P3& p, const P3& n) const;
  // The deepest world vertex within 6 m horizontally, else the skirt, else
  // the horizontally nearest world vertex, else 0.
  float ground_y(float x, float z) const;
};

// The ground's vertex colours over 16 m cells, for pieces that stand on it.
struct GroundLight {
  struct Tri {
    P3 p0;
    Rgb3 rgb0;
    P3 p1;
    Rgb3 rgb1;
    P3 p2;
    Rgb3 rgb2;
  };
  std::vector<Tri> triangles;
  std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
  // Triangles spanning more than WIDE_CELLS cells on an axis (a huge skirt,
  // absurd coordinates): one shared list every lookup also searches.
  std::vector<uint32_t> wide;

  // The triangles of `vertices` (three a triangle) no steeper than ~72.5
  // degrees, appended.
  void add(std::span<const Vertex> vertices);
  // The colour of the ground triangle under or over p within LIGHT_REACH,
  // the nearest in height.
  std::optional<Rgb3> at(const P3& p) const;
};

// How a point gets its texture coordinates.
struct UvMap {
  enum Kind : uint32_t { Planar, Wall, Box };
  Kind kind = Planar;
  float a = 1, b = 0, c = 0,
        d = 0;  // Planar, Wall: a = metres a repeat; Box: centre x, base y, centre z, height
  std::array<float, 4> box{};  // Box: ua, va, ub, vb

  std::array<float, 2> at(const P3& p) const;
};

struct WorldOutline {
  std::vector<P3> points;  // a closed loop; empty when none was found
  P3 centre{};
};

// The boundary segments of the world's flat triangles (welded to the
// centimetre), in first-insertion order of the edge table.
std::vector<std::array<P3, 2>> flat_boundary(std::span<const Vertex> world);
// The world's edge in the xz plane: its largest flat loop when that covers
// half the hull, else the outermost vertex in 128 directions; resampled to
// 8..256 points (one per 4 m) and smoothed twice.
WorldOutline world_outline(std::span<const Vertex> world);
// Four ring points per outline point, from the outline outwards.
std::vector<std::array<P3, 4>> skirt_rings(std::span<const P3> outline, const SkirtShape& shape);

// A card picture of the classic trees and which of its rectangles show
// foliage and bark, as (ua, va, ub, vb).
struct PlantTex {
  Species species;
  std::string_view name;
  std::optional<std::array<float, 4>> leaf, trunk;
};
// The first row whose name has the same stem (cut at the first '.', ASCII
// lower case), or none.
const PlantTex* plant_texture(std::string_view name);

// The plants' 32-bit xorshift: advances the state and gives u in [0, 1).
float xorshift(uint32_t& state);

// Appends a scene object's mesh standing at `centre` (its lowest point at
// the centre's height), turned by q, scaled by k, coloured from `base` on
// textured faces and lit by the world samples (self-lit untextured faces
// keep their own colour).
void place_object(std::vector<Vertex>& out, std::span<const Vertex> mesh, const P3& centre,
                  const std::array<float, 4>& q, float k, const Rgb3& base,
                  const WorldSamples& samples);
// The world triangles whose centroids lie in a stamp's box, in the stamp's
// own frame (file coordinates from its centre, turned back by its yaw);
// triangles taken by water or hidden by tree models are left out.
std::vector<Vertex> stamp_triangles(std::span<const Vertex> world, const FillStamp& stamp,
                                    const std::vector<bool>* taken,
                                    const std::vector<bool>* hidden);
// Appends a stamp's copy at a file centre, turned by q (file frame), scaled by k.
void place_copy(std::vector<Vertex>& out, std::span<const Vertex> copy, const P3& centre,
                const std::array<float, 4>& q, float k);

class FillBuilder {
 public:
  FillBuilder(const SceneView& scene, std::span<const FillStamp> stamps);

  void add_piece(const FillPiece& piece);
  // Appends one lit triangle (nothing when degenerate); with a hint the
  // triangle is turned to face the hint's side.
  void add_tri(const std::array<P3, 3>& p, const std::array<std::array<float, 2>, 3>& uv,
               float layer, std::optional<P3> hint);
  // The texture array layer of a piece's texture name (by stem, ASCII lower
  // case), or -1 with one warning per key.
  float texture_layer(std::string_view name);

  // A six-sided tapering trunk standing on `base` (12 triangles, no caps).
  void trunk(const P3& base, float r0, float r1, float h, float layer, const UvMap& map);
  // A lumpy closed ellipsoid of 6n triangles; draws 2 + 3n from `state`.
  void blob(const P3& centre, const P3& radii, float jitter, uint32_t n, uint32_t& state,
            float layer, const UvMap& map);

  // While on, add_tri places points at pivot + rotation(p - pivot).
  struct Transform {
    P3 pivot{};
    std::array<float, 4> rotation{0, 0, 0, 1};  // x, y, z, w
  };
  std::optional<Transform> transform;

  std::vector<Vertex> vertices;
  WorldSamples samples;
  std::optional<GroundLight> ground_light;
  std::optional<trees::Match> tree_match;

 private:
  void ground(const Ground& g, float s, float layer);
  void block(const Block& b, float s, float layer);
  void wall(const Wall& w, float s, float layer);
  void hill(const Hill& h, float s, float layer);
  void patch(const Patch& p, float s, float layer);
  void skirt(const Skirt& k, float s, float layer);
  void plant(const Plant& p, std::string_view leaf, float s, float layer);
  void object(const Object& o);
  void stamp(const StampCopy& c);
  void model(const Model& m);
  bool warn_once(const std::string& key);

  const SceneView& scene_;
  std::span<const FillStamp> stamps_;
  std::unordered_map<std::string, float> layer_map_;
  std::set<std::string> warned_;
  std::unordered_map<std::string, std::optional<std::vector<Vertex>>> stamp_cache_;
};

// The fill's vertices for a scene: skirts first, then the other pieces in
// file order. A file without pieces gives nothing.
std::vector<Vertex> build(const FillFile& fill, const SceneView& scene);

}  // namespace kelvview::procgen::fill
