// Whole races on the generated sample game, headless: eight computer cars run
// to the finish, the results agree with each other, a race re-simulates to the
// same bits (twice in a row and on two threads at once), and the knockout
// rules take one car per lap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "kelv-sim/session.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace kelv_sim_test {
long allocation_count();  // substep_alloc.cpp
}

namespace {

using kelv_sim::session::Race;
using kelv_sim::session::RaceSetup;

constexpr float TICK = 1.0f / 60.0f;
// A race that is not over after this long (simulated) has gone wrong.
constexpr int MAX_FRAMES = 60 * 900;

class E2eRace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    suite_dir = new kelv_test::TempDir;
    ASSERT_TRUE(kelv_sample::write_sample_game(suite_dir->path()));
  }
  static void TearDownTestSuite() {
    delete suite_dir;
    suite_dir = nullptr;
  }

  static Race build(bool knockout) {
    RaceSetup setup;
    setup.game_dir = suite_dir->path();
    setup.cars = {1, 2, 3, 1, 2, 3, 1, 2};
    auto race = Race::create(setup);
    EXPECT_TRUE(race) << race.error();
    race->set_fixed_rate(true, kelv_sim::session::PHYSICS_HZ);
    if (knockout) race->set_rules(true);
    return std::move(*race);
  }

  // A player in car 0 weaving across the track at full throttle among seven
  // computer cars, asking for a reset now and then: `fold(race, h)` after every
  // tick gives the next h.
  template <class Fold>
  static uint64_t weave(Fold fold) {
    RaceSetup setup;
    setup.game_dir = suite_dir->path();
    setup.cars = {1, 2, 3, 1, 2, 3, 1, 2};
    setup.human = 0;
    auto race = Race::create(setup);
    EXPECT_TRUE(race) << race.error();
    if (!race) return 0;
    race->set_fixed_rate(true, kelv_sim::session::PHYSICS_HZ);
    uint64_t hash = 0xcbf29ce484222325ull;
    for (int f = 0; f < 60 * 90 && !race->all_done(); ++f) {
      kelv_sim::car::CarInput in;
      in.throttle = 1;
      in.steer = (f / 150) % 2 == 0 ? 0.8f : -0.6f;
      in.handbrake = (f % 400) > 380 ? 1 : 0;
      race->sim_step(TICK, in, false, 0);
      // The player asks for a reset now and then, as a replay can.
      if (f % 1200 == 1100) race->respawn_car(0);
      hash = fold(*race, hash);
    }
    return hash;
  }

  static kelv_test::TempDir* suite_dir;
};
kelv_test::TempDir* E2eRace::suite_dir = nullptr;

// FNV-1a over every car's drawn state.
uint64_t hash_poses(const Race& race, uint64_t h) {
  auto mix = [&h](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
  };
  for (const auto& rc : race.cars) {
    mix(&rc.car.pos, sizeof rc.car.pos);
    mix(&rc.car.rot, sizeof rc.car.rot);
    mix(rc.car.wheel_ext.data(), sizeof rc.car.wheel_ext);
    mix(&rc.car.steer_smooth, sizeof rc.car.steer_smooth);
  }
  return h;
}

struct Outcome {
  uint64_t hash = 0xcbf29ce484222325ull;
  int frames = 0;
  std::vector<std::optional<uint32_t>> finished;
};

Outcome run(Race& race) {
  Outcome out;
  // An uneven frame clock exercises the accumulator: 144, 60 and 100 Hz
  // frames, none longer than a tick, so each runs at most one tick and every
  // tick's poses go into the hash.
  static constexpr float FRAMES[] = {1.0f / 144, TICK, 1.0f / 100, 1.0f / 144};
  while (!race.all_done() && out.frames < MAX_FRAMES) {
    race.sim_step(FRAMES[out.frames % 4], {}, false, 0);
    EXPECT_LE(race.steps, 1u);
    out.hash = hash_poses(race, out.hash);
    ++out.frames;
  }
  for (const auto& rc : race.cars) out.finished.push_back(rc.progress.finished);
  return out;
}

