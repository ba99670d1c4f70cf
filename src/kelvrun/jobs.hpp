#pragma once
// Background jobs: work that must not stall the frame loop (writing a
// screenshot, the file-open dialog, cutting the laps of a recording, and the
// scene and race loads of the front end).
//
// The pattern: the owner makes a Channel, moves the sending end into the job
// and starts it in the JobRegistry; once a frame it asks the receiving end
// without waiting (nothing yet, the value, or the sender gone when the job
// ended without sending). A job sends at most one value.
//
// Threads: every job runs on a joinable thread of the registry, never a
// detached one. The registry belongs to the window shell; at exit it cancels
// what can be cancelled (the flags it was given, a running dialog process)
// and joins every thread, so a screenshot being written completes and no job
// outlives the objects it reads. Nothing here runs in static destruction.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kelv-sim/lap_compare.hpp"

namespace kelvrun::jobs {

// ---- channel ----

template <typename T>
struct ChannelState {
  std::mutex mutex;
  std::deque<T> values;
  bool sender_gone = false;
};

// What a poll of the receiving end finds.
enum class Poll : uint8_t { Empty, Value, Gone };

// The sending end: sends values; dropping it marks the sender gone.
template <typename T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<ChannelState<T>> s) : s_(std::move(s)) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&& o) noexcept {
    close();
    s_ = std::move(o.s_);
    return *this;
  }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() { close(); }

  void send(T value) {
    if (!s_) return;
    std::lock_guard lock(s_->mutex);
    s_->values.push_back(std::move(value));
  }

 private:
  void close() {
    if (!s_) return;
    std::lock_guard lock(s_->mutex);
    s_->sender_gone = true;
    s_.reset();
  }
  std::shared_ptr<ChannelState<T>> s_;
};

// The receiving end. poll never waits.
template <typename T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<ChannelState<T>> s) : s_(std::move(s)) {}

  // Value: `out` holds it. Gone: the sender ended without (more) values.
  Poll poll(std::optional<T>& out) {
    std::lock_guard lock(s_->mutex);
    if (!s_->values.empty()) {
      out.emplace(std::move(s_->values.front()));
      s_->values.pop_front();
      return Poll::Value;
    }
    return s_->sender_gone ? Poll::Gone : Poll::Empty;
  }

  // As poll; with `wait` it waits (in 2 ms sleeps) while the channel is empty.
  Poll poll(std::optional<T>& out, bool wait) {
    for (;;) {
      const Poll p = poll(out);
      if (p != Poll::Empty || !wait) return p;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

 private:
  std::shared_ptr<ChannelState<T>> s_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto s = std::make_shared<ChannelState<T>>();
  return {Sender<T>(s), Receiver<T>(s)};
}

// ---- registry ----

class JobRegistry {
 public:
  JobRegistry() = default;
  JobRegistry(const JobRegistry&) = delete;
  JobRegistry& operator=(const JobRegistry&) = delete;
  // shutdown().
  ~JobRegistry();

  // Starts body on a new thread. A cancel flag, when given, is set at
  // shutdown. A failure to start a thread ends the program with a message.
  void start(std::function<void()> body, std::shared_ptr<std::atomic<bool>> cancel = nullptr);

  // Joins the threads whose bodies have returned; call once a frame.
  void reap();
  // The number of jobs not yet joined.
  size_t running();

  // Sets every cancel flag, ends a running dialog process, joins every thread.
  // Later starts run nothing.
  void shutdown();

  // The dialog process a job waits for (0 when none), ended by shutdown.
  std::atomic<int>& dialog_pid() { return dialog_pid_; }

 private:
  struct Job {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
    std::shared_ptr<std::atomic<bool>> cancel;
  };
  std::mutex mutex_;
  std::vector<Job> jobs_;
  bool closed_ = false;
  std::atomic<int> dialog_pid_{0};
};

// ---- screenshot ----

// The first "Kelvrun{n:04}.png" (n = 0 .. 9999) in the folder that does not
// exist (a failed existence query counts as free); none when all are taken.
std::optional<std::filesystem::path> next_screenshot_name(const std::filesystem::path& folder);

struct ScreenshotJob {
  std::filesystem::path folder;
  std::filesystem::path file;   // the name chosen when the frame was taken
  std::vector<uint8_t> pixels;  // RGBA8, rows top to bottom
  uint32_t width = 0, height = 0;
};

// Creates the folder, writes the PNG and prints "screenshot: {path}" on
// standard output, or "screenshot: {path}: {error}" on standard error. The
// file is written to a temporary file and linked to its name, so an existing
// file is never replaced: a name taken meanwhile moves on to the next free
// number. Gives the path written, or the error.
std::expected<std::filesystem::path, std::string> save_screenshot(const ScreenshotJob& job);

// ---- file-open dialog ----

// How the lap file dialog is run: the dialog program (zenity) and where to
// look for it. Tests give a stand-in program.
struct DialogProgram {
  std::string program = "zenity";
};

// The dialog's fixed command line: a file selection titled "Choose a lap to
// compare" with the one filter "Kelvrun laps (.ghl .krr .QDE)".
std::vector<std::string> lap_dialog_argv(const DialogProgram& p);

// Runs the dialog (no shell) and sends the chosen path, or none when the
// player cancels. Without the program it prints "no file dialog available:
// install zenity" on standard error and sends none. `pid` is set while the
// process runs (see JobRegistry::dialog_pid). `missing`, when given, is set
// (relaxed) when the program is missing, so the caller can tell the player.
void choose_lap_file(Sender<std::optional<std::filesystem::path>> tx, const DialogProgram& p,
                     std::atomic<int>* pid, std::atomic<bool>* missing = nullptr);

// ---- lap cutting ----

struct CompareLapsJob {
  kelv_sim::lap_compare::LapSource source;
  kelv_sim::race::TrackAnalysis track;
  std::filesystem::path game_dir;
  std::shared_ptr<std::atomic<float>> progress;  // 0..1, read by the screen
  std::shared_ptr<std::atomic<bool>> cancel;     // set by the screen to stop
};

using LapResult = kelv_sim::lap_compare::SourceResult<kelv_sim::lap_compare::LapSet>;

// Cuts the source's laps, storing each reported fraction in the progress
// value and going on while the cancel flag is clear; sends the result.
void compare_laps(Sender<LapResult> tx, CompareLapsJob job);

}  // namespace kelvrun::jobs
