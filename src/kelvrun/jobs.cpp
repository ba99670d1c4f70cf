/*
 * Runs slow work on registry threads and holds the bodies of such jobs: saving a picture, asking
 * for a lap file through a child process, and cutting laps. Results leave through a Sender or a
 * return value, while progress, cancel and the dialog's process id are shared atomics.
 * JobRegistry::shutdown reaches into a running job only through the cancel flag and that id, then
 * waits for it to end.
 */
#include "kelvrun/jobs.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "kelv-data/files.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelvview/png.hpp"

extern char** environ;

namespace kelvrun::jobs {

namespace fs = std::filesystem;

// ---- registry ----

JobRegistry::~JobRegistry() {
  shutdown();
}

void JobRegistry::start(std::function<void()> body, std::shared_ptr<std::atomic<bool>> cancel) {
  std::lock_guard lock(mutex_);
  // After shutdown the body is destroyed unrun with what it captured, so a sender owned by it
  // alone is dropped and the receiver finds Gone.
  if (closed_) return;
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread t([body = std::move(body), done] {
      body();
      // Set last and with release order, so once reap sees it the body has returned and the join
      // is short.
      done->store(true, std::memory_order_release);
    });
    jobs_.push_back({std::move(t), std::move(done), std::move(cancel)});
  } catch (const std::system_error& e) {
    kelv_data::say::err("failed to spawn thread: {}", e.what());
    std::fflush(stderr);
    std::_Exit(101);
  }
}

