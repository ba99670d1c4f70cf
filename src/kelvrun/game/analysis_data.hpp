#pragma once
// The lap analysis's state and the operations that change it: the chosen
// track, the two sides being compared, the candidate laps of the track, the
// re-simulation job of a race replay, the notice of the screen, and the ways
// a lap gets onto a side (a demo of the recordings list, a dropped or browsed
// file, the headless run's --compare).
//
// Everything here runs on the main thread. The one exception is the body of
// a re-simulation job: it runs on a thread of the Game's job registry, owns
// its inputs, and shares only a progress cell and a cancel flag (both
// relaxed atomics) with the main thread; its one result comes back over a
// channel that the Game's update polls once a frame on the analysis screen.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelv-sim/lap_compare.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/jobs.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::menu_modern::analysis_data {

namespace fs = std::filesystem;
using kelv_sim::lap_compare::CompareLap;
using kelv_sim::lap_compare::LapComparison;
using kelv_sim::lap_compare::LapKind;
using kelv_sim::lap_compare::LapSet;
using kelv_sim::lap_compare::LapSource;
using kelv_sim::lap_compare::SourceError;

/// How much of the start of a race replay is read to learn its header.
inline constexpr uint64_t PEEK_BYTES = 4096;
/// The fewest outline points a track needs to be compared on.
inline constexpr size_t MIN_OUTLINE = 8;
/// The least time between two accepted drops, s.
inline constexpr float DROP_GAP_S = 0.5f;

// The name of the first car whose number is id; empty when none is.
std::string car_name_of(std::span<const front::CarInfo> cars, uint32_t id);
// The player's name for a lap without a driver: the settings' name, else
// "Player".
std::string player_name(const front::Game& game);

// ---- files ----

// The entries of a folder whose extension equals `ext` ignoring ASCII case
// (a name that is only "." and the extension has none), sorted by path. A
// missing folder or a failed listing gives an empty list.
std::vector<fs::path> list_files(const std::optional<fs::path>& folder, std::string_view ext);
// The file's modification day as "{}-{:02}-{:02}" (UTC) and its seconds
// since 1970; ("", 0) when it cannot be read or lies at or before 1970.
std::pair<std::string, uint64_t> file_date(const fs::path& path);
// The day text of seconds since 1970 (the days-to-civil rule).
std::string civil_date(uint64_t seconds);

// ---- the model ----

// A recording cut into laps, with the track name it carries.
struct AnalysedRecording {
  LapSet set;
  std::string track;
};
using SharedRecording = std::shared_ptr<const AnalysedRecording>;

// Which lap of a recording goes on a side.
struct LapChoice {
  enum class Form : uint8_t { Car, Named };
  Form form = Form::Named;
  size_t car = 0;                       // Car: the car's index in the recording
  std::optional<std::string> car_text;  // Named
  std::optional<uint32_t> lap;          // both forms
  static LapChoice by_car(size_t car, std::optional<uint32_t> lap) {
    return {Form::Car, car, std::nullopt, lap};
  }
  static LapChoice named(std::optional<std::string> car, std::optional<uint32_t> lap) {
    return {Form::Named, 0, std::move(car), lap};
  }
};

struct AnalysisSide {
  fs::path path;
  CompareLap lap;
  std::string driver;  // the lap's driver, else the player's name
  std::string car;     // the lap's car, else the car table's name of its number
  std::string source;  // where the file comes from, one line
};

// The one message box of the screen.
struct AnalysisNotice {
  enum class Kind : uint8_t { OlderPhysics, NotUsable, WrongTrack, Failed, KeepCopy, CopyFailed };
  Kind kind = Kind::Failed;
  std::string file;  // the path's last component
  // OlderPhysics: the recorded and the replayed time (ms) and which total.
  std::optional<uint32_t> recorded, replayed;
  SourceError::Which which = SourceError::Which::RaceTime;
  bool damaged = false;  // NotUsable
  // WrongTrack: the file's track, the chosen track and the other side.
  std::string file_track, chosen_track;
  uint8_t other_side = 1;
  std::string text;         // Failed: the reason; CopyFailed: the error
  std::string folder_text;  // KeepCopy: where the file came from
  fs::path path;            // KeepCopy: the file
  std::string folder_name;  // KeepCopy, CopyFailed: "Ghosts", "Replays" or "Demos"

  static AnalysisNotice failed(std::string file, std::string text) {
    AnalysisNotice n;
    n.kind = Kind::Failed;
    n.file = std::move(file);
    n.text = std::move(text);
    return n;
  }
};

// Sets a cancel flag when it is dropped (move-only).
struct CancelOnDrop {
  std::shared_ptr<std::atomic<bool>> flag;
  CancelOnDrop() = default;
  explicit CancelOnDrop(std::shared_ptr<std::atomic<bool>> f) : flag(std::move(f)) {}
  CancelOnDrop(CancelOnDrop&& o) noexcept = default;
  CancelOnDrop& operator=(CancelOnDrop&& o) noexcept {
    if (this != &o) {
      cancel();
      flag = std::move(o.flag);
    }
    return *this;
  }
  CancelOnDrop(const CancelOnDrop&) = delete;
  CancelOnDrop& operator=(const CancelOnDrop&) = delete;
  ~CancelOnDrop() { cancel(); }
  void cancel() {
    if (flag) flag->store(true, std::memory_order_relaxed);
  }
};

