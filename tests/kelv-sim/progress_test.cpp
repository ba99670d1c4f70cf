#include <gtest/gtest.h>

#include <cmath>

#include "kelv-sim/finish_times.hpp"
#include "kelv-sim/progress.hpp"
#include "track_fixture.hpp"

namespace {

using namespace kelv_sim::race;
using kelv_sim_test::circle_motion;

Track track_with_pitches(int keys, float r, std::vector<std::pair<int, float>> pitches) {
  auto m = circle_motion(keys, r);
  for (auto [k, pitch] : pitches) {
    auto& v = m.keys[size_t(k)].values;
    v = {v[0], v[1], v[2], 0, pitch};
  }
  return *Track::build_samples(m);
}

// A car driven along the centreline at a steady speed, ticking the clock.
struct Driver {
  const Track& track;
  Progress p;
  float d;           // unwrapped distance along the line
  double clock = 0;  // ms
  float tick_ms;

  Driver(const Track& t, uint32_t laps, float start, float tick = 1000.0f / 60)
      : track(t), p(t, laps, t.point_at(start).point), d(start), tick_ms(tick) {}

  void tick(float speed) {
    d += speed * tick_ms / 1000;
    clock += tick_ms;
    p.update(track, track.point_at(d).point, uint32_t(clock), tick_ms);
  }
  void drive_to(float target, float speed) {
    while ((speed > 0 && d < target) || (speed < 0 && d > target)) tick(speed);
  }
};

TEST(ProgressTest, StartsFromTheGrid) {
  Track t = track_with_pitches(16, 100, {});
  Progress p(t, 3, t.point_at(t.length - 20).point);
  EXPECT_EQ(p.lap, 1u);
  EXPECT_EQ(p.last_key, 15u);
  EXPECT_NEAR(p.distance, t.length - 20, 0.5);
  EXPECT_LT(p.start_side, 0);
  EXPECT_EQ(p.splits.size(), 5u * 4);
  EXPECT_EQ(p.key_times.size(), 16u * 5);
  EXPECT_EQ(p.visited_count, 0u);
  EXPECT_FALSE(p.best_lap);
  EXPECT_LT(p.race_distance(t), 0);
}

TEST(ProgressTest, CountsLapsOnlyWithEveryKeyVisited) {
  Track t = track_with_pitches(16, 100, {{0, 2}, {5, 1}, {10, 2}});
  const float L = t.length;
  Driver car(t, 2, L - 20);
  car.drive_to(L + 1, 50);  // over the start line from the grid
  EXPECT_EQ(car.p.lap, 1u);
  EXPECT_FALSE(car.p.last_lap);
  EXPECT_TRUE(car.p.visited[0]);

  car.drive_to(L + 10 + L, 50);  // first lap complete
  EXPECT_EQ(car.p.lap, 2u);
  ASSERT_TRUE(car.p.last_lap);
  EXPECT_NEAR(double(*car.p.last_lap), (L + 20) / 50 * 1000, 20);
  EXPECT_EQ(car.p.best_lap, car.p.last_lap);
  EXPECT_EQ(car.p.visited_count, 1u);
  // Checkpoint 1 (key 5) and 2 (key 10) of lap 1; the one on key 0 never counts.
  ASSERT_TRUE(car.p.splits[1 * 4 + 2]);
  EXPECT_NEAR(double(*car.p.splits[1 * 4 + 2]), (20 + t.key_distance(5)) / 50 * 1000, 20);
  ASSERT_TRUE(car.p.splits[1 * 4 + 3]);
  EXPECT_NEAR(double(*car.p.splits[1 * 4 + 3]), (20 + t.key_distance(10)) / 50 * 1000, 20);
  EXPECT_EQ(car.p.last_checkpoint->first, 2u);
  EXPECT_TRUE(car.p.splits[2 * 4]);
  // A key's time is taken when the car's nearest sample reaches the key's
  // first sample, up to half a sample spacing (about 1.2 m here) early.
  const float early = 0.5f * (t.distances[1] - t.distances[0]) / 50 * 1000;
  for (size_t k = 1; k < 16; ++k) {
    ASSERT_TRUE(car.p.key_times[16 + k]) << k;
    EXPECT_NEAR(*car.p.key_times[16 + k], (20 + t.key_distance(k)) / 50 * 1000 - early / 2,
                early / 2 + 2)
        << k;
  }
  // Key 0 of the next row: the start plane crossing, interpolated in the tick.
  ASSERT_TRUE(car.p.key_times[32]);
  EXPECT_NEAR(*car.p.key_times[32], (20 + L) / 50 * 1000, 2);
  ASSERT_TRUE(car.p.time_at(t, 1, t.key_distance(3) + 1));
  float t3 = *car.p.key_times[16 + 3], t4 = *car.p.key_times[16 + 4];
  EXPECT_FLOAT_EQ(*car.p.time_at(t, 1, t.key_distance(3) + 1),
                  t3 + 1 / (t.key_distance(4) - t.key_distance(3)) * (t4 - t3));
  EXPECT_FALSE(car.p.time_at(t, 2, 50));
  EXPECT_FALSE(car.p.time_at(t, 99, 50));

  car.drive_to(3 * L + 10, 50);  // last lap
  ASSERT_TRUE(car.p.finished);
  EXPECT_EQ(car.p.lap, 2u);
  EXPECT_EQ(car.p.race_distance(t), 2 * L);
  Progress frozen = car.p;
  car.drive_to(3 * L + 200, 50);
  EXPECT_EQ(car.p.finished, frozen.finished);
  EXPECT_EQ(car.p.distance, frozen.distance);
  EXPECT_EQ(car.p.key_times, frozen.key_times);
}

TEST(ProgressTest, BestLapOnlyImprovesStrictly) {
  Track t = track_with_pitches(16, 100, {});
  const float L = t.length;
  Driver car(t, 5, L - 5);
  car.drive_to(2 * L + 1, 40);
  uint32_t first = *car.p.best_lap;
  car.drive_to(3 * L + 1, 30);  // slower lap
  EXPECT_GT(*car.p.last_lap, first);
  EXPECT_EQ(*car.p.best_lap, first);
  car.drive_to(4 * L + 1, 60);  // faster lap
  EXPECT_EQ(*car.p.best_lap, *car.p.last_lap);
  EXPECT_LT(*car.p.best_lap, first);
}

TEST(ProgressTest, WrongWayAfterTwoSecondsCappedAtTwoAndAHalf) {
  // Every 20 ms tick moves the car more than a sample spacing, so that each
  // tick's centreline distance changes (a position behind its nearest sample
  // takes that sample's distance).
  Track t = track_with_pitches(16, 100, {});
  const float v = 200;
  Driver car(t, 50, 300, 20);
  for (int i = 0; i < 100; ++i) car.tick(-v);
  EXPECT_FLOAT_EQ(car.p.wrong_way_ms, 2000);
  EXPECT_FALSE(car.p.wrong_way);
  car.tick(-v);
  EXPECT_TRUE(car.p.wrong_way);
  for (int i = 0; i < 100; ++i) car.tick(-v);
  EXPECT_FLOAT_EQ(car.p.wrong_way_ms, 2500);
  for (int i = 0; i < 24; ++i) car.tick(v);
  EXPECT_TRUE(car.p.wrong_way);
  car.tick(v);
  EXPECT_FALSE(car.p.wrong_way);  // out after 0.5 s forwards
  for (int i = 0; i < 200; ++i) car.tick(v);
  EXPECT_EQ(car.p.wrong_way_ms, 0);
  // Standing still counts as forwards.
  for (int i = 0; i < 50; ++i) car.tick(-v);
  for (int i = 0; i < 10; ++i) car.tick(0);
  EXPECT_FLOAT_EQ(car.p.wrong_way_ms, 800);
}

TEST(ProgressTest, BackwardsAndShortCutVisits) {
  Track t = track_with_pitches(40, 300, {});
  Progress p(t, 3, t.samples[0]);
  KeyStep step{100, 16, 0, 0};
  p.visit_keys(t, 0, step);
  p.visit_keys(t, 5, step);
  EXPECT_EQ(p.visited_count, 6u);
  p.visit_keys(t, 4, step);  // one key back un-visits the key left
  EXPECT_EQ(p.visited_count, 5u);
  EXPECT_FALSE(p.visited[5]);
  EXPECT_EQ(p.last_key, 4u);
  p.visit_keys(t, 1, step);  // several keys back: nothing
  EXPECT_EQ(p.last_key, 4u);
  EXPECT_EQ(p.visited_count, 5u);
  p.visit_keys(t, 21, step);  // 17 keys forward: nothing
  EXPECT_EQ(p.last_key, 4u);
  EXPECT_EQ(p.visited_count, 5u);
  p.visit_keys(t, 20, step);  // 16 forward: all between count
  EXPECT_EQ(p.visited_count, 21u);
  EXPECT_EQ(p.last_key, 20u);

  // A jump of 20 keys (a short cut over the infield) never completes a lap.
  const float L = t.length;
  Driver car(t, 3, L - 5);
  car.drive_to(L + t.key_distance(10), 40);
  car.d = L + t.key_distance(30);
  car.p.hint.reset();  // let the search find the far side at once
  car.drive_to(2 * L + 20, 40);
  EXPECT_EQ(car.p.lap, 1u);
  EXPECT_FALSE(car.p.last_lap);
}

TEST(ProgressTest, GapsInTimeAndLaps) {
  Track t = track_with_pitches(16, 100, {});
  const float L = t.length;
  Driver a(t, 5, L - 10), b(t, 5, L - 35);
  for (int i = 0; i < 300; ++i) {
    a.tick(50);
    b.tick(50);
  }
  uint32_t now = uint32_t(a.clock);
  Gap g = t.gap(a.p, b.p, now);
  ASSERT_EQ(g.kind, Gap::Kind::Time);
  EXPECT_NEAR(double(g.value), 500, 20);
  // Within one key interval the gap scales with the ratio of the fractions.
  Driver c(t, 5, L - 12), e(t, 5, L - 14);
  c.drive_to(L + t.key_distance(4) + 1.5f, 50);
  e.drive_to(L + t.key_distance(4) - 0.5f, 50);
  c.p.distance = t.key_distance(4) + 1.5f;
  e.p.distance = t.key_distance(4) + 0.5f;
  g = t.gap(c.p, e.p, uint32_t(c.clock));
  ASSERT_EQ(g.kind, Gap::Kind::Time);
  EXPECT_LE(g.value, uint32_t(c.clock));

  // A lap and more ahead.
  Driver fast(t, 5, L - 10);
  fast.drive_to(2 * L + 250, 50);
  EXPECT_EQ(t.gap(fast.p, b.p, now), Gap::laps(1));
  // Knocked out or finished cars.
  Progress ko = b.p;
  ko.knocked_out = 5;
  EXPECT_EQ(t.gap(a.p, ko, now), Gap::unavailable());
  Progress fa = a.p, fb = b.p;
  fa.finished = 1000;
  fb.finished = 1700;
  EXPECT_EQ(t.gap(fa, fb, now), Gap::time(700));
  EXPECT_EQ(t.gap(fb, fa, now), Gap::time(0));
  EXPECT_EQ(t.gap(a.p, fb, now), Gap::unavailable());
  // A car behind that has not visited a key yet.
  Progress fresh(t, 5, t.point_at(L - 50).point);
  EXPECT_EQ(t.gap(a.p, fresh, now), Gap::unavailable());
}

TEST(ProgressTest, GapWithinOneKeyIntervalScalesByTheFractions) {
  Track t = track_with_pitches(16, 100, {});
  const size_t k = 5;
  const float dk = t.key_distance(k), span = t.key_distance(k + 1) - dk;
  auto car = [&](float fraction) {
    Progress p(t, 3, t.point_at(dk + fraction * span).point);
    p.hint = k * 16 + 3;
    p.distance = dk + fraction * span;
    p.visited_count = k + 1;
    return p;
  };
  Progress a = car(0.8f), b = car(0.4f);
  a.key_times[16 + k] = 1000;                    // A reached key 5 at 1000 ms and not key 6 yet
  EXPECT_EQ(t.gap(a, b, 1500), Gap::time(250));  // 1500 - (1000 + 0.4 / 0.8 x 500)
  a.key_times[16 + k + 1] = 1200;                // with A's next key time: interpolate between them
  EXPECT_EQ(t.gap(a, b, 1500), Gap::time(1500 - 1080));
  // A in another key interval without a time for the next key: no gap.
  Progress beyond = car(0.8f);
  beyond.key_times[16 + k] = 1000;
  beyond.hint = (k + 1) * 16 + 3;
  beyond.distance = t.key_distance(k + 1) + 1;
  EXPECT_EQ(t.gap(beyond, b, 1500), Gap::unavailable());
}

TEST(FinishTimesTest, EstimatesBehindTheLastFinisher) {
  using kelv_sim::session::FinishRecord;
  std::vector<FinishRecord> cars = {
      {.finished = 90000, .best_lap = 30000, .lap = 3},
      {.finished = {}, .best_lap = {}, .lap = 1, .knocked_out = true},
      {.finished = {}, .best_lap = 60000, .lap = 2},
      {.finished = {}, .best_lap = {}, .lap = 1},
      {.finished = {}, .best_lap = 1000, .lap = 3},
  };
  auto t = kelv_sim::session::estimate_finish_times(cars, 100000, 1, true, 3);
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0], 90000u);
  EXPECT_FALSE(t[1]);
  EXPECT_EQ(t[2], 100000u + 2550 + 2138 + 60000);
  EXPECT_EQ(t[3], 100000u + 5000 + 2550 + 858 + 2 * BEST_LAP_INIT);
  EXPECT_EQ(t[4], 100000u + 10000 + 2550 + 313);
  auto plain = kelv_sim::session::estimate_finish_times(cars, 100000, 1, false, 3);
  EXPECT_EQ(plain[2], 100000u + 2550 + 2138);
  auto big = kelv_sim::session::estimate_finish_times(cars, 4294967000u, 1, true, 4294967295u);
  EXPECT_EQ(big[2], 4294967295u);
  EXPECT_EQ(big[0], 4294967295u);
}

}  // namespace
