/*
 * Checks how files of the game are found and read, using real files in a temporary folder. find_ci
 * resolves a relative path below a root without regard to ASCII case, and the tests of read_file
 * and read_sheet show the same matching, with errors that name the file. find_game_dir is tried by
 * changing the working folder of the whole process. The last test covers write_replace, which
 * swaps a file's contents as a whole.
 */
#include "kelv-data/game.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>

#include "support/tbl_writer.hpp"
#include "support/temp_dir.hpp"

using namespace kelv_data;
namespace fs = std::filesystem;
using kelv_test::TempDir;

TEST(Game, FindCiResolvesComponentByComponent) {
  TempDir dir;
  dir.write("DATA/SPRPOS.DTA", "x");
  const fs::path want = dir.path() / "DATA" / "SPRPOS.DTA";
  // Both kinds of slash separate components, while leading, doubled and trailing slashes and "."
  // components drop out. The result carries the names as they are on disk.
  for (const char* rel :
       {"data/sprpos.dta", "DATA\\sprpos.dta", "/Data//Sprpos.Dta/", "./data/./SPRPOS.dta"}) {
    auto p = game::find_ci(dir.path(), rel);
    ASSERT_TRUE(p) << rel;
    EXPECT_EQ(*p, want) << rel;
  }
  // A name has to match in full; the start of one is not enough.
  EXPECT_FALSE(game::find_ci(dir.path(), "Data/sprpos.dt"));
  EXPECT_EQ(*game::find_ci(dir.path(), ""), dir.path());
  EXPECT_EQ(*game::find_ci(dir.path(), "//"), dir.path());
}

TEST(Game, FindCiRefusesClimbingOut) {
  TempDir dir;
  dir.write("game/kelv.exe", "");
  dir.write("secret.txt", "s");
  const fs::path root = dir.path() / "game";
  // The file does exist next to the root, so this fails because of the ".." and not because
  // nothing is there.
  EXPECT_FALSE(game::find_ci(root, "../secret.txt"));
  EXPECT_FALSE(game::find_ci(root, "sub\\..\\..\\secret.txt"));
  EXPECT_FALSE(game::find_ci(root, ".."));
}

TEST(Game, FindCiComparesOnlyAsciiCase) {
  TempDir dir;
  dir.write("\xc3\x89t\xc3\xa9.txt", "x");  // "Été.txt"
  EXPECT_TRUE(game::find_ci(dir.path(), "\xc3\x89T\xc3\xa9.TXT"));
  // É and é differ only in their second UTF-8 byte, 0x89 against 0xa9. Folding beyond ASCII would
  // match them.
  EXPECT_FALSE(game::find_ci(dir.path(), "\xc3\xa9t\xc3\xa9.txt"));
}

TEST(Game, ReadFileMessages) {
  TempDir dir;
  dir.write("Game/Track1.trk", "Laps 3\n");
  auto ok = game::read_file(dir.path(), "game/TRACK1.TRK");
  ASSERT_TRUE(ok);
  EXPECT_EQ(std::string(ok->begin(), ok->end()), "Laps 3\n");
  // The message repeats the path as the caller wrote it, backslashes included.
  EXPECT_EQ(game::read_file(dir.path(), "Game\\Missing.TRK").error(), "missing Game\\Missing.TRK");
  auto folder = game::read_file(dir.path(), "GAME");
  ASSERT_FALSE(folder);
  // rfind with position 0 tests for a prefix. The path here is the one found on disk, "Game", and
  // the system's text after it is left open.
  EXPECT_EQ(folder.error().rfind((dir.path() / "Game").string() + ": ", 0), 0u) << folder.error();
}

TEST(Game, ReadSheetOpensContainers) {
  TempDir dir;
  dir.write("plain.car", "PhyWeight 1200\n");
  dir.write_bytes("packed.car",
                  kelv_test::tbl_container(
                      2, kelv_test::packed_body(0, 6, false, kelv_test::text_bytes("Laps 5"))));
  dir.write_bytes("broken.car",
                  kelv_test::tbl_container(2, kelv_test::packed_body(1, 9, false, {0xFF, 1})));
  // Sheet keys are matched without regard to case too, in plain files and in packed ones.
  EXPECT_EQ(game::read_sheet(dir.path(), "PLAIN.car")->get("phyweight")->f32(0), 1200.0f);
  EXPECT_EQ(game::read_sheet(dir.path(), "packed.car")->get("LAPS")->i64(0), 5);
  EXPECT_EQ(game::read_sheet(dir.path(), "Broken.car").error(), "Broken.car: RLE truncated");
  EXPECT_EQ(game::read_sheet(dir.path(), "none.car").error(), "missing none.car");
}

TEST(Game, FindGameDirFallsBackToTheWorkingFolder) {
  // The test program's own folder holds no kelv.exe, so the working folder decides.
  TempDir dir;
  dir.write("game/KELV.EXE", "");
  fs::create_directories(dir.path() / "folder/kelv.exe");
  const fs::path before = fs::current_path();
  fs::current_path(dir.path() / "game");
  auto found = game::find_game_dir();
  fs::current_path(dir.path() / "folder");
  auto not_found = game::find_game_dir();
  // Restored before the first ASSERT: a failing one leaves the test at once, and later tests would
  // then run in the temporary folder.
  fs::current_path(before);
  ASSERT_TRUE(found);
  // Canonical paths compare the real folders, whatever form the found path has.
  EXPECT_EQ(fs::canonical(*found), fs::canonical(dir.path() / "game"));
  EXPECT_FALSE(not_found);  // a folder named kelv.exe does not count
}

#include "kelv-data/files.hpp"

TEST(Files, WriteReplaceSwapsWholeFiles) {
  TempDir dir;
  const fs::path target = dir.write("out.bin", "old contents");
  // Shorter than the old contents, so a write over the old file without truncation would leave a
  // tail and show up below.
  const std::vector<uint8_t> data = {1, 2, 3};
  ASSERT_TRUE(files::write_replace(target, data));
  std::ifstream in(target, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, std::string("\x01\x02\x03", 3));
  // Only the target remains: the temporary file was renamed away.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  // A second save replaces the first the same way.
  ASSERT_TRUE(files::write_replace(target, data));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  // A folder that does not exist: the system's text, and nothing left behind.
  auto bad = files::write_replace(dir.path() / "none" / "x.bin", data);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), std::strerror(ENOENT));
  // A target that is a folder cannot be replaced; the temporary file is removed.
  fs::create_directories(dir.path() / "folder");
  EXPECT_FALSE(files::write_replace(dir.path() / "folder", data));
  // The two entries are out.bin and the folder itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}
