/*
 * Checks how driver profile files become `Profile` values, from single colour lines through whole
 * files to a folder scan. Text is parsed as a sheet of keys and values, and car names are matched
 * against a list of installed cars. File tests write into temporary folders, so each starts from
 * known contents. Bad values are clamped or replaced by defaults, whereas a file that cannot be
 * read yields no profile.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelv-data/tbl.hpp"
#include "kelvrun/league/files.hpp"
#include "kelvrun/league/league.hpp"
#include "support/tbl_writer.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::league;
using kelv_test::TempDir;

namespace {

// The installed cars that `CarDivision` values are matched against; a name outside this list is
// dropped.
const std::vector<std::string> CARS = {"Rocket", "Blade", "Mk II"};

kelv_data::Sheet sheet(std::string_view text) {
  return kelv_data::Sheet::parse(
      kelv_data::Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace

// The lookup ignores the key's case. Numbers are held to 0..255 and lose their fraction, so 300,
// -5 and 12.9 give 255, 0 and 12. A key without values is black, while a missing key gives no
// colour at all, a difference callers can rely on.
TEST(LeagueProfiles, SheetColour) {
  struct Case {
    const char* line;
    std::optional<Rgb> want;
  };
  const Case cases[] = {
      {"PlayerColour 10 20 30", Rgb{10, 20, 30}},
      {"PlayerColour 300 -5 12.9", Rgb{255, 0, 12}},
      {"PlayerColour 7", Rgb{7, 0, 0}},            // missing values count 0
      {"PlayerColour x 1e9 nan", Rgb{0, 255, 0}},  // unreadable counts 0
      {"PlayerColour", Rgb{0, 0, 0}},
      {"Other 1 2 3", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sheet_colour(sheet(c.line), "playercolour"), c.want) << c.line;
}

// Exercises mixed key case, tabs, repeated spaces and CRLF line ends in one file. Runs of blanks
// inside a value shrink to one space, which is also why `Mk  II` matches the installed `Mk II`.
TEST(LeagueProfiles, EveryKeyOfAProfile) {
  TempDir dir;
  const auto path = dir.write("p.adp",
                              "// a driver\r\n"
                              "PlayerName\tJo   Smith\r\n"
                              "playernick Jo\r\n"
                              "PlayerPicture jo.tga\r\n"
                              "PlayerColour 1 2 3\r\n"
                              "CarColour2 4 5 6\r\n"
                              "CarDivision0 rocket\r\n"
                              "CarDivision1 Mk  II\r\n"
                              "CarDivision2 Hovercraft\r\n"
                              "CarHorn horn 2\r\n"
                              "Aggressiveness 75\r\n"
                              "Eagerness 150\r\n");
  const auto p = parse_profile(CARS, path);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "Jo Smith");
  EXPECT_EQ(p->nick, "Jo");
  EXPECT_EQ(p->picture, "League/Profiles/Gfx/jo.tga");
  EXPECT_EQ(p->colour, (Rgb{1, 2, 3}));
  // `CarColour` keys count from 1, so `CarColour2` fills index 1 and index 0 keeps its default.
  // `CarDivision` keys count from 0.
  EXPECT_EQ(p->car_colours[0], (Rgb{255, 255, 0}));
  EXPECT_EQ(p->car_colours[1], (Rgb{4, 5, 6}));
  // The profile's own spelling of an installed car; an unknown car stays empty.
  EXPECT_EQ(p->car_division, (std::array<std::string, 4>{"rocket", "Mk II", "", ""}));
  EXPECT_EQ(p->car_horn, "horn 2");
  EXPECT_FLOAT_EQ(p->aggressiveness, 0.75f);
  // Traits are percentages stored as fractions and held at 1, so 150 becomes 1.0 and not 1.5.
  EXPECT_FLOAT_EQ(p->eagerness, 1.0f);
}

// Names are cut at 26 characters and nicks at 16, counted before the Latin-1 bytes grow into two
// UTF-8 bytes each. An unreadable trait such as `fast` keeps its default, but a negative number is
// read and held at 0. A key present without a value replaces the default with an empty string, and
// for the picture only the folder prefix remains.
TEST(LeagueProfiles, ValuesAndDefaults) {
  struct Case {
    std::string text;
    Profile want;
  };
  Profile long_names;
  long_names.name = "ABCDEFGHIJKLMNOPQRSTUVWXY\xC3\xA9";  // 26 characters, the last a Latin-1 é
  long_names.nick = "0123456789abcde\xC3\xA9";
  Profile traits;
  traits.aggressiveness = 0.0f;  // -20 %
  Profile empty_values;
  empty_values.name = "";
  empty_values.picture = "League/Profiles/Gfx/";
  const Case cases[] = {
      {"", Profile::defaults()},
      {"PlayerName ABCDEFGHIJKLMNOPQRSTUVWXY\xE9XYZ\nPlayerNick 0123456789abcde\xE9zz\n",
       long_names},
      {"Aggressiveness -20\nEagerness fast\n", traits},
      {"PlayerName\nPlayerPicture\n", empty_values},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const auto p = parse_profile(CARS, dir.write("v.adp", c.text));
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(*p, c.want) << c.text;
  }
}

// Packed files are expanded and read like plain ones. Scrambled files, a missing path and a path
// that is a folder each give an empty result, so one bad entry need not stop a caller.
TEST(LeagueProfiles, PackedUnreadableAndOversized) {
  TempDir dir;
  const std::string text = "PlayerName Packed\n";
  const auto packed = dir.write_bytes(
      "packed.adp", kelv_test::tbl_container(kelv_data::tbl::FLAG_PACKED,
                                             kelv_test::packed_body(0, uint32_t(text.size()), false,
                                                                    kelv_test::text_bytes(text))));
  ASSERT_TRUE(parse_profile(CARS, packed));
  EXPECT_EQ(parse_profile(CARS, packed)->name, "Packed");

  const auto scrambled = dir.write_bytes(
      "scrambled.adp",
      kelv_test::tbl_container(kelv_data::tbl::FLAG_SCRAMBLED, kelv_test::text_bytes(text)));
  EXPECT_FALSE(parse_profile(CARS, scrambled));
  EXPECT_FALSE(parse_profile(CARS, dir.path() / "missing.adp"));
  EXPECT_FALSE(parse_profile(CARS, dir.path()));

  // Exactly 1 MiB still reads; one byte more is skipped.
  std::string big = "PlayerName Big\n";
  // Padding with blanks changes the size but not the profile, so only the limit can decide between
  // the two reads.
  big.resize(MAX_FILE_BYTES, ' ');
  EXPECT_TRUE(parse_profile(CARS, dir.write("big.adp", big)));
  big += ' ';
  EXPECT_FALSE(parse_profile(CARS, dir.write("big.adp", big)));
}

// The folder and the extension are found whatever their case, and the result follows the paths,
// not the order of writing. Left out are another extension, a bare `.adp` with no name before the
// dot, a folder named like a profile, and a file one byte over the limit.
TEST(LeagueProfiles, LoadsTheProfilesFolderInPathOrder) {
  TempDir game;
  game.write("LEAGUE/profiles/b.adp", "PlayerName b\n");
  game.write("LEAGUE/profiles/A.ADP", "PlayerName A\n");
  game.write("LEAGUE/profiles/c.Adp", "PlayerName c\nCarDivision3 BLADE\n");
  game.write("LEAGUE/profiles/notes.txt", "PlayerName notes\n");
  game.write("LEAGUE/profiles/.adp", "PlayerName hidden\n");
  game.write("LEAGUE/profiles/dir.adp/x", "");
  game.write("LEAGUE/profiles/huge.adp", std::string(MAX_FILE_BYTES + 1, ' '));
  const auto got = load_profiles(game.path(), CARS);
  std::vector<std::string> names;
  for (const Profile& p : got) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c"}));
  EXPECT_EQ(got[2].car_division[3], "BLADE");

  // A game without a profiles folder gives an empty list, not an error.
  TempDir empty;
  EXPECT_TRUE(load_profiles(empty.path(), CARS).empty());
}
