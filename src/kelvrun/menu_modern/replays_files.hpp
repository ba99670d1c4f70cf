#pragma once
// The file services around recorded laps and races: reading a recording
// whole under a size limit, copying a file into a recordings folder under a
// free name, a path's file name and the file-name prefix of the replays of
// one recorded race. No state; errors are texts (the system's own, or the
// two of these services).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-data/files.hpp"

namespace kelvrun::menu_modern::replays {

/// The largest recording the lap analysis and its import read whole.
inline constexpr uint64_t MAX_BYTES = uint64_t(64) << 20;

inline constexpr std::string_view TOO_LARGE = kelv_data::files::TOO_LARGE;
inline constexpr std::string_view TOO_MANY_COPIES = "too many copies of it";
inline constexpr std::string_view NOT_REGULAR = kelv_data::files::NOT_REGULAR;

// The whole file when it has at most `limit` bytes (at most limit + 1 are
// read). Only a regular file is read: a folder, FIFO or device is refused
// with "not a regular file" without waiting on it.
kelv_data::Result<std::vector<uint8_t>> read_limited(const std::filesystem::path& path,
                                                     uint64_t limit);
// At most the first n bytes (regular files only, as above).
kelv_data::Result<std::vector<uint8_t>> read_head(const std::filesystem::path& path, uint64_t n);

// Copies source into folder (created when missing) as `name`, or as
// "{stem} ({n}){ext}" for the first free n of 1..999; never overwrites. Gives
// the new file's path. A name that is not a plain file name is refused before
// anything is created; a failed write leaves no file behind.
kelv_data::Result<std::filesystem::path> copy_unique(const std::filesystem::path& source,
                                                     const std::filesystem::path& folder,
                                                     std::string_view name);

// Whether the file is the player's own: a regular file whose canonical
// folder is the canonical Demos folder beside the settings file. The
// installed game's demos and the --demos folder's are not. Asks the disk;
// the recordings list keeps the answer of its scan in DemoRow::own.
bool own_recording(const std::filesystem::path& path);

// The path's last component as text; empty when it has none.
std::string file_name(const std::filesystem::path& path);
// The file stem as text; empty when it has none.
std::string file_stem(const std::filesystem::path& path);

// The file-name prefix of the replays recorded under a race name: its ASCII
// letters and digits lower-cased, then "-" ("Night Run 2" gives
// "nightrun2-").
std::string name_prefix(std::string_view name);

}  // namespace kelvrun::menu_modern::replays
