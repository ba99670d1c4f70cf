/*
 * Exercises saving, parsing, listing, naming and deleting league files, along with the last-league
 * config and the unlock marks beside them. Most tests write text or a League into a TempDir, run
 * it through the library and compare the fields or raw bytes that result. The helpers supply fixed
 * profiles and a fixed player, because the parser combines them with what the file says. Files are
 * compared as bytes where encoding and line ends matter, and folder listings show that no stray
 * files are left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kelvrun/league/files.hpp"
#include "kelvrun/league/league.hpp"
#include "scoped_env.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::league;
using kelv_test::TempDir;
namespace fs = std::filesystem;

namespace {

const std::vector<uint32_t> CODES(TRACKS.begin(), TRACKS.end());

// Binary mode keeps "\r\n" as it is on disk. A file that can't be opened reads as an empty string,
// so callers that need the file must check for that.
std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// directory_iterator gives no fixed order, so the names are sorted before they are compared.
std::vector<std::string> dir_names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Thirty profiles, more than the 26 places of a league. Name and nick differ, so a test can tell
// which of the two a lookup used. Odd entries have a horn, and every third one starting at 0 has
// an empty third car, so empty values are covered as well.
std::vector<Profile> installed() {
  std::vector<Profile> out;
  for (int i = 0; i < 30; ++i) {
    Profile p;
    p.name = "Driver " + std::to_string(i);
    p.nick = "Nick" + std::to_string(i);
    p.picture = "League/Profiles/Gfx/d" + std::to_string(i) + ".tga";
    p.aggressiveness = float(i) / 40.0f;
    p.colour = {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)};
    p.car_colours[1] = {uint8_t(i), 0, 0};
    p.car_horn = i % 2 ? "horn " + std::to_string(i) : "";
    p.car_division = {"Blade", "Mk II", i % 3 ? "Rocket" : "", "Rocket"};
    out.push_back(p);
  }
  return out;
}

// The nick differs from the name on purpose, since a saved human comes back with the name in both.
// The accented letters all have a Latin-1 byte and so survive a save.
Profile me() {
  Profile p;
  p.name = "Ren\xC3\xA9";
  p.nick = "Ren";
  p.picture = "Game/player.tga";
  p.colour = {9, 8, 7};
  p.car_horn = "Tr\xC3\xB6t";
  p.car_division = {"Blade", "Blade", "Mk II", "Rocket"};
  return p;
}

// The fixed file name gives leagues without a name line the stem "Parsed". ASSERT_ macros can't be
// used in a function that returns a value, so a failed parse is recorded with EXPECT_TRUE and an
// empty League is handed back.
League parse_text(std::string_view text, const std::vector<Profile>& profiles = installed()) {
  TempDir dir;
  auto l = parse_league(profiles, me(), dir.write("Parsed.LGF", text));
  EXPECT_TRUE(l);
  return l ? *l : League{};
}

}  // namespace

TEST(LeagueFiles, SaveAndReadBack) {
  TempDir dir;
  const auto profiles = installed();
  uint32_t rng = 4711;
  League l = League::create("Oval Cup", profiles, me(), rng, 20261217);
  // The stem must be set before save(), which builds the file name from it: "Oval Cup" becomes
  // "Oval Cup.LGF".
  l.file = unique_name(l.name, {});
  l.apply_race(std::vector<PlaceValue>{{18, 2}, {19, 1}, {20, 3}, {25, 4}}, 3, CODES, rng);
  l.apply_race(std::vector<PlaceValue>{{18, 1}, {21, 2}, {22, 5}}, 3, CODES, rng);
  // Set by hand after the races so that the values to read back are known. The two races of 3 laps
  // account for the 6 laps expected below.
  l.season_ms = 123456, l.season_best_lap = 34567;
  ASSERT_TRUE(save(l, dir.path()));
  EXPECT_EQ(dir_names(dir.path()), std::vector<std::string>{"Oval Cup.LGF"});

  // The same profiles and player go in again, since the parser takes from them what a place's
  // lines don't give, such as the picture.
  const auto back = parse_league(profiles, me(), dir.path() / "Oval Cup.LGF");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "Oval Cup");
  EXPECT_EQ(back->file, "Oval Cup");
  EXPECT_EQ(back->path, dir.path() / "Oval Cup.LGF");
  EXPECT_EQ(back->create_date, 20261217u);
  EXPECT_EQ(back->race_number, l.race_number);
  EXPECT_EQ(back->races_done, 2u);
  EXPECT_EQ(back->laps_done, 6u);
  EXPECT_EQ(back->season_ms, 123456u);
  EXPECT_EQ(back->season_best_lap, 34567u);
  ASSERT_EQ(back->places.size(), PLACES);
  for (size_t i = 0; i < PLACES; ++i) {
    const LeagueDriver &a = l.places[i], &b = back->places[i];
    EXPECT_EQ(b.human, a.human) << i;
    EXPECT_EQ(b.name, a.name) << i;
    EXPECT_EQ(b.points, a.points) << i;
    EXPECT_EQ(b.wins, a.wins) << i;
    EXPECT_EQ(b.seconds, a.seconds) << i;
    EXPECT_EQ(b.thirds, a.thirds) << i;
    EXPECT_EQ(b.colour, a.colour) << i;
    EXPECT_EQ(b.car_horn, a.car_horn) << i;
    EXPECT_EQ(b.car_division, a.car_division) << i;
    if (a.human) {
      EXPECT_EQ(b.nick, a.name);  // the human's nick comes back as the name
      EXPECT_EQ(b.picture, me().picture);
    } else {
      // Compares the whole Profile part of an AI driver, which the parser finds again among the
      // installed profiles by nick.
      EXPECT_EQ(static_cast<const Profile&>(b), static_cast<const Profile&>(a)) << i;
    }
  }
  EXPECT_GT(back->places[l.player_division() == 3 ? 18 : 10].points, 0u);
}

TEST(LeagueFiles, GoldenFile) {
  League l;
  l.name = "\xC3\x89t\xC3\xA9 Cup";  // "Été Cup"
  l.file = "golden";
  l.places.resize(PLACES);
  for (size_t i = 0; i < PLACES; ++i) {
    LeagueDriver& p = l.places[i];
    p.nick = "AI " + std::to_string(i);
    p.points = uint32_t(30 - i);
    p.wins = uint32_t(i % 3);
    p.colour = {uint8_t(i * 9), 204, 136};
  }
  // Place 19 becomes the human after the loop has filled it. Its line in the file carries the
  // name, not the nick "AI 19".
  LeagueDriver& you = l.places[19];
  you.human = true;
  you.name = "Ren\xC3\xA9\tthe\r\nfast";  // control characters become spaces
  you.car_horn = "\xCE\xA9 horn";         // Omega has no Latin-1 byte: '?'
  you.car_division = {"Blade", "Blade", "Mk II", "Rocket"};
  l.create_date = 20261217, l.race_number = 1, l.races_done = 7, l.laps_done = 21;
  l.season_ms = 98765, l.season_best_lap = 32100;

  TempDir dir;
  ASSERT_TRUE(save(l, dir.path()));
  const std::string got = read_bytes(dir.path() / "golden.LGF");
  const char* test_dir = std::getenv("KELV_TEST_DIR");
  // Without KELV_TEST_DIR the test stops here, before a null pointer is turned into a path.
  ASSERT_NE(test_dir, nullptr);
  const std::string want = read_bytes(fs::path(test_dir) / "golden" / "league.LGF");
  // read_bytes gives "" for a missing golden file, so this tells a missing file apart from a wrong
  // one.
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(got, want);
  // Spells out the two conversions that a failed byte compare would not explain: UTF-8 turns into
  // single Latin-1 bytes, and the tab, "\r" and "\n" of the name turn into one space each, which
  // leaves two before "fast".
  EXPECT_NE(got.find("LeagueName\t\t\xC9t\xE9 Cup\r\n"), std::string::npos);
  EXPECT_NE(got.find("HumanPlayer\t\tRen\xE9 the  fast\r\n"), std::string::npos);
}

TEST(LeagueFiles, ParserCases) {
  // Only a name and a race number: 26 default drivers, no human.
  League l = parse_text("LeagueName  My  League   Name Too Long\nRaceNumber 3\n");
  // Runs of spaces shrink to one and the result is cut to 15 characters. The cut falls right after
  // "Name ", so the trailing space stays.
  EXPECT_EQ(l.name, "My League Name ");
  EXPECT_EQ(l.file, "Parsed");
  EXPECT_EQ(l.race_number, 3u);
  EXPECT_EQ(l.create_date + l.races_done + l.laps_done + l.season_ms + l.season_best_lap, 0u);
  ASSERT_EQ(l.places.size(), PLACES);
  for (const auto& p : l.places) EXPECT_EQ(p, LeagueDriver{});
  // With no human in any place, the division falls back to 3.
  EXPECT_EQ(l.player_division(), 3u);

  // No name line: the stem names the league.
  EXPECT_EQ(parse_text("RacesDone 2\n").name, "Parsed");

  // Integers: not positive or unreadable give 0, above u32 saturate.
  struct Num {
    const char* value;
    uint32_t want;
  };
  // The whole word must be an integer, so "3.5" reads 0 rather than 3. Eleven nines still fit 64
  // bits and saturate; twenty nines do not fit and count as unreadable.
  const Num nums[] = {{"12", 12},
                      {"+7", 7},
                      {"-5", 0},
                      {"0", 0},
                      {"abc", 0},
                      {"3.5", 0},
                      {"", 0},
                      {"4294967295", 4294967295u},
                      {"99999999999", 4294967295u},
                      {"99999999999999999999", 0}};
  for (const Num& n : nums)
    EXPECT_EQ(parse_text(std::string("LapsDone ") + n.value + "\n").laps_done, n.want) << n.value;
}

TEST(LeagueFiles, ParserPlaces) {
  // Keys and nicks match in any case, and tabs or runs of spaces separate words. A line belongs to
  // the last player line above it, so each AIPlayer or HumanPlayer starts the next place.
  // CarDivision counts from 0: 2 sets the third car, while 4 and X are dropped.
  const std::string text =
      "Score 99\n"  // before any place: ignored
      "AIPlayer\t\t  nick3  \r\n"
      "carDIVISION2 Some   Car\r\n"
      "CarDivision4 Nope\r\n"
      "CarDivisionX Nope\r\n"
      "Colour 300 -5\r\n"
      "Score 17\r\n"
      "Wins 2\r\n"
      "// a comment\r\n"
      "Mystery 1\r\n"
      "AIPlayer  Big   Bob \r\n"  // no installed profile with that nick
      "CarHorn  toot   toot\r\n"
      "Colour 1 2 3\r\n"
      "Thirds 4\r\n"
      "HumanPlayer ABCDEFGHIJKLMNOPQRST\r\n"
      "Seconds 5\r\n";
  const League l = parse_text(text);
  const LeagueDriver& a = l.places[0];
  EXPECT_EQ(a.name, "Driver 3");  // from the installed profile with that nick
  EXPECT_EQ(a.picture, "League/Profiles/Gfx/d3.tga");
  EXPECT_EQ(a.car_division, (std::array<std::string, 4>{"Blade", "Mk II", "Some Car", "Rocket"}));
  // 300 is clamped to 255, and -5 reads 0. The missing blue also reads 0 instead of keeping the 9
  // of the installed profile.
  EXPECT_EQ(a.colour, (Rgb{255, 0, 0}));
  EXPECT_EQ(a.points, 17u);
  EXPECT_EQ(a.wins, 2u);
  EXPECT_FALSE(a.human);

  const LeagueDriver& b = l.places[1];
  EXPECT_EQ(b.name, "Big Bob");
  EXPECT_EQ(b.nick, "Big Bob");
  EXPECT_EQ(b.car_horn, "toot toot");
  EXPECT_EQ(b.colour, (Rgb{1, 2, 3}));
  EXPECT_EQ(b.thirds, 4u);
  // Without an installed profile the line gives both name and nick, and the rest keeps the
  // defaults.
  EXPECT_EQ(b.picture, "");
  EXPECT_EQ(b.car_colours, Profile::defaults().car_colours);

  const LeagueDriver& c = l.places[2];
  EXPECT_TRUE(c.human);
  // Twenty letters are cut to 15, for the nick as well. Picture and colour come from me(), as the
  // block has no lines for them.
  EXPECT_EQ(c.name, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(c.nick, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(c.picture, me().picture);
  EXPECT_EQ(c.colour, me().colour);
  EXPECT_EQ(c.seconds, 5u);
  EXPECT_EQ(l.places[3], LeagueDriver{});
  EXPECT_EQ(l.player_division(), 1u);
}

TEST(LeagueFiles, ThirtyBlocksKeepTwentySix) {
  std::string text;
  // Blocks N0 to N29 score 100 to 129, so a score tells which block it came from.
  for (int i = 0; i < 30; ++i)
    text += "AIPlayer N" + std::to_string(i) + "\nScore " + std::to_string(100 + i) + "\n";
  const League l = parse_text(text);
  ASSERT_EQ(l.places.size(), PLACES);
  EXPECT_EQ(l.places[25].name, "N25");
  // The blocks past the last place are dropped whole: their scores never
  // land on the last place kept.
  EXPECT_EQ(l.places[25].points, 125u);
}

TEST(LeagueFiles, OversizedAndUnreadable) {
  TempDir dir;
  std::string big = "LeagueName Big\n";
  // The limit is inclusive: padded to exactly MAX_FILE_BYTES the file still parses, and one more
  // space makes it refused.
  big.resize(MAX_FILE_BYTES, ' ');
  EXPECT_TRUE(parse_league({}, me(), dir.write("big.lgf", big)));
  big += ' ';
  EXPECT_FALSE(parse_league({}, me(), dir.write("big.lgf", big)));
  EXPECT_FALSE(parse_league({}, me(), dir.path() / "missing.LGF"));
  fs::create_directory(dir.path() / "folder.lgf");
  EXPECT_FALSE(parse_league({}, me(), dir.path() / "folder.lgf"));
  // A FIFO is refused without waiting for a writer.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.lgf").c_str(), 0600), 0);
  EXPECT_FALSE(parse_league({}, me(), dir.path() / "pipe.lgf"));
}

// The counts of a season stay within what its races can give; damage past
// that reads 0, a count within it is kept.
TEST(LeagueFiles, SeasonCountsOutOfRangeReadZero) {
  // The bounds are inclusive: 1000 is kept for races and counts and 1001 reads 0, while points go
  // up to 12000. A number too big for 32 bits ends up as 0 here too, unlike LapsDone, which keeps
  // the saturated value.
  const League l = parse_text(
      "RaceNumber 4294967295\nAIPlayer A\nScore 4294967295\nWins 1001\nSeconds 1000\n"
      "Thirds 99999999999\nAIPlayer B\nScore 12000\nWins 3\n");
  EXPECT_EQ(l.race_number, 0u);
  EXPECT_EQ(l.places[0].points, 0u);
  EXPECT_EQ(l.places[0].wins, 0u);
  EXPECT_EQ(l.places[0].seconds, 1000u);
  EXPECT_EQ(l.places[0].thirds, 0u);
  EXPECT_EQ(l.places[1].points, 12000u);
  EXPECT_EQ(l.places[1].wins, 3u);
  EXPECT_EQ(parse_text("RaceNumber 1000\n").race_number, 1000u);
  EXPECT_EQ(parse_text("AIPlayer A\nScore 12001\n").places[0].points, 0u);
}

TEST(LeagueFiles, UniqueName) {
  struct Case {
    const char* wanted;
    std::vector<std::string> stems;
    const char* want;
  };
  // Only ASCII letters, digits and inner spaces survive, so no dot or slash can reach a path. An
  // empty result becomes "League". Taken stems are compared without case and a counter from 1 is
  // appended: with "cup" and "CUP1" taken, "Cup" becomes "Cup2". The counter is added as text, so
  // "Ren 2" turns into "Ren 21".
  const Case cases[] = {
      {"Cup!", {}, "Cup"},
      {"Cup!", {"cup", "CUP1"}, "Cup2"},
      {"", {}, "League"},
      {"!?*", {"league"}, "League1"},
      {"  a  b  ", {}, "a  b"},
      {"../../etc/passwd", {}, "etcpasswd"},
      {"Ren\xC3\xA9 2", {"Ren 2"}, "Ren 21"},
  };
  for (const Case& c : cases) EXPECT_EQ(unique_name(c.wanted, c.stems), c.want) << c.wanted;
}

TEST(LeagueFiles, ListingOrderAndFind) {
  TempDir dir;
  // A.LGF and a.Lgf are two files only where the file system tells case apart. The name ".lgf" is
  // all stem and no extension, so it is not listed.
  for (const char* name : {"b.lgf", "A.LGF", "a.Lgf", "notes.txt", ".lgf"})
    dir.write(name, std::string("LeagueName ") + name + "\n");
  dir.write("huge.lgf", std::string(MAX_FILE_BYTES + 1, ' '));
  const auto leagues = list_leagues(dir.path(), {}, me());
  std::vector<std::string> stems;
  for (const auto& l : leagues) stems.push_back(l.file);
  EXPECT_EQ(stems, (std::vector<std::string>{"A", "a", "b"}));
  EXPECT_EQ(leagues[1].name, "a.Lgf");
  EXPECT_TRUE(list_leagues(dir.path() / "none", {}, me()).empty());

  EXPECT_EQ(find_league(leagues, "B"), 2u);
  EXPECT_EQ(find_league(leagues, "a"), 0u);  // the first in list order
  // The text is compared with the stems and not used as a path, so "../b" finds nothing although
  // b.lgf is listed.
  EXPECT_EQ(find_league(leagues, "../b"), std::nullopt);
}

TEST(LeagueFiles, ReadLeagueSavesBackToItsOwnFile) {
  TempDir dir;
  dir.write("x.lgf", "LeagueName X\nRaceNumber 1\n");
  auto leagues = list_leagues(dir.path(), {}, me());
  ASSERT_EQ(leagues.size(), 1u);
  leagues[0].race_number = 2;
  // The league remembers the path it was read from, so saving replaces x.lgf instead of adding an
  // x.LGF beside it.
  ASSERT_TRUE(save(leagues[0], dir.path()));
  EXPECT_EQ(dir_names(dir.path()), std::vector<std::string>{"x.lgf"});  // one file, its own
  EXPECT_EQ(list_leagues(dir.path(), {}, me())[0].race_number, 2u);

  // A new league with that stem's name gets a stem of its own and "{stem}.LGF".
  uint32_t rng = 1;
  League fresh = League::create("x", {}, me(), rng, 0);
  fresh.file = unique_name(fresh.name, std::vector<std::string>{leagues[0].file});
  ASSERT_TRUE(save(fresh, dir.path()));
  EXPECT_EQ(dir_names(dir.path()), (std::vector<std::string>{"x.lgf", "x1.LGF"}));

  // Both ways of finding the file are covered: the league that was read goes by its own path, the
  // new one by its stem.
  ASSERT_TRUE(remove(leagues[0], dir.path()));
  ASSERT_TRUE(remove(fresh, dir.path()));
  EXPECT_TRUE(dir_names(dir.path()).empty());
  EXPECT_FALSE(remove(fresh, dir.path()));  // gone: nothing to delete
}

TEST(LeagueFiles, RemoveOnlyRegularFilesOfTheFolder) {
  TempDir dir;
  const fs::path league_dir = dir.path() / "League";
  fs::create_directories(league_dir / "Cup.LGF");  // a folder by the league's name
  const fs::path outside = dir.write("keep.LGF", "LeagueName Keep\n");
  fs::create_symlink(outside, league_dir / "Link.LGF");

  League l;
  l.file = "Cup";
  EXPECT_FALSE(remove(l, league_dir));
  l.file = "Link";
  EXPECT_FALSE(remove(l, league_dir));
  // Put after the folder, this stem leads to the keep.LGF outside, which exists, so the refusal is
  // not for want of a file.
  l.file = "../keep";
  EXPECT_FALSE(remove(l, league_dir));
  l.file = "keep";
  l.path = outside;  // read from elsewhere: not this folder's file
  EXPECT_FALSE(remove(l, league_dir));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(league_dir / "Cup.LGF"));
  EXPECT_TRUE(fs::is_symlink(league_dir / "Link.LGF"));

  // save refuses stems that are no plain file name.
  l.path.reset();
  l.places.resize(PLACES);
  for (const char* stem : {"a/b", "a\\b", "x\ny"}) {
    l.file = stem;
    EXPECT_FALSE(save(l, league_dir)) << stem;
  }
}

TEST(LeagueFiles, LastLeagueLines) {
  struct Case {
    const char* text;
    std::optional<std::string> want;
  };
  // The key matches in any case and after leading spaces, the first such line decides, and the
  // last line needs no line end. Spaces around the name are dropped.
  const Case cases[] = {
      {"LastLeague Oval Cup\n", "Oval Cup"},
      {"  LastLeague   My Cup  \r\nLastLeague B\n", "My Cup"},
      {"# other\nlastleague A\nLastLeague B", "B"},
      {"LastLeague\n", std::nullopt},
      {"LastLeague  \nLastLeague B\n", std::nullopt},  // an empty rest ends the search
      {"Nothing here\n", std::nullopt},
      {"", std::nullopt},
      {"LastLeague Caf\xE9\n", std::nullopt},  // not UTF-8
  };
  TempDir dir;
  for (const Case& c : cases)
    EXPECT_EQ(read_last_league(dir.write("league.cfg", c.text)), c.want) << c.text;
  EXPECT_EQ(read_last_league(dir.path() / "missing.cfg"), std::nullopt);
}

TEST(LeagueFiles, DataFolderFiles) {
  TempDir dir;
  // Must come before the first path is asked for: both paths are built under APPDATA, so
  // everything below stays in the temporary folder.
  kelv_test::ScopedEnv appdata("APPDATA", dir.path().c_str());
  const fs::path base = dir.path() / "Kelvrun";
  EXPECT_EQ(league_dir(true), base / "League");
  EXPECT_EQ(cfg_path(true), base / "league.cfg");

  // Keeping no data: no paths, nothing written.
  EXPECT_EQ(league_dir(false), std::nullopt);
  EXPECT_EQ(cfg_path(false), std::nullopt);
  save_last(false, "Cup");
  EXPECT_FALSE(fs::exists(base));

  // The data folder doesn't exist yet, as the check above shows, so save_last has to create it.
  // write_unlock_flag does the same for League.
  save_last(true, "Oval Cup");
  EXPECT_EQ(read_bytes(base / "league.cfg"), "LastLeague Oval Cup\n");
  EXPECT_EQ(read_last_league(base / "league.cfg"), "Oval Cup");
  EXPECT_EQ(dir_names(base), std::vector<std::string>{"league.cfg"});  // no temporary left

  ASSERT_TRUE(write_unlock_flag(base / "League", "Oval"));
  EXPECT_EQ(read_bytes(base / "League" / "Oval.FLG"), "Oval");
  for (const char* bad : {"../Oval", "a/b", "", "x\ny"})
    EXPECT_FALSE(write_unlock_flag(base / "League", bad)) << bad;
  EXPECT_EQ(dir_names(base / "League"), std::vector<std::string>{"Oval.FLG"});

  // The marks read back: one per name, on only for a mark in the folder itself
  // (a folder named like a mark counts too: only existence is asked).
  fs::create_directories(base / "League" / "Loop.FLG");
  fs::create_directories(base / "Up");
  std::ofstream(base / "Up" / "Hill.FLG") << "Hill";
  // "oval" fails because marks match by exact case. "../Up/Hill" reads 0 although that file
  // exists, since a name must not leave the folder, and "Hill" has no mark in League itself.
  const std::vector<std::string> names = {"Oval", "oval", "Loop", "../Up/Hill", "", "Hill"};
  EXPECT_EQ(read_unlock_marks(base / "League", names), (std::vector<uint8_t>{1, 0, 1, 0, 0, 0}));
  // A missing folder is no error: the result still has one 0 for each name, in the same order.
  EXPECT_EQ(read_unlock_marks(base / "None", names), std::vector<uint8_t>(names.size(), 0));
}
