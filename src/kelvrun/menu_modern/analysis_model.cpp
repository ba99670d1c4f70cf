// The lap analysis model: choosing the track, opening a recording onto a
// side, analysing at once, and putting a chosen lap on a side.

#include <variant>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/pointing.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvrun/menu_modern/replays_files.hpp"
#include "kelvrun/paths.hpp"

namespace kelvrun::menu_modern::analysis_data {

using kelv_data::num::eq_ignore_ascii_case;
namespace lc = kelv_sim::lap_compare;

// Gives the name shown for laps that carry no driver of their own; make_side and gather_laps both
// fall back to it. An empty setting yields "Player", so the result is never empty.
std::string player_name(const front::Game& game) {
  return game.prefs->settings.player_name.empty() ? std::string("Player")
                                                  : game.prefs->settings.player_name;
}

// Returns a borrowed pointer into the installed track list, so it lasts no longer than that list.
// Null stands for several cases at once: no track chosen, an index past the end, no shape, or
// fewer than MIN_OUTLINE outline points. Callers test for null before they cut or compare laps.
const kelv_sim::race::TrackAnalysis* usable_outline(const front::Game& game,
                                                    std::optional<size_t> track) {
  if (!track || *track >= game.installed->tracks.size()) return nullptr;
  const auto& shape = game.installed->tracks[*track].shape;
  if (!shape || shape->outline.size() < MIN_OUTLINE) return nullptr;
  return &*shape;
}

// Moves the analysis to another track by dropping whatever belonged to the former one: sides,
// cursor, comparison, notices and any running job. The analysed and failed maps are kept, since
// they are keyed by file, so coming back to a track does not repeat the work.
void choose_track(front::Game& game, size_t track) {
  AnalysisData& a = *game.analysis;
  a.track = track;
  a.sides = {};
  a.cursor.reset();
  a.picker.reset();
  a.comparison.reset();
  a.notice.reset();
  a.pending_offer.reset();
  a.progress_override.reset();
  game.pointing->drop_highlight = false;
  a.next_side = 0;
  a.job.reset();  // cancels it
  // Has to come last: gather_laps reads the new a.track, and analyse_now cuts laps against that
  // track's outline.
  gather_laps(game);
}

// Finds the first installed track that fits the recording. A replay is matched by track number, a
// ghost by its label and a demo by its track name, the last two ignoring ASCII case.
std::optional<size_t> track_of_source(std::span<const front::TrackInfo> tracks,
                                      const LapSource& source) {
  for (size_t i = 0; i < tracks.size(); ++i) {
    const front::TrackInfo& t = tracks[i];
    const bool match = std::visit(
        [&](const auto& s) -> bool {
          using T = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<T, kelv_sim::replay::Replay>) {
            return t.number == s.track;
          } else if constexpr (std::is_same_v<T, kelv_sim::ghost::Ghost>) {
            return eq_ignore_ascii_case(t.name, s.label);
          } else {
            // The demo alternative is held by pointer, so a null one is tested first and matches
            // no track.
            return s && eq_ignore_ascii_case(t.name, s->track);
          }
        },
        source);
    if (match) return i;
  }
  return std::nullopt;
}

// Prefers the installed track's own name, because analyse_now stores this text and gather_laps
// later compares it with that name. For a track that is not installed it uses what the recording
// says, such as "track 7" for a replay.
std::string track_text_of(std::span<const front::TrackInfo> tracks, const LapSource& source) {
  if (auto i = track_of_source(tracks, source)) return tracks[*i].name;
  return std::visit(
      [](const auto& s) -> std::string {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, kelv_sim::replay::Replay>) {
          return fmt::format("track {}", s.track);
        } else if constexpr (std::is_same_v<T, kelv_sim::ghost::Ghost>) {
          return s.label;
        } else {
          return s ? s->track : std::string();
        }
      },
      source);
}

// The outside test comes before the kind, so a file in opened_outside shows its shortened folder
// even when it is a demo. Since the text depends on that set, it must be built again if the path
// is added later.
std::string source_text(const front::Game& game, const fs::path& path, LapKind kind) {
  if (game.analysis->opened_outside.contains(path))
    return upper("FROM " + paths::shorten(paths::display_path(path.parent_path()), 20));
  const std::string date = file_date(path).first;
  if (kind == LapKind::Demo) return fmt::format("{} \xC2\xB7 {}", replays::file_stem(path), date);
  return date;
}

// Fills in what a lap may lack: an empty driver becomes the player's name, and an empty car text
// is looked up from the car number if there is one.
AnalysisSide make_side(const front::Game& game, const fs::path& path, const CompareLap& lap) {
  AnalysisSide s;
  s.path = path;
  s.lap = lap;
  s.driver = lap.driver.empty() ? player_name(game) : lap.driver;
  s.car = lap.car;
  if (s.car.empty() && lap.car_number) s.car = car_name_of(game.installed->cars, *lap.car_number);
  s.source = source_text(game, path, lap.kind);
  return s;
}

// Cuts the recording into laps with the outline of the chosen track, not of a track looked up from
// the source, so the caller must first make sure the two agree. The outcome is remembered by path,
// in a.analysed or a.failed, which lets gather_laps and open_recording skip a second attempt.
std::expected<SharedRecording, AnalysisNotice> analyse_now(front::Game& game, const fs::path& path,
                                                           const LapSource& source) {
  AnalysisData& a = *game.analysis;
  // Starts out as the error and is replaced only when there is a usable outline, so a missing
  // outline takes the same failure path as a failed cut.
  lc::SourceResult<LapSet> cut =
      std::unexpected(SourceError::not_rebuilt("the track is not installed"));
  if (const auto* outline = usable_outline(game, a.track))
    cut = lc::cut_laps(source, *outline, game.installed->game_dir, [](float) { return true; });
  if (!cut) {
    a.failed.insert_or_assign(path, cut.error());
    return std::unexpected(lap_source(path, cut.error()));
  }
  auto rec = std::make_shared<const AnalysedRecording>(
      AnalysedRecording{std::move(*cut), track_text_of(game.installed->tracks, source)});
  a.analysed.insert_or_assign(path, rec);
  return rec;
}

