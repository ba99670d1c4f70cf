// Lap sources: a recording opened by its magic (ghost, race replay or classic
// demo), every completed lap of every car cut out of it and resampled, and
// the choice of the lap a comparison uses.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "kelv-data/num.hpp"
#include "kelv-sim/demo_stats.hpp"
#include "kelv-sim/lap_compare.hpp"
#include "kelv-sim/session.hpp"

namespace kelv_sim::lap_compare {

namespace {

using kelv_data::qde::Qde;
using replay::Replay;

// The classic demo's version, 2.5 as a little-endian f32.
constexpr uint8_t DEMO_MAGIC[4] = {0x00, 0x00, 0x20, 0x40};

// Maps a float's bits to an integer whose signed order is the numeric order, so any two values
// compare, even NaN. A negative float grows in bits as it falls in value, so its lower 31 bits are
// flipped: -1.0f (0xBF800000) becomes 0xC07FFFFF and -2.0f becomes 0xBFFFFFFF, which is smaller as
// it should be.
int32_t total_key(float v) {
  int32_t b = std::bit_cast<int32_t>(v);
  return b < 0 ? int32_t(b ^ 0x7FFFFFFF) : b;
}

// Gathers the laps and errors of the cuts of one recording.
struct Collector {
  std::vector<CompareLap> laps;
  // The first failure that says more than "no complete lap"; later ones are dropped.
  std::optional<SourceError> first_other;

