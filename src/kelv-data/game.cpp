/*
 * Maps names used for game files to real directory entries and builds all reading on that lookup.
 * The folder search uses it to test its two candidates, and a sheet passes from lookup through a
 * capped read and unpacking to the parser. Each stage hands its failure up as a message.
 */
#include "kelv-data/game.hpp"

#include <fmt/format.h>

#include <system_error>

#include "kelv-data/files.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/tbl.hpp"
#include "kelv-data/text.hpp"

namespace fs = std::filesystem;

namespace kelv_data::game {
namespace {

std::vector<std::string_view> components(std::string_view rel) {
  std::vector<std::string_view> out;
  size_t i = 0;
  // The <= lets a trailing separator, or an empty rel, give one last empty component: "a/b/"
  // yields "a", "b" and "", and find_ci skips the empty one.
  while (i <= rel.size()) {
    size_t j = rel.find_first_of("/\\", i);
    if (j == std::string_view::npos) j = rel.size();
    out.push_back(rel.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

bool is_game_dir(const fs::path& dir) {
  auto exe = find_ci(dir, "kelv.exe");
  std::error_code ec;
  return exe && fs::is_regular_file(*exe, ec);
}

}  // namespace

std::optional<fs::path> find_ci(const fs::path& root, std::string_view rel) {
  fs::path cur = root;
  for (std::string_view comp : components(rel)) {
    if (comp.empty() || comp == ".") continue;
    // Paths come from game data: never let one climb out of the game folder.
    if (comp == "..") return std::nullopt;
    std::error_code ec;
    fs::path direct = cur / fs::path(std::string(comp));
    // An exact name wins over one differing only in case, and spares listing the folder. An error
    // from exists counts as absent and falls through to the listing.
    if (fs::exists(direct, ec)) {
      cur = std::move(direct);
      continue;
    }
    fs::directory_iterator it(cur, ec);
    // Also reached when an earlier component resolved to a plain file, which cannot be listed.
    if (ec) return std::nullopt;
    bool found = false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::string name = it->path().filename().string();
      if (num::eq_ignore_ascii_case(name, comp)) {
        // Appends the spelling found on disk, not the one asked for, so the result opens on a
        // case-sensitive file system.
        cur = cur / it->path().filename();
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return cur;
}

std::optional<fs::path> find_game_dir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path() && is_game_dir(exe.parent_path())) return exe.parent_path();
  fs::path cwd = fs::current_path(ec);
  if (!ec && is_game_dir(cwd)) return cwd;
  return std::nullopt;
}

Result<std::vector<uint8_t>> read_file(const fs::path& root, std::string_view rel) {
  auto path = find_ci(root, rel);
  if (!path) return std::unexpected(fmt::format("missing {}", text::printable(rel)));
  auto data = files::read_limited(*path, files::GAME_FILE_CAP);
  if (!data) return std::unexpected(files::named(*path, data.error()));
  return data;
}

Result<Sheet> read_sheet(const fs::path& root, std::string_view rel) {
  auto bytes = read_file(root, rel);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto unpacked = tbl::unpack(*bytes);
  if (!unpacked) return std::unexpected(fmt::format("{}: {}", rel, unpacked.error()));
  return Sheet::parse(unpacked->data);
}

}  // namespace kelv_data::game
