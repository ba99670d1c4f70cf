#pragma once
// The sample game's imported car model: remaster/cars/car03.glb, written with
// the glTF library. A small saloon at twice the car's size (its four wheel
// nodes at twice car 3's hub spacing, so the fit halves it): body and roof
// in paint1, nose in paint2, glass cabin, chrome bumpers, lamp_front and
// lamp_rear lenses, trim skirts and a textured trim number plate (one 8 x 4
// RGBA picture), wheels with tyre, chrome rim and caliper, and a ref_driver
// node that the game leaves out. glTF frame: y up, +z forward, +x left.

#include <filesystem>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

kelv_data::Result<void> write_car_model(const std::filesystem::path& dir);

}  // namespace kelv_sample
