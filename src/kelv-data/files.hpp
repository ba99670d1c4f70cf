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
// Writing: write_replace is the one way the program saves a file it keeps
// (settings, statistics, leagues, unlock marks, hiscores, records, recordings,
// caches). The bytes go to a new temporary file in the target's folder, reach
// the disk, and are then renamed over the target, so a crash, a full disk or a
// second writer of the same target never leaves a torn file in its place: each
// rename is whole and the last one wins. The temporary file's name is
// ".{name}.{16 random hex digits}.tmp" ({name}: the target's file name, cut to
// 200 bytes), created exclusively (O_CREAT|O_EXCL|O_NOFOLLOW): a link or file
// planted under any name is never written through, and two writers never
// share one. A link at the target itself is replaced, not followed.
// The folder is not synced after the rename: a power cut may then bring back
// the previous version, whole, but never a torn one, and a folder sync would
// add about half again to a save that often runs on the main thread.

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

// A new temporary file beside target, created as write_replace creates its
// own (the name above, O_CREAT|O_EXCL|O_NOFOLLOW, mode 0666 less the umask),
// open for writing. The caller closes fd and renames, links or removes path.
struct Temporary {
  int fd = -1;
  std::filesystem::path path;
};
Result<Temporary> create_temporary(const std::filesystem::path& target);

// What a failed rename does with the temporary file; a failure before the
// rename always removes it.
enum class FailedRename { RemoveTemporary, KeepTemporary };

// Writes data as the whole of target (the folder must exist). The error is the
// system's text for what failed; target is then as it was.
Result<void> write_replace(const std::filesystem::path& target, Bytes data,
                           FailedRename failed_rename = FailedRename::RemoveTemporary);

}  // namespace kelv_data::files
