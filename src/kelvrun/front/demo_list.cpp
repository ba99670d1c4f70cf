// The demo list of the recordings screen: the installed game's own demos and
// the player's, one information row each, and what choosing one does.

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <sys/stat.h>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelv-data/qde.hpp"
#include "kelv-data/say.hpp"
#include "kelv-data/text.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/race_setup.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvrun/menu_modern/replays_files.hpp"

namespace kelvrun::front {

namespace fs = std::filesystem;
using kelv_data::num::eq_ignore_ascii_case;

namespace {

using kelv_data::text::lower;

// The entry of dir whose name equals name ignoring ASCII case.
std::optional<fs::path> find_ignoring_case(const fs::path& dir, std::string_view name) {
  // With the error code, a folder that cannot be opened gives an empty range and so no result, not
  // an exception. If several names differ only in case, the first one the system lists wins.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (eq_ignore_ascii_case(e.path().filename().string(), name)) return e.path();
  return std::nullopt;
}

// The file's modification day in UTC, "{}-{:02}-{:02}"; none before 1970 or
// when the time cannot be read.
std::optional<std::string> file_date(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0 || st.st_mtime < 0) return std::nullopt;
  // Seconds are rounded down to whole days, without a time zone: 86399 still gives 1970-01-01, and
  // 86400 gives 1970-01-02.
  const std::chrono::sys_seconds t{std::chrono::seconds(st.st_mtime)};
  const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(t)};
  return fmt::format("{}-{:02}-{:02}", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
}

// Whether path lies inside dir, judged component by component.
bool inside(const fs::path& path, const fs::path& dir) {
  // Comparing components avoids the trap of a text prefix: "/g/Demos2/a.qde" starts with
  // "/g/Demos" but differs at the second name, so it is outside. Both paths are only normalized as
  // text; links are not resolved.
  const fs::path p = path.lexically_normal(), d = dir.lexically_normal();
  auto pi = p.begin();
  for (auto di = d.begin(); di != d.end(); ++di, ++pi) {
    if (di->empty()) continue;  // a trailing separator
    if (pi == p.end() || *pi != *di) return false;
  }
  return true;
}

}  // namespace

// Returns copies in list order, so the result stays valid when the list is scanned again; no match
// gives an empty vector.
std::vector<DemoEntry> matching_records(std::span<const DemoEntry> demos, std::string_view track) {
  std::vector<DemoEntry> out;
  for (const DemoEntry& d : demos)
    if (eq_ignore_ascii_case(d.qde.track, track)) out.push_back(d);
  return out;
}

