#pragma once
// The per-user data folders of the program, as the platform names them.
//
// APPDATA (settings, tune.cfg, statistics, hiscores, leagues, recordings):
//   $APPDATA when set, else $XDG_CONFIG_HOME, else $HOME/.config.
// LOCALAPPDATA (caches that can be rebuilt):
//   $LOCALAPPDATA when set, else $XDG_CACHE_HOME, else $HOME/.cache.
// An empty variable counts as unset. A relative $XDG_* path is ignored, as the
// XDG base directory rules ask; $APPDATA / $LOCALAPPDATA are taken as given so
// tests and users can point them anywhere. The program keeps its files in the
// folder PROGRAM_FOLDER inside either of them. Nothing here creates a folder.

#include <filesystem>
#include <optional>
#include <string_view>

namespace kelv_data::appdata {

// The program's own folder name inside the data folders.
inline constexpr std::string_view PROGRAM_FOLDER = "Kelvrun";

// The roaming data folder; nothing when no variable gives one.
std::optional<std::filesystem::path> appdata_dir();
// The local (cache) data folder; nothing when no variable gives one.
std::optional<std::filesystem::path> local_appdata_dir();

// appdata_dir() / "Kelvrun" and local_appdata_dir() / "Kelvrun".
std::optional<std::filesystem::path> program_dir();
std::optional<std::filesystem::path> program_cache_dir();

}  // namespace kelv_data::appdata
