#pragma once
// The render scene of one track: everything the renderer, the race view and
// the light-probe bake need to draw a track and the cars on it.
//
// Owns: plain lists and values only; nothing refers back to the game folder
// it came from. Built once per track load by Scene::load on the thread that
// asks for it (race loader, scene prefetch or main thread) and handed over
// whole; the scene upload copies it to the GPU on the main thread.
//
// Units and frames: metres, y up, and z negated with respect to the installed
// game's files (a file point (x, y, z) is the scene point (x, y, -z)). Colours
// are linear floats in 0..1 unless said otherwise. Meshes are `Vertex` lists,
// three vertices per triangle (two per segment for line lists), no indexes.
//
// A hologram scene (Scene::load_track_only) is the reduced scene the menus
// show a track with: world, world lists, sheet values, fog, texture array and
// pack, its cars and the report; no props (prop_names is still "first",
// "second", "third"), effect textures, halos, lamp lights, world lights, AI
// line, sky, background, env map or remaster additions.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelvview/loading/progress.hpp"
#include "kelvview/mesh/vertex.hpp"
#include "kelvview/scene/fog.hpp"
#include "kelvview/scene/sky.hpp"
#include "kelvview/scene/texpack.hpp"

namespace kelvview::scene {

using mesh::Vertex;
using Vec3 = std::array<float, 3>;
using Mesh = std::vector<Vertex>;

// Meshes per car: the body, then the wheels front left, front right, back
// right, back left (the order of every per-wheel list of the scene).
inline constexpr size_t CAR_MESHES = 5;

// One lamp halo. The same record serves world, prop, headlamp and car lamps.
struct Halo {
  // 0 for world, prop and classic car halos; 1 a generated lamp of a
  // generated body; 2 a classic car halo that such a lamp replaced.
  uint8_t kind = 0;
  uint16_t lamp = 0;     // a generated lamp's number, else 0
  float lamp_value = 0;  // a generated lamp's value, else 0
  Vec3 p0{};             // the halo segment's ends, scene coordinates
  Vec3 p1{};
  Vec3 colour{};       // the lamp record's colour bytes / 255
  float texture = 0;   // scene texture layer of the halo picture
  uint32_t flags = 0;  // the lamp record's flags word, unchanged
  uint32_t index = 0;  // the lamp record's halo table index
  uint64_t spare = 0;
  float spare_value = 0;
  Vec3 tint{1, 1, 1};  // brightness-weighted mean colour of the picture
  float size = 0;      // 0 world halos, 0.2 headlamps (m); the renderer sizes by it

  bool operator==(const Halo&) const = default;
};

// One point light of a world lamp.
struct LampLight {
  Vec3 centre{};
  float range = 0;  // m
  Vec3 colour{};

  bool operator==(const LampLight&) const = default;
};

// The headlamps a prop is given because the game data lacks them.
struct PropHeadlamps {
  std::vector<Halo> halos;
  Vec3 forward{};  // the prop's forward axis, scene coordinates; 0 without headlamps

  bool operator==(const PropHeadlamps&) const = default;
};

// The world triangles one world cell produced, and the world reader's value
// for the cell, passed through (the file offset of the cell's object, or the
// largest u64 for a cell without one).
struct WorldCell {
  uint64_t first = 0;  // first triangle
  uint64_t end = 0;    // one past the last triangle
  uint64_t value = 0;

  bool operator==(const WorldCell&) const = default;
};

// One point light of the world file, converted.
struct WorldPointLight {
  Vec3 pos{};          // scene coordinates
  float range = 0;     // m
  Vec3 colour{};       // as the file gives it
  float strength = 0;  // the file's intensity x the sheet's LightIntensity

  bool operator==(const WorldPointLight&) const = default;
};

// The world file's point lights and the classic lighting values with them.
struct WorldLights {
  std::vector<WorldPointLight> lights;
  std::vector<std::vector<uint16_t>> cell_lights;  // light indexes per world cell
  Vec3 aux_point{};                                // as the file gives it
  std::array<uint8_t, 3> aux_rgb{};
  float aux_level = 0;
  std::array<float, 2> step{};  // the grid step, narrowed from 64 bits
  std::array<uint32_t, 2> grid{};

  bool operator==(const WorldLights&) const = default;
};

// The BackgroundName picture: RGBA8, top row first.
struct Background {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;

  bool operator==(const Background&) const = default;
};

// The scene texture layers of the particle and flare pictures.
struct EffectTextures {
  std::optional<uint32_t> hex;
  std::optional<uint32_t> halofix;
  std::optional<uint32_t> hwhex;
  std::vector<uint32_t> smoke;  // the frames that loaded, in number order
  std::vector<uint32_t> grass;
  std::vector<uint32_t> sparks;

