/*
 * Three entry points forward to Scene::load, differing in the hologram flag, paints, options and
 * progress they pass, and two queries pick the lamps that match a car's drawn body.
 */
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

bool Scene::draws_imported_model(size_t car) const {
  if (car >= car_imports.size() || !car_imports[car]) return false;
  const ImportReport& r = *car_imports[car];
  // load_car stores the report before it checks for a body, so a report alone does not prove the
  // model is drawn.
  return r.error.empty() && r.body_tris > 0;
}

// The span views the scene's own lists, so changing them can invalidate it.
std::span<const Halo> Scene::body_lamps(size_t car, bool generated_drawn) const {
  // Body entries are CAR_MESHES apart: car 2 has its body at 10, its wheels at 11 to 14.
  const size_t body = car * CAR_MESHES;
  if (body < car_generated_halos.size() &&
      (draws_imported_model(car) || (generated_drawn && !car_generated_halos[body].empty())))
    return car_generated_halos[body];
  if (body < car_halos.size()) return car_halos[body];
  return {};
}

}  // namespace kelvview::scene
