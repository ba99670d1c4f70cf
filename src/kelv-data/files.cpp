/*
 * Reads regular files whole, in part or as a stdio stream, and replaces a file's contents by way
 * of a temporary beside it. The readers start at open_checked, which refuses whatever is not a
 * regular file and reports the size; the two that return bytes then share one bounded loop.
 * write_replace takes a fresh temporary from create_temporary, fills, syncs and closes it, then
 * renames it over the target, so the target's name never leads to half-written data. System
 * failures come back as errno text.
 */
#include "kelv-data/files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "kelv-data/text.hpp"

namespace fs = std::filesystem;

namespace kelv_data::files {
namespace {

// Zero becomes EIO, so a failure never carries the text for success.
std::string errno_text(int e) {
  return std::strerror(e ? e : EIO);
}

// A word no other writer can guess: from the system's random source, else
// from the process, the clock and a counter (distinct within the process).
uint64_t unguessable_word() {
  uint64_t w = 0;
  // GRND_NONBLOCK makes the call fail instead of waiting when the random source is not ready; a
  // failed or short read falls through to the mix below.
  if (::getrandom(&w, sizeof w, GRND_NONBLOCK) == ssize_t(sizeof w)) return w;
  static std::atomic<uint64_t> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return (uint64_t(::getpid()) << 40) ^ uint64_t(now) ^ (counter++ * 0x9e3779b97f4a7c15u);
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
  // Gives up ownership: the destructor then sees -1 and closes nothing.
  int release() { return std::exchange(fd, -1); }
};

// Opens without waiting and checks the type; gives the size in `size`.
Result<int> open_checked(const fs::path& path, uint64_t& size) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat can reject
  // it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno_text(errno));
  Fd f(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(errno_text(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string(NOT_REGULAR));
  // Reads of a regular file never wait; the flag only mattered for the open.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
  return f.release();
}

// Reads at most `cap` bytes from fd into out.
Result<void> read_up_to(int fd, uint64_t cap, std::vector<uint8_t>& out) {
  uint8_t buf[1 << 16];
  while (out.size() < cap) {
    const size_t want = size_t(std::min<uint64_t>(sizeof buf, cap - out.size()));
    const ssize_t got = ::read(fd, buf, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text(errno));
    }
    if (got == 0) break;
    out.insert(out.end(), buf, buf + got);
  }
  return {};
}

}  // namespace

Result<std::vector<uint8_t>> read_limited(const fs::path& path, uint64_t cap) {
  uint64_t size = 0;
  auto fd = open_checked(path, size);
  if (!fd) return std::unexpected(std::move(fd.error()));
  Fd f(*fd);
  if (size > cap) return std::unexpected(std::string(TOO_LARGE));
  std::vector<uint8_t> out;
  // The size only sets the reservation; the loop below reads to the real end of the file.
  out.reserve(size_t(size));
  // One byte past the cap tells a file that grew since the size was taken.
  const uint64_t want = cap == UINT64_MAX ? cap : cap + 1;
  if (auto read = read_up_to(f.fd, want, out); !read) return std::unexpected(read.error());
  if (out.size() > cap) return std::unexpected(std::string(TOO_LARGE));
  return out;
}

Result<std::string> read_text_limited(const fs::path& path, uint64_t cap) {
  auto bytes = read_limited(path, cap);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return std::string(bytes->begin(), bytes->end());
}

// A file shorter than n gives all its bytes, without an error.
Result<std::vector<uint8_t>> read_head(const fs::path& path, uint64_t n) {
  uint64_t size = 0;
  auto fd = open_checked(path, size);
  if (!fd) return std::unexpected(std::move(fd.error()));
  Fd f(*fd);
  std::vector<uint8_t> out;
  out.reserve(size_t(std::min(size, n)));
  if (auto read = read_up_to(f.fd, n, out); !read) return std::unexpected(read.error());
  return out;
}

std::string named(const fs::path& path, std::string_view message) {
  return fmt::format("{}: {}", text::printable(path.native()), text::printable(message));
}

Result<std::FILE*> open_regular(const fs::path& path) {
  uint64_t size = 0;
  auto fd = open_checked(path, size);
  if (!fd) return std::unexpected(std::move(fd.error()));
  std::FILE* file = ::fdopen(*fd, "rb");
  if (!file) {
    // Saved first, because close may overwrite errno. On success the stream owns the descriptor,
    // and fclose closes both.
    const int e = errno;
    ::close(*fd);
    return std::unexpected(errno_text(e));
  }
  return file;
}

Result<Temporary> create_temporary(const fs::path& target) {
  // Cut to 200 bytes, the name grows by 22 (two dots, 16 hex digits, ".tmp") to at most 222, below
  // the usual 255-byte limit.
  const std::string name = target.filename().string().substr(0, 200);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Same directory as the target, since rename cannot cross file systems.
    fs::path tmp = target.parent_path() / fmt::format(".{}.{:016x}.tmp", name, unguessable_word());
    // O_EXCL refuses an existing name, so another writer's file is never opened; only that
    // collision is retried with a new word.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return Temporary{fd, std::move(tmp)};
    if (errno != EEXIST) break;
  }
  return std::unexpected(errno_text(errno));
}

Result<void> write_replace(const fs::path& target, Bytes data, FailedRename failed_rename) {
  auto created = create_temporary(target);
  if (!created) return std::unexpected(std::move(created.error()));
  int fd = created->fd;
  const fs::path& tmp = created->path;
  // Takes the error by value, as close and unlink may change errno.
  auto fail = [&](int e) -> Result<void> {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return std::unexpected(errno_text(e));
  };
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as EIO; otherwise the loop could spin without progress.
    if (n <= 0) return fail(n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  // The bytes must be on disk before the rename makes them the file.
  if (::fsync(fd) != 0) return fail(errno);
  const int rc = ::close(fd);
  // Cleared even when close failed, so that fail does not close a number that may already belong
  // to another open file.
  fd = -1;
  if (rc != 0) return fail(errno);
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    if (failed_rename == FailedRename::RemoveTemporary) return fail(errno);
    // Any other choice leaves the complete, synced temporary on disk.
    return std::unexpected(errno_text(errno));
  }
  return {};
}

}  // namespace kelv_data::files