// The re-simulation of one race replay on a worker. Dropping it cancels it.
struct ResimJob {
  LapChoice choice;
  jobs::Receiver<jobs::LapResult> results;
  fs::path path;
  std::shared_ptr<std::atomic<float>> progress;  // written by the worker, relaxed
  std::shared_ptr<std::atomic<bool>> cancel;     // set by the main thread, relaxed
  uint8_t side = 0;
  std::string track;  // the track name the replay's laps belong to
  CancelOnDrop drop;  // last: cancels when the job goes
};

// The job slot of the analysis: a copy of it is empty (a copied Game runs no
// job of its own); assigning over a running job drops (cancels) it.
struct JobSlot : std::optional<ResimJob> {
  JobSlot() = default;
  JobSlot(const JobSlot&) : std::optional<ResimJob>() {}
  JobSlot& operator=(const JobSlot&) {
    reset();
    return *this;
  }
  JobSlot(JobSlot&&) = default;
  JobSlot& operator=(JobSlot&&) = default;
};

// One candidate lap of the picker.
struct LapRow {
  std::optional<size_t> car;  // analysed: the car's index; none: a replay's header only
  fs::path path;
  std::string driver, car_text, date, stem;
  std::optional<uint32_t> lap_number;
  std::optional<float> lap_time;  // ms
  uint64_t file_time = 0;
  bool failed_before = false;
  LapKind kind = LapKind::Ghost;
};

// Paths as keys: equal when equal component by component.
struct PathLess {
  bool operator()(const fs::path& a, const fs::path& b) const { return a.compare(b) < 0; }
};

struct AnalysisData {
  std::optional<size_t> track;
  std::optional<size_t> cursor;  // the chart cursor (grid index)
  std::optional<size_t> picker;  // the picker's row cursor while open
  JobSlot job;
  std::vector<LapRow> rows;
  std::array<std::optional<AnalysisSide>, 2> sides;
  std::optional<LapComparison> comparison;
  std::optional<fs::path> pending_offer;
  std::optional<AnalysisNotice> notice;
  std::optional<float> progress_override;
  std::optional<std::chrono::steady_clock::time_point> last_drop;
  std::set<fs::path, PathLess> opened_outside, offer_answered;
  std::map<fs::path, SharedRecording, PathLess> analysed;
  std::map<fs::path, SourceError, PathLess> failed;
  uint8_t next_side = 0;
  size_t notice_button = 0;
  bool in_place = false;  // replays are re-simulated on the calling thread
  bool no_drop = false;   // the window takes no dropped files
  // The browse request, the open file dialog and the drop hover are the
  // Game's file_dialog_request, file_dialog_open and drop_highlight, which
  // the window shell reads and writes.
};

// The body of a re-simulation job (tests inject their own).
using ResimBody = std::function<void(jobs::Sender<jobs::LapResult>, jobs::CompareLapsJob)>;

// The track's outline when it has at least MIN_OUTLINE points.
const kelv_sim::race::TrackAnalysis* usable_outline(const front::Game& game,
                                                    std::optional<size_t> track);

// Sets the track, empties the sides and the comparison state, drops the job
// and gathers the track's laps.
void choose_track(front::Game& game, size_t track);
// Puts the chosen lap of a file on a side, analysing it first when needed; a
// race replay goes to a worker unless in_place is set.
void open_recording(front::Game& game, uint8_t side, const fs::path& path, const LapChoice& choice);
// Cuts a recording's laps on the calling thread and files the outcome.
std::expected<SharedRecording, AnalysisNotice> analyse_now(front::Game& game, const fs::path& path,
                                                           const LapSource& source);
// Puts the chosen lap of an analysed recording on a side.
void set_side(front::Game& game, uint8_t side, const fs::path& path,
              const AnalysedRecording& recording, const LapChoice& choice);
// The installed track a source names (replays by number, others by name).
std::optional<size_t> track_of_source(std::span<const front::TrackInfo> tracks,
                                      const LapSource& source);
// The track name a source carries (a replay's is its track's, when installed).
std::string track_text_of(std::span<const front::TrackInfo> tracks, const LapSource& source);
AnalysisSide make_side(const front::Game& game, const fs::path& path, const CompareLap& lap);
std::string source_text(const front::Game& game, const fs::path& path, LapKind kind);
// The notice for a file whose opening as a lap source failed.
AnalysisNotice lap_source(const fs::path& path, const SourceError& error);

// ---- the job ----

// Starts a job for a side (dropping a running one). The track must have a
// usable outline.
void start_job(front::Game& game, uint8_t side, const fs::path& path, const LapChoice& choice,
               LapSource source, const ResimBody& body = {});
// Once a frame on the analysis screen: takes the job's result when it came.
void poll_job(front::Game& game);

// ---- candidate laps ----

void gather_laps(front::Game& game);

// ---- ways in ----

// The recordings list's demo at `row` on sides A and B; true when both were
// set up.
bool select(front::Game& game, size_t row);
// The window's dropped file (refused on other screens, under a notice, with
// the dialog open, or within 0.5 s of the last accepted drop).
void on_dropped_file(front::Game& game, const fs::path& path);
void on_dropped_file(front::Game& game, const fs::path& path,
                     std::chrono::steady_clock::time_point now);
// A dropped or browsed file onto next_side.
void open_dropped_file(front::Game& game, const fs::path& path);

// The headless run's --compare A,B with its lap choices.
struct CompareRequest {
  fs::path a, b;
  LapChoice choice_a, choice_b;
};
std::expected<void, std::string> compare_from_args(front::Game& game,
                                                   const std::optional<CompareRequest>& request,
                                                   const std::optional<std::string>& overlay);

}  // namespace kelvrun::menu_modern::analysis_data
