#pragma once
// The sample cars' rim recipes in remaster/rims: car01.rim (version 2) gives
// car 1 five-spoked rims over a stepped dish, with two spoke groups, a
// windowed plate, lugs, rivets and red calipers. Car 2 has no rim file and
// keeps the default dished wheels.

#include <filesystem>
#include <string_view>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

// The text of car01.rim.
std::string_view sample_rim_text();

kelv_data::Result<void> write_rim_content(const std::filesystem::path& dir);

}  // namespace kelv_sample