  void add(SourceResult<CompareLap> r) {
    if (r)
      laps.push_back(std::move(*r));
    else if (!first_other && r.error().kind != SourceError::Kind::NoCompleteLap)
      first_other = std::move(r.error());
  }
  // The laps, or the error to report when none was cut.
  SourceResult<std::vector<CompareLap>> result() && {
    // One usable lap is enough for success, and the errors of the other cuts are then discarded.
    // Both members may be moved from here, hence the && on the method.
    if (!laps.empty()) return std::move(laps);
    return std::unexpected(first_other.value_or(SourceError::no_complete_lap()));
  }
};

// A ghost is a single lap, so a failed grid fails the whole set. Its pose times go in unshifted,
// while the other two cuts subtract the lap's start first.
SourceResult<LapSet> cut_ghost(const ghost::Ghost& g, const race::TrackAnalysis& track) {
  std::vector<vec::Vec3> positions;
  positions.reserve(g.samples.size());
  for (const ghost::GhostPose& p : g.samples) positions.push_back(p.position);
  std::vector<float> d = demo_stats::lap_distances(track, positions);
  std::vector<LapSample> samples;
  samples.reserve(g.samples.size());
  for (size_t i = 0; i < g.samples.size(); ++i) {
    const auto& p = g.samples[i].position;
    samples.push_back({g.samples[i].time, d[i], p.x, p.y, p.z});
  }
  LapLabel label;
  label.car_number = g.car;
  label.is_player = true;
  label.kind = LapKind::Ghost;
  auto lap = CompareLap::grid(samples, double(g.lap_ms), track.length, label);
  if (!lap) return std::unexpected(std::move(lap.error()));
  LapSet set;
  set.player = 0;
  set.name = g.label;
  set.laps.push_back(std::move(*lap));
  set.kind = LapKind::Ghost;
  return set;
}

// Where one car stood after a frame, with the race clock in ms.
struct RawPosition {
  double clock = 0;
  vec::Vec3 pos;
};
// A completed lap: its number, the race time it began at and its duration, both in ms.
struct FinishedLap {
  uint32_t number = 0, start = 0, time = 0;
};
// A car's progress as of the previous frame; the difference from the current one reveals a
// completed lap.
struct Remembered {
  uint32_t lap = 0, start = 0;
  bool finished = false;
};

// Runs the race again from the recorded frames, noting each car's positions and completed laps,
// and cuts the laps only afterwards, because the margin after a lap's end needs positions from
// later frames.
SourceResult<LapSet> cut_replay(const Replay& rep, const race::TrackAnalysis& track,
                                const std::filesystem::path& game_dir, const ProgressFn& progress) {
  if (auto ok = rep.validate(); !ok) return std::unexpected(SourceError::damaged(ok.error()));
  auto race = rep.start_race(game_dir);
  if (!race) return std::unexpected(SourceError::not_rebuilt(race.error()));
  const size_t cars = race->cars.size();
  std::vector<std::vector<RawPosition>> raw(cars);
  std::vector<std::vector<FinishedLap>> finished(cars);
  std::vector<Remembered> state(cars);
  // Seeded from the race before its first frame, so that the first comparison does not take the
  // starting values for a change.
  for (size_t k = 0; k < cars; ++k) {
    const race::Progress& p = race->cars[k].progress;
    state[k] = {p.lap, p.lap_start, p.finished.has_value()};
  }

  const size_t n = rep.frames.size();
  for (size_t j = 0; j < n; ++j) {
    // The callback is asked at frame 0 and every PROGRESS_EVERY frames after it; a false answer
    // abandons the whole cut.
    if (j % PROGRESS_EVERY == 0 && progress &&
        !progress(static_cast<float>(double(j) / double(std::max<size_t>(n, 1)))))
      return std::unexpected(SourceError::cancelled());
    Replay::apply_frame(*race, rep.frames[j]);
    if (race->steps == 0) continue;
    for (size_t k = 0; k < cars; ++k) {
      const session::RaceCar& rc = race->cars[k];
      raw[k].push_back({race->clock_ms, rc.car.pos});
      const race::Progress& p = rc.progress;
      bool done = p.finished.has_value();
      Remembered& s = state[k];
      // Both values are needed because Progress::update sets lap back to the lap count at the
      // finish. In a 3-lap race the last crossing leaves lap at 3, and only the finished flag
      // tells that lap 3 is done.
      if (p.lap == s.lap && done == s.finished) continue;
      // The number and start come from the remembered state, since the progress already holds
      // those of the next lap, while last_lap is the time of the one just ended. The state may
      // therefore be overwritten only after this.
      if (p.last_lap && (p.lap > s.lap || (done && !s.finished)))
        finished[k].push_back({s.lap, s.start, *p.last_lap});
      s = {p.lap, p.lap_start, done};
    }
  }
  if (progress) (void)progress(1.0f);

  LapSet set;
  set.player = rep.player;
  set.name = rep.name;
  set.kind = LapKind::Replay;
  // The rerun is checked against the results stored in the recording. A differing best lap or race
  // time means the positions are not those that were driven, so no laps are returned. Two absent
  // values compare equal, which is why verified also asks for at least one stored result.
  if (rep.player && *rep.player < cars) {
    const race::Progress& p = race->cars[*rep.player].progress;
    using W = SourceError::Which;
    if (rep.best_lap != p.best_lap)
      return std::unexpected(SourceError::older_physics(W::BestLap, rep.best_lap, p.best_lap));
    if (rep.race_time != p.finished)
      return std::unexpected(SourceError::older_physics(W::RaceTime, rep.race_time, p.finished));
    set.verified = rep.best_lap || rep.race_time;
  }

  Collector out;
  for (size_t k = 0; k < cars; ++k) {
    const session::RaceCar& rc = race->cars[k];
    bool is_player = rep.player && *rep.player == k;
    LapLabel label;
    label.driver = is_player ? rep.driver : rc.profile.name;
    label.car = rc.car.params.name;
    label.car_number = rc.number;
    label.index = k;
    label.is_player = is_player;
    label.kind = LapKind::Replay;
    for (const FinishedLap& f : finished[k]) {
      // The window reaches past both ends of the lap, so samples can lie on either side of the
      // line; those before the start get negative times. Widening to double first lets the lower
      // bound of an early lap go below zero instead of wrapping.
      double lo = double(f.start) - MARGIN_MS;
      double hi = double(f.start) + double(f.time) + MARGIN_MS;
      std::vector<vec::Vec3> positions;
      std::vector<double> clocks;
      for (const RawPosition& r : raw[k]) {
        if (r.clock < lo || r.clock > hi) continue;
        positions.push_back(r.pos);
        clocks.push_back(r.clock);
      }
      // Worked out from this lap's window alone, so no distance of earlier laps has to be taken
      // off as in the demo cut.
      std::vector<float> d = demo_stats::lap_distances(track, positions);
      std::vector<LapSample> samples;
      samples.reserve(positions.size());
      for (size_t i = 0; i < positions.size(); ++i)
        samples.push_back(
            {clocks[i] - double(f.start), d[i], positions[i].x, positions[i].y, positions[i].z});
      label.lap_number = f.number;
      out.add(CompareLap::grid(samples, double(f.time), track.length, label));
    }
  }
  auto laps = std::move(out).result();
  if (!laps) return std::unexpected(std::move(laps.error()));
  set.laps = std::move(*laps);
  return set;
}

// Two numberings meet here: k is a car's place within a record, slots[k] its slot in the header.
// Labels and the set's player both use the slot number, so best_lap can match them.
SourceResult<LapSet> cut_demo(const Qde& demo, const race::TrackAnalysis& track) {
  std::vector<uint32_t> slots = demo.car_slots();
  // Checked up front because the loops below index cars[k] in the records without a test of their
  // own.
  for (const auto& r : demo.records)
    if (r.cars.size() < slots.size())
      return std::unexpected(
          SourceError::damaged("the records hold fewer cars than the header names"));
  bool has_player = std::find(slots.begin(), slots.end(), demo.player_slot) != slots.end();
  Collector out;
  // With fewer than two records or no laps nothing is cut, and the collector reports that there is
  // no complete lap.
  if (demo.records.size() >= 2 && demo.laps != 0) {
    for (size_t k = 0; k < slots.size(); ++k) {
      const auto& slot = demo.slots[slots[k]];
      demo_stats::CarLaps laps = demo_stats::car_laps(demo, k, track);
      LapLabel label;
      label.driver = slot.driver;
      label.team = slot.nick;
      label.car = slot.car;
      label.index = slots[k];
      label.is_player = slots[k] == demo.player_slot;
      label.kind = LapKind::Demo;
      for (size_t c = 0; c < laps.crossings.size(); ++c) {
        // Each lap runs from the crossing before it, the first from GO_MS. With crossings at 50000
        // and 98000 the second lap starts at 50000 and lasts 48000 ms.
        double start = c == 0 ? demo_stats::GO_MS : laps.crossings[c - 1];
        double end = laps.crossings[c];
        // The distances keep growing from lap to lap, so the laps already driven are taken off: on
        // a 1000-long track, 2150 in the third lap (c = 2) becomes 150.
        float offset = float(c) * track.length;
        std::vector<LapSample> samples;
        for (size_t i = 0; i < laps.distances.size(); ++i) {
          double t = demo.records[i].time_ms;
          if (t < start - MARGIN_MS || t > end + MARGIN_MS) continue;
          const auto& p = demo.records[i].cars[k].position;
          samples.push_back({t - start, laps.distances[i] - offset, p[0], p[1], p[2]});
        }
        label.lap_number = uint32_t(c + 1);
        out.add(CompareLap::grid(samples, end - start, track.length, label));
      }
    }
  }
  auto laps = std::move(out).result();
  if (!laps) return std::unexpected(std::move(laps.error()));
  LapSet set;
  if (has_player) set.player = demo.player_slot;
  set.name = demo.track;
  set.laps = std::move(*laps);
  set.kind = LapKind::Demo;
  return set;
}

// The fastest lap among those passing `keep`, flying laps only when asked.
template <typename Keep>
const CompareLap* fastest(const LapSet& set, bool flying_only, Keep keep) {
  // The result points into set.laps and is valid only while that vector is unchanged; it is null
  // when no lap qualifies. On equal times the earlier lap in the set stays.
  const CompareLap* best = nullptr;
  for (const CompareLap& lap : set.laps) {
    if (!keep(lap) || (flying_only && lap.standing)) continue;
    if (!best || total_key(lap.lap_time) < total_key(best->lap_time)) best = &lap;
  }
  return best;
}

// A lap from a standing start is chosen only when no flying lap passes, even if it is the faster
// one.
template <typename Keep>
const CompareLap* fastest_flying_else_any(const LapSet& set, Keep keep) {
  if (const CompareLap* lap = fastest(set, true, keep)) return lap;
  return fastest(set, false, keep);
}

}  // namespace

// Only the first four bytes decide the kind. Data that is too short or has another magic is of
// unknown kind; a known magic whose contents fail to parse is reported as damaged.
SourceResult<LapSource> load_lap_source(kelv_data::Bytes data) {
  if (data.size() < 4) return std::unexpected(SourceError::unknown_kind());
  std::string_view magic(reinterpret_cast<const char*>(data.data()), 4);
  if (magic == replay::MAGIC || magic == replay::MAGIC_V2 || magic == replay::MAGIC_V1) {
    auto r = Replay::from_bytes(data);
    if (!r) return std::unexpected(SourceError::damaged(r.error()));
    return LapSource(std::move(*r));
  }
  if (magic == replay::GHOST_MAGIC) {
    auto g = ghost::Ghost::read(data);
    if (!g) return std::unexpected(SourceError::damaged(g.error()));
    return LapSource(std::move(*g));
  }
  if (std::memcmp(data.data(), DEMO_MAGIC, 4) == 0) {
    auto q = Qde::parse(data);
    if (!q) return std::unexpected(SourceError::damaged(q.error()));
    return LapSource(std::make_unique<Qde>(std::move(*q)));
  }
  return std::unexpected(SourceError::unknown_kind());
}

SourceResult<LapSet> cut_laps(const LapSource& source, const race::TrackAnalysis& track,
                              const std::filesystem::path& game_dir, const ProgressFn& progress) {
  // Written as a negated comparison so that a NaN length is refused too.
  if (track.outline.size() < 8 || !(track.length > 1.0f))
    return std::unexpected(SourceError::not_rebuilt("the track has no lap outline"));
  if (const auto* g = std::get_if<ghost::Ghost>(&source)) return cut_ghost(*g, track);
  if (const auto* r = std::get_if<Replay>(&source))
    return cut_replay(*r, track, game_dir, progress);
  const auto& demo = std::get<std::unique_ptr<Qde>>(source);
  if (!demo) return std::unexpected(SourceError::no_complete_lap());
  return cut_demo(*demo, track);
}

const CompareLap* best_lap(const LapSet& set, std::optional<size_t> car_index) {
  return fastest_flying_else_any(
      set, [&](const CompareLap& lap) { return !car_index || lap.index == *car_index; });
}

const CompareLap* best_lap_where(const LapSet& set,
                                 const std::function<bool(const CompareLap&)>& keep) {
  return fastest_flying_else_any(set, keep);
}

// Without filters the player's best lap is preferred, then that of any car. With a filter there is
// no such fallback: null means that nothing matched.
const CompareLap* pick_lap(const LapSet& set, std::optional<std::string_view> car_filter,
                           std::optional<uint32_t> lap_filter, const CarNameFn& car_name) {
  auto name_of = [&](uint32_t number) { return car_name ? car_name(number) : std::string(); };
  if (!car_filter && !lap_filter) {
    if (const CompareLap* lap = best_lap(set, set.player)) return lap;
    return fastest_flying_else_any(set, [](const CompareLap&) { return true; });
  }
  using kelv_data::num::eq_ignore_ascii_case;
  std::optional<uint32_t> number;
  // A numeric filter such as "7" matches car number 7, and also a car known only by name if that
  // is the name of number 7. The text itself is still compared with car and driver names
  // afterwards.
  if (car_filter) number = kelv_data::num::parse_u32(*car_filter, true);
  auto passes = [&](const CompareLap& lap) {
    if (lap_filter && lap.lap_number != lap_filter) return false;
    if (!car_filter) return true;
    std::string car_text = lap.car;
    // Ghost laps are labelled with a car number but no car name, so the name is looked up.
    if (car_text.empty() && lap.car_number) car_text = name_of(*lap.car_number);
    if (number && lap.car_number == number) return true;
    // An unknown number names no car; its empty name matches nothing.
    if (number) {
      std::string named = name_of(*number);
      if (!named.empty() && eq_ignore_ascii_case(named, car_text)) return true;
    }
    return eq_ignore_ascii_case(*car_filter, car_text) ||
           eq_ignore_ascii_case(*car_filter, lap.driver);
  };
  return fastest_flying_else_any(set, passes);
}

}  // namespace kelv_sim::lap_compare
