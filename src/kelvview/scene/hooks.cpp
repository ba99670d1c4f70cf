#include "kelvview/scene/hooks.hpp"

#include <thread>

#include "kelvview/procgen/fill/builder.hpp"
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
    return h;
  }();
  return hooks;
}

}  // namespace kelvview::scene
