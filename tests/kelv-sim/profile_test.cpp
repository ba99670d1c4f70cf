/*
 * Checks that driver profiles and AI levels are read from sheet text, with out-of-range numbers
 * clamped and unreadable ones replaced. Most tests parse a literal through the sheet helper and
 * compare the resulting struct, while the listing test writes files to a temporary folder. The
 * beginner test also changes a process-wide tuning value, which it has to put back.
 */
#include <gtest/gtest.h>

#include "kelv-sim/profile.hpp"
#include "kelv-sim/session.hpp"
#include "kelv-tune/tune.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelv_sim::race;

kelv_data::Sheet sheet(std::string_view text) {
  return kelv_data::Sheet::parse(
      kelv_data::Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(ProfileTest, FieldsFromTheSheet) {
  DriverProfile p = profile_from_sheet(
      sheet("PlayerName Ann  Lee\nPlayerNick Speedy\nPlayerPicture ann.tga\nAggressiveness 150\n"
            "Eagerness -20\nCarColour1 1 2 3\nCarColour2 300 -5\nPlayerColour 10 300\n"));
  // The two spaces in the sheet come out as one.
  EXPECT_EQ(p.name, "Ann Lee");
  EXPECT_EQ(p.nick, "Speedy");
  EXPECT_EQ(p.picture, "League/Profiles/Gfx/ann.tga");
  // The sheet holds percentages: 150 becomes 1.5 and is clamped to 1, and -20 is clamped to 0.
  EXPECT_EQ(p.aggressiveness, 1.0f);
  EXPECT_EQ(p.eagerness, 0.0f);
  ASSERT_TRUE(p.car_colours);
  EXPECT_EQ((*p.car_colours)[0], (Rgb{1, 2, 3}));
  // 300 is clamped to 255 and -5 to 0, and the missing blue reads as 0. The third colour has no
  // line at all and keeps its default.
  EXPECT_EQ((*p.car_colours)[1], (Rgb{255, 0, 0}));
  EXPECT_EQ((*p.car_colours)[2], (Rgb{255, 255, 0}));
  // Unlike a car colour, a missing component here keeps the default 200.
  EXPECT_EQ(p.player_colour, (Rgb{10, 255, 200}));
}

TEST(ProfileTest, DefaultsForMissingAndMalformedValues) {
  DriverProfile p =
      profile_from_sheet(sheet("Aggressiveness fast\nEagerness 42.5\nCarColour1 7.9 x\n"));
  EXPECT_EQ(p.name, "");
  EXPECT_EQ(p.picture, "League/Profiles/Gfx/");
  EXPECT_EQ(p.aggressiveness, 0.5f);
  EXPECT_FLOAT_EQ(p.eagerness, 0.425f);
  // Fractions are cut off, not rounded (7.9 gives 7), and a word in place of a number gives 0.
  EXPECT_EQ((*p.car_colours)[0], (Rgb{7, 0, 0}));
  EXPECT_EQ(p.player_colour, (Rgb{200, 200, 200}));
  EXPECT_EQ(DriverProfile::player().player_colour, (Rgb{60, 100, 255}));
  EXPECT_FALSE(DriverProfile::player().car_colours);
  EXPECT_EQ(DriverProfile::empty().player_colour, (Rgb{0, 0, 0}));
}

TEST(ProfileTest, ListsAdpFilesInPathOrder) {
  kelv_test::TempDir dir;
  dir.write("kelv.exe", "");
  dir.write("league/PROFILES/b.adp", "PlayerName Bee\n");
  dir.write("league/PROFILES/A.ADP", "PlayerName Ay\n");
  dir.write("league/PROFILES/c.txt", "PlayerName See\n");
  dir.write("league/PROFILES/d.adp/x", "");  // a folder: does not load
  std::vector<DriverProfile> all = list_profiles(dir.path());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "Ay");
  EXPECT_EQ(all[1].name, "Bee");
  // The listing by name still counts the folder d.adp; it only drops out when list_profiles tries
  // to load it.
  EXPECT_EQ(profile_files(dir.path() / "league/PROFILES").size(), 3u);

  kelv_test::TempDir empty;
  EXPECT_TRUE(list_profiles(empty.path()).empty());
  EXPECT_FALSE(load_player_profile(empty.path() / "none.adp"));
}

TEST(AiLevelsTest, LineByDifficultyAndDivision) {
  kelv_data::Sheet s = sheet(
      "AI1 1 1 1 1 1 1 1 1 1 1 1\nAI2 8 0.5\nAI3 3 3 3 3 3 3 3 3 3 3 3\nAID0 0\nAID3 33 x 44\n");
  const AiLevels defaults;
  AiLevels medium = ai_levels(s, {Difficulty::Medium, std::nullopt});
  AiLevels expect = defaults;
  expect.speed_level = 8;
  expect.speed_blend = 0.5f;
  EXPECT_EQ(medium, expect);

  EXPECT_EQ(ai_levels(s, {Difficulty::Hard, std::nullopt}).catch_up, 3);
  EXPECT_EQ(ai_levels(s, {Difficulty::Easy, std::nullopt}).corner_base, 1);
  // The division's AID0 line takes the place of AI3, which Hard alone would read, so the level is
  // 0 and not 3.
  EXPECT_EQ(ai_levels(s, {Difficulty::Hard, 0}).speed_level, 0);
  AiLevels d5 = ai_levels(s, {Difficulty::Easy, 5});  // division 5 reads AID3
  EXPECT_EQ(d5.speed_level, 33);
  // The unreadable x leaves its own field at the default without shifting the next value: 44 still
  // lands in acc_level.
  EXPECT_EQ(d5.speed_blend, defaults.speed_blend);
  EXPECT_EQ(d5.acc_level, 44);
  EXPECT_EQ(ai_levels(sheet(""), {Difficulty::Medium, 1}), defaults);
}

TEST(AiLevelsTest, BeginnerBlendsTowardsSlowerLevels) {
  AiLevels b = ai_levels(sheet("Laps 3\n"), {Difficulty::Beginner, std::nullopt});
  EXPECT_FLOAT_EQ(b.speed_level, 3.0f);
  EXPECT_FLOAT_EQ(b.speed_blend, 0.7f);
  EXPECT_FLOAT_EQ(b.acc_level, 3.0f);
  EXPECT_FLOAT_EQ(b.acc_blend, 0.7f);
  EXPECT_FLOAT_EQ(b.corner_grip, 3 * 0.55f);
  EXPECT_FLOAT_EQ(b.corner_base, 18 * 0.75f);
  EXPECT_FLOAT_EQ(b.grip_level, 10);

  // With a factor of 1 the ninth value of AI1 comes through unchanged as 2.
  kelv_tune::tune::store_f32(kelv_sim::session::BEGINNER_CORNER_GRIP, 1.0f);
  EXPECT_FLOAT_EQ(
      ai_levels(sheet("AI1 1 1 1 1 1 1 1 1 2\n"), {Difficulty::Beginner, std::nullopt}).corner_grip,
      2);
  // Later tests in this process read the same value. The check above is an EXPECT, so this line
  // runs even when it fails.
  kelv_tune::tune::store_f32(kelv_sim::session::BEGINNER_CORNER_GRIP, 0.55f);
  // A league race is never a beginner race.
  EXPECT_EQ(ai_levels(sheet(""), {Difficulty::Beginner, 2}), AiLevels{});
}

}  // namespace
