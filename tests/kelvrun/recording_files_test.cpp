// The file services of the lap analysis: reading under a limit, copying
// under a free name, listing, dates, display paths and their shortening.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/menu_modern/replays_files.hpp"
#include "kelvrun/paths.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
namespace replays = kelvrun::menu_modern::replays;
namespace ad = kelvrun::menu_modern::analysis_data;
namespace paths = kelvrun::paths;

namespace {

// The file has to exist before resize_file can extend it, hence the stream opened and closed
// first. The added bytes read as zeros, so a file of any size needs no buffer here.
fs::path sized_file(const kelv_test::TempDir& dir, std::string_view name, uint64_t size) {
  const fs::path p = dir.path() / std::string(name);
  std::ofstream(p, std::ios::binary).close();
  fs::resize_file(p, size);
  return p;
}

}  // namespace

// The limit is inclusive: exactly MAX_BYTES is read whole, and one byte more is an error, not a
// truncated result. read_head, by contrast, takes the first bytes of a file that is over the
// limit.
TEST(RecordingFiles, ReadLimitedAcceptsTheLimitAndRefusesOneMore) {
  kelv_test::TempDir dir;
  const fs::path at = sized_file(dir, "at.krr", replays::MAX_BYTES);
  const fs::path over = sized_file(dir, "over.krr", replays::MAX_BYTES + 1);
  auto ok = replays::read_limited(at, replays::MAX_BYTES);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->size(), replays::MAX_BYTES);
  auto big = replays::read_limited(over, replays::MAX_BYTES);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), "the file is too large");
  EXPECT_EQ(replays::read_head(over, 4096)->size(), 4096u);
}

TEST(RecordingFiles, OnlyRegularFilesAreRead) {
  kelv_test::TempDir dir;
  const fs::path fifo = dir.path() / "pipe.ghl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO without a writer must not block the caller.
  for (const fs::path& p : {fifo, dir.path()}) {
    // A plain blocking open of a FIFO for reading waits until a writer appears, so a regression
    // here would hang the test instead of failing it. The directory takes the same error.
    auto r = replays::read_limited(p, replays::MAX_BYTES);
    ASSERT_FALSE(r) << p;
    EXPECT_EQ(r.error(), "not a regular file") << p;
  }
  EXPECT_FALSE(replays::read_limited(dir.path() / "missing.ghl", 10));
}

// The counter goes before the last dot, even when nothing follows it ("name (1).") or nothing
// precedes it (" (1).krr"). That differs from std::filesystem, where ".krr" is all stem and has no
// extension.
TEST(RecordingFiles, CopyUniqueFindsTheFirstFreeName) {
  kelv_test::TempDir dir;
  const fs::path src = dir.write("src/race.krr", "RACE");
  const fs::path dst = dir.path() / "Replays";
  struct Case {
    std::string name, made;
  };
  // Into a missing folder first; the next copies count up.
  for (const Case& c :
       {Case{"race.krr", "race.krr"}, Case{"race.krr", "race (1).krr"},
        Case{"race.krr", "race (2).krr"}, Case{"name", "name"}, Case{"name", "name (1)"},
        Case{"name.", "name."}, Case{"name.", "name (1)."}, Case{".krr", ".krr"},
        Case{".krr", " (1).krr"}}) {
    auto r = replays::copy_unique(src, dst, c.name);
    ASSERT_TRUE(r) << c.name << ": " << r.error();
    EXPECT_EQ(r->filename().string(), c.made);
    EXPECT_EQ(replays::read_limited(*r, 100).value(), (std::vector<uint8_t>{'R', 'A', 'C', 'E'}));
  }
  for (std::string_view bad : {"", ".", "..", "a/b"}) {
    // Counting the entries before and after shows that a refused name leaves nothing behind in the
    // target folder.
    const size_t before = std::distance(fs::directory_iterator(dst), fs::directory_iterator());
    EXPECT_FALSE(replays::copy_unique(src, dst, bad)) << bad;
    EXPECT_EQ(std::distance(fs::directory_iterator(dst), fs::directory_iterator()), before);
  }
}

TEST(RecordingFiles, CopyUniqueGivesUpAfterAThousandNames) {
  kelv_test::TempDir dir;
  const fs::path src = dir.write("g.ghl", "G");
  const fs::path dst = dir.path() / "Ghosts";
  fs::create_directories(dst);
  std::ofstream(dst / "g.ghl").close();
  // With g.ghl itself this takes 1000 names, the plain one and (1) to (999), so no candidate is
  // left to try.
  for (int n = 1; n <= 999; ++n) std::ofstream(dst / ("g (" + std::to_string(n) + ").ghl")).close();
  auto r = replays::copy_unique(src, dst, "g.ghl");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "too many copies of it");
  EXPECT_EQ(std::distance(fs::directory_iterator(dst), fs::directory_iterator()), 1000);
}

