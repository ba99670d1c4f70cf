/*
 * Feeds rim recipe text to rimfile::parse and compares the recipe or the error message that comes
 * back, then reads files through load_for_car. Tests that expect success go through parsed(),
 * which reports a failed parse and hands back a plain recipe so that field checks can follow
 * directly. Messages calls the parser itself because it needs the error text. RimRecipe::builtin()
 * is the common yardstick: empty text must equal it, and so must car 10 without a usable file.
 */
#include "kelvview/procgen/wheels/rimfile.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "rim_content.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::procgen;

// The streamed r.error() is evaluated only when the expectation fails, so a successful parse never
// asks for an error it does not hold. A failure is not fatal here: the calling test goes on with a
// default RimRecipe.
RimRecipe parsed(const std::string& text) {
  auto r = rimfile::parse(text);
  EXPECT_TRUE(r.has_value()) << r.error();
  return r ? *r : RimRecipe{};
}

TEST(RimFile, EmptyAndHeaderOnlyGiveTheBuiltInRecipe) {
  EXPECT_EQ(parsed(""), RimRecipe::builtin());
  // The header is a comment to the parser, so its "v2" does not select a version; the Version line
  // below does.
  EXPECT_EQ(parsed("# Kelvrun rim v2 (zorivur)\n"), RimRecipe::builtin());
  const RimRecipe b = RimRecipe::builtin();
  ASSERT_EQ(b.groups.size(), 1u);
  EXPECT_EQ(b.groups[0].points.size(), 2u);
  EXPECT_EQ(b.groups[0].points[1], (std::array<float, 6>{0.93f, 0, 0.11f, 0.09f, 0, 0}));
  EXPECT_EQ(b.groups[0].mirror, Mirror::Twin);
  EXPECT_FLOAT_EQ(b.groups[0].depth, 0.12f);
  // A real Version 2 line drops the built-in group and leaves the other defaults, so a file with
  // no Group lines then has no groups at all.
  RimRecipe v2 = RimRecipe::builtin();
  v2.groups.clear();
  EXPECT_EQ(parsed("Version 2\n"), v2);
}

TEST(RimFile, CountsAreCutThenClamped) {
  struct Case {
    const char* line;
    uint32_t spokes;
  };
  // The fraction goes first and the range 2 to 24 is applied after: 4.9 becomes 4, -3 becomes 2,
  // and NaN ends at the lower bound.
  for (const Case& c : {Case{"Spokes 0", 2}, Case{"Spokes 1", 2}, Case{"Spokes 99", 24},
                        Case{"Spokes 4.9", 4}, Case{"Spokes -3", 2}, Case{"Spokes nan", 2}})
    EXPECT_EQ(parsed(c.line).spokes, c.spokes) << c.line;
  EXPECT_EQ(parsed("Tyre 300 -5 12.9").tyre_rgb, (std::array<uint8_t, 3>{255, 0, 12}));
  // Counts above their limits are cut down without an error: 30 lugs become 24, their 20 sides 12,
  // and 80 windows 64. The group goes the other way, from 0 up to 1, and its two nines end as
  // Cross and Facet.
  const RimRecipe r = parsed(
      "Lugs 30 0.1 0.02 20 0.05 0\nRivets 100 0.9 0.01\nWire 200 0.2 0.3 0.01 1\n"
      "CapShape 20 0.1\nWindow 0 0.5 0 0 80 0 0 0\nGroup 0 0 9 9 0.1\nGroupPoint 0 0 0 0 0\n");
  EXPECT_EQ(r.lugs->count, 24u);
  EXPECT_EQ(r.lugs->sides, 12u);
  EXPECT_EQ(r.rivets->count, 64u);
  EXPECT_EQ(r.wire->count, 96u);
  EXPECT_FLOAT_EQ(r.wire->spacing, 0.3f);
  EXPECT_FLOAT_EQ(r.wire->lacing, 1.0f);
  EXPECT_EQ(r.cap_sides, 12u);
  EXPECT_EQ(r.windows[0].count, 64u);
  EXPECT_EQ(r.groups[0].count, 1u);
  EXPECT_EQ(r.groups[0].mirror, Mirror::Cross);
  EXPECT_EQ(r.groups[0].section, Section::Facet);
}

