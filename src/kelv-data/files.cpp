#include "kelv-data/files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

namespace kelv_data::files {
namespace {

std::string errno_text(int e) { return std::strerror(e ? e : EIO); }

// Opens a temporary file: the given path, or the first free hidden name.
int open_tmp(const fs::path& target, const std::optional<fs::path>& given, fs::path& tmp) {
  if (given) {
    tmp = *given;
    return ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  static std::atomic<uint32_t> counter{0};
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = target.parent_path() /
          fmt::format(".{}.{}.{}.tmp", target.filename().string(), ::getpid(), counter++);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  return fd;
}

}  // namespace

Result<void> write_replace(const fs::path& target, Bytes data, const std::optional<fs::path>& given) {
  fs::path tmp;
  int fd = open_tmp(target, given, tmp);
  if (fd < 0) return std::unexpected(errno_text(errno));
  auto fail = [&](int e) -> Result<void> {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return std::unexpected(errno_text(e));
  };
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  // The bytes must be on disk before the rename makes them the file.
  if (::fsync(fd) != 0) return fail(errno);
  const int rc = ::close(fd);
  fd = -1;
  if (rc != 0) return fail(errno);
  if (::rename(tmp.c_str(), target.c_str()) != 0) return fail(errno);
  return {};
}

}  // namespace kelv_data::files
