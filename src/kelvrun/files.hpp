#pragma once
// The program's own files in the user's data folder: where the folder is,
// names made from outside text, and writes that never leave a half-written
// file behind.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kelv-data/bytes.hpp"

namespace kelvrun::files {

namespace fs = std::filesystem;

// The user's roaming data folder: $APPDATA when set, else $XDG_CONFIG_HOME,
// else ~/.config; nothing when none of them can be formed. Empty variables
// count as unset.
std::optional<fs::path> app_data_dir();

// The program's folder inside it ("Kelvrun").
std::optional<fs::path> program_dir();

// dir / name when name is a plain file name of that folder: not empty, not
// "." or "..", without '/', '\\' or control characters. Names that would leave
// the folder are refused, never altered, so names that work stay compatible.
std::optional<fs::path> file_in(const fs::path& dir, std::string_view name);

bool is_valid_utf8(std::span<const uint8_t> bytes);

// The text with every line (up to and without its line feed) that is not
// valid UTF-8 made empty, so a reader of lines keeps all the others.
std::string valid_lines(std::string_view text);

// Writes text as the whole file: creates the folder, then writes through
// kelv_data::files::write_replace (a new temporary file of the same folder
// renamed over `path`), so a failure leaves the old file as it was. With set_aside_non_utf8, a present file that is not valid
// UTF-8 or too large to read (the program could not read all of it) is first
// renamed to "{name}.bad" (or "{name}.bad2" ... when taken; earlier copies
// stay) instead of being replaced, and one line on standard error names the
// copy: "{path}: not valid UTF-8 text; kept as {copy}" (or "too large to
// read"). The error is the system's text.
kelv_data::Result<void> write_atomic(const fs::path& path, std::string_view text,
                                     bool set_aside_non_utf8);

// The whole file as bytes; nothing when it cannot be read. Only a regular
// file of at most kelv_data::files::TEXT_CAP bytes is read.
std::optional<std::string> read_text(const fs::path& path);

}  // namespace kelvrun::files

namespace kelvrun::front {

// settings.cfg in the program's data folder; nothing when no data folder
// can be formed. Creates nothing.
std::optional<std::filesystem::path> settings_path();

}  // namespace kelvrun::front
