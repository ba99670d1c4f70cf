#include "kelvrun/playback/session_race.hpp"

#include "kelv-sim/demo.hpp"

namespace kelvrun::playback {

namespace {

template <class T>
size_t list_bytes(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

size_t list_bytes(const std::vector<bool>& v) {
  return v.capacity() / 8;
}

}  // namespace

size_t snapshot_bytes(const kelv_sim::session::RaceSnapshot& snap) {
  size_t n =
      sizeof(snap) + list_bytes(snap.cars) + list_bytes(snap.props) + list_bytes(snap.prev_poses);
  for (const auto& c : snap.cars) {
    const auto& car = c.car;
    n += car.params.name.capacity() + list_bytes(car.params.gears) +
         list_bytes(car.params.hull_planes) + list_bytes(car.probe_points) +
         list_bytes(car.point_contacts) + list_bytes(car.contacts);
    n += list_bytes(c.progress.visited) + list_bytes(c.progress.splits) +
         list_bytes(c.progress.key_times);
  }
  return n;
}

double SessionRace::clock() const {
  return kelv_sim::demo::clock_ms(session_.race);
}

std::unique_ptr<Snapshot> SessionRace::snapshot() const {
  auto k = std::make_unique<RaceKeyframe>();
  session_.race.snapshot_into(k->race);
  k->size = sizeof(RaceKeyframe) + snapshot_bytes(k->race) - sizeof(k->race);
  return k;
}

void SessionRace::restore(const Snapshot& snap) {
  // Only keyframes this race took are handed back.
  session_.race.restore_snapshot(static_cast<const RaceKeyframe&>(snap).race);
}

void SessionRace::advance(double s, bool with_view) {
  with_view_ = with_view;
  const kelv_sim::car::CarInput neutral{};
  auto run = [&](float h) {
    if (with_view)
      session_.advance(h, neutral, 0, false);
    else
      session_.race.sim_step(h, neutral, false, 0);
  };
  // A fixed-tick race is handed at most one tick at a time and its recorded
  // cars are placed after each, so the race (its lap and checkpoint times
  // above all) comes out the same at any rate, stepped by a seek or watched
  // at any frame rate: a sub-step of two ticks would let the second move the
  // cars on their own. A time within a ten-thousandth of a tick of whole
  // ticks is handed over as those ticks exactly, as frames of one tick are,
  // so that the race's accumulator (which the demo clock reads) matches too.
  const auto& tick = session_.race.fixed_tick;
  if (!tick || !(*tick > 0.0f)) return run(float(s));
  const double slack = double(*tick) * 1e-4;
  while (s > slack) {
    if (s < double(*tick) - slack) return run(float(s));
    run(*tick);
    s -= double(*tick);
    if (s > 0.0) kelv_sim::demo::place_race(session_.race, demo_, clock());
  }
}

void SessionRace::place_recorded(double) {
  kelv_sim::demo::place_race(session_.race, demo_, clock());
  // The camera stands where the placed car is, not a tick's travel behind it
  // (a step without the view leaves the camera alone).
  if (with_view_) session_.camera_tick(0.0f);
}

void SessionRace::camera_tick(float dt) {
  session_.camera_tick(dt);
}

void SessionRace::reset_effects() {
  session_.reset_effects();
}

}  // namespace kelvrun::playback
