// The bounded reads of outside files, and the printable form of names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "kelv-data/files.hpp"
#include "kelv-data/text.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
namespace files = kelv_data::files;

TEST(FilesRead, OnlyRegularFilesUnderTheCap) {
  kelv_test::TempDir dir;
  const fs::path small = dir.write("small.bin", "abcde");
  // Opening a FIFO for reading normally waits for a writer, and none comes here, so the pipe
  // checks below end only if the reader turns the pipe down without waiting.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  { std::ofstream(dir.path() / "sparse"); }
  // One byte over the 2^40 cap used below. On file systems with sparse files the hole takes almost
  // no disk space.
  fs::resize_file(dir.path() / "sparse", (uint64_t(1) << 40) + 1);  // never read
  struct Case {
    fs::path path;
    uint64_t cap;
    std::string error;  // empty: reads
  };
  // The cap is inclusive: the 5-byte file reads with cap 5 and fails with cap 4.
  const Case cases[] = {
      {small, 5, ""},
      {small, 4, "the file is too large"},
      {dir.path() / "sparse", uint64_t(1) << 40, "the file is too large"},
      {dir.path(), 100, "not a regular file"},
      {dir.path() / "pipe", 100, "not a regular file"},
      {"/dev/zero", 100, "not a regular file"},
      {dir.path() / "missing", 100, "No such file or directory"},
  };
  for (const Case& c : cases) {
    const auto r = files::read_limited(c.path, c.cap);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << c.path << ": " << r.error();
      EXPECT_EQ(std::string(r->begin(), r->end()), "abcde");
    } else {
      ASSERT_FALSE(r) << c.path;
      EXPECT_EQ(r.error(), c.error) << c.path;
    }
  }
  EXPECT_EQ(*files::read_text_limited(small, 10), "abcde");
  // read_head cuts a longer file at 3 bytes, where read_limited would refuse it.
  const auto head = files::read_head(small, 3);
  EXPECT_EQ(std::string(head->begin(), head->end()), "abc");
  EXPECT_EQ(files::read_head(dir.path() / "pipe", 3).error(), "not a regular file");
  EXPECT_EQ(files::open_regular(dir.path() / "pipe").error(), "not a regular file");
  auto opened = files::open_regular(small);
  ASSERT_TRUE(opened);
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, *opened), 5u);
  // The opened file belongs to the caller, who has to close it.
  std::fclose(*opened);
}

TEST(FilesPrintable, EscapesControlAndInvalidBytes) {
  // A backslash in the input stays as it is, so a real tab and the typed text \x09 print alike,
  // and the result cannot be turned back into the name.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain/name.krr", "plain/name.krr"},
      {"tab\there", "tab\\x09here"},
      {"del\x7f", "del\\x7f"},
      {"J\xc3\xb6rg \xe2\x82\xac", "J\xc3\xb6rg \xe2\x82\xac"},  // valid UTF-8 stays
      {"bad\xff\xc3", "bad\\xff\\xc3"},                          // a stray and a cut sequence
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                       // a surrogate
      {"\xc0\xaf", "\\xc0\\xaf"},                                // overlong
      {"back\\slash", "back\\slash"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(kelv_data::text::printable(in), want) << in;
  // The path goes through the same escaping before the colon and the message, so a newline in a
  // name (0x0a) cannot split the message over two lines.
  EXPECT_EQ(files::named("a\nb", "not a regular file"), "a\\x0ab: not a regular file");
}
