// A race recorded on the generated sample game: saved, loaded and run again
// it reproduces every car's results and final pose bit for bit; its laps cut
// and verify; re-simulation refuses what it cannot run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kelv-sim/ghost.hpp"
#include "kelv-sim/lap_compare.hpp"
#include "kelv-sim/replay.hpp"
#include "kelv-sim/session.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace lc = kelv_sim::lap_compare;
using kelv_sim::replay::Replay;
using kelv_sim::replay::ReplayRecorder;
using kelv_sim::session::Race;

namespace {

// Bounds the recording loop. The four frame lengths average about 17.6 ms, so 24000 frames give
// roughly 420 s of frame time; if the player has not finished by then, race_time stays empty and
// TheRecordedRaceFinished fails on it.
constexpr int MAX_FRAMES = 60 * 400;

// The player's driver: steers for a point on the centreline 15 m ahead and
// holds about 20 m/s.
kelv_sim::car::CarInput drive(const Race& race, size_t car) {
  const auto& rc = race.cars[car];
  auto target = race.track.point_at(rc.progress.distance + 15.0f).point;
  kelv_sim::vec::Vec3 to = target - rc.car.pos;
  // Steering works in the ground plane, so a height difference between the car and the target must
  // not shorten the sideways part of the direction.
  to.y = 0;
  float len = kelv_sim::vec::length(to);
  kelv_sim::car::CarInput in;
  // With the target almost on top of the car the division below would blow up, so the steering
  // keeps its default.
  if (len > 1e-3f) {
    // The unit direction projected on the car's sideways axis gives a value in -1..1. The gain of
    // 2.5 reaches full lock at 0.4: a side of 0.1 steers 0.25, a side of 0.5 is clamped to 1.
    float side = kelv_sim::vec::dot(rc.car.rot.axis[0], to / len);
    in.steer = std::clamp(side * 2.5f, -1.0f, 1.0f);
  }
  float speed = rc.car.vel.z;
  // Between 20 and 24 neither pedal is pressed, so the car coasts instead of switching between
  // throttle and brake.
  in.throttle = speed < 20.0f ? 1.0f : 0.0f;
  in.brake = speed > 24.0f ? 1.0f : 0.0f;
  return in;
}

// What two runs of the same race must agree on. The first three vectors and poses hold one entry
// per car, in the order of race.cars.
struct Result {
  std::vector<std::optional<uint32_t>> finished, best, last;
  std::vector<size_t> order;
  // Position and rotation are kept as raw bytes because comparing floats would accept 0.0 for -0.0
  // and reject a NaN against itself.
  std::vector<std::array<uint8_t, sizeof(kelv_sim::vec::Vec3) + sizeof(kelv_sim::vec::Mat3)>> poses;
  double clock = 0;
};

Result outcome(const Race& race) {
  Result r;
  for (const auto& rc : race.cars) {
    r.finished.push_back(rc.progress.finished);
    r.best.push_back(rc.progress.best_lap);
    r.last.push_back(rc.progress.last_lap);
    auto& p = r.poses.emplace_back();
    std::memcpy(p.data(), &rc.car.pos, sizeof rc.car.pos);
    std::memcpy(p.data() + sizeof rc.car.pos, &rc.car.rot, sizeof rc.car.rot);
  }
  r.order = race.order();
  r.clock = race.clock_ms;
  return r;
}

// One race is recorded for the whole suite and shared through static pointers. Tests that need a
// changed recording alter a copy, since the others compare against the shared one.
class ReplayResim : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    suite_dir = new kelv_test::TempDir;
    ASSERT_TRUE(kelv_sample::write_sample_game(suite_dir->path()));
    suite_recorded = new Replay;
    Replay& rep = *suite_recorded;
    // An index into cars, not a car number: slot 1 holds car number 1, while slot 0 holds car
    // number 2.
    rep.player = 1;
    rep.cars = {2, 1, 3};
    rep.name = "Oval Park 1";
    rep.driver = "Tester";
    rep.car_name = "whatever";
    rep.tick_hz = kelv_sim::session::PHYSICS_HZ;
    rep.track = 1;
    rep.laps = 2;
    rep.catch_up = true;
    auto race = rep.start_race(suite_dir->path());
    ASSERT_TRUE(race) << race.error();
    // An uneven frame clock: 144, 60, 30 and 75 Hz frames.
    static constexpr float FRAMES[] = {1.0f / 144, 1.0f / 60, 1.0f / 30, 1.0f / 75};
    int frame = 0;
    while (!race->all_done() && frame < MAX_FRAMES) {
      auto in = drive(*race, 1);
      // The skip flag and the respawn are put in so that the recording holds more than driving
      // input. Frame 100 comes after about 1.8 s of frame time, frame 1500 after about 26 s.
      bool skip = frame == 100;
      std::optional<size_t> respawn;
      if (frame == 1500) respawn = 1;
      // The input is stored first and the live race is then stepped from the stored frame.
      // Whatever push_frame does to the values while storing them therefore affects this run and
      // every later replay alike.
      ReplayRecorder::push_frame(rep, FRAMES[frame % 4], in, respawn, skip);
      Replay::apply_frame(*race, rep.frames.back());
      // When the lap counter reads 2, last_lap is the time of lap 1. The second condition keeps
      // the first value stored.
      if (race->cars[1].progress.lap == 2 && !suite_first_lap)
        suite_first_lap = race->cars[1].progress.last_lap;
      ++frame;
    }
    // The header's results must come from this very run, because cut_laps checks them against what
    // its own run of the frames gives.
    rep.race_time = race->cars[1].progress.finished;
    rep.best_lap = race->cars[1].progress.best_lap;
    suite_result = new Result(outcome(*race));
    suite_analysis = new kelv_sim::race::TrackAnalysis(race->track.analyse());
  }
  // Deleting is fine even if an ASSERT ended the setup early, as the pointers not yet set are
  // still null.
  static void TearDownTestSuite() {
    delete suite_dir;
    delete suite_recorded;
    delete suite_result;
    delete suite_analysis;
  }

  static kelv_test::TempDir* suite_dir;
  static Replay* suite_recorded;
  static Result* suite_result;
  static kelv_sim::race::TrackAnalysis* suite_analysis;
  static std::optional<uint32_t> suite_first_lap;
};
kelv_test::TempDir* ReplayResim::suite_dir = nullptr;
Replay* ReplayResim::suite_recorded = nullptr;
Result* ReplayResim::suite_result = nullptr;
kelv_sim::race::TrackAnalysis* ReplayResim::suite_analysis = nullptr;
std::optional<uint32_t> ReplayResim::suite_first_lap;

}  // namespace

