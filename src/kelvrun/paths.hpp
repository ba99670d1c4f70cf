#pragma once
// Paths as the player sees them: the home folder written "~" and long paths
// cut from the left. Pure text work; only display_path reads the
// environment.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvrun::paths {

// The home folder: $HOME, else $USERPROFILE; none when neither is set.
std::optional<std::filesystem::path> home_dir();

// The path as shown to the player: inside the home folder (whole components
// matching) "~" and the remaining components joined with "/"; otherwise the
// path as the platform writes it.
std::string display_path(const std::filesystem::path& path);
// The same with the home folder given (tests).
std::string display_path_in(const std::filesystem::path& path,
                            const std::optional<std::filesystem::path>& home);

// A display path cut from the left to at most max_chars characters (code
// points): whole "/" parts behind "…/" while they fit with two characters
// to spare, else "…" and the last max_chars - 1 characters.
std::string shorten(std::string_view text, size_t max_chars);

}  // namespace kelvrun::paths
