// The one write path of every kept file: links planted beside the target,
// writers racing on one target, folders that refuse the write.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "kelv-data/files.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

namespace fs = std::filesystem;
namespace files = kelv_data::files;

namespace {

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

kelv_data::Result<void> save(const fs::path& target, std::string_view text) {
  return files::write_replace(target, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Saves text as target `rounds` times; true when every save succeeded.
bool save_rounds(const fs::path& target, const std::string& text, int rounds) {
  bool ok = true;
  for (int i = 0; i < rounds; ++i) ok = save(target, text).has_value() && ok;
  return ok;
}

}  // namespace

// A link planted at a name a save might use is never written through: not at
// the fixed names of earlier versions, not at every name of the form
// ".{name}.{pid}.{n}.tmp" this process could have picked; the save still succeeds.
TEST(FilesSave, PlantedLinksAreNeverWrittenThrough) {
  kelv_test::TempDir dir;
  const fs::path victim = dir.write("victim", "precious");
  const fs::path target = dir.write("stats.cfg", "old");
  std::vector<std::string> planted = {"stats.cfg.tmp", ".stats.cfg.tmp", "stats.tmp"};
  for (int n = 0; n < 1000; ++n)
    planted.push_back(fmt::format(".stats.cfg.{}.{}.tmp", ::getpid(), n));
  for (const std::string& name : planted) fs::create_symlink(victim, dir.path() / name);

  const auto r = save(target, "new");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_all(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(read_all(target), "new");
  for (const std::string& name : planted) {
    ASSERT_TRUE(fs::is_symlink(dir.path() / name)) << name;
    EXPECT_EQ(fs::read_symlink(dir.path() / name), victim) << name;
  }
  EXPECT_EQ(names(dir.path()).size(), planted.size() + 2);  // nothing else left behind

  // A link at the target itself is replaced by the file, not followed.
  fs::remove(target);
  fs::create_symlink(victim, target);
  ASSERT_TRUE(save(target, "newer"));
  EXPECT_EQ(read_all(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(read_all(target), "newer");
}

// Two writers of one target, as threads and as processes (two games on one
// player folder): every save succeeds, every read while they run finds one
// whole version, the last rename wins, and no temporary file remains.
TEST(FilesSave, TwoWritersLeaveOneWholeVersion) {
  const std::string a(24000, 'a'), b(16000, 'b');
  constexpr int ROUNDS = 60;
  for (const bool processes : {false, true}) {
    SCOPED_TRACE(processes ? "processes" : "threads");
    kelv_test::TempDir dir;
    const fs::path target = dir.write("stats.cfg", "old");
    std::atomic<int> running{2}, failed{0};
    std::vector<std::thread> threads;
    std::vector<pid_t> children;
    for (const std::string* text : {&a, &b}) {
      if (!processes) {
        threads.emplace_back([&, text] {
          if (!save_rounds(target, *text, ROUNDS)) ++failed;
          --running;
        });
        continue;
      }
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) ::_exit(save_rounds(target, *text, ROUNDS) ? 0 : 1);
      children.push_back(pid);
    }
    int reads = 0, torn = 0;
    while (running > 0) {
      const std::string got = read_all(target);
      ++reads;
      torn += got != "old" && got != a && got != b;
      for (pid_t& pid : children) {
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
          failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
          pid = 0;
          --running;
        }
      }
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    const std::string last = read_all(target);
    EXPECT_TRUE(last == a || last == b) << last.size() << " bytes";
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"stats.cfg"});
  }
}

// A folder the program may not write into: the save reports the system's
// text and the old file stays as it was, with nothing beside it.
TEST(FilesSave, UnwritableFolderIsAnError) {
  kelv_test::TempDir dir;
  const fs::path folder = dir.path() / "Kelvrun";
  const fs::path target = dir.write("Kelvrun/settings.cfg", "old");
  fs::permissions(dir.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const int result = kelv_test::run_unprivileged([&] {
    const auto r = save(target, "new");
    if (r) return 1;
    return r.error() == std::strerror(EACCES) ? 0 : 2;
  });
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(result, 0) << "1: the save succeeded; 2: another error";
  EXPECT_EQ(read_all(target), "old");
  EXPECT_EQ(names(folder), std::vector<std::string>{"settings.cfg"});
}

// A rename that fails (a folder stands at the target's name) removes the
// temporary file, unless the caller keeps it: then it stays, holding the data.
TEST(FilesSave, FailedRenameKeepsTheTemporaryOnlyWhenAsked) {
  kelv_test::TempDir dir;
  dir.write("x.probes/inside", "");
  const std::vector<uint8_t> data = {7, 8, 9};
  EXPECT_FALSE(files::write_replace(dir.path() / "x.probes", data));
  EXPECT_EQ(names(dir.path()), std::vector<std::string>{"x.probes"});

  EXPECT_FALSE(
      files::write_replace(dir.path() / "x.probes", data, files::FailedRename::KeepTemporary));
  const auto left = names(dir.path());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(left[0].starts_with(".x.probes.") && left[0].ends_with(".tmp")) << left[0];
  EXPECT_EQ(read_all(dir.path() / left[0]), "\x07\x08\x09");
}
