#pragma once
// The sample cars' body recipe and hand fixes in remaster/cars: car01.body
// uses every record kind on car 1's cage (car_cage.hpp), each on the faces it
// is meant for; car01.fix holds two fixes, the second marked stale. Cars 2
// and 3 keep their built-in recipes.

#include <filesystem>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

kelv_data::Result<void> write_body_content(const std::filesystem::path& dir);

}  // namespace kelv_sample
