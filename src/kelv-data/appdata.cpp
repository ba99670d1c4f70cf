/*
 * Finds the data folders from environment variables, read afresh on each call. resolve tries the
 * candidates in order, and inside appends the program folder, passing on an empty result.
 */
#include "kelv-data/appdata.hpp"

#include <cstdlib>

namespace kelv_data::appdata {
namespace {

// The view points into the environment itself, so callers copy it into a path at once.
std::optional<std::string_view> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string_view(v);
}

std::optional<std::filesystem::path> resolve(const char* windows_var, const char* xdg_var,
                                             const char* home_sub) {
  if (auto v = env(windows_var)) return std::filesystem::path(*v);
  if (auto v = env(xdg_var)) {
    // A relative path falls through to HOME: with HOME=/home/u the config folder is
    // /home/u/.config.
    std::filesystem::path p(*v);
    if (p.is_absolute()) return p;
  }
  if (auto home = env("HOME")) return std::filesystem::path(*home) / home_sub;
  return std::nullopt;
}

std::optional<std::filesystem::path> inside(std::optional<std::filesystem::path> base) {
  if (!base) return std::nullopt;
  return *base / PROGRAM_FOLDER;
}

}  // namespace

std::optional<std::filesystem::path> appdata_dir() {
  return resolve("APPDATA", "XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> local_appdata_dir() {
  return resolve("LOCALAPPDATA", "XDG_CACHE_HOME", ".cache");
}

std::optional<std::filesystem::path> program_dir() {
  return inside(appdata_dir());
}
std::optional<std::filesystem::path> program_cache_dir() {
  return inside(local_appdata_dir());
}

}  // namespace kelv_data::appdata
