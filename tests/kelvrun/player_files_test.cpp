// Every file the game keeps in the player's folder is saved through a new
// temporary file of its own: a link planted where a save once put its
// temporary file is never written through, and two games saving at once lose
// nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvrun/league/files.hpp"
#include "kelvrun/league/league.hpp"
#include "kelvrun/stats.hpp"
#include "scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace kelvrun;

namespace {

// Two tests run the save functions for settings, statistics, leagues and hiscores in a temporary
// folder and judge them by the success each reports and by what is on disk afterwards. The first
// runs one saver per table row beside a planted symbolic link; the second has two threads save to
// one path while the main thread reads it. Both compare whole contents through read_all, which
// returns an empty string for a file it cannot open, so a missing file looks like an empty one.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file field becomes the saved file's stem, so "Cup" must match the League/Cup.LGF row of the
// table.
league::League small_league() {
  league::League l;
  l.name = l.file = "Cup";
  l.places.resize(league::PLACES);
  l.places[0].human = true;
  return l;
}

}  // namespace

TEST(PlayerFiles, LinksAtTheOldTemporaryNamesAreNeverFollowed) {
  struct Case {
    const char* file;  // under the program's folder
    const char* old_temporary;
    // Returns true when the save reported success. Savers that take no path ignore base and find
    // the folder through APPDATA, which the loop sets first.
    std::function<bool(const fs::path& base)> save;
  };
  const Case cases[] = {
      {"settings.cfg", "settings.cfg.tmp",
       [](const fs::path&) {
         front::Game g;
         g.prefs->keep_data = true;
         // The result of save_settings is not looked at here, so silence on stderr counts as
         // success.
         testing::internal::CaptureStderr();
         g.save_settings();
         return testing::internal::GetCapturedStderr().empty();
       }},
      {"stats.cfg", "stats.cfg.tmp",
       [](const fs::path& base) {
         stats::DrivingStats s;
         s.races = 7;
         return stats::save(s, base / "stats.cfg").has_value();
       }},
      {"League/Cup.LGF", "League/Cup.LGF.tmp",
       [](const fs::path& base) {
         return league::save(small_league(), base / "League").has_value();
       }},
      {"league.cfg", "league.cfg.tmp",
       [](const fs::path&) {
         testing::internal::CaptureStderr();
         league::save_last(true, "Cup");
         return testing::internal::GetCapturedStderr().empty();
       }},
      {"League/Oval.FLG", "League/Oval.FLG.tmp",
       [](const fs::path& base) {
         return league::write_unlock_flag(base / "League", "Oval").has_value();
       }},
      {"HiScores/BLMN00Oval.KRI", "HiScores/BLMN00Oval.KRI.tmp",
       [](const fs::path& base) {
         hiscore::HiscoreTable t;
         t.insert(1, hiscore::HiscoreEntry{});
         return t.save(base / "HiScores", "BLMN00Oval.KRI").has_value();
       }},
      {"HiScores/Oval03.CR", "HiScores/Oval03.CR.tmp",
       [](const fs::path& base) {
         hiscore::TrackRecords r;
         r.race = hiscore::RaceRecord{60000, {}};
         return r.save(base / "HiScores", "Oval", 3).has_value();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    kelv_test::TempDir dir;
    kelv_test::ScopedEnv appdata("APPDATA", dir.path().c_str());
    const fs::path base = dir.path() / "Kelvrun";
    const fs::path victim = dir.write("victim", "precious");
    fs::create_directories((base / c.old_temporary).parent_path());
    // Opening this name for writing would follow the link and replace the text of victim.
    fs::create_symlink(victim, base / c.old_temporary);

    EXPECT_TRUE(c.save(base));
    EXPECT_EQ(read_all(victim), "precious");
    // symlink_status looks at the entry itself. A plain status call would follow a link renamed
    // onto the file and report its regular target.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(base / c.file)));
    EXPECT_FALSE(read_all(base / c.file).empty());
    std::error_code ec;  // the old code renamed the link itself over the file
    // With the error code, a vanished link gives an empty path and a failed comparison instead of
    // an exception.
    EXPECT_EQ(fs::read_symlink(base / c.old_temporary, ec), victim);
  }
}

// Two games on one player folder, each saving its statistics after every
// race: every save succeeds and stats.cfg always holds one game's whole text.
TEST(PlayerFiles, TwoGamesSavingStatisticsAtOnceLoseNothing) {
  kelv_test::TempDir dir;
  const fs::path path = dir.path() / "Kelvrun" / "stats.cfg";
  stats::DrivingStats one, two;
  one.races = 11;
  two.races = 22;
  for (int i = 0; i < 200; ++i) two.cars[uint32_t(i)].races = uint32_t(i);  // a longer file
  const std::string texts[] = {stats::to_text(one), stats::to_text(two)};
  // The file must exist before the reader starts, since a missing file reads as empty and would
  // count as torn.
  ASSERT_TRUE(stats::save(one, path));

  std::atomic<int> running{2}, failed{0};
  std::vector<std::thread> games;
  for (const stats::DrivingStats* s : {&one, &two})
    games.emplace_back([&, s] {
      // Each failed save adds 1, so failed could reach 120 over both threads.
      for (int i = 0; i < 60; ++i) failed += !stats::save(*s, path);
      --running;
    });
  int reads = 0, torn = 0;
  while (running > 0) {
    const std::string got = read_all(path);
    ++reads;
    torn += got != texts[0] && got != texts[1];
  }
  for (std::thread& t : games) t.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  const std::string last = read_all(path);
  EXPECT_TRUE(last == texts[0] || last == texts[1]);
  // One entry, stats.cfg itself: no temporary file is left behind after 121 saves.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}
