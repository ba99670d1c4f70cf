// Building a race from the game's files: the grid, laps, levels, drivers and
// hulls, and the failures that refuse a race.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "kelv-data/ai_line.hpp"
#include "session_fixture.hpp"
#include "support/ai_line_writer.hpp"
#include "support/col_writer.hpp"

namespace {

using kelv_sim_test::SampleGame;
namespace tune = kelv_tune::tune;

// A car resting on ground at y = 0 has its position at minus this value. Reading the tunable keeps
// the expected height in step with it.
float offset() {
  return tune::load_f32(kelv_sim::car::MODEL_OFFSET);
}

// The four numbers are row spacing, distance behind the line, sideways offset and stagger. Car 0
// stands at x = 50 - 3 and z = 140 - 6 = 134, car 1 a further 1.5 back at 132.5, and car 2 one row
// of 8 behind car 0 at 126.
TEST(SessionBuild, GridRowsColumnsAndStagger) {
  SampleGame g;
  g.track_sheet("StartGrid 8 6 3 1.5\n");
  const auto race = g.race({1, 2, 3});
  EXPECT_EQ(race.grid, (kelv_sim::race::StartGrid{8, 6, 3, 1.5f}));
  // The start line is at (50, 140) facing +z; the right of +z is +x.
  const auto& c0 = race.cars[0].car;
  const auto& c1 = race.cars[1].car;
  const auto& c2 = race.cars[2].car;
  EXPECT_NEAR(c0.pos.x, 47.0f, 1e-3f);
  EXPECT_NEAR(c0.pos.z, 134.0f, 1e-3f);
  EXPECT_NEAR(c1.pos.x, 53.0f, 1e-3f);  // same row, other side, stagger further back
  EXPECT_NEAR(c1.pos.z, 132.5f, 1e-3f);
  EXPECT_NEAR(c2.pos.z, 126.0f, 1e-3f);     // second row
  EXPECT_NEAR(c0.pos.y, -offset(), 1e-4f);  // on the ground at y = 0
  EXPECT_NEAR(c0.rot.axis[2].z, 1.0f, 1e-5f);
  EXPECT_EQ(race.countdown, 12.0f);
  EXPECT_EQ(race.clock_ms, 0.0);
  EXPECT_TRUE(race.prev_poses.empty());
}

TEST(SessionBuild, GridDefaultsUnlessAllFourNumbers) {
  for (std::string_view line : {"StartGrid 8 6 3\n", "StartGrid 8 6 x 1\n", ""}) {
    SampleGame g;
    // The sample's own StartGrid line has the same numbers as the defaults, so it has to be
    // dropped, or the empty case would pass without using them. A line with a missing or
    // unreadable number is discarded whole: 8 6 3 does not become 8 6 3 2.
    g.track_sheet(line, {"StartGrid"});
    EXPECT_EQ(g.race({1}).grid, (kelv_sim::race::StartGrid{10, 10, 2.5f, 2})) << line;
  }
}

TEST(SessionBuild, LapsFromTheSheetOrTheCaller) {
  struct Case {
    std::string_view line;
    uint32_t laps;
  };
  for (const Case c :
       {Case{"Laps 5\n", 5}, Case{"Laps many\n", 3}, Case{"", 3}, Case{"Laps 99\n", 99}}) {
    SampleGame g;
    // The sample sheet also says 3, the same as the fallback, so its line is removed to make the
    // fallback itself give the answer.
    g.track_sheet(c.line, {"Laps"});
    EXPECT_EQ(g.race({1}).laps, c.laps) << c.line;
  }
  SampleGame g;
  auto s = g.setup({1});
  // The sheet still says 3 here, so a 7 shows that the caller's value wins.
  s.laps = 7;
  EXPECT_EQ(kelv_sim::session::Race::create(s)->laps, 7u);
  s.laps = 99;
  EXPECT_EQ(kelv_sim::session::Race::create(s)->laps, 99u);
}

// The caller's laps come from a setting or a recording's header; they size
// every car's tables, so a hostile count is refused before anything is sized.
TEST(SessionBuild, GivenLapsOutsideTheRangeAreRefused) {
  SampleGame g;
  auto s = g.setup({1, 2});
  // The values just outside both ends of the range, and the largest the type can hold.
  for (const uint32_t laps : {0u, 100u, 0xffffffffu}) {
    s.laps = laps;
    const auto r = kelv_sim::session::Race::create(s);
    ASSERT_FALSE(r) << laps;
    EXPECT_EQ(r.error(), fmt::format("laps {} outside 1..99", laps));
  }
}

TEST(SessionBuild, Failures) {
  // Each case drops the sample's line for a key and may put a replacement first; want is the
  // complete error text, not a prefix.
  struct Case {
    std::string_view name;
    std::string_view extra;
    std::initializer_list<std::string_view> drop;
    std::string_view want;
  };
  const Case cases[] = {
      {"no AI line name", "", {"AITrackName"}, "track file: no AITrackName"},
      {"laps 0", "Laps 0\n", {"Laps"}, "track file: Laps 0 outside 1..99"},
      {"laps 100", "Laps 100\n", {"Laps"}, "track file: Laps 100 outside 1..99"},
      {"laps negative", "Laps -4\n", {"Laps"}, "track file: Laps -4 outside 1..99"},
      {"no centreline", "", {"SplineName"}, "track file: no SplineName"},
      {"missing AI line",
       "AITrackName Tracks/None\n",
       {"AITrackName"},
       "missing Tracks/None/AI/ai.dat"},
  };
  for (const Case& c : cases) {
    SampleGame g;
    g.track_sheet(c.extra, c.drop);
    const auto r = kelv_sim::session::Race::create(g.setup({1, 2}));
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.want) << c.name;
  }
  SampleGame g;
  // Car numbers are padded to two digits in the file name, so 9 is looked up as car09.car.
  const auto r = kelv_sim::session::Race::create(g.setup({1, 9}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "missing Game/car09.car");
}

// A file that does not read is named with the reader's own message.
TEST(SessionBuild, BrokenFilesAreNamed) {
  const std::pair<const char*, const char*> cases[] = {
      {"Tracks/Oval/oval.col", "Tracks/Oval/oval.col: "},
      {"Tracks/Oval/AI/ai.dat", "Tracks/Oval/AI/ai.dat: "},
      {"Tracks/Oval/centre.mot", "Tracks/Oval/centre.mot: "},
      {"Game/car02.car", "Game/car02.car: car file: "},
  };
  for (const auto& [file, want] : cases) {
    SampleGame g;
    // Two bytes are too short for any of these formats. Only the start of the message is compared,
    // as the rest is the reader's own wording; car files add a second prefix of their own.
    g.dir().write(file, "Ph");
    // Car 2 must be in the race, otherwise the broken car02.car would not be read.
    const auto r = kelv_sim::session::Race::create(g.setup({1, 2}));
    ASSERT_FALSE(r) << file;
    EXPECT_TRUE(r.error().starts_with(want)) << file << ": " << r.error();
  }
}

TEST(SessionBuild, AiLinesThatCannotBeDriven) {
  kelv_data::ai_line::AiLineFile empty;
  kelv_data::ai_line::AiLineFile no_sections;
  // The radius of 40 makes the first point part of a bend, which needs a section that this file
  // does not have. Setting that radius to 0 further down makes the same two points acceptable.
  no_sections.points = {{.x = 50, .z = 140, .left = 5, .right = 5, .dir_z = 1, .radius = 40},
                        {.x = 50, .z = 141, .left = 5, .right = 5, .dir_z = 1}};
  for (const auto& [file, want] :
       {std::pair{empty, "Tracks/Oval/AI/ai.dat: AI line has no points"},
        std::pair{no_sections, "Tracks/Oval/AI/ai.dat: AI line has no sections"}}) {
    SampleGame g;
    g.dir().write_bytes("Tracks/Oval/AI/ai.dat", kelv_test::ai_line_bytes(file));
    const auto r = kelv_sim::session::Race::create(g.setup({1}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), want);
  }
  // Straights only need no sections.
  SampleGame g;
  no_sections.points[0].radius = 0;
  g.dir().write_bytes("Tracks/Oval/AI/ai.dat", kelv_test::ai_line_bytes(no_sections));
  EXPECT_TRUE(kelv_sim::session::Race::create(g.setup({1})));
}

TEST(SessionBuild, OptionalPiecesMayBeMissing) {
  SampleGame g;
  g.track_sheet("", {"GoalCamera", "StartSpline1", "StartSpline2", "CameraSplineName"});
  const auto race = g.race({1, 2});
  EXPECT_FALSE(race.goal_camera);
  EXPECT_FALSE(race.start_spline1);
  EXPECT_FALSE(race.start_spline2);
  EXPECT_TRUE(race.tv_keys.empty());
  // With neither start spline there is no fly-by, so no camera position is given even though the
  // countdown has just begun.
  EXPECT_EQ(race.start_camera(), std::nullopt);

  SampleGame full;
  const auto r = full.race({1});
  EXPECT_EQ(r.goal_camera, (kelv_sim::race::GoalCamera{58, 4, 150, 0, 10, 0}));
  EXPECT_TRUE(r.start_spline1 && r.start_spline2);
  EXPECT_EQ(r.tv_keys.size(), 6u);
}

TEST(SessionBuild, DriversFromTheProfileFolder) {
  SampleGame g;
  // Seven computer cars and the human at slot 2: slot i takes profile i mod 25
  // of the sample's 25 in path order.
  const auto race = g.race({1, 2, 3, 1, 2, 3, 1, 2}, 2);
  // The human's slot uses up its profile number: slot 3 gets profile 3, not the one slot 2 passed
  // over.
  const std::string_view names[] = {"Ada Quill",  "Bo Varden",      "Player",     "Dag Ellery",
                                    "Eli Brandt", "Fenn Arkwright", "Gus Palmer", "Hal Stroud"};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(race.cars[i].profile.name, names[i]) << i;
  EXPECT_TRUE(race.cars[2].human);
  EXPECT_FLOAT_EQ(race.cars[0].ai.aggressiveness, 0.6f);

  SampleGame none;
  // The folder goes before the race is built, as profiles are read from it then. Without it every
  // car gets the empty profile and the middle value 0.5 for both traits.
  std::filesystem::remove_all(none.dir().path() / "League");
  const auto r = none.race({1, 2});
  for (const auto& rc : r.cars) {
    EXPECT_EQ(rc.profile, kelv_sim::race::DriverProfile::empty());
    EXPECT_EQ(rc.ai.aggressiveness, 0.5f);
    EXPECT_EQ(rc.ai.eagerness, 0.5f);
  }

  // A given list names the drivers slot by slot; slots past its end get none.
  auto s = g.setup({1, 2, 3});
  kelv_sim::race::DriverProfile p = kelv_sim::race::DriverProfile::empty();
  p.name = "Given";
  // The sample's League folder is still there, so the empty profile in slot 1 shows that a given
  // list replaces the folder's drivers and is not filled up from it.
  s.profiles = std::vector{p};
  const auto given = kelv_sim::session::Race::create(s);
  EXPECT_EQ(given->cars[0].profile.name, "Given");
  EXPECT_EQ(given->cars[1].profile, kelv_sim::race::DriverProfile::empty());
}

TEST(SessionBuild, ComputerCarsAreBlendedTheHumanIsNot) {
  SampleGame g;
  // Speed level 12 blended fully is above 10: level 5. Acceleration blended
  // halfway from car 1's 6 to 8 gives 7.
  g.track_sheet("AI2 12 1 8 0.5 10 1 0.5 1 1.2 18 0\n", {"AI2"});
  // Both slots use car 1, so any difference between their parameters comes from the blending
  // alone.
  const auto race = g.race({1, 1}, 1);
  const auto& ai = race.cars[0].car.params;
  const auto& human = race.cars[1].car.params;
  // Gear speeds scale with 1.05 + 0.05 (level - 5): car 1's own level is 6.
  EXPECT_FLOAT_EQ(ai.gears[1], 60.0f * 1.05f);
  EXPECT_FLOAT_EQ(human.gears[1], 60.0f * 1.1f);
  // Acceleration force is 2100 plus 250 for each level above 5: level 7 gives 2600 for the
  // computer car, the car's own level 6 gives 2350 for the human.
  EXPECT_FLOAT_EQ(ai.acc_force, 2100.0f + 2 * 250.0f);
  EXPECT_FLOAT_EQ(human.acc_force, 2100.0f + 1 * 250.0f);
  EXPECT_EQ(ai.turn_force, 14000.0f);
  EXPECT_EQ(human.turn_force, 12000.0f);
  // A blend of 1 replaces the car's own value entirely, so the sheet's 0.5 takes the place of
  // 9000.
  EXPECT_FLOAT_EQ(ai.brake_force, 0.5f);
  EXPECT_EQ(human.brake_force, 9000.0f);
  // The base values are those after blending, not the ones from the car file.
  EXPECT_EQ(race.cars[0].base_gears, ai.gears);
  EXPECT_EQ(race.cars[0].base_acc_force, ai.acc_force);
}

TEST(SessionBuild, HullFromTheCarsCollisionFile) {
  SampleGame g;
  std::string sheet = "CollisionName Cars/missing.col\n";
  {
    // The inner scope closes the stream before the same file is written again below.
    std::ifstream in(g.dir().path() / "Game/car01.car");
    sheet += std::string(std::istreambuf_iterator<char>(in), {});
  }
  g.dir().write("Game/car01.car", sheet);
  const auto missing = g.race({1});
  EXPECT_EQ(missing.cars[0].car.params.hull_planes.size(), 6u);  // the box is kept

  // The path named in the car sheet now exists, so the unchanged sheet yields a real hull on the
  // next build.
  g.dir().write_bytes("Cars/missing.col", kelv_test::arena_col(4, 4, 1, 1).bytes());
  const auto hull = g.race({1});
  EXPECT_EQ(hull.cars[0].car.params.hull_planes.size(), 6u);  // ground 2 + walls 4
  // Both builds end with six planes, so the count cannot tell them apart; this checks that the
  // first plane faces straight up, as the arena's ground does.
  EXPECT_EQ(hull.cars[0].car.params.hull_planes[0].n.y, 1.0f);
}

}  // namespace