  bool operator==(const EffectTextures&) const = default;
};

// The 12-byte paint of a car: a finish per paint slot (0 gloss, 1 metallic,
// 2 pearl; 255 in finish[0] asks for no paint), then the new RGB of each
// paint slot (the car sheet's Colour1..Colour3).
struct CarPaint {
  std::array<uint8_t, 3> finish{255, 0, 0};
  std::array<std::array<uint8_t, 3>, 3> colour{};

  bool requested() const { return finish[0] != 255; }
  bool operator==(const CarPaint&) const = default;
};
static_assert(sizeof(CarPaint) == 12);

// The paint the player chose for the car in one slot of the load's car list.
struct CarLookOverride {
  uint64_t slot = 0;  // index into the car list
  CarPaint paint;

  bool operator==(const CarLookOverride&) const = default;
};

struct SceneOptions {
  // Replaces both WorldBrightness and ObjectBrightness of the sheet.
  std::optional<Vec3> brightness;
  // The name cheat's Tron scene: Tron alpha codes on world and object
  // triangles, the flag passed to the car builder, and the sky of track 8.
  bool tron = false;

  bool operator==(const SceneOptions&) const = default;
};

// A car's wheel hubs in scene coordinates (front left, front right, back
// right, back left) and its wheel radius.
struct WheelHubs {
  std::array<Vec3, 4> hubs{};
  float radius = 0.35f;

  bool operator==(const WheelHubs&) const = default;
};

// What the scene keeps of an imported car model's load.
struct ImportReport {
  std::string path;   // the model file
  std::string kind;   // the file kind the finder gives ("glb", "gltf")
  std::string error;  // empty when the model imported and fitted
  uint64_t body_tris = 0;
  uint64_t wheel_tris = 0;
  bool hubs_measured = false;
  float hub_error_mm = 0;
  uint64_t lamp_nodes = 0;
  std::array<bool, 4> wheels{};  // which wheel meshes exist
  std::vector<std::string> messages;

  bool operator==(const ImportReport&) const = default;
};

// World fill additions: their builders are the world fill's; the scene only
// holds what they give.
struct Cloud {
  Vec3 centre{};
  Vec3 half{};        // half sizes, m
  float yaw = 0;      // degrees
  float density = 0;  // percent

  bool operator==(const Cloud&) const = default;
};

// A tree card of the world and the pack model chosen for it.
struct TreeRecord {
  uint64_t triangle = 0;  // first world triangle of the card
  uint32_t model = 0;     // pack model index
  Vec3 base{};            // foot of the card, scene coordinates
  float height = 0;       // m
  float yaw = 0;          // radians
  // The card as measured: its texture's name, its picture's layer (when it
  // has one), width and mean vertex colour; base is its foot's centre.
  std::string texture;
  bool has_layer = false;
  uint32_t layer = 0;
  float width = 0;
  Vec3 colour{};

  bool operator==(const TreeRecord&) const = default;
};

// The grass edge map: one byte a texel, rows along +z.
struct GrassEdges {
  std::vector<uint8_t> texels;
  uint32_t width = 0;
  uint32_t height = 0;
  float texel = 0;  // m per texel
  std::array<float, 2> origin{};
  float scale = 0;  // m that the byte 255 stands for
  // The texels only world fill pieces clear, with their value without them
  // (index into texels, value): the map while the fill is off.
  std::vector<std::pair<uint32_t, uint8_t>> under_fill{};

  bool operator==(const GrassEdges&) const = default;
};

using ShaderRow112 = std::array<float, 28>;  // seven vec4 rows (one water body)
using ShaderRow80 = std::array<float, 20>;   // five vec4 rows (one grass body)

struct Scene {
  // World geometry.
  Mesh world;
  std::vector<uint32_t> world_tri_texture;  // per world triangle; UINT32_MAX untextured
  std::vector<WorldCell> world_cells;
  std::vector<std::string> world_texture_names;  // file order
  std::vector<std::string> world_texture_keys;   // sorted by lower case, duplicates once
  float ground_level = 0;

  // Light, sky and atmosphere.
  Vec3 light_colour{};
  Vec3 light_dir{0, 1, 0};
  WorldLights world_lights;
  Vec3 object_ambient{0.5f, 0.5f, 0.5f};
  float specular_factor = 2.0f;
  float light_intensity = 1.0f;
  Vec3 object_brightness{1, 1, 1};
  Vec3 cue_colour{128 / 255.0f, 128 / 255.0f, 128 / 255.0f};
  float cue_start = 0.2f;
  Vec3 sky_top{64 / 255.0f, 96 / 255.0f, 160 / 255.0f};
  Vec3 sky_bottom{160 / 255.0f, 160 / 255.0f, 160 / 255.0f};
  float horizon = 0.25f;
  Vec3 horizon_colour{};
  float darkness = 0;
  float view_distance = 180.0f;
  FogTune fog = FogTune::BASE;
  std::optional<Sky> sky;
  std::optional<Background> background;
  std::optional<uint32_t> env_layer;