// Puts one lap of an analysed recording on a side and brings the comparison up to date. When the
// choice matches no lap, only the notice changes and the side keeps its former lap.
void set_side(front::Game& game, uint8_t side, const fs::path& path,
              const AnalysedRecording& recording, const LapChoice& choice) {
  AnalysisData& a = *game.analysis;
  const LapSet& set = recording.set;
  const CompareLap* lap = nullptr;
  // This form names a car by its index in the recording. Without a lap number the car's best lap
  // wins; with one, only laps of that number are candidates.
  if (choice.form == LapChoice::Form::Car) {
    lap = lc::best_lap_where(set, [&](const CompareLap& l) {
      return l.index == choice.car && (!choice.lap || l.lap_number == choice.lap);
    });
  } else {
    std::optional<std::string_view> car;
    if (choice.car_text) car = *choice.car_text;
    lap = lc::pick_lap(set, car, choice.lap,
                       [&](uint32_t n) { return car_name_of(game.installed->cars, n); });
  }
  if (!lap) {
    a.notice = AnalysisNotice::failed(replays::file_name(path), "no such car or lap in it");
    return;
  }
  a.sides[side ? 1 : 0] = make_side(game, path, *lap);
  a.cursor.reset();
  const auto* outline = usable_outline(game, a.track);
  // A comparison needs both sides and an outline. Otherwise the old one is dropped, as it would
  // describe a lap no longer shown.
  if (outline && a.sides[0] && a.sides[1])
    a.comparison = lc::compare_laps(a.sides[0]->lap, a.sides[1]->lap, *outline);
  else
    a.comparison.reset();
  // The keep-a-copy offer of a file opened from outside.
  if (a.pending_offer && a.pending_offer->compare(path) == 0) {
    // The offer is used up here, so opening the same file again does not raise it unless it is set
    // anew.
    a.pending_offer.reset();
    std::optional<fs::path> folder;
    std::string name;
    switch (lap->kind) {
      case LapKind::Ghost:
        folder = hiscore::ghosts_dir(game.prefs->keep_data);
        name = "Ghosts";
        break;
      case LapKind::Replay:
        folder = hiscore::replays_dir(game.prefs->keep_data);
        name = "Replays";
        break;
      case LapKind::Demo:
        folder = hiscore::demos_dir(game.prefs->keep_data);
        name = "Demos";
        break;
    }
    if (folder) {
      AnalysisNotice n;
      n.kind = AnalysisNotice::Kind::KeepCopy;
      n.file = replays::file_name(path);
      n.folder_text = path.has_parent_path() ? paths::display_path(path.parent_path()) : "";
      n.path = path;
      n.folder_name = name;
      a.notice = std::move(n);
      a.notice_button = 0;
    }
  }
}

// Tries the cheapest answer first: laps already analysed, then a remembered failure, and only then
// the file itself. Failures to read or load are not remembered, so the next attempt reads the file
// again.
void open_recording(front::Game& game, uint8_t side, const fs::path& path,
                    const LapChoice& choice) {
  AnalysisData& a = *game.analysis;
  if (auto it = a.analysed.find(path); it != a.analysed.end()) {
    // Holding a shared pointer keeps the recording alive through set_side, whatever happens to the
    // map entry.
    const SharedRecording rec = it->second;
    set_side(game, side, path, *rec, choice);
    return;
  }
  if (auto it = a.failed.find(path); it != a.failed.end()) {
    a.notice = lap_source(path, it->second);
    return;
  }
  auto bytes = replays::read_limited(path, replays::MAX_BYTES);
  if (!bytes) {
    a.notice = AnalysisNotice::failed(replays::file_name(path),
                                      fmt::format("it cannot be read ({})", bytes.error()));
    return;
  }
  auto source = lc::load_lap_source(*bytes);
  if (!source) {
    a.notice = lap_source(path, source.error());
    return;
  }
  const std::optional<size_t> found = track_of_source(game.installed->tracks, *source);
  const size_t wanted = a.track.value_or(0);
  if (found && *found == wanted) {
    const bool replay = std::holds_alternative<kelv_sim::replay::Replay>(*source);
    if (!replay || a.in_place) {
      auto done = analyse_now(game, path, *source);
      if (done)
        set_side(game, side, path, **done, choice);
      else
        a.notice = std::move(done.error());
      // Runs after a failure too, so that the rows reflect the new entry in either map.
      gather_laps(game);
    } else if (a.track && usable_outline(game, a.track)) {
      start_job(game, side, path, choice, std::move(*source));
    }
    return;
  }
  // Reached when the file is for another track or for none that is installed. In the second case
  // file_track comes from the recording itself.
  AnalysisNotice n;
  n.kind = AnalysisNotice::Kind::WrongTrack;
  n.file = replays::file_name(path);
  n.file_track = track_text_of(game.installed->tracks, *source);
  n.chosen_track =
      wanted < game.installed->tracks.size() ? game.installed->tracks[wanted].name : std::string();
  n.other_side = side ? 0 : 1;
  a.notice = std::move(n);
}

}  // namespace kelvrun::menu_modern::analysis_data
