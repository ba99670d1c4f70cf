// The shot run's recording options and race operations, run as the real
// program on the sample game (without body recipes, for speed) at tiny sizes:
// a race saved to the paths given and played back, the ghost options, the
// attract demo of the idle timer and the cancelled threaded loads.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "kelv-data/qde.hpp"
#include "kelv-sim/replay.hpp"
#include "support/run_process.hpp"
#include "support/sample_game_dir.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using kelv_test::run_process;

namespace {

std::string game() {
  return kelv_test::sample_game_without_bodies_dir().string();
}

std::vector<std::string> shot(const fs::path& png, std::vector<std::string> more) {
  std::vector<std::string> a = {game(), "--shot", "race", png.string(), "--size", "160x100"};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

TEST(ShotRaceOps, RaceSavedToTheGivenPathsThenPlayedBack) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "race.png", demo = out.path() / "Race.QDE",
                 replay = out.path() / "sub" / "race.krr";
  // One second after GO, the player accelerating all the way.
  auto r = run_process(KELVRUN_EXE, shot(png, {"--sim-seconds", "13", "--save-demo", demo.string(),
                                               "--save-replay", replay.string()}));
  ASSERT_EQ(r.code, 0) << r.err;
  auto d = kelv_data::qde::Qde::load(demo);
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(r.out, fmt::format("screen after 13 s: Race\ndemo: {} records, {:.1f} s\nwrote {}\n"
                               "wrote {}\nwrote {}\n",
                               d->records.size(), d->duration_s(), demo.string(), replay.string(),
                               png.string()));
  auto rep = kelv_sim::replay::Replay::load(replay);
  ASSERT_TRUE(rep) << rep.error();
  ASSERT_GT(rep->frames.size(), 700u);
  // The player held the throttle once the race ran.
  EXPECT_GT(rep->frames.back().input.throttle, 0.5f);

  // Played back, the stored frames drive the race until they run out; then
  // the recordings screen opens.
  const fs::path back = out.path() / "back.png";
  r = run_process(KELVRUN_EXE, shot(back, {"--sim-seconds", "2", "--replay", replay.string()}));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "screen after 2 s: Race\nwrote " + back.string() + "\n");
  r = run_process(KELVRUN_EXE, shot(back, {"--sim-seconds", "30", "--replay", replay.string()}));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("screen after 13 s: Replays\n")) << r.out;
}

TEST(ShotRaceOps, RecordingFailuresEndTheRunWithoutAPicture) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "x.png", bad = out.path() / "bad.ghl",
                 fifo = out.path() / "pipe.krr", huge = out.path() / "huge.krr",
                 cut = out.path() / "cut\x01.krr", none = out.path() / "none.qde";
  std::ofstream(bad) << "junk";
  std::ofstream(cut) << "KRR1";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  { std::ofstream create(huge); }
  fs::resize_file(huge, (uint64_t(64) << 20) + 1);
  struct Case {
    std::vector<std::string> args;
    std::string out, err;  // err: how standard error ends; empty: any message
  };
  // Every failure names the file as given, its control bytes escaped; a
  // device, a FIFO and a file past the cap end the run at once.
  const std::string cut_shown = (out.path() / "cut\\x01.krr").string();
  const Case cases[] = {
      {{"--time-attack", "--ghost", bad.string()}, "", bad.string() + ": not a Kelvrun ghost\n"},
      {{"--ghost-demo", none.string()}, "", none.string() + ": No such file or directory\n"},
      {{"--replay", "/dev/zero"}, "", "/dev/zero: not a regular file\n"},
      {{"--time-attack", "--ghost", "/dev/zero"}, "", "/dev/zero: not a regular file\n"},
      {{"--ghost-demo", "/dev/zero"}, "", "/dev/zero: not a regular file\n"},
      {{"--replay", fifo.string()}, "", fifo.string() + ": not a regular file\n"},
      {{"--time-attack", "--ghost", fifo.string()}, "", fifo.string() + ": not a regular file\n"},
      {{"--replay", huge.string()}, "", huge.string() + ": the file is too large\n"},
      {{"--replay", cut.string()}, "", cut_shown + ": recording is truncated\n"},
      // No lap is completed before the countdown ends.
      {{"--time-attack", "--sim-seconds", "1", "--save-ghost", (out.path() / "g.ghl").string()},
       "screen after 1 s: Race\n",
       "no lap completed\n"},
  };
  for (const Case& c : cases) {
    auto r = run_process(KELVRUN_EXE, shot(png, c.args));
    const std::string what = testing::PrintToString(c.args);
    EXPECT_EQ(r.code, 1) << what;
    EXPECT_EQ(r.out, c.out) << what;
    if (c.err.empty())
      EXPECT_NE(r.err, "") << what;
    else
      EXPECT_TRUE(r.err.ends_with(c.err)) << what << r.err;
    EXPECT_FALSE(fs::exists(png)) << what;
  }
  EXPECT_FALSE(fs::exists(out.path() / "g.ghl"));
}