TEST_F(E2eRace, EightComputerCarsFinishConsistently) {
  Race race = build(false);
  EXPECT_EQ(race.laps, 3u);
  const Outcome o = run(race);
  ASSERT_TRUE(race.all_done()) << "not done after " << o.frames << " frames";

  const std::vector<size_t> order = race.order();
  ASSERT_EQ(order.size(), 8u);
  const kelv_sim::sheet::LapChart chart = race.lap_chart();
  const auto finals = race.final_times();
  uint32_t prev = 0;
  for (size_t place = 0; place < order.size(); ++place) {
    const auto& rc = race.cars[order[place]];
    ASSERT_TRUE(rc.progress.finished) << "car " << order[place];
    EXPECT_FALSE(rc.progress.knocked_out);
    EXPECT_EQ(rc.progress.lap, 3u);
    const uint32_t t = *rc.progress.finished;
    EXPECT_GE(t, prev);  // the order is by finish time
    EXPECT_LE(t, race.clock_u32());
    EXPECT_EQ(finals[place], t);
    prev = t;

    const auto& row = chart.rows[order[place]];
    ASSERT_EQ(row.lap_times.size(), 3u);
    uint32_t sum = 0;
    for (uint32_t lap : row.lap_times) sum += lap;
    EXPECT_EQ(sum, t);  // laps add up to the finish time
    EXPECT_EQ(row.finished, t);
    EXPECT_EQ(row.best_lap, *std::min_element(row.lap_times.begin(), row.lap_times.end()));
    ASSERT_EQ(row.positions.size(), 4u);
    EXPECT_EQ(row.positions.front(), order[place] + 1);
    EXPECT_EQ(row.positions.back(), place + 1);  // the last lap's end is the finish
    EXPECT_EQ(row.sectors.size(), 3u);
    for (const auto& s : row.sectors) EXPECT_TRUE(s.has_value());
  }
  EXPECT_EQ(std::count_if(chart.rows.begin(), chart.rows.end(), [](auto& r) { return r.fastest; }),
            1);
  // The race clock stopped no later than one frame after the last car finished.
  EXPECT_LE(race.clock_u32(), prev + 17u);
}

TEST_F(E2eRace, ReSimulatesBitIdentically) {
  Race a = build(false);
  Race b = build(false);
  const Outcome oa = run(a);
  const Outcome ob = run(b);
  EXPECT_EQ(oa.hash, ob.hash);
  EXPECT_EQ(oa.frames, ob.frames);
  EXPECT_EQ(oa.finished, ob.finished);

  // Two races stepped at the same time on two threads.
  Race c = build(false);
  Race d = build(false);
  Outcome oc, od;
  std::thread tc([&] { oc = run(c); });
  std::thread td([&] { od = run(d); });
  tc.join();
  td.join();
  EXPECT_EQ(oc.hash, oa.hash);
  EXPECT_EQ(od.hash, oa.hash);
  EXPECT_EQ(oc.finished, oa.finished);
}

// The per-tick pose hashes of two fixed races, as the simulation gave them
// when they were recorded: the eight computer cars above, and a player in car
// 0 who weaves across the track at full throttle (walls, car contacts) and
// asks for a reset now and then, among seven computer cars. Any change here is a change of every
// recorded race's outcome; only a deliberate change to the simulation or the
// sample game may update these numbers, in the same commit that makes it.
TEST_F(E2eRace, PosesMatchTheRecordedRaces) {
  Race computers = build(false);
  const Outcome oc = run(computers);
  EXPECT_EQ(oc.hash, 0x23cfc84d72719298ull);
  EXPECT_EQ(oc.frames, 6533);

  int hits = 0;
  const uint64_t hash = weave([&](const Race& race, uint64_t h) {
    hits += race.cars[0].car.hit.has_value();
    return hash_poses(race, h);
  });
  EXPECT_EQ(hash, 0x1971983c9d879e81ull);
  EXPECT_GT(hits, 0) << "the weave no longer reaches the walls";
}

// Where each wheel touched the ground, per tick of the weave above (the skid
// marks and wheel prints are drawn from it): as the simulation gave it when
// recorded, under the same rule as the pose hashes.
TEST_F(E2eRace, WheelContactsMatchTheRecordedRace) {
  const uint64_t hash = weave([](const Race& race, uint64_t h) {
    auto mix = [&h](const void* p, size_t n) {
      const auto* b = static_cast<const uint8_t*>(p);
      for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
    };
    for (const auto& rc : race.cars)
      for (size_t w = 0; w < 4; ++w) {
        const auto& c = rc.car.wheel_contacts[w];
        const auto& g = rc.car.wheel_ground[w];
        const uint8_t flags = uint8_t(rc.car.wheel_down[w]) | uint8_t(c.has_value()) << 1 |
                              uint8_t(g.has_value()) << 2;
        mix(&flags, 1);
        if (c) {
          mix(&c->point, sizeof c->point);
          mix(&c->normal_y, sizeof c->normal_y);
        }
        if (g) mix(&*g, sizeof *g);
      }
    return h;
  });
  EXPECT_EQ(hash, 0x3fa9806816f79a3cull);
}