TEST_F(ReplayResim, TheRecordedRaceFinished) {
  ASSERT_TRUE(suite_recorded->race_time) << "the player did not finish";
  for (const auto& f : suite_result->finished) EXPECT_TRUE(f);
  EXPECT_TRUE(suite_first_lap);
  EXPECT_TRUE(suite_recorded->validate());
}

TEST_F(ReplayResim, ReSimulatesBitForBitFromTheFile) {
  auto path = suite_dir->path() / "Replays" / *kelv_sim::replay::file_name(suite_recorded->name);
  ASSERT_TRUE(suite_recorded->save(path));
  auto loaded = Replay::load(path);
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_TRUE(loaded->validate());
  auto race = loaded->start_race(suite_dir->path());
  ASSERT_TRUE(race) << race.error();
  // The loaded frames alone drive this race; drive() is not called, so any value lost in the file
  // would show up in the results.
  for (const auto& f : loaded->frames) Replay::apply_frame(*race, f);
  Result again = outcome(*race);
  EXPECT_EQ(again.finished, suite_result->finished);
  EXPECT_EQ(again.best, suite_result->best);
  EXPECT_EQ(again.last, suite_result->last);
  EXPECT_EQ(again.order, suite_result->order);
  EXPECT_EQ(again.poses, suite_result->poses);
  EXPECT_EQ(again.clock, suite_result->clock);
}

TEST_F(ReplayResim, FirstLapAsGhostSamples) {
  auto lap = suite_recorded->resimulate(suite_dir->path());
  ASSERT_TRUE(lap) << lap.error();
  // The second member is the lap time, equal to the one seen live during recording.
  EXPECT_EQ(lap->second, *suite_first_lap);
  ASSERT_GT(lap->first.size(), 100u);
  // Countdown samples carry clock 0; times never go back.
  EXPECT_EQ(lap->first.front().time, 0.0);
  for (size_t i = 1; i < lap->first.size(); ++i)
    EXPECT_GE(lap->first[i].time, lap->first[i - 1].time);
  EXPECT_GT(lap->first.back().distance, 200.0f);

  Replay no_player = *suite_recorded;
  no_player.player.reset();
  EXPECT_EQ(no_player.resimulate(suite_dir->path()).error(), "the recording has no player");
  Replay bad = *suite_recorded;
  // Three cars race, so the valid slots are 0 to 2.
  bad.frames[10].input_car = 7;
  EXPECT_EQ(bad.resimulate(suite_dir->path()).error(),
            "a frame names a car that is not in the race");
}