// Values that would race for ever, for no time, or only fail after the race
// are refused before any work, with the run's failure code.
TEST(ShotRaceOps, ValuesRefusedBeforeAnyWork) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "x.png";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--sim-seconds", "inf"}, "bad --sim-seconds"},
      {{"--sim-seconds", "1e30"}, "bad --sim-seconds"},
      {{"--sim-seconds", "3600.5"}, "bad --sim-seconds"},
      {{"--sim-seconds", "-1"}, "bad --sim-seconds"},
      {{"--sim-seconds", "nan"}, "bad --sim-seconds"},
      {{"--menu-time", "inf"}, "bad --menu-time"},
      {{"--leave-time", "nan"}, "bad --leave-time"},
      {{"--idle", "1e9"}, "bad --idle"},
      {{"--car", "4294967295"}, "bad --car"},
      {{"--track", "99999"}, "bad --track"},
      {{"--size", "100000x100000"}, "picture size 100000x100000 is too large"},
      {{"--size", "16384x4200"},
       "picture size 16384x4200 is too large: its read-back buffer of 275251200 bytes exceeds "
       "the limit of 268435456 bytes"},
      {{"--size", "16384x16384"},
       "picture size 16384x16384 is too large: its read-back buffer of 1073741824 bytes exceeds "
       "the limit of 268435456 bytes"},
  };
  for (const auto& [args, err] : cases) {
    auto r = run_process(KELVRUN_EXE, shot(png, args));
    const std::string what = testing::PrintToString(args);
    EXPECT_EQ(r.code, 1) << what;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(r.err, err + "\n") << what;
    EXPECT_FALSE(fs::exists(png)) << what;
  }
}

TEST(ShotRaceOps, IdleTimerStartsTheAttractDemo) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "idle.png";
  auto r = run_process(KELVRUN_EXE, {game(), "--shot", "main", png.string(), "--size", "64x40",
                                     "--idle", "121", "--sim-seconds", "1"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("idle 121 s: screen Race, demo true\nwrote " + png.string() + "\n"),
            std::string::npos)
      << r.out;
  // Before the idle limit the menu stands.
  r = run_process(KELVRUN_EXE,
                  {game(), "--shot", "main", png.string(), "--size", "64x40", "--idle", "2"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "idle 2 s: screen Main, demo false\nwrote " + png.string() + "\n");
}

TEST(ShotRaceOps, ThreadedLoadCancelledThenLoadedAgain) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "load.png";
  auto r = run_process(KELVRUN_EXE, shot(png, {"--threaded-load", "--cancel-load",
                                               "--cancel-upload", "--sim-seconds", "0"}));
  ASSERT_EQ(r.code, 0) << r.err;
  // Cancelled while loading, then while uploading; the third load runs to
  // the race.
  const std::string lines[] = {
      "cancel: at Some((", "load: cancelled after ",  "cancel: screen Main, load running: false\n",
      ", uploading ",      "load: cancelled after ",  "cancel: screen Main, load running: false\n",
      "threaded load: ",   "screen after 0 s: Race\n"};
  size_t at = 0;
  for (const std::string& l : lines) {
    const size_t found = r.out.find(l, at);
    ASSERT_NE(found, std::string::npos) << l << " in\n" << r.out;
    at = found + l.size();
  }
}

}  // namespace
