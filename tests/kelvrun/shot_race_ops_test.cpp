// The shot run's recording options and race operations, run as the real
// program on the sample game (without body recipes, for speed) at tiny sizes:
// a race saved to the paths given and played back, the ghost options, the
// attract demo of the idle timer and the cancelled threaded loads.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
  const fs::path png = out.path() / "x.png", bad = out.path() / "bad.ghl";
  std::ofstream(bad) << "junk";
  struct Case {
    std::vector<std::string> args;
    std::string out, err;  // err: how standard error ends; empty: any message
  };
  const Case cases[] = {
      {{"--time-attack", "--ghost", bad.string()}, "", "not a Kelvrun ghost\n"},
      {{"--ghost-demo", (out.path() / "none.qde").string()}, "", ""},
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
