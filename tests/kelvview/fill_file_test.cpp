// The world fill file: line grammar, pieces and stamps with their checks and
// exact problem texts, the Water and Grass records with their clamps and
// style defaults, and reading a track's file from disk.
#include <gtest/gtest.h>

#include <string>

#include "kelvview/procgen/fill/file.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::procgen::fill;

// Returns the fill first and the problem texts second. The tests unpack the pair in that order,
// and a line with a problem doesn't stop the lines after it from being read.
std::pair<FillFile, std::vector<std::string>> parse(std::string_view text) {
  return FillFile::parse(text);
}

// The one problem of a one-line file, or "" when it has none.
std::string problem_of(std::string_view line) {
  const auto [f, problems] = parse(line);
  // The caller sees the first problem alone, so a second one has to fail here or it would go
  // unnoticed.
  EXPECT_LE(problems.size(), 1u) << line;
  return problems.empty() ? "" : problems[0];
}

TEST(FillFile, ExampleLinesGiveOneRecordEach) {
  const auto [f, problems] = parse(
      "# Kelvrun world fill v1\n"
      "Seed 7\n"
      "Piece ground Texture GRAS1 UvScale 8 Point 0 0 Point 10 0 2 Point 10 10 Point 0 10\n"
      "Piece block Texture WALL3 Roof ROOF1 Centre 1 2 3 Size 4 5 6 Yaw 30\r\n"
      "Piece wall Texture WALL3 From 0 0 0 To 5 0 5 Height 3\n"
      "Piece hill Texture ROCK1 Point 0 0 Point 5 5 Height 4 Width 6\n"
      "Piece patch Texture WALL3 Vertex 0 0 0 Vertex 1 0 0 Vertex 1 1 0\n"
      "Piece skirt Texture GRAS1 Radius 900 Drop 20\n"
      "Piece plant Species pine Texture LEAF Trunk BARK Centre 1 2 3 Scale 1.5 Variant 4 Yaw 40\n"
      "Piece model Name Tree-01-2 Centre 4 5 6 Scale 1.25 Yaw 90\n"
      "Grass Texture Gras1+Grasokk Style verge Height 0.25 Tip 1 1.1 0.8");
  // The message after << is evaluated when the check fails, and then the list holds at least one
  // entry, so problems[0] is in range.
  EXPECT_TRUE(problems.empty()) << problems[0];
  EXPECT_EQ(f.seed, 7u);
  // ASSERT, not EXPECT, because the lines below index up to pieces[7]. The Seed and Grass lines
  // add nothing to this list.
  ASSERT_EQ(f.pieces.size(), 8u);
  EXPECT_EQ(f.pieces[0].texture, "GRAS1");
  EXPECT_EQ(f.pieces[0].uv_scale, 8.0f);
  // std::get throws when the variant holds another type, so each of these reads also checks that
  // the kind word chose the right struct.
  const auto& ground = std::get<Ground>(f.pieces[0].kind);
  ASSERT_EQ(ground.points.size(), 4u);
  // A Point is x, z and then an optional height: "10 0 2" gives x 10, z 0, y 2. With two values y
  // stays empty, which is not the same as a height of 0.
  EXPECT_EQ(ground.points[1], (GroundPoint{10, 0, 2.0f}));
  EXPECT_FALSE(ground.points[0].y);
  // This line ends in \r\n, so the carriage return must not stick to the last word, or "30" would
  // not read as a number. The two closing zeros are fields the line doesn't set.
  EXPECT_EQ(std::get<Block>(f.pieces[1].kind), (Block{"ROOF1", {1, 2, 3}, {4, 5, 6}, 30, 0, 0}));
  EXPECT_EQ(f.pieces[1].uv_scale, DEFAULT_UV_SCALE);
  EXPECT_EQ(std::get<Wall>(f.pieces[2].kind), (Wall{{0, 0, 0}, {5, 0, 5}, 3}));
  EXPECT_EQ(std::get<Hill>(f.pieces[3].kind).width, 6.0f);
  EXPECT_EQ(std::get<Patch>(f.pieces[4].kind).vertices.size(), 3u);
  EXPECT_EQ(std::get<Skirt>(f.pieces[5].kind), (Skirt{900, 20}));
  EXPECT_EQ(std::get<Plant>(f.pieces[6].kind),
            (Plant{"BARK", {1, 2, 3}, 1.5f, 4, 40, Species::Pine}));
  EXPECT_EQ(f.pieces[6].texture, "LEAF");
  EXPECT_EQ(std::get<Model>(f.pieces[7].kind), (Model{"Tree-01-2", {4, 5, 6}, 1.25f, 90}));
  ASSERT_EQ(f.grass.size(), 1u);
  // The plus sign separates texture names, and each name keeps its own upper and lower case.
  EXPECT_EQ(f.grass[0].textures, (std::vector<std::string>{"Gras1", "Grasokk"}));
}

