#include "kelvrun/menu_modern/replays_files.hpp"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "kelvrun/files.hpp"
#include "kelvrun/hiscore.hpp"

namespace kelvrun::menu_modern::replays {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int e) {
  return std::strerror(e);
}

// An open file descriptor closed when it leaves scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads at most `cap` bytes of a regular file. The open never waits (a FIFO
// without a writer would block an ordinary open), and anything but a regular
// file is refused before a read.
kelv_data::Result<std::vector<uint8_t>> read_at_most(const fs::path& path, uint64_t cap) {
  Fd f(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (f.fd < 0) return std::unexpected(errno_text(errno));
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return std::unexpected(errno_text(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string(NOT_REGULAR));
  std::vector<uint8_t> out;
  const uint64_t hint = st.st_size > 0 ? std::min<uint64_t>(uint64_t(st.st_size), cap) : 0;
  out.reserve(size_t(hint));
  uint8_t buf[1 << 16];
  while (out.size() < cap) {
    const size_t want = size_t(std::min<uint64_t>(sizeof buf, cap - out.size()));
    const ssize_t got = ::read(f.fd, buf, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text(errno));
    }
    if (got == 0) break;
    out.insert(out.end(), buf, buf + got);
  }
  return out;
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
    done += size_t(w);
  }
  return std::nullopt;
}

}  // namespace

kelv_data::Result<std::vector<uint8_t>> read_limited(const fs::path& path, uint64_t limit) {
  const uint64_t cap = limit == UINT64_MAX ? limit : limit + 1;
  auto bytes = read_at_most(path, cap);
  if (!bytes) return bytes;
  if (bytes->size() > limit) return std::unexpected(std::string(TOO_LARGE));
  return bytes;
}

kelv_data::Result<std::vector<uint8_t>> read_head(const fs::path& path, uint64_t n) {
  return read_at_most(path, n);
}

kelv_data::Result<fs::path> copy_unique(const fs::path& source, const fs::path& folder,
                                        std::string_view name) {
  // Only a plain name of the folder: "", "." and ".." never reach the disk.
  if (!files::file_in(folder, name)) return std::unexpected(std::string("not a plain file name"));
  auto bytes = read_limited(source, MAX_BYTES);
  if (!bytes) return std::unexpected(bytes.error());
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());
  const size_t dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot);
  for (uint32_t n = 0; n < 1000; ++n) {
    const std::string candidate =
        n == 0 ? std::string(name) : fmt::format("{} ({}){}", stem, n, ext);
    const auto path = files::file_in(folder, candidate);
    if (!path) return std::unexpected(std::string("not a plain file name"));
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(errno_text(errno));
    }
    std::optional<std::string> failed = write_all(fd, *bytes);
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

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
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
