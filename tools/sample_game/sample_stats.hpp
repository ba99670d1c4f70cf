#pragma once
// The sample player's stats.cfg.

#include <filesystem>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

// Writes Player/stats.cfg under the sample game folder.
kelv_data::Result<void> write_sample_stats(const std::filesystem::path& dir);

}  // namespace kelv_sample
