#include "kelvview/scene/scene.hpp"

namespace kelvview::scene {

kelv_data::Result<Scene> Scene::load_track_only(const std::filesystem::path& root, uint32_t track,
                                                const std::vector<uint32_t>& cars) {
  return load(root, track, cars, {}, true, SceneOptions{}, nullptr);
}

kelv_data::Result<Scene> Scene::load_with_progress(
    const std::filesystem::path& root, uint32_t track, const std::vector<uint32_t>& cars,
    const std::vector<CarLookOverride>& looks, const SceneOptions& options,
    const std::shared_ptr<loading::LoadProgress>& progress) {
  return load(root, track, cars, looks, false, options, progress);
}

kelv_data::Result<Scene> Scene::load_with_cars(const std::filesystem::path& root, uint32_t track,
                                               const std::vector<uint32_t>& cars,
                                               const std::vector<CarLookOverride>& looks) {
  return load(root, track, cars, looks, false, SceneOptions{}, nullptr);
}

}  // namespace kelvview::scene
