// The ways into the lap analysis: a demo of the recordings list, a dropped or
// browsed file, and the headless run's --compare.

#include <algorithm>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelv-data/text.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/pointing.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_setup.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvrun/menu_modern/replays.hpp"
#include "kelvrun/menu_modern/replays_files.hpp"
#include "kelvrun/paths.hpp"

namespace kelvrun::menu_modern::analysis_data {

using kelv_data::num::eq_ignore_ascii_case;
namespace lc = kelv_sim::lap_compare;

namespace {

// Holds a value in every case: when the path cannot be resolved it comes back as given, so callers
// may dereference the result directly.
std::optional<fs::path> canonical_or_same(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? p : c;
}

// The player's and the program's folders of recordings, those that exist.
std::vector<fs::path> own_folders(const front::Game& game) {
  std::vector<fs::path> out;
  for (const auto& d :
       {hiscore::ghosts_dir(game.prefs->keep_data), hiscore::replays_dir(game.prefs->keep_data),
        hiscore::demos_dir(game.prefs->keep_data), game.recordings->demos_override})
    if (d) out.push_back(*d);
  std::error_code ec;
  // With the error code given, a game folder that cannot be opened yields an empty range, and the
  // folders found so far are still returned.
  for (const auto& e : fs::directory_iterator(game.installed->game_dir, ec))
    if (eq_ignore_ascii_case(e.path().filename().string(), "Demos")) out.push_back(e.path());
  return out;
}

// Compares the file's direct parent with each folder, so a file in a subfolder of one counts as
// outside. Both are resolved first, which lets a relative path or a link match the folder it leads
// to. A bare file name has no parent and counts as outside.
bool in_own_folder(const front::Game& game, const fs::path& path) {
  if (!path.has_parent_path()) return false;
  const fs::path folder = *canonical_or_same(path.parent_path());
  for (const fs::path& own : own_folders(game)) {
    std::error_code ec;
    if (!fs::exists(own, ec)) continue;
    if (canonical_or_same(own)->compare(folder) == 0) return true;
  }
  return false;
}

}  // namespace

// Fills both sides from one row of the recordings list. Side A takes the best lap of the demo's
// player, or the best of the whole demo. Side B tries the player's own ghost, the track's fastest
// ghost, then another lap of the demo. False means that no lap was found for side A.
bool select(front::Game& game, size_t row) {
  if (!replays::can_analyse(game, row)) return false;
  // The file and its track: the list may be built again on the way.
  const fs::path path = game.recordings->demos[row].path;
  std::optional<size_t> track;
  for (size_t i = 0; i < game.installed->tracks.size(); ++i)
    if (eq_ignore_ascii_case(game.installed->tracks[i].name,
                             game.recordings->demos[row].qde.track)) {
      track = i;
      break;
    }
  if (!track) return false;
  // Also analyses the listed demos of the track, which is why the demo is then looked up in
  // a.analysed. It is absent there if it could not be loaded or cut.
  choose_track(game, *track);
  AnalysisData& a = *game.analysis;
  const auto it = a.analysed.find(path);
  if (it == a.analysed.end()) return false;
  // lap_a and set point into this recording, so the shared pointer must outlive the open_recording
  // calls below.
  const SharedRecording rec = it->second;
  const LapSet& set = rec->set;
  const CompareLap* lap_a = lc::best_lap(set, set.player);
  if (!lap_a) lap_a = lc::best_lap(set, std::nullopt);
  if (!lap_a) return false;
  a.sides[0] = make_side(game, path, *lap_a);

  // Side B: the player's own ghost of this track and car.
  std::optional<uint32_t> car_number = lap_a->car_number;
  // A lap without a car number is matched by car name instead, using the text make_side settled on
  // for side A.
  if (!car_number)
    for (const front::CarInfo& c : game.installed->cars)
      if (eq_ignore_ascii_case(c.name, a.sides[0]->car)) {
        car_number = c.number;
        break;
      }
  bool b_done = false;
  if (car_number)
    if (auto ghost = hiscore::ghost_file(game.prefs->keep_data, game.installed->tracks[*track].name,
                                         *car_number);
        ghost && a.analysed.contains(*ghost)) {
      open_recording(game, 1, *ghost, LapChoice::named(std::nullopt, std::nullopt));
      // open_recording reports trouble through a notice, so whether side B was filled is the real
      // test of success.
      b_done = a.sides[1].has_value();
    }
  // The fastest ghost of the track.
  if (!b_done)
    for (const LapRow& r : a.rows)
      if (r.kind == LapKind::Ghost) {
        open_recording(game, 1, r.path, LapChoice::named(std::nullopt, std::nullopt));
        b_done = a.sides[1].has_value();
        break;
      }
  // Another lap of the same demo.
  if (!b_done) {
    const CompareLap* lap_b =
        lc::best_lap_where(set, [&](const CompareLap& l) { return l.index != lap_a->index; });
    // No other car has a lap, so the same car's other laps are tried. If lap 2 of three is on side
    // A, this takes the better of 1 and 3. With a single lap, both sides show it.
    if (!lap_b)
      lap_b = lc::best_lap_where(set, [&](const CompareLap& l) {
        return l.index == lap_a->index && l.lap_number != lap_a->lap_number;
      });
    if (!lap_b) lap_b = lap_a;
    // The lap is already picked, so the side is set directly, and the cursor and comparison are
    // renewed here as set_side would do.
    a.sides[1] = make_side(game, path, *lap_b);
    a.cursor.reset();
    if (const auto* outline = usable_outline(game, a.track))
      a.comparison = lc::compare_laps(a.sides[0]->lap, a.sides[1]->lap, *outline);
    else
      a.comparison.reset();
  }
  game.recordings->recording_focus = kelv_data::text::lower(replays::file_stem(path));
  return true;
}

void on_dropped_file(front::Game& game, const fs::path& path) {
  on_dropped_file(game, path, std::chrono::steady_clock::now());
}

// Takes the time as a parameter so the gap between drops can be measured against a given clock
// value. The highlight is cleared even when the drop is then ignored.
void on_dropped_file(front::Game& game, const fs::path& path,
                     std::chrono::steady_clock::time_point now) {
  AnalysisData& a = *game.analysis;
  game.pointing->drop_highlight = false;
  if (game.screen != Screen::Analysis || a.notice || game.pointing->file_dialog_open) return;
  if (a.last_drop) {
    const auto gap = std::chrono::duration_cast<std::chrono::nanoseconds>(now - *a.last_drop);
    // The gap is measured from the last accepted drop. An ignored one does not move last_drop, so
    // a quick series of drops cannot extend the wait.
    if (float(double(gap.count()) / 1e9) < DROP_GAP_S) return;
  }
  a.last_drop = now;
  open_dropped_file(game, path);
}

// Opens the file on the side named by next_side with no car or lap asked for. The outside mark and
// the pending offer must be set before open_recording, because set_side reads both: one for the
// source text, the other for the keep-a-copy notice.
void open_dropped_file(front::Game& game, const fs::path& path) {
  AnalysisData& a = *game.analysis;
  a.picker.reset();
  game.pointing->drop_highlight = false;
  if (!in_own_folder(game, path)) {
    a.opened_outside.insert(path);
    // An offer already answered for this path is not made again.
    if (a.offer_answered.contains(path))
      a.pending_offer.reset();
    else
      a.pending_offer = path;
  } else {
    a.pending_offer.reset();
  }
  open_recording(game, a.next_side, path, LapChoice::named(std::nullopt, std::nullopt));
  // Sounds for a keep-a-copy offer as well as for an error, as both arrive as a notice.
  if (a.notice) game.menu_sounds.push_back({0, front::sound::REQUESTER});
}

std::expected<void, std::string> compare_from_args(front::Game& game,
                                                   const std::optional<CompareRequest>& request,
                                                   const std::optional<std::string>& overlay) {
  AnalysisData& a = *game.analysis;
  // Makes open_recording analyse a replay at once instead of starting a job, so its laps are on
  // the sides when this function returns.
  a.in_place = true;
  if (game.recordings->demos.empty()) game.scan_recordings();
  if (!request) {
    if (!select(game, 0))
      return std::unexpected(std::string(
          "--shot analysis: the first recording of the Ghost screen has no lap to compare (give "
          "--compare A,B)"));
  } else {
    // File A is loaded here only to learn its track, which must be chosen before either side is
    // opened, since choose_track clears both sides. A failure inside open_recording becomes a
    // notice, not an error returned from here.
    auto bytes = replays::read_limited(request->a, replays::MAX_BYTES);
    if (!bytes) return std::unexpected(fmt::format("{}: {}", request->a.string(), bytes.error()));
    auto source = lc::load_lap_source(*bytes);
    if (!source)
      return std::unexpected(
          fmt::format("{}: {}", request->a.string(), lc::describe_source_error(source.error())));
    const auto track = track_of_source(game.installed->tracks, *source);
    if (!track)
      return std::unexpected(fmt::format("{}: the track {} is not installed", request->a.string(),
                                         track_text_of(game.installed->tracks, *source)));
    choose_track(game, *track);
    open_recording(game, 0, request->a, request->choice_a);
    a.next_side = 1;
    open_recording(game, 1, request->b, request->choice_b);
    a.next_side = 0;
  }
  // Overlays are applied after the laps are in place, because choose_track resets the highlight,
  // the notice and the progress value.
  if (overlay == "drop") {
    game.pointing->drop_highlight = true;
  } else if (overlay == "keep") {
    if (!a.sides[1])
      return std::unexpected(std::string("--analysis-overlay keep needs a lap on side B"));
    AnalysisSide& b = *a.sides[1];
    a.opened_outside.insert(b.path);
    // The text was built before the path was marked as outside, so it is made again to show the
    // folder.
    b.source = source_text(game, b.path, b.lap.kind);
    AnalysisNotice n;
    n.kind = AnalysisNotice::Kind::KeepCopy;
    n.file = replays::file_name(b.path);
    n.folder_text = b.path.has_parent_path() ? paths::display_path(b.path.parent_path()) : "";
    n.path = b.path;
    n.folder_name = b.lap.kind == LapKind::Ghost    ? "Ghosts"
                    : b.lap.kind == LapKind::Replay ? "Replays"
                                                    : "Demos";
    a.notice = std::move(n);
    a.notice_button = 0;
  } else if (overlay == "working") {
    a.progress_override = 0.42f;
  }
  return {};
}

}  // namespace kelvrun::menu_modern::analysis_data
