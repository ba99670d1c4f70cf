// The real program, run as a process: exit codes and exact messages.
#include <gtest/gtest.h>

#include "kelvrun/main/entry.hpp"
#include "kelvrun/main/options.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

using kelv_test::run_process;

namespace {
const std::string USAGE(kelvrun::main::USAGE);
}

TEST(Entry, CommandLinesGiveTheirMessagesAndCodes) {
  kelv_test::TempDir game;
  game.write("kelv.exe", "");
  const std::string dir = game.path().string();
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out, err;
  };
  const Case cases[] = {
      {{"--foo", "--version"}, 0, "kelvrun 0.9.2\n", ""},
      {{"--laps", "0", "--version"}, 0, "kelvrun 0.9.2\n", ""},
      {{"-h"}, 2, "", USAGE + "\n"},
      {{dir, "--laps", "0", "-h"}, 2, "", "--laps needs 1-99\n"},
      {{"--foo", dir}, 2, "", "unexpected argument " + dir + "\n" + USAGE + "\n"},
      {{dir, "--laps"}, 2, "", "--laps needs a value\n"},
      {{dir, "--shot", "races", "out.png"}, 2, "", "unknown screen races\n"},
      {{dir, "--size", "0x0", "--shot", "main", "out.png"}, 1, "", "picture size 0x0 is empty\n"},
      {{dir, "--size", "0x5", "--font-specimen", "f.png", "--shot", "main", "out.png"},
       1,
       "",
       "picture size 0x5 is empty\n"},
  };
  for (const Case& c : cases) {
    auto r = run_process(KELVRUN_EXE, c.args);
    std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.code, c.code) << what;
    EXPECT_EQ(r.out, c.out) << what;
    EXPECT_EQ(r.err, c.err) << what;
  }
}

TEST(Entry, NoGameFoundHere) {
  kelv_test::TempDir empty;
  auto r = run_process(KELVRUN_EXE, {}, empty.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(
      r.err,
      "no game found here: put the program next to kelv.exe, or pass the install folder as an "
      "argument\n" +
          USAGE + "\n");
  // A bad option is reported even when no game is installed.
  auto bad = run_process(KELVRUN_EXE, {"--car", "x"}, empty.path());
  EXPECT_EQ(bad.err, "bad --car\n");
}

TEST(Entry, PictureSizeChecks) {
  using kelvrun::main::check_picture_size;
  EXPECT_FALSE(check_picture_size(1, 1));
  EXPECT_FALSE(check_picture_size(1920, 1080));
  EXPECT_EQ(*check_picture_size(0, 400), "picture size 0x400 is empty");
  EXPECT_EQ(*check_picture_size(640, 0), "picture size 640x0 is empty");
  EXPECT_FALSE(check_picture_size(16384, 16384));
  EXPECT_EQ(*check_picture_size(16385, 1), "picture size 16385x1 is too large");
  EXPECT_EQ(*check_picture_size(100000, 100000), "picture size 100000x100000 is too large");
  EXPECT_EQ(*check_picture_size(UINT32_MAX, UINT32_MAX),
            "picture size 4294967295x4294967295 is too large");
}