TEST(FillFile, EmptyOrCommentsOnlyIsAnEmptyFill) {
  for (std::string_view text : {"", "\n\n", "# Kelvrun world fill v1\n# nothing\n   \t\n"}) {
    const auto [f, problems] = parse(text);
    // Compares the whole struct with a default one, so a stray piece, stamp, seed or record would
    // show up here.
    EXPECT_EQ(f, FillFile{});
    EXPECT_TRUE(problems.empty());
  }
}

TEST(FillFile, SeedLines) {
  struct Case {
    std::string_view text;
    uint32_t seed;
  };
  // A value that is negative, fractional, not a number or above 4294967295 (the largest uint32_t)
  // gives seed 0 and no problem. A bare Seed leaves the earlier 5 alone, while a second valid Seed
  // replaces it.
  for (const Case& c :
       {Case{"Seed 7 # lucky", 7}, Case{"Seed +12", 12}, Case{"Seed 4294967295", 4294967295u},
        Case{"Seed -1", 0}, Case{"Seed 7.5", 0}, Case{"Seed 4294967296", 0}, Case{"Seed seven", 0},
        Case{"Seed 5\nSeed", 5}, Case{"Seed 5\nSeed 6", 6}}) {
    const auto [f, problems] = parse(c.text);
    EXPECT_EQ(f.seed, c.seed) << c.text;
    EXPECT_TRUE(problems.empty()) << c.text;
  }
}