TEST_F(E2eRace, KnockoutTakesOneCarPerLap) {
  Race race = build(true);
  EXPECT_EQ(race.laps, 7u);
  std::vector<size_t> outs;  // cars in the order they were knocked out
  size_t running_at_sixth = 0;
  auto completed = [&](const kelv_sim::session::RaceCar& rc) {
    return rc.progress.finished ? race.laps : rc.progress.lap - 1;
  };
  for (int f = 0; f < MAX_FRAMES && !race.all_done(); ++f) {
    // Who was running before the tick, and whether anyone had finished.
    std::vector<size_t> running;
    for (size_t i = 0; i < race.cars.size(); ++i)
      if (!race.cars[i].progress.finished && !race.cars[i].progress.knocked_out)
        running.push_back(i);
    const size_t out_before = outs.size();
    race.sim_step(TICK, {}, false, 0);

    std::vector<size_t> fresh;
    for (size_t i : running)
      if (race.cars[i].progress.knocked_out) fresh.push_back(i);
    const bool any_finished = std::any_of(race.cars.begin(), race.cars.end(), [](auto& rc) {
      return rc.progress.finished.has_value();
    });
    if (any_finished) {
      // A finish knocks out every car still running.
      for (const auto& rc : race.cars)
        EXPECT_TRUE(rc.progress.finished || rc.progress.knocked_out) << "frame " << f;
    } else if (!fresh.empty()) {
      // Otherwise one car at a time: the only running car that has not yet
      // completed as many laps as there have been knockouts plus one, and
      // only once every other running car has.
      ASSERT_EQ(fresh.size(), 1u) << "frame " << f;
      const uint32_t need = uint32_t(out_before) + 1;
      EXPECT_LT(completed(race.cars[fresh[0]]), need) << "frame " << f;
      EXPECT_EQ(race.cars[fresh[0]].progress.lap, need) << "frame " << f;
      for (size_t i : running) {
        if (i != fresh[0]) {
          EXPECT_GE(completed(race.cars[i]), need) << "car " << i;
        }
      }
    }
    for (size_t i : fresh) {
      outs.push_back(i);
      if (outs.size() == 6)
        running_at_sixth = size_t(std::count_if(race.cars.begin(), race.cars.end(), [](auto& rc) {
          return !rc.progress.finished && !rc.progress.knocked_out;
        }));
    }
  }
  ASSERT_TRUE(race.all_done());
  // The sample cars are even and never need a reset, so nobody is lapped and
  // the race runs the way the rules intend: six knockouts by lap count leave
  // two cars for the last lap, and the first of them to finish knocks the
  // other out. (A car lapped by the leader would be knocked out with the rest
  // at the leader's finish instead; the per-tick checks above allow that.)
  EXPECT_EQ(running_at_sixth, 2u);
  EXPECT_EQ(outs.size(), 7u);
  size_t finished = 0;
  for (const auto& rc : race.cars)
    if (rc.progress.finished) ++finished;
  EXPECT_EQ(finished, 1u);
  // Knock-out times never go back, and the race order puts the later ones first.
  const std::vector<size_t> order = race.order();
  EXPECT_TRUE(race.cars[order[0]].progress.finished);
  for (size_t k = 1; k + 1 < order.size(); ++k)
    EXPECT_GE(*race.cars[order[k]].progress.knocked_out,
              *race.cars[order[k + 1]].progress.knocked_out);
  // The lap chart shows each car out on the lap it was on when it went.
  const auto chart = race.lap_chart();
  for (size_t i = 0; i < race.cars.size(); ++i) {
    if (race.cars[i].progress.knocked_out) {
      EXPECT_EQ(chart.rows[i].out_lap, race.cars[i].progress.lap) << i;
    }
  }
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(chart.rows[outs[k]].out_lap, k + 1) << k;
}

TEST_F(E2eRace, TicksAllocateNothing) {
  Race race = build(false);
  race.sim_step(TICK, {}, false, 0);  // the first step fills the previous poses
  const long before = kelv_sim_test::allocation_count();
  int frames = 0;
  for (; frames < MAX_FRAMES && !race.all_done(); ++frames) race.sim_step(TICK, {}, false, 0);
  EXPECT_EQ(kelv_sim_test::allocation_count() - before, 0) << "over " << frames << " frames";
  EXPECT_TRUE(race.all_done());
}

}  // namespace
