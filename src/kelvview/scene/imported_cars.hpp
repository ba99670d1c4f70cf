#pragma once
// The scene side of imported car models: for one car, the model file of the
// cars folder read, fitted onto the car's wheels (or its classic body's box),
// painted with the car's paint, its pictures added to the scene's textures,
// its wheels placed round their hubs and its lamps moved to the model's lamp
// lenses. Messages go to standard error as "{path}: {message}", then
// "car{:02}: model from {path}" (unless the input says they were told).
//
// Runs on the scene's loading thread, car by car (the default imported_car
// entry of the scene hooks).

#include <optional>
#include <span>

#include "kelvview/scene/hooks.hpp"

namespace kelvview::scene {

// None when the car has no model file; a car without meshes whose report
// holds the error when the model does not read or fit.
std::optional<ImportedCar> load_imported_car_models(const ImportInput& in);

// The candidate whose segment's midpoint lies nearest to `at` (3D distance in
// the floats' total order, a not-a-number distance last; ties to the first),
// its segment replaced by one of the same length along x centred on `at`;
// none from an empty list.
std::optional<Halo> recentre_nearest_segment(std::span<const Halo> candidates, const Vec3& at);

}  // namespace kelvview::scene