// Rebuilds two parallel lists, demos and demo_rows, where one index means the same file in both.
// Files are gathered from both folders, reduced to one per name, sorted and then loaded one after
// the other.
void Game::scan_recordings() {
  recordings->demos.clear();
  recordings->demo_rows.clear();
  const std::optional<fs::path> shipped_dir = find_ignoring_case(installed->game_dir, "Demos");
  std::optional<fs::path> own_dir = recordings->demos_override;
  if (!own_dir) own_dir = hiscore::demos_dir(prefs->keep_data);

  std::vector<fs::path> files;
  // The installed folder goes first because a later file replaces an earlier one of the same name:
  // the player's alpha.qde takes the place of the installed Alpha.QDE.
  for (const auto& dir : {shipped_dir, own_dir}) {
    if (!dir) continue;
    std::error_code ec;
    std::vector<fs::path> here;
    for (const auto& e : fs::directory_iterator(*dir, ec)) {
      const std::string ext = e.path().extension().string();
      if (ext.size() == 4 && eq_ignore_ascii_case(ext, ".QDE")) here.push_back(e.path());
    }
    // Directory order is unspecified, and the last of two equal names wins below. Sorting makes
    // that choice repeatable.
    std::sort(here.begin(), here.end());  // a fixed order within one folder
    for (const fs::path& p : here) {
      const std::string stem = p.stem().string();
      // Keeps names unique ignoring case, which the search by recording_focus at the end depends
      // on to find the right entry.
      std::erase_if(
          files, [&](const fs::path& f) { return eq_ignore_ascii_case(f.stem().string(), stem); });
      files.push_back(p);
    }
  }
  std::stable_sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return lower(a.stem().string()) < lower(b.stem().string());
  });

  const auto records_dir = headless->hiscores_override ? headless->hiscores_override
                                                       : hiscore::hiscores_dir(prefs->keep_data);
  // One demo in memory at a time: each is read whole for its figures, then
  // only its header stays in the list.
  for (const fs::path& p : files) {
    auto qde = kelv_data::qde::Qde::load(p);
    // An unreadable file is reported and gets an entry in neither list, so their indexes keep
    // matching.
    if (!qde) {
      kelv_data::say::err("replay {}: {}", p.string(), qde.error());
      continue;
    }
    DemoRow row;
    const auto track =
        std::find_if(installed->tracks.begin(), installed->tracks.end(),
                     [&](const TrackInfo& t) { return eq_ignore_ascii_case(t.name, qde->track); });
    // A demo for a track that is not installed is still listed, but its statistics and record stay
    // as a new DemoRow has them.
    if (track != installed->tracks.end()) {
      if (track->shape) row.stats = kelv_sim::demo_stats::DemoStats::compute(*qde, *track->shape);
      const hiscore::TrackRecords rec =
          hiscore::load_track_records(records_dir, track->name, qde->laps);
      // A stored lap time of 0 counts as no record.
      row.has_record = rec.lap && rec.lap->lap_ms != 0;
      row.record_ms = row.has_record ? rec.lap->lap_ms : 0;
    }
    row.date = file_date(p);
    // delete_demo relies on this flag to refuse the installed game's files.
    row.shipped = shipped_dir && inside(p, *shipped_dir);
    row.own = menu_modern::replays::own_recording(p);
    recordings->demo_rows.push_back(std::move(row));
    const float duration = qde->duration_s();
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity. The statistics and the duration are therefore taken before this point.
    std::vector<kelv_data::qde::QdeRecord>().swap(qde->records);
    recordings->demos.push_back({p, std::move(*qde), duration});
  }
  cursor = 0;
  // Puts the cursor back on the demo chosen last. recording_focus holds a lower-case name without
  // extension, as select_recording stores it; if that file is gone the cursor stays at 0.
  if (recordings->recording_focus)
    for (size_t i = 0; i < recordings->demos.size(); ++i)
      if (lower(recordings->demos[i].path.stem().string()) == *recordings->recording_focus) {
        cursor = i;
        break;
      }
}

// Returns the sound to play. Everything that can fail comes first, so on an error the screen, the
// focus and the stored recordings are unchanged; an unknown track or a failed load also leaves a
// notice for the player.
uint32_t Game::select_recording() {
  if (cursor >= recordings->demos.size()) return sound::SELECT_ERROR;
  const DemoEntry& d = recordings->demos[cursor];
  const auto t = track_index(d.qde.track);
  if (!t) {
    recordings->replays_notice = t.error();
    return sound::SELECT_ERROR;
  }
  // The list keeps headers only: the chosen demo is read again, whole.
  auto copy = kelv_data::qde::Qde::load(d.path);
  if (!copy) {
    kelv_data::say::err("replay {}: {}", d.path.string(), copy.error());
    recordings->replays_notice = copy.error();
    return sound::SELECT_ERROR;
  }
  recordings->recording_focus = lower(d.path.stem().string());
  // A non-zero demo_action hands the recording to the road and goes straight to loading. Zero
  // makes it the ghost to race against, so the player must still pass the car screen.
  if (recordings->demo_action != 0) {
    road->pending_recording = std::move(*copy);
    change_screen(Screen::Loading);
  } else {
    road->ghost_recording = std::move(*copy);
    kind = GameKind::Ghostmode;
    change_screen(Screen::Car);
  }
  return sound::SELECT;
}

void Game::delete_demo(size_t index) {
  if (index >= recordings->demos.size()) return;
  // The installed game's own demos are never deleted.
  if (index < recordings->demo_rows.size() && recordings->demo_rows[index].shipped) return;
  // Without keep_data the disk is left alone and the demo only disappears from the list until the
  // next scan.
  if (prefs->keep_data) {
    std::error_code ec;
    fs::remove(recordings->demos[index].path, ec);
  }
  // Both lists lose the same index, or every later row would describe the wrong demo.
  recordings->demos.erase(recordings->demos.begin() + std::ptrdiff_t(index));
  if (index < recordings->demo_rows.size())
    recordings->demo_rows.erase(recordings->demo_rows.begin() + std::ptrdiff_t(index));
  // Deleting the last of five with the cursor on 4 moves it to 3. The empty case is split off
  // because size() - 1 would wrap round to a huge number.
  cursor = std::min(cursor, recordings->demos.empty() ? 0 : recordings->demos.size() - 1);
  if (recordings->demos.empty()) recordings->recordings_column = 0;
}

}  // namespace kelvrun::front
