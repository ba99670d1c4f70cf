// The replay viewer: a recorded race played back by re-simulating it, with a
// keyframe of the whole race every key_ms of file time so that a seek costs
// a restore and at most key_ms of re-simulation.
//
// Main thread only. Times are file times in ms (6000 at the green light);
// steps are in seconds of file time. The keyframes are capped at
// keyframe_budget bytes: past it every other keyframe is dropped and the
// spacing doubles, so a recording of any length holds a bounded amount.

#include <algorithm>
#include <cmath>
#include <limits>

#include "kelv-data/qde.hpp"
#include "kelv-sim/demo_stats.hpp"
#include "kelvrun/playback/playback.hpp"

namespace kelvrun::playback {

namespace {

// A clock this close below the end (ms) has reached it: the race's clock
// is a float sum of ticks and never lands on the end exactly.
constexpr double END_SLACK = 0.01;

}  // namespace

Playback Playback::open(const kelv_data::qde::Qde& demo,
                        const kelv_sim::race::TrackAnalysis* track) {
  Playback pb;
  pb.length = demo.records.empty() ? 0.0 : double(demo.records.back().time_ms);
  pb.lap_marks = {GO_MS};
  if (!track) return pb;
  const auto stats = kelv_sim::demo_stats::DemoStats::compute(demo, *track);
  if (!stats || stats->player >= stats->cars.size()) return pb;
  const auto& car = stats->cars[stats->player];
  double sum = GO_MS;
  for (uint32_t lap : car.lap_times) {
    sum += double(lap);
    pb.lap_marks.push_back(sum);
  }
  if (car.race_time) {
    pb.finish = double(*car.race_time) + GO_MS;
    if (pb.lap_marks.size() > 1) pb.lap_marks.pop_back();
  }
  if (stats->best_lap && stats->best_lap->first >= 1 &&
      stats->best_lap->first - 1 < car.lap_times.size())
    pb.best_lap = size_t(stats->best_lap->first - 1);
  return pb;
}

void Playback::keyframe_if_due(ReplayRace& race) {
  const double c = race.clock();
  if (!keyframes.empty() && !(c >= keyframes.back().time + key_ms)) return;
  Keyframe k{c, race.snapshot()};
  const size_t add = k.snapshot ? k.snapshot->bytes() : 0;
  // Thin instead of growing past the budget: keep every other keyframe
  // (the first included) and double the spacing; a frame due under the old
  // spacing may then no longer be due.
  while (keyframes.size() > 1 && keyframe_bytes + add > keyframe_budget) {
    size_t kept = 0, bytes = 0;
    for (size_t i = 0; i < keyframes.size(); i += 2) {
      bytes += keyframes[i].snapshot ? keyframes[i].snapshot->bytes() : 0;
      keyframes[kept++] = std::move(keyframes[i]);
    }
    keyframes.resize(kept);
    keyframe_bytes = bytes;
    key_ms *= 2.0;
    if (!(c >= keyframes.back().time + key_ms)) return;
  }
  keyframe_bytes += add;
  keyframes.push_back(std::move(k));
}

bool Playback::update(ReplayRace& race, const kelv_data::qde::Qde& demo, size_t slot, float dt,
                      std::optional<double> seek_to) {
  keyframe_if_due(race);
  if (telemetry || preview) build_trace(demo, slot);
  if (seek_to) {
    seek(race, *seek_to);
    return true;
  }
  double f = 0.0;
  if (drag)
    f = 0.0;
  else if (scrub != 0)
    f = double(scrub) * HOLD_RATE;
  else if (playing && !end_choice)
    f = RATES[std::min<size_t>(speed, std::size(RATES) - 1)];
  if (f > 0.0) {
    step(race, double(dt) * f, true);
    return false;
  }
  if (f < 0.0) {
    const double c = race.clock();
    if (c <= 0.0) {
      scrub = 0;  // rewinding stops at the start of the file
      return false;
    }
    seek(race, c + f * double(dt) * 1000.0);
    return true;
  }
  race.camera_tick(dt);
  return false;
}

double Playback::step(ReplayRace& race, double s, bool with_view) {
  while (s > 1e-6) {
    const double now = race.clock();
    if (now >= length - END_SLACK) break;
    const double h = std::min({s, STEP_S, std::max((length - now) / 1000.0, MIN_STEP_S)});
    race.advance(h, with_view);
    race.place_recorded(h);
    keyframe_if_due(race);
    s -= h;
  }
  const double c = race.clock();
  if (c >= length - END_SLACK) {
    end_choice = true;
    playing = false;
    scrub = 0;
  }
  return c;
}

void Playback::seek(ReplayRace& race, double target) {
  keyframe_if_due(race);
  const double t = std::clamp(target, 0.0, length);
  if (!keyframes.empty()) {
    // The last keyframe at or before t; the first when all are later.
    auto it = std::upper_bound(keyframes.begin(), keyframes.end(), t,
                               [](double v, const Keyframe& k) { return v < k.time; });
    const Keyframe& k = it == keyframes.begin() ? keyframes.front() : *std::prev(it);
    const double c = race.clock();
    if ((c > t + 0.5 || k.time > c) && k.snapshot) race.restore(*k.snapshot);
  }
  end_choice = false;
  step(race, std::max((t - race.clock()) / 1000.0, 0.0), false);
  race.reset_effects();
}

void Playback::build_trace(const kelv_data::qde::Qde& demo, size_t slot) {
  if (!trace.empty()) return;
  trace = kelv_sim::demo_stats::speed_trace(demo, slot, TRACE_POINTS);
  const size_t n = trace.size();
  const double first = demo.records.empty() ? 0.0 : double(demo.records.front().time_ms);
  const double span = length - first;
  const double limit = finish.value_or(length);
  top_mark.reset();
  float best = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    const double t = first + double(i) * span / double(std::max<size_t>(n - 1, 1));
    if (t < GO_MS || t > limit) continue;
    if (!top_mark || trace[i] >= best) {
      best = trace[i];
      const double r = std::round(double(trace[i]));
      const double kmh = std::clamp(std::isnan(r) ? 0.0 : r, 0.0, 4294967295.0);
      top_mark = TopMark{uint32_t(kmh), t};
    }
  }
}

void Playback::ease_card(float dt) {
  if (scrub == 0 && playing && !end_choice && !drag) card_timer = std::max(card_timer - dt, 0.0f);
  const bool shown = card_timer > 0.0f || scrub != 0 || !playing || end_choice || drag;
  const float k = 1.0f - std::exp(-EASE * dt);
  card_alpha += k * ((shown ? 1.0f : 0.0f) - card_alpha);
  unfold += k * ((telemetry ? 1.0f : 0.0f) - unfold);
}

}  // namespace kelvrun::playback