TEST(RimFile, Messages) {
  struct Case {
    std::string text, message;
  };
  std::string groups, points, windows, outlines, wpoints, dish;
  for (int i = 0; i < 17; ++i) groups += "Group 1 0 0 0 0.1\n";
  points = "Group 1 0 0 0 0.1\n";
  for (int i = 0; i < 65; ++i) points += "GroupPoint 0 0 0 0 0\n";
  for (int i = 0; i < 9; ++i) windows += "Window 0 0.5 0 0 1 0 0 0\n";
  outlines = "Window 0 0.5 0 0 1 0 0 0\n";
  for (int i = 0; i < 9; ++i) outlines += "WindowOutline\n";
  wpoints = "Window 0 0.5 0 0 1 0 0 0\n";
  for (int i = 0; i < 257; ++i) wpoints += "WindowPoint 0.1 0\n";
  for (int i = 0; i < 65; ++i) dish += "DishPoint 0 0\n";
  const Case cases[] = {
      {"Rim 0.7\nDish x", "line 2: bad number 'x'"},
      {"Unknown 1 zz", "line 1: bad number 'zz'"},
      {"Star 1 2", "line 1: Star needs 3 values"},
      {"\n\nLugs 1 2 3 4 5", "line 3: Lugs needs 6 values"},
      {"GroupPoint 1 2 3 4 5", "line 1: GroupPoint before any Group"},
      {"Version 1\nGroupPoint 1 2 3 4 5", "line 2: GroupPoint before any Group"},
      {"WindowPoint 1 2", "line 1: WindowPoint before any Window"},
      {"WindowOutline", "line 1: WindowOutline before any Window"},
      {groups, "line 17: more than 16 Group lines"},
      {points, "line 66: more than 64 GroupPoint lines"},
      {windows, "line 9: more than 8 Window lines"},
      {outlines, "line 10: more than 8 WindowOutline lines"},
      {wpoints, "line 258: more than 256 WindowPoint lines"},
      {dish, "line 65: more than 64 DishPoint lines"},
  };
  for (const Case& c : cases) {
    const auto r = rimfile::parse(c.text);
    // Fatal, because the next line reads r.error(), which exists only after a failed parse.
    ASSERT_FALSE(r.has_value()) << c.message;
    EXPECT_EQ(r.error(), c.message);
  }
}

TEST(RimFile, LinesCommentsAndLists) {
  // A carriage return, a trailing comment, an unknown key with good numbers and surplus values
  // must all pass without an error. The second Rim line replaces the first.
  const RimRecipe r = parsed(
      "Rim 0.6 # the rim\r\n"
      "Unknown 1 2 3\n"
      "Rim 0.65 9 9\n"
      "DishPoint 0.8 0.1 1\n"
      "DishPoint 0.2 0.3\n"
      "Window 0 0.5 0 0 1 0 0 0\n"
      "WindowPoint 0.1 0\n"
      "WindowOutline\n"
      "WindowOutline\n"
      "Group 2 0.5 0 3 0.1 1\n"
      "GroupPoint 0.9 1 2 3 4\n"
      "GroupPoint 0.2 1 2 3 4 5\n");
  EXPECT_FLOAT_EQ(r.rim, 0.65f);
  ASSERT_TRUE(r.dish_profile);
  // Dish points are sorted by their first value, whatever their order in the text, and a missing
  // third value reads as 0.
  EXPECT_EQ(*r.dish_profile, (std::vector<RimDishPoint>{{0.2f, 0.3f, 0}, {0.8f, 0.1f, 1}}));
  ASSERT_EQ(r.windows.size(), 1u);
  // The Window line opens the first outline and the two WindowOutline lines add one each. Outlines
  // without points are kept, not dropped.
  ASSERT_EQ(r.windows[0].outlines.size(), 3u);
  EXPECT_EQ(r.windows[0].outlines[0].size(), 1u);
  EXPECT_TRUE(r.windows[0].outlines[1].empty());
  ASSERT_EQ(r.groups.size(), 1u);
  EXPECT_TRUE(r.groups[0].smooth);
  EXPECT_FALSE(r.groups[0].floor);
  // Group points are sorted by their first value too, and the missing sixth value of the 0.9 point
  // becomes 0.
  EXPECT_EQ(r.groups[0].points[0], (std::array<float, 6>{0.2f, 1, 2, 3, 4, 5}));
  EXPECT_EQ(r.groups[0].points[1], (std::array<float, 6>{0.9f, 1, 2, 3, 4, 0}));
  // A single dish point makes no profile, so the field stays unset and the parse still succeeds.
  EXPECT_FALSE(parsed("DishPoint 0.5 0.1").dish_profile);
}

