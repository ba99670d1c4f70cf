/*
 * Writes the sample game into a temporary folder and reads it back through the same loaders the
 * game uses, so that its tracks, profiles and saved leagues are shown to agree with each other.
 * The loaded profiles are passed on to both league creation and the reading of saved leagues, so a
 * fault in the profiles shows up in the later checks too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelv-data/game.hpp"
#include "kelvrun/league/files.hpp"
#include "kelvrun/league/league.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::league;
namespace fs = std::filesystem;

TEST(LeagueSample, TracksProfilesAndLeagues) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));

  std::vector<uint32_t> codes;
  for (int n = 1; n <= 8; ++n) {
    auto sheet = kelv_data::game::read_sheet(dir.path(), "Game/Track" + std::to_string(n) + ".trk");
    ASSERT_TRUE(sheet) << n;
    ASSERT_TRUE(sheet->get("Division")) << n;
    codes.push_back(uint32_t(*sheet->get("Division")->f32(0)));
  }
  // The order counts as well as the values, since track lists elsewhere are indexes into these
  // codes.
  EXPECT_EQ(codes, std::vector<uint32_t>(TRACKS.begin(), TRACKS.end()));

  // These must be the sample's own car names: a profile's car that is not in this list is left
  // empty, which would lower the count of 23 below.
  const std::vector<std::string> cars = {"Red Arrow", "Blue Comet", "Green Hornet"};
  const auto profiles = load_profiles(dir.path(), cars);
  ASSERT_EQ(profiles.size(), 26u);  // one for every computer seat of a new league
  std::vector<std::string> names;
  for (const Profile& p : profiles) names.push_back(p.name);
  EXPECT_NE(std::find(names.begin(), names.end(), "Zo\xC3\xAB Hartmann"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Jet Marlow"), names.end());  // the packed one
  EXPECT_NE(std::find(names.begin(), names.end(), "Fenn Arkwright"), names.end());  // an .ADP
  // The oval's three drivers name no cars; the other 23 name installed ones.
  EXPECT_EQ(std::count_if(profiles.begin(), profiles.end(),
                          [](const Profile& p) { return !p.car_division[3].empty(); }),
            23);
  // A new league seats a profile at every computer place: no default driver.
  uint32_t rng = 1;
  // With 26 profiles for 25 computer seats none should fall back to the default driver, whose name
  // is `Player`.
  const League fresh = League::create("Fresh", profiles, Profile{}, rng, 20260101);
  for (const LeagueDriver& d : fresh.places) {
    if (!d.human) {
      EXPECT_NE(d.name, "Player");
    }
  }

  const fs::path player = dir.path() / "Player";
  Profile you;
  const auto leagues = list_leagues(player / "League", profiles, you);
  // `Oval Cup` comes before `finals`, so upper case sorts ahead of lower case here. The second
  // league also shows that the file name and the displayed name are separate.
  ASSERT_EQ(leagues.size(), 2u);
  EXPECT_EQ(leagues[0].file, "Oval Cup");
  EXPECT_EQ(leagues[0].player_division(), 3u);
  EXPECT_EQ(leagues[0].race_number, 1u);
  EXPECT_EQ(leagues[1].file, "finals");
  EXPECT_EQ(leagues[1].name, "Finals");
  EXPECT_EQ(leagues[1].player_division(), 0u);
  for (const League& l : leagues) {
    std::vector<std::string> nicks;
    for (const LeagueDriver& d : l.places)
      if (!d.human) nicks.push_back(d.nick);
    // `std::unique` only finds equal neighbours, so the nicks must be sorted first. It does not
    // shorten the vector, which is why the size can still be compared with 25 afterwards.
    std::sort(nicks.begin(), nicks.end());
    EXPECT_EQ(std::unique(nicks.begin(), nicks.end()), nicks.end()) << l.file;
    EXPECT_EQ(nicks.size(), 25u);
    EXPECT_NE(nicks.front(), "Player");  // every computer place found its profile
  }
  const auto last = read_last_league(player / "league.cfg");
  ASSERT_TRUE(last);
  // The remembered league is resolved to an index in the loaded list, here the first entry.
  EXPECT_EQ(find_league(leagues, *last), 0u);
}