TEST(RecordingFiles, AFailedWriteLeavesNoFile) {
  kelv_test::TempDir dir;
  // The 1 MiB source must be made before the limit is lowered, as extending it to that size would
  // hit the limit too.
  const fs::path src = sized_file(dir, "big.krr", 1 << 20);
  const fs::path dst = dir.path() / "Replays";
  fs::create_directories(dst);
  // A file-size limit makes the write fail with EFBIG instead of a signal.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit drops. The hard limit stays as it was, so an unprivileged process can
  // raise the soft one again afterwards.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto r = replays::copy_unique(src, dst, "big.krr");
  ::setrlimit(RLIMIT_FSIZE, &old);
  // Limit and handler belong to the whole process, so both are put back before the expectations
  // run; otherwise later tests and any output file would be affected.
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(r);
  EXPECT_TRUE(fs::is_empty(dst));
}

// Only the last extension counts, so d.krr.bak is out, and a bare .krr is skipped as well. The
// result comes sorted, since directory iteration has no fixed order. A missing folder or no folder
// at all gives an empty list.
TEST(RecordingFiles, ListFilesMatchesTheExtensionIgnoringCase) {
  kelv_test::TempDir dir;
  for (const char* n : {"b.krr", "A.KRR", ".krr", "c.ghl", "d.krr.bak", "e.kr"}) dir.write(n, "");
  std::vector<std::string> names;
  for (const fs::path& p : ad::list_files(dir.path(), "krr")) names.push_back(p.filename());
  EXPECT_EQ(names, (std::vector<std::string>{"A.KRR", "b.krr"}));
  EXPECT_TRUE(ad::list_files(dir.path() / "missing", "krr").empty());
  EXPECT_TRUE(ad::list_files(std::nullopt, "krr").empty());
}

TEST(RecordingFiles, FileDate) {
  kelv_test::TempDir dir;
  const fs::path p = dir.write("leap.ghl", "x");
  // 2024-02-29 23:59 UTC.
  const time_t t = 1709251140;
  // Sets both access and modification time. One minute before midnight UTC on a leap day, a
  // conversion to local time east of UTC would already show 1 March.
  utimbuf times{t, t};
  ASSERT_EQ(::utime(p.c_str(), &times), 0);
  EXPECT_EQ(ad::file_date(p), (std::pair<std::string, uint64_t>{"2024-02-29", uint64_t(t)}));
  EXPECT_EQ(ad::file_date(dir.path() / "none"), (std::pair<std::string, uint64_t>{"", 0}));
  EXPECT_EQ(ad::civil_date(0), "1970-01-01");
  // This is day 11017 after the epoch. 2000 is a leap year, being divisible by 400, so the day
  // before is 29 February.
  EXPECT_EQ(ad::civil_date(951868800), "2000-03-01");
}

TEST(RecordingFiles, DisplayPathAndShorten) {
  const fs::path home = "/home/sam";
  EXPECT_EQ(paths::display_path_in(home, home), "~");
  EXPECT_EQ(paths::display_path_in("/home/sam/Replays/race-1.krr", home), "~/Replays/race-1.krr");
  // Shares the leading characters of the home path but not the folder, so the match has to end at
  // a path separator.
  EXPECT_EQ(paths::display_path_in("/home/samuel/x.krr", home), "/home/samuel/x.krr");
  EXPECT_EQ(paths::display_path_in("/srv/x.krr", std::nullopt), "/srv/x.krr");
  struct Case {
    std::string text;
    size_t max;
    std::string cut;
  };
  // The limit includes the ellipsis, which is one character in three bytes. At 16 the ellipsis and
  // "/night-3.krr" make 13 characters, so the cut falls at the separator. At 10 even that is too
  // long, and the last nine characters are kept after the ellipsis.
  for (const Case& c : {
           Case{"~/Replays/night-3.krr", 21, "~/Replays/night-3.krr"},
           Case{"~/Replays/night-3.krr", 16, "\xE2\x80\xA6/night-3.krr"},
           Case{"~/Replays/night-3.krr", 10, "\xE2\x80\xA6ght-3.krr"},
           // Characters, not bytes: five accented letters fit five places.
           Case{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 5,
                "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
           Case{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xE2\x80\xA6\xC3\xA9\xC3\xA9"},
       })
    EXPECT_EQ(paths::shorten(c.text, c.max), c.cut) << c.text << " " << c.max;
}

// Letters are lowered, digits stay, and spaces and punctuation are dropped before the dash is
// added. A name with nothing left still gives "-", so the prefix is not empty.
TEST(RecordingFiles, NamePrefix) {
  EXPECT_EQ(replays::name_prefix("Night Run 2"), "nightrun2-");
  EXPECT_EQ(replays::name_prefix("Oval Park"), "ovalpark-");
  EXPECT_EQ(replays::name_prefix("!! ??"), "-");
}
