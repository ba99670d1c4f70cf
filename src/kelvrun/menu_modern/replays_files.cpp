/*
 * Copies recordings into a folder without replacing what is already there, reads them under a size
 * limit and derives replay names from paths and race names. Reading is handed to kelv_data::files,
 * while copy_unique writes through POSIX descriptors itself. It checks the name, loads the source
 * into memory, creates the folder and then tries numbered names until one can be created. Failures
 * come back as text in the result.
 */
#include "kelvrun/menu_modern/replays_files.hpp"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "kelv-data/files.hpp"
#include "kelvrun/files.hpp"
#include "kelvrun/hiscore.hpp"

namespace kelvrun::menu_modern::replays {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int e) {
  return std::strerror(e);
}

// Writes all bytes; the system's error text on failure.
std::optional<std::string> write_all(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno_text(errno);
    }
    // A write may take fewer bytes than asked, so the next round goes on from the new offset.
    done += size_t(w);
  }
  return std::nullopt;
}

}  // namespace

kelv_data::Result<std::vector<uint8_t>> read_limited(const fs::path& path, uint64_t limit) {
  return kelv_data::files::read_limited(path, limit);
}

kelv_data::Result<std::vector<uint8_t>> read_head(const fs::path& path, uint64_t n) {
  return kelv_data::files::read_head(path, n);
}

kelv_data::Result<fs::path> copy_unique(const fs::path& source, const fs::path& folder,
                                        std::string_view name) {
  // Only a plain name of the folder: "", "." and ".." never reach the disk.
  if (!files::file_in(folder, name)) return std::unexpected(std::string("not a plain file name"));
  // The source is read before the folder is made, so an unreadable or oversized source leaves no
  // new folder behind.
  auto bytes = read_limited(source, MAX_BYTES);
  if (!bytes) return std::unexpected(bytes.error());
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());
  // Split at the last dot: "lap.v2.rec" becomes "lap.v2 (1).rec", and a name without a dot gets
  // the number at its end.
  const size_t dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot);
  for (uint32_t n = 0; n < 1000; ++n) {
    const std::string candidate =
        n == 0 ? std::string(name) : fmt::format("{} ({}){}", stem, n, ext);
    const auto path = files::file_in(folder, candidate);
    if (!path) return std::unexpected(std::string("not a plain file name"));
    // O_EXCL joins the test for a free name and the creation in one step; with a separate test
    // another process could take the name in between.
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(errno_text(errno));
    }
    std::optional<std::string> failed = write_all(fd, *bytes);
    // The first error is kept; close can still report one after the writes succeeded.
    if (::close(fd) != 0 && !failed) failed = errno_text(errno);
    if (failed) {
      fs::remove(*path, ec);  // a failing delete is ignored
      return std::unexpected(*failed);
    }
    return *path;
  }
  return std::unexpected(std::string(TOO_MANY_COPIES));
}

bool own_recording(const fs::path& p) {
  const auto own = hiscore::demos_dir(true);
  if (!own) return false;
  struct stat st {};
  // lstat does not follow links, so a symbolic link to a recording does not count.
  if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::error_code e1, e2;
  const fs::path folder = fs::canonical(p.parent_path(), e1);
  const fs::path own_canonical = fs::canonical(*own, e2);
  return !e1 && !e2 && folder == own_canonical;
}

std::string file_name(const fs::path& path) {
  return path.filename().string();
}

std::string file_stem(const fs::path& path) {
  return path.stem().string();
}

std::string name_prefix(std::string_view name) {
  std::string out;
  for (char c : name)
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
    } else if (c >= 'A' && c <= 'Z') {
      out += char(c - 'A' + 'a');
    }
  out += '-';
  return out;
}

}  // namespace kelvrun::menu_modern::replays
