/*
 * Pins down the text format of the driving statistics and the rules by which a run adds to them.
 * from_text and to_text convert between DrivingStats and text, and save and load keep that text in
 * a file. update feeds one StatsFrame after another into a StatsRun, which carries contacts,
 * jumps, drifts and the order of cars from frame to frame; add_run then folds the run into the
 * totals. Steps within a test build on one another, so reordering them changes the expected
 * numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kelvrun/stats.hpp"
#include "scoped_env.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::stats;

namespace {

// This is both the input and the exact output expected back, so the order of the lines, and of the
// pairs within a line, matters. A track name stands last on its line because it may hold spaces.
const char* EXAMPLE =
    "Races 3\n"
    "Wins 1\n"
    "Podiums 2\n"
    "Clean 0\n"
    "PlayTime 1234.5\n"
    "Driving distance 15000.25 time 900.5 overtakes 7 carhits 4 wallhits 9 drift 820.5 air 3.75 "
    "jumps 5\n"
    "LongestDrift 120.5\n"
    "LongestJump 1.25\n"
    "TopSpeed 231.5 car 4 track Harbour Loop\n"
    "Track plays 3 races 3 distance 15000.25 time 900.5 lap 65432 car 4 name Harbour Loop\n"
    "Car 4 races 3 distance 15000.25 time 900.5 lap 65432 track Harbour Loop\n";

// The run tests set only the fields they need and so lean on the defaults: a fresh frame counts,
// touches nothing, and is neither airborne nor drifting.
StatsFrame frame() {
  return StatsFrame{};
}

}  // namespace

TEST(StatsFile, ExampleRoundTrip) {
  const DrivingStats s = from_text(EXAMPLE);
  EXPECT_EQ(s.races, 3u);
  EXPECT_EQ(s.play_time, 1234.5);
  EXPECT_EQ(s.drift_distance, 820.5);
  EXPECT_EQ(s.jumps, 5u);
  ASSERT_TRUE(s.top_speed);
  EXPECT_EQ(*s.top_speed, (TopSpeedRecord{"Harbour Loop", 231.5f, 4}));
  const TrackStats& t = s.tracks.at("Harbour Loop");
  EXPECT_EQ(t.best_lap, (TrackLap{65432, 4}));
  EXPECT_EQ(s.cars.at(4).best_lap, (CarLap{65432, "Harbour Loop"}));
  EXPECT_EQ(to_text(s), EXAMPLE);
}

TEST(StatsFile, NumberFormsRoundTrip) {
  DrivingStats s;
  s.play_time = 0.1;
  s.distance = 1e20;
  s.driving_time = std::numeric_limits<double>::infinity();
  s.air_time = std::numeric_limits<double>::quiet_NaN();
  // A float must be written at its own precision. Widened to double first, 0.1f would come out as
  // 0.10000000149011612.
  s.longest_drift = 0.1f;
  // The name itself contains the keyword "name", so the reader has to stop looking for pairs at
  // the first one and take the rest of the line.
  s.tracks["a name b"] = TrackStats{1.5, 2.0, 1, 0, std::nullopt};
  s.cars[7] = CarStats{CarLap{1, "Big track"}, 0.0, 0.0, 2};
  s.cars[2] = CarStats{};
  const std::string t = to_text(s);
  EXPECT_NE(t.find("PlayTime 0.1\n"), std::string::npos);
  EXPECT_NE(t.find("distance 100000000000000000000 time inf "), std::string::npos);
  EXPECT_NE(t.find(" air NaN "), std::string::npos);
  EXPECT_NE(t.find("LongestDrift 0.1\n"), std::string::npos);
  // Cars are written by number, not in the order they were added, and a car without a best lap
  // gets no lap or track pair.
  EXPECT_NE(t.find("Car 2 races 0 distance 0 time 0\nCar 7 "), std::string::npos);
  // The game never adds up a NaN or an infinity: they read back as 0.
  const DrivingStats back = from_text(t);
  EXPECT_EQ(back.air_time, 0.0);
  EXPECT_EQ(back.driving_time, 0.0);
  EXPECT_EQ(back.distance, 1e20);
  EXPECT_EQ(back.tracks.count("a name b"), 1u);
}

// Values the game cannot produce read as 0, or leave their line unread.
TEST(StatsFile, ValuesOutOfRange) {
  const DrivingStats s = from_text(
      "PlayTime -5\nLongestDrift nan\nLongestJump -inf\n"
      "Driving distance NaN time -1 drift inf air 1e400 jumps 2\n"
      "Track distance -3 time nan name A\nCar 4 distance inf time -2 races 1\n");
  EXPECT_EQ(s.play_time, 0.0);
  EXPECT_EQ(s.longest_drift, 0.0f);
  EXPECT_EQ(s.longest_jump, 0.0f);
  EXPECT_EQ(s.distance, 0.0);
  EXPECT_EQ(s.driving_time, 0.0);
  EXPECT_EQ(s.drift_distance, 0.0);
  EXPECT_EQ(s.air_time, 0.0);
  // A bad value costs only itself: the four before it on the line read as 0, among them 1e400,
  // which is too large for a double, and jumps is still read.
  EXPECT_EQ(s.jumps, 2u);
  EXPECT_EQ(s.tracks.at("A").distance, 0.0);
  EXPECT_EQ(s.tracks.at("A").time, 0.0);
  EXPECT_EQ(s.cars.at(4).distance, 0.0);
  EXPECT_EQ(s.cars.at(4).races, 1u);
  // Here a bad speed drops the whole record instead of leaving one with speed 0. The upper limit
  // of 10000 is itself allowed.
  for (const char* line : {"TopSpeed NaN track A", "TopSpeed -3 track A", "TopSpeed inf track A",
                           "TopSpeed 10001 track A"})
    EXPECT_FALSE(from_text(line).top_speed) << line;
  EXPECT_TRUE(from_text("TopSpeed 10000 track A").top_speed);
}

TEST(StatsFile, LenientReading) {
  struct Case {
    const char* text;
    bool (*check)(const DrivingStats&);
  };
  // Keywords must match exactly, so "races" and "Races:" are ignored. A count that is no valid
  // number becomes 0 and even replaces an earlier good one: 9, then "5x", gives 0. 4294967296 is
  // 2^32, one more than 32 bits hold. Within a line the first of two equal keys wins (jumps 3, not
  // 9), but of two lines for the same track the last wins (plays 2). A car's best lap needs both
  // the lap and the track.
  const Case cases[] = {
      {"Races 4\r\nWins 2\r\n", [](const DrivingStats& s) { return s.races == 4 && s.wins == 2; }},
      {"races 4\nRaces: 5\n", [](const DrivingStats& s) { return s.races == 0; }},
      {"Races +5", [](const DrivingStats& s) { return s.races == 5; }},
      {"Races -5", [](const DrivingStats& s) { return s.races == 0; }},
      {"Races 9\nRaces 5x", [](const DrivingStats& s) { return s.races == 0; }},
      {"Races 4294967296", [](const DrivingStats& s) { return s.races == 0; }},
      {"Driving distance 12.5",
       [](const DrivingStats& s) { return s.distance == 12.5 && s.jumps == 0; }},
      {"Driving jumps 3 distance 2 jumps 9",
       [](const DrivingStats& s) { return s.jumps == 3 && s.distance == 2; }},
      {"TopSpeed 231.5 track Harbour Loop",
       [](const DrivingStats& s) {
         // A missing car number reads as 0 and the record stands, whereas a missing track drops
         // it.
         return s.top_speed == TopSpeedRecord{"Harbour Loop", 231.5f, 0};
       }},
      {"TopSpeed fast track X", [](const DrivingStats& s) { return !s.top_speed; }},
      {"TopSpeed 200 car 3", [](const DrivingStats& s) { return !s.top_speed; }},
      {"Car 7", [](const DrivingStats& s) { return s.cars.empty(); }},
      {"Car x races 2", [](const DrivingStats& s) { return s.cars.empty(); }},
      {"Car 7 races 2 track Loop",
       [](const DrivingStats& s) { return s.cars.at(7).races == 2 && !s.cars.at(7).best_lap; }},
      {"Car 7 lap 5", [](const DrivingStats& s) { return !s.cars.at(7).best_lap; }},
      {"Track plays 1 name A\nTrack plays 2 name A",
       [](const DrivingStats& s) { return s.tracks.size() == 1 && s.tracks.at("A").plays == 2; }},
      {"Track plays 1", [](const DrivingStats& s) { return s.tracks.empty(); }},
      {"Track lap 9 name A",
       [](const DrivingStats& s) {
         return s.tracks.at("A").best_lap == TrackLap{9, 0};
       }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.check(from_text(c.text))) << c.text;
}

TEST(StatsFile, SaveAndLoad) {
  kelv_test::TempDir dir;
  const auto p = dir.path() / "Kelvrun" / "stats.cfg";
  // Neither the file nor its folder has been written yet; that loads as empty statistics, not as
  // an error.
  EXPECT_EQ(load(p), DrivingStats{});
  DrivingStats s = from_text(EXAMPLE);
  ASSERT_TRUE(save(s, p));
  EXPECT_EQ(load(p), s);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Kelvrun" / "stats.cfg.tmp"));
  // One byte that is not UTF-8 costs its own line only; the file is kept
  // aside at the next save, with one line naming the copy.
  dir.write("Kelvrun/stats.cfg", "Races 7 \xff\nWins 3\nTrack plays 2 name Loop\n");
  const DrivingStats partial = load(p);
  // The count on the damaged line is lost although the 7 stands before the bad byte.
  EXPECT_EQ(partial.races, 0u);
  EXPECT_EQ(partial.wins, 3u);
  EXPECT_EQ(partial.tracks.at("Loop").plays, 2u);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(save(partial, p));
  // The whole of stderr is compared, so any further message from save would fail here.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            p.string() + ": not valid UTF-8 text; kept as " + p.string() + ".bad\n");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "Kelvrun" / "stats.cfg.bad"));
  EXPECT_EQ(load(p), partial);
  // An earlier copy stays; the next one takes the next number.
  dir.write("Kelvrun/stats.cfg", "\xfe");
  ASSERT_TRUE(save(s, p));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "Kelvrun" / "stats.cfg.bad2"));
  // The first copy still holds its own content, so the second save did not overwrite it.
  EXPECT_EQ(load(dir.path() / "Kelvrun" / "stats.cfg.bad").wins, 3u);
  // Only a regular file is read.
  EXPECT_EQ(load("/dev/zero"), DrivingStats{});
  // A folder that cannot be created is an error and nothing else.
  dir.write("file", "x");
  // "file" is an ordinary file, so no folder of that name can be made.
  EXPECT_FALSE(save(s, dir.path() / "file" / "stats.cfg"));
}

TEST(StatsFile, PathNeedsKeepData) {
  kelv_test::ScopedEnv appdata("APPDATA", "/tmp/kelv-appdata");
  EXPECT_EQ(path(true), std::filesystem::path("/tmp/kelv-appdata/Kelvrun/stats.cfg"));
  // Without permission to keep data there is no path at all, even with APPDATA set.
  EXPECT_EQ(path(false), std::nullopt);
}

TEST(StatsRun, HitsJumpsAndDrifts) {
  StatsRun run;
  StatsFrame f = frame();
  f.speed = 10.0f;
  f.wall_hit_speed = 6.0f;
  // A scrape of 3 s with contact every frame is one wall hit.
  for (int i = 0; i < 6; ++i) update(run, 0.5f, f);
  EXPECT_EQ(run.wall_hits, 1u);
  // Six frames of 0.5 s at 10 m/s make 30 m.
  EXPECT_EQ(run.distance, 30.0);
  // A gap of exactly 1 s starts a new hit.
  f.wall_hit_speed = 0.0f;
  update(run, 0.5f, f);
  f.wall_hit_speed = 5.0f;
  // One frame of 0.5 s without contact lies between, so this contact comes 1 s after the last one.
  update(run, 0.5f, f);
  EXPECT_EQ(run.wall_hits, 2u);
  // Car hits count from exactly 6 m/s.
  f.wall_hit_speed = 0.0f;
  f.car_hit_speed = 5.99f;
  update(run, 0.5f, f);
  EXPECT_EQ(run.car_hits, 0u);
  f.car_hit_speed = 6.0f;
  update(run, 0.5f, f);
  EXPECT_EQ(run.car_hits, 1u);

  StatsRun air;
  StatsFrame a = frame();
  a.airborne = true;
  // 0.125 is exact in binary, so the sums below can be compared for equality. Time in the air is
  // held back until it reaches 0.25 s, then added in full, including this first frame.
  update(air, 0.125f, a);
  EXPECT_EQ(air.jumps, 0u);
  update(air, 0.125f, a);  // exactly 0.25 s: a jump, all of it air time
  EXPECT_EQ(air.jumps, 1u);
  EXPECT_EQ(air.air_time, 0.25);
  update(air, 0.125f, a);
  EXPECT_EQ(air.air_time, 0.375);
  EXPECT_EQ(air.longest_jump, 0.375f);
  a.airborne = false;
  update(air, 0.125f, a);
  a.airborne = true;
  // A hop of 0.12 s stays under the limit and leaves the count at 1.
  update(air, 0.12f, a);
  a.airborne = false;
  update(air, 0.12f, a);
  EXPECT_EQ(air.jumps, 1u);

  StatsRun drift;
  StatsFrame d = frame();
  d.speed = 20.0f;
  d.drifting = true;
  update(drift, 1.0f, d);
  update(drift, 1.0f, d);
  d.drifting = false;
  update(drift, 1.0f, d);
  d.drifting = true;
  update(drift, 1.0f, d);
  // Three drifting frames at 20 m/s make 60 m in all, but the frame between them ends the first
  // drift at 40 m.
  EXPECT_EQ(drift.drift_distance, 60.0);
  EXPECT_EQ(drift.longest_drift, 40.0f);
  d.counting = false;
  update(drift, 1.0f, d);
  // The fifth frame is not counting, so its second is missing from the time.
  EXPECT_EQ(drift.time, 4.0);
}

TEST(StatsRun, Overtakes) {
  StatsRun run;
  StatsFrame f = frame();
  f.ahead = {3};
  update(run, 0.5f, f);
  f.ahead = {};
  f.behind = {3};
  update(run, 0.5f, f);  // passed car 3
  EXPECT_EQ(run.overtakes, 1u);
  f.ahead = {3};
  f.behind = {};
  update(run, 0.5f, f);  // it passes back
  f.ahead = {};
  f.behind = {3};
  update(run, 0.5f, f);  // within 3 s: the same overtake
  EXPECT_EQ(run.overtakes, 1u);
  f.ahead = {3};
  f.behind = {};
  // Seven frames keep car 3 ahead for 3.5 s, longer than the 3 s limit, so passing it again counts
  // as new.
  for (int i = 0; i < 7; ++i) update(run, 0.5f, f);
  f.ahead = {};
  f.behind = {3};
  update(run, 0.5f, f);
  EXPECT_EQ(run.overtakes, 2u);
  // A car that leaves the order while ahead is never overtaken.
  f.ahead = {5};
  update(run, 0.5f, f);
  f.ahead = {};
  f.behind = {};
  update(run, 0.5f, f);
  EXPECT_EQ(run.overtakes, 2u);
}

TEST(StatsRun, AddRun) {
  DrivingStats s;
  StatsRun run;
  s.add_run(run, "A", 1, true, 0);  // no driving time: nothing
  EXPECT_EQ(s, DrivingStats{});

  run.time = 10.0;
  run.distance = 100.0;
  run.top_speed = 150.0f;
  run.best_lap = 60000;
  s.add_run(run, "A", 1, false, 0);  // time attack: no race counted
  EXPECT_EQ(s.races, 0u);
  EXPECT_EQ(s.tracks.at("A").plays, 0u);  // exactly 100 m is no play
  EXPECT_EQ(s.tracks.at("A").best_lap, (TrackLap{60000, 1}));
  EXPECT_EQ(s.cars.at(1).best_lap, (CarLap{60000, "A"}));

  run.distance = 100.1;
  run.car_hits = 1;
  run.top_speed = 150.0f;  // equal: the older record stays
  // The last argument is the finishing place counted from 0: 2 is a podium without a win, 0 is
  // both, and 3 is neither.
  s.add_run(run, "B", 2, true, 2);
  EXPECT_EQ(s.top_speed->track, "A");
  EXPECT_EQ(s.tracks.at("B").plays, 1u);
  EXPECT_EQ(s.races, 1u);
  EXPECT_EQ(s.podiums, 1u);
  EXPECT_EQ(s.wins, 0u);
  // Still 0 after two runs: the first had no car hits but was no race, and the second was a race
  // with a hit.
  EXPECT_EQ(s.clean, 0u);
  EXPECT_EQ(s.cars.at(1).best_lap->track, "A");  // equal lap keeps the first

  run.car_hits = 0;
  run.best_lap = 59000;
  s.add_run(run, "A", 2, true, 0);
  EXPECT_EQ(s.wins, 1u);
  EXPECT_EQ(s.clean, 1u);
  EXPECT_EQ(s.tracks.at("A").best_lap, (TrackLap{59000, 2}));
  run.best_lap = std::nullopt;
  s.add_run(run, "A", 2, true, 3);
  EXPECT_EQ(s.podiums, 2u);
  EXPECT_EQ(s.races, 3u);
  // The time attack on this track is left out here too; only the two later races count.
  EXPECT_EQ(s.tracks.at("A").races, 2u);
}
