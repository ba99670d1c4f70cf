#pragma once
// The one file writer of the sample game generator: makes the parent
// folders, writes the whole file and reports a folder or write failure with
// its path.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

kelv_data::Result<void> write_bytes(const std::filesystem::path& path,
                                    std::span<const uint8_t> data);
kelv_data::Result<void> write_text(const std::filesystem::path& path, std::string_view text);

}  // namespace kelv_sample