TEST(FillFile, ProblemsOfBadLines) {
  struct Case {
    std::string_view line;
    std::string_view problem;
  };
  // An empty problem means the line passes in silence, as unknown first words and a lone Piece do.
  // Value counts are checked before required keys: "ground Point 0" reports the short Point, not
  // the missing corners. A # starts a comment even inside a word, so "GRAS#1" cuts off the Centre
  // and Size behind it and the block is reported as lacking Centre.
  const Case cases[] = {
      {"piece block Centre 1 2 3 Size 1 1 1", ""},  // keywords are case-sensitive
      {"Piece Block Centre 1 2 3 Size 1 1 1", "line 1: unknown piece 'Block'"},
      {"Piece block Centre 1 2 Size 1 1 1", "line 1: Centre needs 3 values"},
      {"Piece Blocky Centre 1 2", "line 1: Centre needs 3 values"},  // key faults come first
      {"Piece block Centre 1 2 3 Size 1 1 1 Yaw north", "line 1: Yaw needs 1 values"},
      {"Piece block 5 Centre 1 2 3 Size 1 1 1 Colour 1 2", ""},  // stray words skipped
      {"Piece block Centre 1 2 3", "line 1: block needs Size"},
      {"Piece block Texture GRAS#1 Centre 1 2 3 Size 1 1 1", "line 1: block needs Centre"},
      {"Piece ground Point 0 0 Point 1 1", "line 1: ground needs 3 Point"},
      {"Piece ground Point 0", "line 1: Point needs 2 values"},
      {"Piece wall To 1 1 1", "line 1: wall needs From"},
      {"Piece wall From 1 1 1", "line 1: wall needs To"},
      {"Piece hill Point 0 0", "line 1: hill needs 2 Point"},
      {"Piece patch Vertex 0 0 0 Vertex 1 0 0 Vertex 1 1 0 Vertex 0 1 0 Vertex 0 2 0",
       "line 1: patch needs 3 or 4 Vertex"},
      {"Piece plant Species oak Centre 1 2 3", "line 1: unknown species 'oak'"},
      {"Piece plant Centre 1 2 3 Species", "line 1: Species needs a name"},
      {"Piece plant Centre 1 2 3", "line 1: plant needs Species"},
      {"Piece plant Species rock", "line 1: plant needs Centre"},
      {"Piece model Centre 1 2 3", "line 1: model needs Name"},
      {"Piece cloud Centre 1 2 3 Size 1 1 1", "line 1: cloud needs Density"},
      {"Piece object Name crate", "line 1: object needs Centre"},
      {"Piece stamp Centre 1 2 3", "line 1: stamp needs Name"},
      {"Piece skirt", ""},
      {"Stamp Hall Centre 1 2 3", "line 1: Stamp needs Size"},
      {"Stamp Hall Size 1 2 3", "line 1: Stamp needs Centre"},
      {"Water", "line 1: Water needs Texture or Area"},
      {"Grass", "line 1: Grass needs Texture (or none)"},
      {"Piece", ""},
      {"Teleport 1 2 3", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(problem_of(c.line), c.problem) << c.line;
}

TEST(FillFile, PiecesKeepTheirValues) {
  const auto [f, problems] = parse(
      "Piece ground Point 0 0 9 1 Point 1 0 Point 1 1 Texture Name\n"
      "Piece plant Species PINE Centre 1 2 3\n"
      "Piece plant Species bush Centre 0 0 0 Variant -3\n"
      "Piece plant Species tree Centre 0 0 0 Variant 1e12\n"
      "Piece plant Species Rock Centre 0 0 0 Variant 7.9 Variant nan\n");
  ASSERT_TRUE(problems.empty()) << problems[0];
  ASSERT_EQ(f.pieces.size(), 5u);
  // A Point of four values keeps three; a text key takes any next word.
  EXPECT_EQ(std::get<Ground>(f.pieces[0].kind).points[0], (GroundPoint{0, 0, 9.0f}));
  EXPECT_EQ(f.pieces[0].texture, "Name");
  const auto& pine = std::get<Plant>(f.pieces[1].kind);
  // Species words match in any letter case, unlike piece kinds, where 'Block' is an unknown piece.
  EXPECT_EQ(pine.species, Species::Pine);
  EXPECT_EQ(pine.scale, 1.0f);
  // Variant is read as a float and held to the uint32_t range: -3 becomes 0 and 1e12 becomes
  // 4294967295. Converting such values directly would be undefined behaviour in C++.
  EXPECT_EQ(std::get<Plant>(f.pieces[2].kind).variant, 0u);
  EXPECT_EQ(std::get<Plant>(f.pieces[3].kind).variant, 4294967295u);
  // The nan replaces the 7.9 before it and reads as 0. Had the first key won, the result would not
  // be 0.
  EXPECT_EQ(std::get<Plant>(f.pieces[4].kind).variant, 0u);  // the last key wins
}

TEST(FillFile, SecondStampOfTheSameNameIsSkipped) {
  const auto [f, problems] = parse(
      "Stamp Hall Centre 1 2 3 Size 4 5 6 Yaw 10 Floor 0.5\n"
      "Stamp HALL Centre 0 0 0 Size 1 1 1\n");
  // Hall and HALL count as one name, since stamp names are compared without regard to case. The
  // first stamp stays whole and takes nothing from the second.
  ASSERT_EQ(f.stamps.size(), 1u);
  EXPECT_EQ(f.stamps[0], (FillStamp{"Hall", {1, 2, 3}, {4, 5, 6}, 10, 0.5f}));
  // The text quotes the name as the second line spells it, and gives that line's number.
  EXPECT_EQ(problems, (std::vector<std::string>{"line 2: a second Stamp 'HALL' is skipped"}));
}

TEST(FillFile, LineNumbersCountEveryLineAndWordsSplitOnUnicodeSpace) {
  // Line 3 is bad; the no-break space and the ideographic space split words.
  const auto [f, problems] = parse(
      "# header\n\nPiece wall From 0 0 0\n"
      "Piece\xc2\xa0skirt\xe3\x80\x80Radius 5\n"
      "Piece ground Point 0 0\n");
  EXPECT_EQ(problems,
            (std::vector<std::string>{"line 3: wall needs To", "line 5: ground needs 3 Point"}));
  // The two faulty lines add no piece, yet the skirt between them is kept.
  ASSERT_EQ(f.pieces.size(), 1u);
  EXPECT_EQ(std::get<Skirt>(f.pieces[0].kind).radius, 5.0f);
}

TEST(FillFile, GrassNoneSwitchesGrassOff) {
  // The comment is removed before the words are counted, so "None # off" is still a lone none, in
  // any letter case.
  for (std::string_view text : {"Grass none", "Grass None # off"})
    EXPECT_TRUE(parse(text).first.no_grass) << text;
  // With more words it is an ordinary Grass line.
  EXPECT_EQ(problem_of("Grass none Texture A"), "");
  // Here none is just a stray word that is skipped, and the Texture key makes a normal record.
  const auto [f, p] = parse("Grass none Texture A");
  EXPECT_FALSE(f.no_grass);
  ASSERT_EQ(f.grass.size(), 1u);
}

TEST(FillFile, HostileSizes) {
  // One byte over the limit. Spaces alone would otherwise parse as an empty fill without a
  // problem, so the report can come from the size check alone.
  std::string big(MAX_FILE_BYTES + 1, ' ');
  const auto [f, problems] = parse(big);
  // This problem concerns the whole file, so it has no line number in front.
  EXPECT_EQ(problems, (std::vector<std::string>{"larger than 4194304 bytes"}));

  // 257 points is one more than allowed. The line is otherwise a valid ground, so the count is its
  // sole fault.
  std::string line = "Piece ground";
  for (int i = 0; i < 257; ++i) line += " Point 1 2";
  EXPECT_EQ(problem_of(line), "line 1: more than 256 Point");
}

// ---- Water records ----

WaterSpec water(std::string_view line) {
  const auto [f, problems] = parse(line);
  EXPECT_TRUE(problems.empty()) << line << ": " << (problems.empty() ? "" : problems[0]);
  // A line that gave no record returns a default one, so the caller's checks fail instead of
  // indexing an empty vector.
  return f.water.empty() ? WaterSpec{} : f.water[0];
}

TEST(FillWater, StillDefaultsAndOceanWhereverStyleStands) {
  const WaterSpec still = water("Water Texture POND");
  EXPECT_EQ(std::get<WaterTexture>(still.source).name, "POND");
  EXPECT_EQ(still.style, WaterStyle::Still);
  EXPECT_EQ(still.clarity, 0.6f);
  EXPECT_EQ(still.deep, (Rgb3{0.04f, 0.16f, 0.22f}));
  EXPECT_EQ(still.foam_height, 10.0f);
  EXPECT_FALSE(still.bed);

  // Style stands last on purpose. Its defaults have to be laid down before the other keys are
  // applied, or Ocean would overwrite the Clarity of 0.5 given earlier in the line.
  const WaterSpec ocean = water("Water Texture SEA Clarity 0.5 Bed SAND Style OCEAN");
  EXPECT_EQ(ocean.style, WaterStyle::Ocean);
  EXPECT_EQ(ocean.clarity, 0.5f);
  EXPECT_EQ(ocean.wave_height, 1.2f);
  // Foam height depends on the style: 0.35 for Ocean against 10 for Still, with neither line
  // setting it.
  EXPECT_EQ(ocean.foam_height, 0.35f);
  EXPECT_EQ(ocean.bed, "SAND");
}

TEST(FillWater, ClampsAndSources) {
  // Point and Level belong to an Area source. On a Texture source they cause no problem and leave
  // no trace in the result.
  const WaterSpec w = water(
      "Water Texture A Clarity 2 WaveLength 0 Tiling 0 Visibility 0 WaveHeight -1 Speed -1 "
      "Point 1 2 Level 3 Piece 4 5 6");
  EXPECT_EQ(w.clarity, 1.0f);
  EXPECT_EQ(w.wave_length, 0.05f);
  EXPECT_EQ(w.tiling, 0.01f);
  EXPECT_EQ(w.visibility, 0.1f);
  EXPECT_EQ(w.wave_height, 0.0f);
  // Speed has no lower clamp at zero, unlike WaveHeight, so a negative value passes through.
  EXPECT_EQ(w.speed, -1.0f);
  EXPECT_EQ(std::get<WaterTexture>(w.source).piece, (std::array<float, 3>{4, 5, 6}));

  // Area decides the source even though a Texture is also given. Without a Level key the surface
  // lies at 0.
  const WaterSpec area = water("Water Area Point 0 0 Point 1 0 Point 1 1 Texture X");
  const auto& outline = std::get<WaterArea>(area.source);
  EXPECT_EQ(outline.points.size(), 3u);
  EXPECT_EQ(outline.level, 0.0f);
}

TEST(FillWater, Faults) {
  struct Case {
    std::string_view line, problem;
  };
  // The third Area case has three Point keys, the last one short. The value count is reported, not
  // the number of points.
  for (const Case& c :
       {Case{"Water Level 3", "line 1: Water needs Texture or Area"},
        Case{"Water Area Point 0 0 Point 1 1", "line 1: Water Area needs 3 Point"},
        Case{"Water Area Point 0 0 Point 1 1 Point 2", "line 1: Point needs 2 values"},
        Case{"Water Texture A Style mud", "line 1: unknown water style 'mud'"},
        Case{"Water Texture A Style", "line 1: Style needs a name"},
        Case{"Water Texture A Deep 1 2", "line 1: Deep needs 3 values"}})
    EXPECT_EQ(problem_of(c.line), c.problem) << c.line;
}

// ---- Grass records ----

GrassSpec grass(std::string_view line) {
  const auto [f, problems] = parse(line);
  EXPECT_TRUE(problems.empty()) << line << ": " << (problems.empty() ? "" : problems[0]);
  return f.grass.empty() ? GrassSpec{} : f.grass[0];
}

TEST(FillGrass, StyleDefaultsAndClamps) {
  const GrassSpec verge =
      grass("Grass Texture Gras1+Grasokk Style verge Height 0.25 Tip 1 1.1 0.8");
  EXPECT_EQ(verge.style, GrassStyle::Verge);
  EXPECT_EQ(verge.height, 0.25f);
  EXPECT_EQ(verge.density, 14.0f);
  // Tip is not capped at 1: the 1.1 comes through unchanged.
  EXPECT_EQ(verge.tip, (Rgb3{1, 1.1f, 0.8f}));

  // The empty name between the two plus signs is dropped. Style again comes after a key it must
  // not reset, here Height.
  const GrassSpec patch = grass("Grass Height 0.5 Texture A++B Style PATCH");
  EXPECT_EQ(patch.textures, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(patch.height, 0.5f);
  EXPECT_EQ(patch.blade_density, 24.0f);

  struct Case {
    std::string_view key;
    uint32_t shells;
  };
  // Shells is rounded and held to 1 to 64: 2.5 gives 3, where rounding half to even would give 2.
  // 0.4 would round to 0 and is raised to 1, nan gives 1 and inf gives 64.
  for (const Case& c : {Case{"0.4", 1}, Case{"2.5", 3}, Case{"100", 64}, Case{"-5", 1},
                        Case{"nan", 1}, Case{"inf", 64}})
    EXPECT_EQ(grass("Grass Texture A Shells " + std::string(c.key)).shells, c.shells) << c.key;

  const GrassSpec g = grass("Grass Texture A BladeWidth 1 Thickness 5 Density 0");
  EXPECT_EQ(g.blade_width, 0.1f);
  EXPECT_EQ(g.thickness, 2.0f);
  EXPECT_EQ(g.density, 0.1f);
}

TEST(FillGrass, Faults) {
  struct Case {
    std::string_view line, problem;
  };
  // The order of checks shows here. A bad style or a nameless Texture is reported before a missing
  // Texture, and that before a short number key: "Grass Height" asks for Texture, while "Grass
  // Texture A Height" asks for the value. "+++" splits into no names and counts as missing.
  for (const Case& c : {Case{"Grass Style verge Height 1", "line 1: Grass needs Texture (or none)"},
                        Case{"Grass Texture +++", "line 1: Grass needs Texture (or none)"},
                        Case{"Grass Texture A Tip 1 1", "line 1: Tip needs 3 values"},
                        Case{"Grass Texture A Height", "line 1: Height needs 1 values"},
                        Case{"Grass Height", "line 1: Grass needs Texture (or none)"},
                        Case{"Grass Style lawn", "line 1: unknown grass style 'lawn'"},
                        Case{"Grass Texture", "line 1: Texture needs a name"}})
    EXPECT_EQ(problem_of(c.line), c.problem) << c.line;
}

// ---- the track's file ----

TEST(FillFile, LoadForTrackReadsPrintsAndStaysQuietWithoutAFile) {
  kelv_test::TempDir dir;
  // A missing file is a normal case and gives the default fill.
  EXPECT_EQ(load_for_track(dir.path(), 1), FillFile{});  // missing

  // The track number is padded to two digits in the file name, so track 3 reads track03.fill.
  dir.write("remaster/fill/track03.fill", "Seed 9\nPiece ground Point 0 0\n");
  testing::internal::CaptureStderr();
  const FillFile f = load_for_track(dir.path(), 3);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(f.seed, 9u);
  EXPECT_EQ(err, (dir.path() / "remaster/fill/track03.fill").string() +
                     ": line 2: ground needs 3 Point\n");

  dir.write("remaster/fill/track04.fill", "Seed 9\n\xff\xfe\n");  // not UTF-8
  testing::internal::CaptureStderr();
  // The byte 0xff cannot occur in UTF-8, and one such byte drops the whole file: the valid "Seed
  // 9" above it is lost too, and nothing is printed.
  EXPECT_EQ(load_for_track(dir.path(), 4), FillFile{});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The sample oval's fill reads without a problem and holds every kind the
// builders of this part place.
TEST(FillFile, SampleGameFill) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  testing::internal::CaptureStderr();
  const FillFile f = load_for_track(dir.path(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // One counter for each alternative of the variant, so the array grows with PieceKind. The braces
  // set all of them to zero.
  std::array<int, std::variant_size_v<PieceKind>> kinds{};
  std::array<int, 4> species{};
  for (const FillPiece& p : f.pieces) {
    ++kinds[p.kind.index()];
    // The enum value is used as an index, so a fifth species would need a larger array.
    if (const auto* plant = std::get_if<Plant>(&p.kind)) ++species[size_t(plant->species)];
  }
  // Index 7 is left out, so the sample need not hold that kind. A new alternative in the variant
  // shifts these indices if it is not added at the end.
  for (size_t k : {0, 1, 2, 3, 4, 5, 6, 8}) EXPECT_GT(kinds[k], 0) << KIND_WORDS[k];
  // Exactly one plant of each species, so adding a second to the sample breaks this check.
  for (int n : species) EXPECT_EQ(n, 1);
  EXPECT_EQ(f.seed, 1u);
}

}  // namespace
