#pragma once
// The installed game's folder: finding it, resolving relative paths in it
// ignoring ASCII case component by component, and reading whole files.
// No state is kept: every call resolves and reads afresh.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-data/sheet.hpp"

namespace kelv_data::game {

// The folder holding the running program, else the current folder, whichever
// first holds a regular file "kelv.exe" (any letter case).
std::optional<std::filesystem::path> find_game_dir();

// Resolves rel (components separated by '/' or '\\'; empty and "." components
// skipped) under root. A component that exists as given is taken as it is;
// otherwise the folder is listed and the first entry equal ignoring ASCII case
// is taken. Nothing when a component is missing or is "..", which would leave
// the game folder.
std::optional<std::filesystem::path> find_ci(const std::filesystem::path& root,
                                             std::string_view rel);

// The whole file: "missing {rel}" when it cannot be resolved, "{path}: {os error}"
// when reading fails.
Result<std::vector<uint8_t>> read_file(const std::filesystem::path& root, std::string_view rel);

// read_file, then the TBL container opened ("{rel}: {message}" on failure),
// then parsed as a sheet.
Result<Sheet> read_sheet(const std::filesystem::path& root, std::string_view rel);

}  // namespace kelv_data::game
