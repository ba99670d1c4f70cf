#pragma once
// Writing whole files safely: the bytes go to a temporary file in the target's
// folder, reach the disk, and are then renamed over the target, so a crash or
// a full disk never leaves a half-written file in the target's place.

#include <filesystem>
#include <optional>

#include "kelv-data/bytes.hpp"

namespace kelv_data::files {

// Writes data as the whole of target. The temporary file is tmp when given
// (created or truncated), else a fresh hidden name beside the target; it is
// removed on any failure. The error is the system's text for what failed.
Result<void> write_replace(const std::filesystem::path& target, Bytes data,
                           const std::optional<std::filesystem::path>& tmp = std::nullopt);

}  // namespace kelv_data::files
