// The real program, run as a process: exit codes and exact messages.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kelvrun/main/entry.hpp"
#include "kelvrun/main/options.hpp"
#include "kelvrun/shell/message_box.hpp"
#include "support/run_process.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

using kelv_test::run_process;
using kelv_test::ScopedEnv;

namespace {
const std::string USAGE(kelvrun::main::USAGE);

// The message boxes run() asked for, in order.
std::vector<std::string> boxes_asked;
bool record_box(std::string_view text) {
  boxes_asked.emplace_back(text);
  return false;
}

std::optional<std::filesystem::path> no_game() {
  return std::nullopt;
}

kelv_test::TempDir* found_game = nullptr;
std::optional<std::filesystem::path> finds_game() {
  return found_game->path();
}
}  // namespace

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
  // A box of SDL's headless driver is never shown, so the run cannot wait
  // for a click on the developer's desktop.
  ScopedEnv video("SDL_VIDEODRIVER", "offscreen");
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
  EXPECT_EQ(*check_picture_size(16385, 1), "picture size 16385x1 is too large");
  // Sides the textures take, but a read-back buffer past 256 MiB: its rows
  // padded to 256 bytes count (16321 px make 65284 bytes, padded to 65536).
  struct Big {
    uint32_t w, h;
    uint64_t bytes;  // 0: accepted
  };
  for (const Big c :
       {Big{16384, 4096, 0}, Big{16384, 1, 0}, Big{1, 16384, 0}, Big{16384, 4097, 268500992},
        Big{16321, 4097, 268500992}, Big{16384, 4200, 275251200}, Big{16384, 16384, 1073741824},
        Big{16320, 4112, 0}}) {
    const auto got = check_picture_size(c.w, c.h);
    if (c.bytes == 0) {
      EXPECT_FALSE(got) << c.w << "x" << c.h << ": " << *got;
      continue;
    }
    EXPECT_EQ(got, fmt::format("picture size {}x{} is too large: its read-back buffer of {} bytes "
                               "exceeds the limit of 268435456 bytes",
                               c.w, c.h, c.bytes));
  }
  EXPECT_EQ(*check_picture_size(100000, 100000), "picture size 100000x100000 is too large");
  EXPECT_EQ(*check_picture_size(UINT32_MAX, UINT32_MAX),
            "picture size 4294967295x4294967295 is too large");
}

// Only the missing game folder asks for the message box, with its first line;
// every other way out of the command line prints as before and shows nothing.
TEST(Entry, OnlyAMissingGameAsksForTheMessageBox) {
  kelv_test::TempDir game;
  game.write("kelv.exe", "");
  found_game = &game;
  const std::string dir = game.path().string();
  const std::string no_game_text(kelvrun::main::NO_GAME);
  struct Case {
    std::vector<std::string> args;
    kelvrun::main::GameFinder finder;
    int code;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {{}, no_game, 2, {no_game_text}},
      {{"--demo", "--no-intro"}, no_game, 2, {no_game_text}},
      {{"--shot", "main", "out.png"}, no_game, 2, {no_game_text}},
      {{"--car", "x"}, no_game, 2, {}},
      {{"-h"}, no_game, 2, {}},
      {{"--version"}, no_game, 0, {}},
      {{"--foo", dir}, no_game, 2, {}},
      {{dir, "--laps", "0"}, no_game, 2, {}},
      {{"--laps"}, finds_game, 2, {}},
      {{"--size", "0x0", "--shot", "main", "out.png"}, finds_game, 1, {}},
  };
  for (const Case& c : cases) {
    boxes_asked.clear();
    std::vector<std::string> argv = {"kelvrun"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    testing::internal::CaptureStderr();
    const int code = kelvrun::main::run(argv, c.finder, record_box);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(code, c.code) << what;
    EXPECT_EQ(boxes_asked, c.boxes) << what;
    // The terminal still gets the whole message with the usage.
    if (!c.boxes.empty()) {
      EXPECT_EQ(err, no_game_text + "\n" + USAGE + "\n") << what;
    }
  }
  found_game = nullptr;
}

// Where no desktop can show the box (SDL's headless drivers, or no video at
// all) it gives up without waiting for anyone. Under Xvfb (the
// kelvrun.shell_under_xvfb test) a display is there too: SDL would open its
// own X box on it for a headless driver, and this test would wait forever.
TEST(MessageBox, FailsQuietlyWithoutADesktop) {
  for (const char* driver : {"offscreen", "dummy", "no-such-driver"}) {
    ScopedEnv video("SDL_VIDEODRIVER", driver);
    EXPECT_FALSE(kelvrun::shell::message_box::show_error("no game found here")) << driver;
  }
}

// The program started from a desktop menu on a machine without any display:
// the message and the usage on standard error, and code 2.
TEST(Entry, NoGameWithoutADisplay) {
  ScopedEnv video("SDL_VIDEODRIVER", nullptr);
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  kelv_test::TempDir empty;
  auto r = run_process(KELVRUN_EXE, {}, empty.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, std::string(kelvrun::main::NO_GAME) + "\n" + USAGE + "\n");
  EXPECT_EQ(r.out, "");
}
