#pragma once
// Whole-file reads and writes of files that come from outside the program.
//
// Reading: only a regular file is read. The open never waits (a FIFO without
// a writer would block an ordinary open; a device such as /dev/zero never
// ends), the file's size is taken from the open file before anything is
// allocated, and a file past the caller's cap is refused without being read.
// Messages: "not a regular file", "the file is too large", or the system's
// text of the failing open or read.
//
// Writing: the bytes go to a temporary file in the target's folder, reach the
// disk, and are then renamed over the target, so a crash or a full disk never
// leaves a half-written file in the target's place.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data::files {

inline constexpr std::string_view NOT_REGULAR = "not a regular file";
inline constexpr std::string_view TOO_LARGE = "the file is too large";

// The cap of a file of the installed game read whole (game::read_file and
// the readers of the game folder's listings). The biggest real ones (track
// worlds, sound banks) hold a few megabytes; the movies are streamed.
inline constexpr uint64_t GAME_FILE_CAP = uint64_t(256) << 20;

// The cap of the text files the player keeps (settings, statistics, tuning,
// leagues, hiscores, remaster recipes): real ones hold a few kilobytes.
inline constexpr uint64_t TEXT_CAP = uint64_t(16) << 20;

// The whole file when it holds at most `cap` bytes (a file that grows while
// it is read is refused once more than cap bytes arrive).
Result<std::vector<uint8_t>> read_limited(const std::filesystem::path& path, uint64_t cap);
// The same as text (bytes unchanged, no encoding check).
Result<std::string> read_text_limited(const std::filesystem::path& path, uint64_t cap);
// At most the first n bytes of a regular file; no size check.
Result<std::vector<uint8_t>> read_head(const std::filesystem::path& path, uint64_t n);
// "{path}: {message}" for a failure of that file, both made printable
// (text::printable).
std::string named(const std::filesystem::path& path, std::string_view message);

// Opens a regular file for streamed reading ("rb") without waiting on it;
// the errors of read_limited. The caller closes the stream.
Result<std::FILE*> open_regular(const std::filesystem::path& path);

// Writes data as the whole of target. The temporary file is tmp when given
// (created or truncated), else a fresh hidden name beside the target; it is
// removed on any failure. The error is the system's text for what failed.
Result<void> write_replace(const std::filesystem::path& target, Bytes data,
                           const std::optional<std::filesystem::path>& tmp = std::nullopt);

}  // namespace kelv_data::files