TEST(RimFile, VersionOneGroups) {
  // Spoke points make a smooth group; a single one is ignored for the bar.
  const RimRecipe sp = parsed(
      "SpokePoint 0.9 0.02 0.05\nSpokePoint 0.3 0.01 0.08\n"
      "SpokeTwin 1\nDepth 0.2 0.15\n");
  // A SpokePoint's three values land in slots 0, 2 and 3 of the six, again sorted. Depth feeds two
  // fields: 0.2 goes to star_depth and 0.15 to the group.
  ASSERT_EQ(sp.groups.size(), 1u);
  EXPECT_EQ(sp.groups[0].points[0], (std::array<float, 6>{0.3f, 0, 0.01f, 0.08f, 0, 0}));
  EXPECT_TRUE(sp.groups[0].smooth);
  EXPECT_EQ(sp.groups[0].mirror, Mirror::Twin);
  EXPECT_FLOAT_EQ(sp.groups[0].depth, 0.15f);
  EXPECT_FLOAT_EQ(sp.star_depth, 0.2f);
  const RimRecipe bar = parsed("SpokePoint 0.9 0.02 0.05\nBar 0.2 0.8 0.1 0.03 0\n");
  // The bar becomes two points at its ends, 0.2 and 0.8, both carrying 0.1 in slot 3.
  EXPECT_EQ(bar.groups[0].points[0], (std::array<float, 6>{0.2f, 0, 0, 0.1f, 0, 0}));
  EXPECT_EQ(bar.groups[0].points[1], (std::array<float, 6>{0.8f, 0, 0, 0.1f, 0, 0}));
  EXPECT_EQ(bar.groups[0].mirror, Mirror::None);
  // A Group line replaces the version-1 group.
  EXPECT_TRUE(parsed("SpokePoint 0.9 0 0\nSpokePoint 0.3 0 0\nGroup 1 0 0 0 0.1\n")
                  .groups[0]
                  .points.empty());
}

TEST(RimFile, LoaderFallsBackForCarTenOnly) {
  kelv_test::TempDir dir;
  EXPECT_EQ(rimfile::load_for_car(dir.path(), 10), RimRecipe::builtin());
  EXPECT_FALSE(rimfile::load_for_car(dir.path(), 3));
  // Star needs three values, so this file fails to parse. A broken file counts as a missing one:
  // no recipe for car 3, the built-in one for car 10.
  dir.write("remaster/rims/car03.rim", "Star 1\n");
  EXPECT_FALSE(rimfile::load_for_car(dir.path(), 3));
  dir.write("remaster/rims/car10.rim", "Star 1\n");
  EXPECT_EQ(rimfile::load_for_car(dir.path(), 10), RimRecipe::builtin());
  dir.write("remaster/rims/car04.rim", "Spokes 7\n");
  EXPECT_EQ(rimfile::load_for_car(dir.path(), 4)->spokes, 7u);
  // Past the size bound the file is not read, even when it would parse.
  dir.write("remaster/rims/car05.rim", "Spokes 7\n" + std::string(rimfile::MAX_FILE_BYTES, '#'));
  // The text is nine bytes over the bound and the excess is one long comment, so reading it would
  // give 7 spokes as for car 4.
  EXPECT_FALSE(rimfile::load_for_car(dir.path(), 5));
}

TEST(RimFile, SampleRecipeParses) {
  // Only counts and presence are checked, so values in the sample may change freely, but adding or
  // removing a group, window or outline breaks this test.
  const RimRecipe r = parsed(std::string(kelv_sample::sample_rim_text()));
  EXPECT_EQ(r.spokes, 5u);
  EXPECT_EQ(r.groups.size(), 2u);
  ASSERT_EQ(r.windows.size(), 1u);
  EXPECT_EQ(r.windows[0].outlines.size(), 2u);
  EXPECT_TRUE(r.lugs && r.rivets && r.dish_profile);
}

}  // namespace
