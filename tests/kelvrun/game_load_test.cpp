/*
 * Loads a whole game from a temporary folder and checks what Game::load put into its parts. The
 * folder goes from empty, through a few tiny hand-written files, to the generated sample game, so
 * the tests cover first the fallbacks, then the sorting, then the values read from full data. Each
 * test fills its folder before the load, since the game is held const and only inspected
 * afterwards.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvview/scene/car_model.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::front;

TEST(GameLoad, AnEmptyFolderGivesAUsableGame) {
  kelv_test::TempDir dir;
  // Both streams are captured before the load starts and fetched right after it, so the two checks
  // cover what the load printed and nothing from later checks.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const Game g = Game::load(dir.path());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the load is silent
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(g.installed->game_dir, dir.path());
  EXPECT_TRUE(g.ui);
  EXPECT_TRUE(g.installed->cars.empty());
  EXPECT_TRUE(g.installed->tracks.empty());
  EXPECT_TRUE(g.installed->horns.empty());
  EXPECT_TRUE(g.installed->credits.empty());
  EXPECT_TRUE(g.installed->alt_credits.empty());
  EXPECT_TRUE(g.installed->tullinge.empty());
  EXPECT_FALSE(g.installed->has_movies);
  // With no file to take colours from, the strip starts with mid grey; the sample game's strip is
  // later compared with the one built from nullopt.
  EXPECT_EQ(g.installed->colour_strip[0], (StripRgb{0x80, 0x80, 0x80}));
  EXPECT_EQ(g.classic_look->sprite_pos.values, kelv_data::sprpos::SpritePos::empty().values);
  // No track exists to supply a lap count, so 3 stands.
  EXPECT_EQ(g.prefs->settings.laps, 3u);
  EXPECT_EQ(g.prefs->settings.control, "Keyboard");
  EXPECT_EQ(g.screen, kelvrun::Screen::Main);
  EXPECT_EQ(g.menu_rng, 6552u);
  EXPECT_FALSE(g.prefs->keep_data);
  EXPECT_TRUE(g.installed->drivers.empty());
  EXPECT_TRUE(g.installed->song_numbers.empty());
}

TEST(GameLoad, CarsAndTracksSortByDivisionKeepingNumberOrder) {
  kelv_test::TempDir dir;
  // Entry n - 1 belongs to car n: cars 2 and 4 are in division 1, cars 1 and 3 in division 2.
  // Sorting by division and keeping number order within each gives 2, 4, 1, 3; an unstable sort
  // could swap the equal ones.
  const uint32_t car_div[] = {2, 1, 2, 1};
  for (uint32_t n = 1; n <= 4; ++n)
    dir.write(fmt::format("Game/car{:02}.car", n), fmt::format("Division {}\n", car_div[n - 1]));
  // The track numbers run against the divisions, so track 2 (division 100) has to come before
  // track 1 (division 200). The lap counts differ too: 7 shows that the setting follows the sorted
  // list, where taking the lowest track number would give 5.
  dir.write("Game/Track1.trk", "Division 200\nLaps 5\n");
  dir.write("Game/Track2.trk", "Division 100\nLaps 7\n");
  // An empty file is enough here: has_movies turns true without any movie data in it.
  dir.write("Movies/MOVIES.PAK", "");
  dir.write("data/d3d/Tullinge.iff", "ABC");
  const Game g = Game::load(dir.path());
  EXPECT_EQ(g.car_numbers(), (std::vector<uint32_t>{2, 4, 1, 3}));
  EXPECT_EQ(g.track_numbers(), (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(g.prefs->settings.laps, 7u);  // the first track after the sort
  EXPECT_TRUE(g.installed->has_movies);
  EXPECT_EQ(g.installed->tullinge, (std::vector<uint8_t>{'A', 'B', 'C'}));
}

TEST(GameLoad, TheSampleGame) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const Game g = Game::load(dir.path());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The size is asserted, not just expected, because the lines below index into the list and a
  // shorter one has to stop the test first.
  ASSERT_EQ(g.installed->cars.size(), 3u);
  EXPECT_EQ(g.installed->cars[2].division, 200u);
  EXPECT_EQ(g.installed->cars[0].name, "Red Arrow");
  EXPECT_GT(g.installed->cars[0].top_speed, 0.0f);
  EXPECT_EQ(g.installed->cars[0].gears, 5u);
  // The facts of the cars' models, not the built-in ones.
  EXPECT_NE(g.installed->cars[0].model_extent, kelvview::scene::DEFAULT_EXTENT);
  EXPECT_NE(g.installed->cars[0].model_box, kelvview::scene::DEFAULT_BOX);
  // The oval and the seven tracks on its files, in the league's Division order.
  ASSERT_EQ(g.installed->tracks.size(), 8u);
  // Collecting the divisions first lets one comparison check the order of all eight tracks and
  // print the whole list on a mismatch.
  std::vector<uint32_t> codes;
  for (const TrackInfo& track : g.installed->tracks) codes.push_back(track.division);
  EXPECT_EQ(codes, (std::vector<uint32_t>{100, 101, 200, 201, 300, 301, 310, 400}));
  const TrackInfo& t = g.installed->tracks[0];
  EXPECT_EQ(t.name, "Oval Park");
  EXPECT_EQ(t.cd_track, 4u);
  EXPECT_EQ(t.map_info, (std::array<float, 4>{64, 256, 200, 0}));
  EXPECT_EQ(t.location, "Sample County Speedway");
  ASSERT_TRUE(t.shape);
  EXPECT_FALSE(t.shape->outline.empty());
  // The oval is longest along z: the outline reaches +-170 there.
  float max_z = 0;
  // The absolute value lets either end of the oval supply the maximum. An outline without points
  // would leave it at 0 and fail the check below.
  for (const auto& p : t.outline) max_z = std::max(max_z, std::abs(p[2]));
  EXPECT_FLOAT_EQ(max_z, 170.0f);
  ASSERT_EQ(g.installed->horns.size(), 5u);
  EXPECT_EQ(g.installed->horns[0].name, "Siren");
  EXPECT_EQ(g.installed->horns[1].name, "Bugle");
  EXPECT_EQ(g.installed->horns[2].name, "Twin");
  EXPECT_EQ(g.installed->horns[2].sample_name, "Sounds/CarHorns/horn2.wav");
  // These two sit at zero-based places 3 and 4, the same numbers that horn_slots returns below.
  EXPECT_EQ(g.installed->horns[3].name, "HonkerLow");
  EXPECT_EQ(g.installed->horns[4].name, "HonkerHigh");
  // The cheat horn's choices: the two Honker entries.
  EXPECT_EQ(horn_slots(g.installed->horns, 0), (std::vector<uint64_t>{3, 4}));
  ASSERT_FALSE(g.installed->credits.empty());
  EXPECT_EQ(g.installed->credits.front(), "Programming:");
  // This heading is the last line but one, so exactly one line of credits follows it.
  EXPECT_EQ(g.installed->credits[g.installed->credits.size() - 2], "Produced by:");
  ASSERT_EQ(g.installed->alt_credits.size(), 12u);
  EXPECT_EQ(g.installed->alt_credits[0], "Code:");
  EXPECT_NE(g.installed->colour_strip, colour_strip(std::nullopt));
  EXPECT_EQ(g.installed->drivers.size(), 26u);
  EXPECT_EQ(g.prefs->settings.laps, 3u);
}
