#include "kelvview/scene/hooks.hpp"

#include <thread>

#include "kelvview/procgen/fill/builder.hpp"
#include "kelvview/procgen/grass/grass.hpp"
#include "kelvview/procgen/water/water.hpp"

namespace kelvview::scene {

// The subsystems that build these parts put their functions here.
const SceneHooks& default_hooks() {
  static const SceneHooks hooks = [] {
    SceneHooks h;
    h.fog = [](const std::filesystem::path& game, uint32_t track) {
      return FogTune::for_track(game, track);
    };
    h.sky = [](const std::filesystem::path&, uint32_t) { return std::optional<Sky>(); };
    h.texture_pack = [](const SceneTextures&) { return TexturePack{}; };
    h.run_body_job = [](BodyJob&) { return GeneratedBody{}; };
    h.parallelism = [] { return std::thread::hardware_concurrency(); };
    h.load_fill = procgen::fill::load_for_track;
    h.build_fill = [](const WorldFill& fill, const Scene& scene) {
      return procgen::fill::build_for_scene(fill, scene);
    };
    h.build_water = [](const WorldFill& fill, const Scene& scene) {
      const procgen::water::World world{.world = scene.world,
                                        .world_tri_texture = scene.world_tri_texture,
                                        .texture_names = scene.world_texture_names};
      procgen::water::WaterMeshes m = procgen::water::build(fill.water, world);
      return WaterBuild{std::move(m.surface), std::move(m.rows),
                        std::vector<bool>(m.taken.begin(), m.taken.end()), std::move(m.bed)};
    };
    h.grass_bodies = grass_bodies;
    h.build_grass = [](const std::vector<GrassBody>& bodies, const Scene& scene, const Mesh& fill) {
      std::vector<procgen::fill::GrassSpec> specs;
      for (const GrassBody& b : bodies) specs.push_back(b.spec);
      const procgen::grass::World world{.world = scene.world,
                                        .world_tri_texture = scene.world_tri_texture,
                                        .texture_names = scene.world_texture_names};
      procgen::grass::GrassMeshes m = procgen::grass::build(specs, world, fill);
      GrassBuild g;
      g.vertices = std::move(m.vertices);
      for (size_t r = 0; r + procgen::grass::ROWS * 4 <= m.params.size();
           r += procgen::grass::ROWS * 4) {
        ShaderRow80 row{};
        std::copy_n(m.params.begin() + ptrdiff_t(r), row.size(), row.begin());
        g.rows.push_back(row);
      }
      if (m.edge)
        g.edges = GrassEdges{std::move(m.edge->bytes),
                             m.edge->width,
                             m.edge->height,
                             m.edge->texel,
                             {m.edge->origin_x, m.edge->origin_z},
                             m.edge->scale};
      return g;
    };
    return h;
  }();
  return hooks;
}

}  // namespace kelvview::scene
