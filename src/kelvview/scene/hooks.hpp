#pragma once
// The table through which Scene::load reaches the parts of the scene that
// other subsystems build: the fog settings, the remaster sky, the texture
// pack, imported car models, the generated bodies' run, and the world fill
// (fill file, water, tree pack and cards, fill meshes, grass). Each entry has
// a default that gives the empty value, so a scene loads whole before those
// subsystems exist; tests pass fakes.
//
// Threads: the entries are called on the scene's loading thread (the body
// run on the body workers); they must not keep references into the scene.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kelvview/procgen/fill/file.hpp"
#include "kelvview/procgen/trees/trees.hpp"
#include "kelvview/scene/cars.hpp"
#include "kelvview/scene/scene.hpp"
#include "kelvview/scene/textures.hpp"

namespace kelvview::scene {

// A track's world fill file as its reader gives it; empty when there is none.
using WorldFill = procgen::fill::FillFile;

struct WaterBuild {
  Mesh surface;
  std::vector<ShaderRow112> rows;
  std::vector<bool> tri;  // per world triangle
  Mesh bed;
};

struct TreeCards {
  std::vector<TreeRecord> trees;
  std::vector<bool> cards;  // per world triangle
};

struct GrassBody {
  std::string description;  // "{} {}" of a drawn body
  std::vector<float> params;
  procgen::fill::GrassSpec spec;  // what the grass build reads
};

// A tree record and the card tree it was made from.
TreeRecord tree_record(const procgen::trees::CardTree& tree);
procgen::trees::CardTree card_tree(const TreeRecord& record);

// The world fill's vertices for a scene under construction: the fill builder
// with the scene's view (ambient: the scene's object ambient; sun: its light
// colour and direction) and its cards as measured, for the colour match of
// library models.
Mesh build_for_scene(const WorldFill& fill, const Scene& scene);

// The grass bodies of a track: none when its fill turns grass off, the
// fill's Grass records, else the automatic body of each style whose
// "gras..." textures the world has (meadow, verge, patch).
std::vector<GrassBody> grass_bodies(const WorldFill& fill,
                                    const std::vector<std::string>& texture_names);

struct GrassBuild {
  Mesh vertices;
  std::vector<ShaderRow80> rows;
  std::optional<GrassEdges> edges;
  size_t fill_vertices = 0;  // the trailing vertices, on world fill pieces
};

// What the imported-model step gives a car that has a model file.
struct ImportedCar {
  Mesh body;  // empty when the model was not used
  std::array<std::optional<Mesh>, 4> wheels;
  std::vector<Halo> lamps;
  std::string report_text;
  ImportReport report;
};

struct ImportInput {
  std::filesystem::path root;
  uint32_t car = 0;
  const Mesh* classic_body = nullptr;
  WheelHubs hubs;
  std::array<float, 4> widths{};
  CarPaint paint;
  const std::vector<Halo>* classic_halos = nullptr;
  Vec3 brightness{1, 1, 1};
  SceneTextures* textures = nullptr;
  // False for a later car of the load with the same model: its messages were
  // told for the first and are kept in the report without a second print.
  bool print = true;
};

struct SceneHooks {
  std::function<FogTune(const std::filesystem::path&, uint32_t)> fog;
  std::function<std::optional<Sky>(const std::filesystem::path&, uint32_t)> sky;
  // Runs after the last layer was added: the pack of the set's entries.
  std::function<TexturePack(const SceneTextures&)> texture_pack;
  std::function<std::optional<ImportedCar>(const ImportInput&)> imported_car;
  // When set, the car's body-generation job in place of the car build's.
  std::function<std::optional<BodyJob>(const std::filesystem::path&, uint32_t)> body_job;
  // When set, runs every body job (build_cars); unset, the real pipeline runs through
  // build_model_bodies.
  BodyRunFn run_body_job;
  // The platform's parallelism for the body workers (0: unknown).
  std::function<unsigned()> parallelism;

  std::function<WorldFill(const std::filesystem::path&, uint32_t)> load_fill;
  std::function<WaterBuild(const WorldFill&, const Scene&)> build_water;
  std::function<std::vector<Layer>()> tree_pack_layers;
  std::function<TreeCards(const Scene&)> replace_cards;
  std::function<Mesh(const std::vector<TreeRecord>&, const Scene&, uint64_t first_layer)>
      pack_meshes;
  std::function<Mesh(const WorldFill&, const Scene&)> build_fill;
  std::function<std::vector<GrassBody>(const WorldFill&, const std::vector<std::string>&)>
      grass_bodies;
  std::function<GrassBuild(const std::vector<GrassBody>&, const Scene&, const Mesh&)> build_grass;
};

// The defaults: the track's fog settings, its remaster sky and texture pack, the cars
// folder's imported models, the hardware's parallelism, and the world fill's builders; no
// body job runner, so the real pipeline runs with each car model's shape generated once.
const SceneHooks& default_hooks();

}  // namespace kelvview::scene

namespace kelvview::scene {

// Scene::load with the given table (Scene::load passes default_hooks()).
kelv_data::Result<Scene> load_scene(const std::filesystem::path& root, uint32_t track,
                                    const std::vector<uint32_t>& cars,
                                    const std::vector<CarLookOverride>& looks, bool hologram,
                                    const SceneOptions& options,
                                    const std::shared_ptr<loading::LoadProgress>& progress,
                                    const SceneHooks& hooks);

}  // namespace kelvview::scene