  // Textures: layers of TEX x TEX RGBA8 pixels, at most MAX_LAYERS.
  std::vector<std::vector<uint8_t>> textures;
  TexturePack texture_pack;
  EffectTextures effect_textures;
  std::optional<float> tyre_layer;
  std::optional<uint64_t> tree_pack_layer;

  // Lamps.
  std::vector<Halo> halos;
  std::vector<LampLight> lamp_lights;
  std::vector<std::vector<Halo>> prop_halos;  // parallel to props
  std::vector<PropHeadlamps> prop_headlamps;  // parallel to props

  // Props: the LightWave objects in scene order, then the podium emblems of
  // places 1..3; the emblem of place p is props[L + p - 1], L the number of
  // LightWave objects.
  std::vector<Mesh> props;
  std::vector<std::string> prop_names;

  // AI line: a closed loop of segments (two vertices each).
  Mesh ai_line;
  Vec3 start_pos{};
  Vec3 start_dir{0, 0, -1};

  // Cars, one entry (or CAR_MESHES entries) per car of the load's list.
  std::vector<std::string> car_labels;
  std::vector<std::array<uint8_t, 9>> car_colours;
  std::vector<Mesh> car_meshes;                        // CAR_MESHES per car
  std::vector<Mesh> car_generated;                     // CAR_MESHES per car
  std::vector<std::array<Mesh, 3>> car_levels;         // detail levels per car
  std::vector<std::vector<Halo>> car_halos;            // CAR_MESHES per car
  std::vector<std::vector<Halo>> car_generated_halos;  // CAR_MESHES per car
  std::vector<WheelHubs> wheel_hubs;
  std::vector<std::array<float, 4>> wheel_widths;
  std::vector<std::optional<ImportReport>> car_imports;

  // Remaster additions (world fill, water, trees, clouds, grass).
  Mesh fill;
  Mesh water;
  std::vector<ShaderRow112> water_rows;
  std::vector<bool> water_tri;  // per world triangle
  Mesh water_bed;
  std::vector<TreeRecord> trees;
  Mesh tree_models;
  std::vector<bool> tree_cards;  // per world triangle
  std::vector<Cloud> clouds;
  Mesh grass;
  size_t grass_fill_vertices = 0;  // the trailing grass vertices, on world fill pieces
  std::vector<ShaderRow80> grass_rows;
  std::optional<GrassEdges> grass_edges;

  // One line that summarises the load.
  std::string report;

  // The whole load; see scene_load.cpp for its steps. Fails with "cancelled",
  // the track sheet's error, "Game/Track{}.trk: config key {} missing"
  // (BasePath, FileName), the world file's read error, or "{FileName}: {parse
  // error}".
  static kelv_data::Result<Scene> load(const std::filesystem::path& root, uint32_t track,
                                       const std::vector<uint32_t>& cars,
                                       const std::vector<CarLookOverride>& looks, bool hologram,
                                       const SceneOptions& options,
                                       const std::shared_ptr<loading::LoadProgress>& progress);

  // The hologram scene of a track (the menus' backdrop).
  static kelv_data::Result<Scene> load_track_only(const std::filesystem::path& root, uint32_t track,
                                                  const std::vector<uint32_t>& cars);
  // The race loader's load.
  static kelv_data::Result<Scene> load_with_progress(
      const std::filesystem::path& root, uint32_t track, const std::vector<uint32_t>& cars,
      const std::vector<CarLookOverride>& looks, const SceneOptions& options,
      const std::shared_ptr<loading::LoadProgress>& progress);
  // The prefetch thread's, the car screen's and the benchmark's load.
  static kelv_data::Result<Scene> load_with_cars(const std::filesystem::path& root, uint32_t track,
                                                 const std::vector<uint32_t>& cars,
                                                 const std::vector<CarLookOverride>& looks);

  // Whether car `car` (an index into the load's car list) is drawn with an
  // imported model: its model read and fitted and its body in place of the
  // classic one.
  bool draws_imported_model(size_t car) const;
  // The lamps of car `car`'s body, in the car's frame: an imported model's own
  // (none when the model has none), else the generated body's when that body
  // is the one drawn (`generated_drawn`) and has lamps, else the classic car's.
  std::span<const Halo> body_lamps(size_t car, bool generated_drawn) const;
};

}  // namespace kelvview::scene
