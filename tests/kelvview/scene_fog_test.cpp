// A track's fog settings: the per-track defaults, the remaster fog file with
// its two versions and its messages, and the shot run's --fog-tune rule.

#include <gtest/gtest.h>

#include "kelvview/scene/fog.hpp"
#include "support/temp_dir.hpp"

namespace kelvview::scene {
namespace {

using Msgs = std::vector<std::string>;

TEST(SceneFog, LinesSetTheirFieldsAndReportWhatTheyCannot) {
  struct Case {
    const char* text;
    Msgs messages;
  };
  const Case cases[] = {
      {"Start 20 # closer", {}},
      {"Start abc 20", {}},
      {"Start abc", {"line 1: 'Start abc' needs a number"}},
      {"Colour 0.8", {"line 1: 'Colour 0.8' needs sky, track or R G B"}},
      {"Colour", {"line 1: 'Colour' needs sky, track or R G B"}},
      {"Tint 1 1", {"line 1: 'Tint 1 1' needs R G B"}},
      {"Fullness 3", {"line 1: unknown key fullness"}},
      {"Fullness", {"line 1: 'Fullness' needs a number"}},
      {"Start inf\nStart nan",
       {"line 1: 'Start inf' needs a number", "line 2: 'Start nan' needs a number"}},
      {"# fog\n\nGlowPower 8",
       {"line 3: GlowPower (fog v1) is dropped: the glow lobe is Anisotropy now"}},
      {"fog v1", {"line 1: 'fog v1' needs a number"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FogTune::parse(c.text, FogTune::BASE).second, c.messages) << c.text;

  auto parsed = [](const char* text) { return FogTune::parse(text, FogTune::BASE).first; };
  EXPECT_EQ(parsed("Start 20 # closer").start, 20);
  EXPECT_EQ(parsed("start abc 20").start, 20);
  EXPECT_EQ(parsed("Start abc"), FogTune::BASE);  // a line with a message changes nothing
  EXPECT_EQ(parsed("Colour 0.8 0.7 0.6").colour,
            (FogColour{FogColour::Kind::Rgb, {0.8f, 0.7f, 0.6f}}));
  EXPECT_EQ(parsed("color Track 1 2 3").colour.kind, FogColour::Kind::Track);
  EXPECT_EQ(parsed("Colour 0.8").colour, FogTune::BASE.colour);
  EXPECT_EQ(parsed("Tint 1 0.9 0.8 0.7").tint, (std::array<float, 3>{1, 0.9f, 0.8f}));
  FogTune all = parsed(
      "end 90\nopacity 0.5\ncurve 2\nheight 7\nbrightness 3\nglow 0.1\nanisotropy 0.2\nSkyHaze "
      "0.3\n"
      "lamps 4\nshafts 0.25\nstart 1e1\nstart 2\r\n");
  EXPECT_EQ(all.full, 90);
  EXPECT_EQ(all.opacity, 0.5f);
  EXPECT_EQ(all.curve, 2);
  EXPECT_EQ(all.height, 7);
  EXPECT_EQ(all.brightness, 3);
  EXPECT_EQ(all.glow, 0.1f);
  EXPECT_EQ(all.anisotropy, 0.2f);
  EXPECT_EQ(all.sky_haze, 0.3f);
  EXPECT_EQ(all.lamps, 4);
  EXPECT_EQ(all.shafts, 0.25f);
  EXPECT_EQ(all.start, 2);  // later lines override earlier ones
}

// Version 1 gave density per 100 m of the full distance.
TEST(SceneFog, VersionOneDensityIsPerFullDistance) {
  EXPECT_NEAR(FogTune::parse("# fog v1\nDensity 20\n", FogTune::BASE).first.density, 11.111f,
              0.001f);
  EXPECT_EQ(FogTune::parse("# fog v2\nDensity 20\n", FogTune::BASE).first.density, 20);
  // The rule uses the full distance the settings held before the file.
  EXPECT_NEAR(FogTune::parse("# fog v1\nFull 50\nDensity 20\n", FogTune::BASE).first.density,
              11.111f, 0.001f);
  EXPECT_EQ(FogTune::parse("", FogTune::BASE).first, FogTune::BASE);
}

TEST(SceneFog, TrackDefaultsThenTheTracksFile) {
  kelv_test::TempDir game;
  // No file: the table's entry, or BASE beyond the eight tracks.
  EXPECT_EQ(FogTune::for_track(game.path(), 3), fog::TABLE[2]);
  EXPECT_EQ(fog::TABLE[2].brightness, 1.5f);
  EXPECT_EQ(fog::TABLE[6].start, 24);
  EXPECT_EQ(FogTune::for_track(game.path(), 9), FogTune::BASE);
  // Track 9 and 0 still read their files.
  game.write("remaster/fog/track09.fog", "# fog\nStart 12\n");
  game.write("remaster/fog/track00.fog", "Start 13\n");
  EXPECT_EQ(FogTune::for_track(game.path(), 9).start, 12);
  EXPECT_EQ(FogTune::for_track(game.path(), 0).start, 13);
  game.write("remaster/fog/track01.fog", "# fog v1\nDensity 20\nBogus\n");
  testing::internal::CaptureStderr();
  FogTune one = FogTune::for_track(game.path(), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NEAR(one.density, 11.111f, 0.001f);
  EXPECT_EQ(one.height, fog::TABLE[0].height);
  EXPECT_NE(err.find("track01.fog: line 3: 'Bogus' needs a number\n"), std::string::npos) << err;
  // Text that is not UTF-8 is left out silently.
  game.write("remaster/fog/track02.fog", "Start 5 \xff\n");
  EXPECT_EQ(FogTune::for_track(game.path(), 2), fog::TABLE[1]);
  game.write("remaster/fog/track03.fog", "Start 5 \xc0\xaf\n");  // an overlong '/'
  EXPECT_EQ(FogTune::for_track(game.path(), 3), fog::TABLE[2]);
}

TEST(SceneFog, CommandLineOverTheTracksSettings) {
  kelv_test::TempDir game;
  game.write("remaster/fog/track04.fog", "# fog v1\nHeight 9\n");
  auto [t, messages] =
      fog::command_line(game.path(), 4, "start=20,full=120,colour=sky,density=5,x");
  EXPECT_EQ(t.start, 20);
  EXPECT_EQ(t.full, 120);
  EXPECT_EQ(t.height, 9);   // from the file
  EXPECT_EQ(t.density, 5);  // never version 1
  EXPECT_EQ(t.colour.kind, FogColour::Kind::Sky);
  EXPECT_EQ(messages, (Msgs{"line 5: 'x' needs a number"}));
}

}  // namespace
}  // namespace kelvview::scene
