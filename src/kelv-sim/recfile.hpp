#pragma once
// File access shared by the recordings (.krr replays, .ghl ghosts): whole-file
// reads, crash-safe whole-file writes, the Latin-1 text form of the
// recordings, and file names made from outside text.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_sim::recfile {

// The largest recording read whole, far above a two-hour race replay.
inline constexpr uint64_t MAX_BYTES = uint64_t(64) << 20;

// The whole file, a regular file of at most MAX_BYTES bytes; otherwise the
// messages of kelv_data::files::read_limited.
kelv_data::Result<std::vector<uint8_t>> read_all(const std::filesystem::path& path);

// Creates the missing parent folders, writes data to a fresh temporary file in
// the target's folder and renames it over the target, so a failed save never
// leaves a half-written recording (nor destroys the one that was there). The
// error is the system's text of the failing step.
kelv_data::Result<void> write_replace(const std::filesystem::path& path,
                                      const std::vector<uint8_t>& data);

// Appends a text the way the recordings store it: a one-byte length L, then L
// Latin-1 bytes. `text` is UTF-8; at most its first 255 characters are written
// and every character above U+00FF (or a byte that is not valid UTF-8) becomes
// '?'.
void put_text(std::vector<uint8_t>& out, std::string_view text);

// A file name "{stem}{ext}" that stays inside its folder: '/', '\\', ':',
// control characters and DEL in the stem become '_', and a stem that is empty,
// "." or ".." (after that) is refused. Nothing when refused.
std::optional<std::string> safe_file_name(std::string_view stem, std::string_view ext);

}  // namespace kelv_sim::recfile