TEST_F(ReplayResim, CutsVerifiedLapsOfEveryCar) {
  auto source = lc::load_lap_source(suite_recorded->write());
  ASSERT_TRUE(source);
  std::vector<float> reports;
  auto set = lc::cut_laps(*source, *suite_analysis, suite_dir->path(), [&](float p) {
    reports.push_back(p);
    return true;
  });
  ASSERT_TRUE(set) << lc::describe_source_error(set.error());
  EXPECT_TRUE(set->verified);
  EXPECT_EQ(set->player, std::optional<size_t>(1));
  EXPECT_EQ(set->name, "Oval Park 1");
  EXPECT_EQ(set->kind, lc::LapKind::Replay);
  // Every report point is a multiple of 256 frames, then 1.
  size_t n = suite_recorded->frames.size();
  // One report opens each block of 256 frames and one more ends the run: 1000 frames would give
  // reports at 0, 256, 512 and 768, then the final 1, five in all.
  ASSERT_EQ(reports.size(), (n + 255) / 256 + 1);
  EXPECT_EQ(reports.front(), 0.0f);
  EXPECT_EQ(reports[1], float(256.0 / double(n)));
  EXPECT_EQ(reports.back(), 1.0f);
  // Each car completed two laps; the laps carry their official times.
  EXPECT_GE(set->laps.size(), 4u);
  const lc::CompareLap* mine = nullptr;
  for (const auto& lap : set->laps) {
    if (lap.is_player && lap.lap_number == 1u) mine = &lap;
    EXPECT_EQ(lap.times.back(), lap.lap_time);
  }
  ASSERT_TRUE(mine);
  // The conversion to float is exact for times below 2^24 ms, over four hours, so plain equality
  // holds.
  EXPECT_EQ(mine->lap_time, float(*suite_first_lap));
  EXPECT_EQ(mine->driver, "Tester");
  EXPECT_TRUE(mine->standing);
  EXPECT_EQ(mine->car_number, std::optional<uint32_t>(1));
  // With its last three arguments left empty, pick_lap must still settle on a lap of the player.
  const lc::CompareLap* pick = lc::pick_lap(*set, std::nullopt, std::nullopt, {});
  ASSERT_TRUE(pick);
  EXPECT_TRUE(pick->is_player);
  // Two of its laps compare.
  auto cmp = lc::compare_laps(set->laps[0], set->laps[1], *suite_analysis);
  EXPECT_FALSE(cmp.sectors.empty());
}

TEST_F(ReplayResim, CancelledOlderPhysicsAndBadReplays) {
  auto source = lc::load_lap_source(suite_recorded->write());
  ASSERT_TRUE(source);
  // The callback returns true twice and false on its third call. A count that stays at 3 shows
  // that nothing is reported after the cancellation.
  int calls = 0;
  auto cancelled =
      lc::cut_laps(*source, *suite_analysis, suite_dir->path(), [&](float) { return ++calls < 3; });
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), lc::SourceError::cancelled());
  EXPECT_EQ(calls, 3);

  Replay older = *suite_recorded;
  // The frames still produce a best lap that the header no longer has. The error carries both
  // sides: nothing recorded, and the value from the new run.
  older.best_lap.reset();
  auto set =
      lc::cut_laps(*lc::load_lap_source(older.write()), *suite_analysis, suite_dir->path(), {});
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error(), lc::SourceError::older_physics(lc::SourceError::Which::BestLap,
                                                        std::nullopt, suite_recorded->best_lap));

  Replay bad = *suite_recorded;
  // Slot 9 is refused with the same text that resimulate gives for a wrong input_car, here wrapped
  // as a damaged source.
  bad.frames[3].respawn = 9;
  set = lc::cut_laps(*lc::load_lap_source(bad.write()), *suite_analysis, suite_dir->path(), {});
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error(), lc::SourceError::damaged("a frame names a car that is not in the race"));

  Replay missing = *suite_recorded;
  missing.track = 9;
  set = lc::cut_laps(*lc::load_lap_source(missing.write()), *suite_analysis, suite_dir->path(), {});
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().kind, lc::SourceError::Kind::NotRebuilt);
}
