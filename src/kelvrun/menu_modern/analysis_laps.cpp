// The candidate laps of the chosen track: every analysed recording's best lap
// per car, and a header-only row for each replay of the track not yet
// re-simulated. Ghosts and listed demos of the track are analysed on the way.

#include <algorithm>
#include <compare>
#include <limits>
#include <variant>

#include "kelv-data/num.hpp"
#include "kelv-data/text.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_setup.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvrun/menu_modern/replays_files.hpp"

namespace kelvrun::menu_modern::analysis_data {

using kelv_data::num::eq_ignore_ascii_case;
namespace lc = kelv_sim::lap_compare;

namespace {

int kind_rank(LapKind k) {
  switch (k) {
    case LapKind::Ghost:
      return 0;
    case LapKind::Demo:
      return 1;
    case LapKind::Replay:
      return 2;
  }
  return 3;
}

bool row_before(const LapRow& a, const LapRow& b) {
  const int ka = kind_rank(a.kind), kb = kind_rank(b.kind);
  if (ka != kb) return ka < kb;
  if (a.kind != LapKind::Replay) {
    constexpr float MISSING = std::numeric_limits<float>::max();
    return std::strong_order(a.lap_time.value_or(MISSING), b.lap_time.value_or(MISSING)) < 0;
  }
  if (a.file_time != b.file_time) return a.file_time > b.file_time;
  if (const int c = a.path.compare(b.path); c != 0) return c < 0;
  if (a.car.has_value() != b.car.has_value()) return !a.car.has_value();
  return a.car.value_or(0) < b.car.value_or(0);
}

}  // namespace

void gather_laps(front::Game& game) {
  AnalysisData& a = *game.analysis;
  if (!a.track || *a.track >= game.installed->tracks.size()) return;
  const front::TrackInfo& t = game.installed->tracks[*a.track];
  const std::string player = player_name(game);

  // 1. Ghosts of the track, read and analysed once per run.
  for (const fs::path& p : list_files(hiscore::ghosts_dir(game.prefs->keep_data), "ghl")) {
    if (a.analysed.contains(p) || a.failed.contains(p)) continue;
    auto bytes = replays::read_limited(p, replays::MAX_BYTES);
    if (!bytes) continue;
    auto source = lc::load_lap_source(*bytes);
    if (!source) continue;
    if (track_of_source(game.installed->tracks, *source) != a.track) continue;
    (void)analyse_now(game, p, *source);
  }
  // 2. The listed demos of the track.
  for (const front::DemoEntry& d : game.recordings->demos) {
    if (!eq_ignore_ascii_case(d.qde.track, t.name)) continue;
    if (a.analysed.contains(d.path) || a.failed.contains(d.path)) continue;
    // The list keeps the demo's header only: the whole demo is read again.
    auto demo = kelv_data::qde::Qde::load(d.path);
    if (!demo) continue;
    const LapSource source = std::make_unique<kelv_data::qde::Qde>(std::move(*demo));
    (void)analyse_now(game, d.path, source);
  }
  // 3-4. Each analysed recording of the track: each car's best lap.
  std::vector<LapRow> rows;
  for (const auto& [path, rec] : a.analysed) {  // in path order
    if (!eq_ignore_ascii_case(rec->track, t.name)) continue;
    const auto [date, seconds] = file_date(path);
    std::vector<size_t> cars;
    for (const CompareLap& l : rec->set.laps)
      if (cars.empty() || cars.back() != l.index) cars.push_back(l.index);
    for (size_t car : cars) {
      const CompareLap* best = lc::best_lap(rec->set, car);
      if (!best) continue;
      LapRow r;
      r.car = car;
      r.path = path;
      r.driver = best->driver.empty() ? player : best->driver;
      r.car_text = best->car;
      if (r.car_text.empty() && best->car_number)
        r.car_text = car_name_of(game.installed->cars, *best->car_number);
      r.date = date;
      r.stem = replays::file_stem(path);
      r.lap_number = best->lap_number;
      r.lap_time = best->lap_time;
      r.file_time = seconds;
      r.kind = rec->set.kind;
      rows.push_back(std::move(r));
    }
  }
  // 5. Replays of the track not yet re-simulated, from their headers.
  const std::string prefix = replays::name_prefix(t.name);
  for (const fs::path& p : list_files(hiscore::replays_dir(game.prefs->keep_data), "krr")) {
    if (a.analysed.contains(p)) continue;
    if (!kelv_data::text::lower(replays::file_name(p)).starts_with(prefix)) continue;
    auto head = replays::read_head(p, PEEK_BYTES);
    if (!head) continue;
    auto header = kelv_sim::replay::Replay::parse(*head);
    if (!header || header->track != t.number) continue;
    const auto [date, seconds] = file_date(p);
    LapRow r;
    r.path = p;
    r.driver = header->driver.empty() ? player : header->driver;
    r.car_text = header->car_name;
    r.date = date;
    r.stem = replays::file_stem(p);
    if (header->best_lap && *header->best_lap != 0) r.lap_time = float(*header->best_lap);
    r.file_time = seconds;
    r.failed_before = a.failed.contains(p);
    r.kind = LapKind::Replay;
    rows.push_back(std::move(r));
  }
  std::stable_sort(rows.begin(), rows.end(), row_before);
  a.rows = std::move(rows);
}

}  // namespace kelvrun::menu_modern::analysis_data
