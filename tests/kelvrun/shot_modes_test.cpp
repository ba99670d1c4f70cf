// The shot run's benchmark figures, the graphics-mode dissolve shot and an
// installed game without tracks, run as the program on small fixtures.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "kelvrun/main/shot.hpp"
#include "kelvview/ui/image.hpp"
#include "support/run_process.hpp"
#include "support/sample_game_dir.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using kelv_test::run_process;
using kelvrun::main::bench_figures;

namespace {

const fs::path& sample_game() {
  return kelv_test::sample_game_dir();
}

// Decodes a saved picture to its RGBA bytes. A file that does not decode gives an empty vector,
// which the callers' size checks then report.
std::vector<uint8_t> pixels(const fs::path& png) {
  const std::string bytes = kelv_test::slurp(png);
  auto img =
      kelvview::ui::decode_png({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  return img ? img->rgba : std::vector<uint8_t>{};
}

TEST(ShotBench, FiguresOfTheSortedTimes) {
  // A single time must serve as mean, median and p95 at once, so both indices have to come out as
  // 0.
  const auto one = bench_figures({4.5});
  EXPECT_EQ(one.mean, 4.5);
  EXPECT_EQ(one.median, 4.5);
  EXPECT_EQ(one.p95, 4.5);
  // Twenty frames, given out of order: the median at index 10, the p95 at 19.
  std::vector<double> times;
  // Pushed from 20 down to 1, so the expected figures come out only if the times are sorted first.
  for (int i = 20; i >= 1; --i) times.push_back(i);
  const auto twenty = bench_figures(times);
  // The times 1 to 20 add up to 210, and 210 / 20 is 10.5. Once sorted, index i holds i + 1, so
  // index 10 gives 11: the upper of the two middle times, not their average.
  EXPECT_DOUBLE_EQ(twenty.mean, 10.5);
  EXPECT_EQ(twenty.median, 11.0);
  EXPECT_EQ(twenty.p95, 20.0);
  // Ten frames: p95 at index 9 (95 / 10 cut), the median at index 5.
  const auto ten = bench_figures({10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
  EXPECT_EQ(ten.median, 6.0);
  EXPECT_EQ(ten.p95, 10.0);
}

TEST(ShotBench, PrintsTheLineAfterThePicture) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "main.png";
  auto r = run_process(KELVRUN_EXE, {sample_game().string(), "--shot", "main", png.string(),
                                     "--size", "64x40", "--bench", "3"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The times differ from run to run, so only their form is checked. regex_match has to cover the
  // whole output, so an extra line or a bench line before the picture's line fails too.
  EXPECT_TRUE(
      std::regex_match(r.out, std::regex("wrote .*main\\.png\nbench 3 frames at 64x40: "
                                         "mean [0-9]+\\.[0-9]{2} ms, median [0-9]+\\.[0-9]{2} "
                                         "ms, p95 [0-9]+\\.[0-9]{2} ms\n")))
      << r.out;
}

TEST(ShotDissolve, ChannelsLieBetweenTheTwoLooks) {
  kelv_test::TempDir out;
  // The runs share the screen, size and menu time and differ only in the extra options. A failed
  // run is reported with EXPECT, since ASSERT cannot be used in a lambda that returns a value.
  auto shot = [&](const std::string& name, std::vector<std::string> extra) {
    const fs::path png = out.path() / (name + ".png");
    std::vector<std::string> args = {sample_game().string(), "--shot", "main",
                                     png.string(),           "--size", "64x40",
                                     "--menu-time",          "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto r = run_process(KELVRUN_EXE, args);
    EXPECT_EQ(r.code, 0) << name << ": " << r.err;
    return pixels(png);
  };
  const auto classic = shot("classic", {});
  const auto remaster = shot("remaster", {"--remaster"});
  const auto half = shot("half", {"--mode-dissolve", "0.5"});
  // The loop below reads all three pictures with one index, so their sizes must agree first. The
  // fixed figure of 10240 bytes also rules out three empty pictures.
  ASSERT_EQ(classic.size(), 64u * 40 * 4);
  ASSERT_EQ(remaster.size(), classic.size());
  ASSERT_EQ(half.size(), classic.size());
  size_t differing = 0;
  for (size_t i = 0; i < classic.size(); ++i) {
    if (i % 4 == 3) continue;  // colour channels
    // Either look can be the brighter one at a given byte, so the bounds are sorted each time.
    // With 100 in classic and 40 in remaster, the half picture may hold 39 to 101, one step of
    // slack at each end.
    const int lo = std::min(classic[i], remaster[i]), hi = std::max(classic[i], remaster[i]);
    EXPECT_GE(half[i], lo - 1) << "byte " << i;
    EXPECT_LE(half[i], hi + 1) << "byte " << i;
    differing += half[i] != classic[i];
  }
  // The bounds alone would also accept an unchanged classic picture. More than 2560 of the 7680
  // colour bytes must therefore differ from it.
  EXPECT_GT(differing, classic.size() / 4) << "the dissolve shows";
}

TEST(ShotNoTrack, RacingRunsNeedATrack) {
  kelv_test::TempDir game;
  // An empty executable is all this game directory holds, so there is no track to find.
  game.write("kelv.exe", "");
  const fs::path png = game.path() / "x.png", wav = game.path() / "x.wav";
  const std::vector<std::string> runs[] = {
      {"--shot", "race", png.string()},
      {"--record-audio", wav.string()},
  };
  for (const auto& args : runs) {
    std::vector<std::string> a = args;
    // The game directory follows the options here, while the other tests in these runs pass it
    // first.
    a.push_back(game.path().string());
    auto r = run_process(KELVRUN_EXE, a);
    EXPECT_EQ(r.code, 1) << args[0];
    EXPECT_EQ(r.err, "the installed game has no track\n") << args[0];
  }
  EXPECT_FALSE(fs::exists(png));
  EXPECT_FALSE(fs::exists(wav));
}

}  // namespace