void JobRegistry::reap() {
  std::vector<std::thread> finished;
  {
    // The lock covers only the move out of jobs_; the joins run without it, so start and running
    // are not held up.
    std::lock_guard lock(mutex_);
    for (auto it = jobs_.begin(); it != jobs_.end();) {
      if (it->done->load(std::memory_order_acquire)) {
        finished.push_back(std::move(it->thread));
        it = jobs_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (std::thread& t : finished) t.join();
}

size_t JobRegistry::running() {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

void JobRegistry::shutdown() {
  std::vector<Job> jobs;
  {
    std::lock_guard lock(mutex_);
    // Closing and emptying under one lock lets no start slip a thread in after the swap. A second
    // call, such as the destructor's after an explicit shutdown, finds no jobs.
    closed_ = true;
    jobs.swap(jobs_);
  }
  // The flags are all set before the first join, so the jobs wind down side by side. A job without
  // a flag runs to its end.
  for (Job& j : jobs)
    if (j.cancel) j.cancel->store(true, std::memory_order_relaxed);
  // Once the dialog ends, its side of the pipe closes, which lets run_capture leave its read loop
  // and the join below return.
  if (const int pid = dialog_pid_.load(); pid > 0) kill(pid, SIGTERM);
  for (Job& j : jobs)
    if (j.thread.joinable()) j.thread.join();
}

// ---- screenshot ----

namespace {

constexpr uint32_t SHOT_NAMES = 10000;

fs::path shot_name(const fs::path& folder, uint32_t n) {
  return folder / fmt::format("Kelvrun{:04}.png", n);
}

// The number of a "Kelvrun{n:04}.png" name; none for any other name.
std::optional<uint32_t> shot_number(const fs::path& file) {
  const std::string name = file.filename().string();
  if (name.size() != 15 || !name.starts_with("Kelvrun") || !name.ends_with(".png"))
    return std::nullopt;
  return kelv_data::num::parse_u32(std::string_view(name).substr(7, 4), false);
}

std::string errno_text(int e) {
  return std::error_code(e, std::generic_category()).message();
}

// Writes all bytes to fd; false on an error (errno set).
bool write_all(int fd, std::span<const uint8_t> data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data = data.subspan(size_t(n));
  }
  return true;
}

// The PNG in a temporary file of the folder, then linked to the first free
// name from `file` on. The temporary file is removed either way.
std::expected<fs::path, std::string> write_new_file(const ScreenshotJob& job) {
  const std::vector<uint8_t> png = kelvview::png::encode_rgba(job.pixels, job.width, job.height);
  // Readable by others as the umask allows: a picture is opened in other programs.
  auto created = kelv_data::files::create_temporary(job.folder / "Kelvrun-shot");
  if (!created) return std::unexpected(std::move(created.error()));
  const int fd = created->fd;
  const std::string tmp = created->path.string();
  const bool written = write_all(fd, png);
  // Kept now because close may overwrite errno.
  const int write_errno = errno;
  if (::close(fd) != 0 || !written) {
    const int e = written ? errno : write_errno;
    ::unlink(tmp.c_str());
    return std::unexpected(errno_text(e));
  }
  std::expected<fs::path, std::string> result = std::unexpected(std::string("no free name"));
  const auto first = shot_number(job.file);
  if (!first) {
    if (::link(tmp.c_str(), job.file.c_str()) == 0)
      result = job.file;
    else
      result = std::unexpected(errno_text(errno));
  } else {
    // link fails with EEXIST rather than replace a file, so testing and taking a name are one
    // step. With job.file Kelvrun0007.png and both 0007 and 0008 taken, the picture lands in
    // Kelvrun0009.png. Any other error ends the search.
    for (uint32_t n = *first; n < SHOT_NAMES; ++n) {
      const fs::path name = shot_name(job.folder, n);
      if (::link(tmp.c_str(), name.c_str()) == 0) {
        result = name;
        break;
      }
      if (errno != EEXIST) {
        result = std::unexpected(errno_text(errno));
        break;
      }
    }
  }
  ::unlink(tmp.c_str());
  return result;
}

}  // namespace

std::optional<fs::path> next_screenshot_name(const fs::path& folder) {
  for (uint32_t n = 0; n < SHOT_NAMES; ++n) {
    const fs::path p = shot_name(folder, n);
    std::error_code ec;
    if (!fs::exists(p, ec) || ec) return p;
  }
  return std::nullopt;
}

std::expected<fs::path, std::string> save_screenshot(const ScreenshotJob& job) {
  std::error_code ec;
  fs::create_directories(job.folder, ec);
  std::expected<fs::path, std::string> r = ec ? std::unexpected(ec.message()) : write_new_file(job);
  if (r) {
    kelv_data::say::out("screenshot: {}", r->string());
    std::fflush(stdout);
  } else {
    kelv_data::say::err("screenshot: {}: {}", job.file.string(), r.error());
  }
  return r;
}

// ---- file-open dialog ----

std::vector<std::string> lap_dialog_argv(const DialogProgram& p) {
  return {p.program, "--file-selection", "--title=Choose a lap to compare",
          "--file-filter=Kelvrun laps (.ghl .krr .QDE) | *.ghl *.GHL *.krr *.KRR *.qde *.QDE"};
}

namespace {

// Runs argv without a shell and collects its standard output. Gives the exit
// status (the negated errno when the program could not be started).
int run_capture(const std::vector<std::string>& argv, std::string& out, std::atomic<int>* pid_out) {
  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of the child's program; the dup2 copy on its standard
  // output does not carry the flag and stays open.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return -errno;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (err != 0) {
    ::close(pipe_fds[0]);
    return -err;
  }
  if (pid_out) pid_out->store(pid);
  char buf[4096];
  // Reads to the end before waiting for the child, which would block on a full pipe and never
  // exit. The end is only seen because the parent has closed its own write end above.
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
    if (n > 0)
      out.append(buf, size_t(n));
    else if (n == 0 || errno != EINTR)
      break;
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (pid_out) pid_out->store(0);
  // A death by signal gives 128 plus the signal's number, so SIGTERM (15) gives 143. Negative
  // values are left to failed starts.
  return WIFEXITED(status) ? WEXITSTATUS(status)
                           : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

void choose_lap_file(Sender<std::optional<fs::path>> tx, const DialogProgram& p,
                     std::atomic<int>* pid, std::atomic<bool>* missing) {
  std::string out;
  const int status = run_capture(lap_dialog_argv(p), out, pid);
  if (status == -ENOENT || status == -EACCES) {
    kelv_data::say::err("no file dialog available: install zenity");
    if (missing) missing->store(true, std::memory_order_relaxed);
    tx.send(std::nullopt);
    return;
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // A cancel, a dialog killed by a signal and an empty answer all send none.
  if (status != 0 || out.empty()) {
    tx.send(std::nullopt);
    return;
  }
  tx.send(fs::path(out));
}

// ---- lap cutting ----

void compare_laps(Sender<LapResult> tx, CompareLapsJob job) {
  auto progress = job.progress;
  auto cancel = job.cancel;
  // Holds its own shared pointers to both values. Returning false asks the cut to stop; without a
  // cancel flag it goes on to the end.
  const kelv_sim::lap_compare::ProgressFn report = [progress, cancel](float f) {
    if (progress) progress->store(f, std::memory_order_relaxed);
    return !(cancel && cancel->load(std::memory_order_relaxed));
  };
  tx.send(kelv_sim::lap_compare::cut_laps(job.source, job.track, job.game_dir, report));
}

}  // namespace kelvrun::jobs
