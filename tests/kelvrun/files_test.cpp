/*
 * Checks how names are joined to a folder, how bytes are judged as UTF-8 and how a file is
 * replaced as a whole. The write tests work in a temporary folder: they put an old file in place,
 * call write_atomic over it, then read back the text and what lies beside it.
 */
#include <gtest/gtest.h>

#include "kelvrun/files.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

using namespace kelvrun::files;

// Only the exact names "." and ".." are refused for their dots; "..FLG" is an ordinary file name.
TEST(Files, FileNamesNeverLeaveTheirFolder) {
  const fs::path dir = "/data/League";
  EXPECT_EQ(file_in(dir, "Harbour Loop.FLG"), dir / "Harbour Loop.FLG");
  EXPECT_EQ(file_in(dir, "..FLG"), dir / "..FLG");
  for (const char* bad : {"", ".", "..", "a/b", "..\\x", "a\nb", "tab\there", "del\x7f"})
    EXPECT_EQ(file_in(dir, bad), std::nullopt) << bad;
}

TEST(Files, Utf8Check) {
  auto ok = [](std::string_view s) {
    return is_valid_utf8(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
  };
  EXPECT_TRUE(ok(""));
  EXPECT_TRUE(ok("plain \xc3\xa9 \xe2\x82\xac \xf0\x9f\x8f\x81"));
  EXPECT_FALSE(ok("\xe9"));              // Latin-1 e acute
  EXPECT_FALSE(ok("\xc3"));              // cut short
  // C0 AF would decode to 2F, a slash, which has a one-byte form.
  EXPECT_FALSE(ok("\xc0\xaf"));          // overlong
  EXPECT_FALSE(ok("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(ok("\xf4\x90\x80\x80"));  // past U+10FFFF
}

TEST(Files, AtomicWriteReplacesWholeFile) {
  kelv_test::TempDir dir;
  const fs::path p = dir.path() / "a" / "b" / "x.cfg";
  // Neither "a" nor "b" exists yet, so the write has to create both.
  ASSERT_TRUE(write_atomic(p, "first, longer text\n", true));
  ASSERT_TRUE(write_atomic(p, "second\n", true));
  EXPECT_EQ(read_text(p), "second\n");
  // Only the file itself: no temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(p.parent_path()), fs::directory_iterator()), 1);
}

TEST(Files, UnreadableFileIsSetAsideNotOverwritten) {
  kelv_test::TempDir dir;
  // The byte FF occurs nowhere in UTF-8, so the old file counts as unreadable; with x.cfg.bad
  // taken, it moves to x.cfg.bad2.
  const fs::path p = dir.write("x.cfg", "Laps \xff\n");
  dir.write("x.cfg.bad", "older\n");
  ASSERT_TRUE(write_atomic(p, "new\n", true));
  EXPECT_EQ(read_text(p), "new\n");
  EXPECT_EQ(read_text(dir.path() / "x.cfg.bad"), "older\n");
  EXPECT_EQ(read_text(dir.path() / "x.cfg.bad2"), "Laps \xff\n");
  // A valid file is simply replaced.
  ASSERT_TRUE(write_atomic(p, "newer\n", true));
  EXPECT_FALSE(fs::exists(dir.path() / "x.cfg.bad3"));
}

TEST(Files, WriteFailureLeavesOldFile) {
  kelv_test::TempDir dir;
  const fs::path p = dir.write("x.cfg", "old\n");
  // The temporary file cannot be created: the folder is read-only.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  // The callback gives 1 for a successful write, so 0 means it was refused.
  const int failed =
      kelv_test::run_unprivileged([&] { return write_atomic(p, "new\n", true) ? 1 : 0; });
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(read_text(p), "old\n");
}
