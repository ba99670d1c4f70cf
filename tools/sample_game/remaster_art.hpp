#pragma once
// The sample game's remaster folder: the fog settings of track 1
// (remaster/fog/track01.fog, a version-1 file). The same call writes the
// same bytes every time.

#include <filesystem>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

kelv_data::Result<void> write_remaster_art(const std::filesystem::path& dir);

}  // namespace kelv_sample
