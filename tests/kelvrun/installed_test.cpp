/*
 * Runs the readers of an installed game folder against small files written into a temporary
 * folder, and checks the car, track and horn tables they return. The later tests need no folder:
 * outlines are computed from track records built in memory, and credits and the colour strip come
 * from plain byte arrays. Much of the input is malformed on purpose, because the tables are
 * expected to come back with fallbacks rather than errors.
 */
#include "kelvrun/game/installed.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/lob_writer.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::front;
namespace fs = std::filesystem;

namespace {

// The view carries its own length, so NUL bytes inside the text are copied too. The credits tests
// depend on that.
std::vector<uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

void write_lob(const kelv_test::TempDir& dir, std::string_view rel,
               std::vector<kelv_data::Vec3> points) {
  kelv_data::lob::Lob lob;
  lob.points = std::move(points);
  // One rest entry per point keeps the two lists the same length in the written file.
  lob.rest.resize(lob.points.size());
  lob.pairs = {{1.0f, 2.0f}};
  dir.write_bytes(rel, kelv_test::lob_bytes(lob));
}

}  // namespace

TEST(InstalledTables, CarFieldsAndConversions) {
  kelv_test::TempDir dir;
  // Numbers are converted leniently: 2.9 is cut to 2, 1e10 stops at the largest 32-bit value, and
  // the word x becomes 0. The run of spaces inside the name collapses to one.
  dir.write("Game/car01.car",
            "CarName  Big   Red\nDivision 2.9\nGears 1e10\nTopSpeed 250.5\n"
            "Weight 1200\nHandling x\n");
  // A CarName line without a value gives an empty name, while car 5, which has no such line, gets
  // "car 5". The negative division ends at 0.
  dir.write("Game/car02.car", "CarName\nDivision -1\nGears 5\n");
  dir.write("Game/car04.car", "Division abc\n");
  dir.write("Game/car05.car", "Division 300\n");
  const auto cars = read_car_table(dir.path());
  ASSERT_EQ(cars.size(), 4u);  // car 3 is missing; the others keep their numbers
  EXPECT_EQ(cars[0].number, 1u);
  EXPECT_EQ(cars[0].name, "Big Red");
  EXPECT_EQ(cars[0].division, 2u);
  EXPECT_EQ(cars[0].gears, 4294967295u);
  EXPECT_EQ(cars[0].top_speed, 250.5f);
  EXPECT_EQ(cars[0].weight, 1200.0f);
  EXPECT_EQ(cars[0].handling, 0.0f);
  EXPECT_EQ(cars[1].name, "");
  EXPECT_EQ(cars[1].division, 0u);
  EXPECT_EQ(cars[2].number, 4u);
  EXPECT_EQ(cars[2].division, 0u);
  EXPECT_EQ(cars[3].name, "car 5");
  // No model: the built-in facts.
  EXPECT_EQ(cars[0].paint_zones, (std::array<uint8_t, 3>{1, 1, 1}));
  EXPECT_EQ(cars[0].model_extent, (std::array<float, 4>{0, 0.7f, 0, 2.4f}));
  EXPECT_EQ(cars[0].model_box, (std::array<float, 4>{0, 0, 1.0f, 2.2f}));
}

TEST(InstalledTables, TrackFields) {
  kelv_test::TempDir dir;
  // Laps that are not a number fall back to 3, but the plain 0 of track 4 is kept as 0. Length is
  // stored both as the number 2.5 and as its text, and the absent fourth map value becomes 0.
  dir.write("Game/Track3.trk",
            "TrackName Big  Loop\nLaps abc\nCDTrack 6\nLength 2.5 km\nLocation Far Away\n"
            "TrackMapInfo 1 2 3\nTrackMapName tracks/track3/data/abcdefg\n"
            "LineObjectName Tracks/T3/line.lob\n");
  dir.write("Game/Track4.trk", "Laps 0\nLineObjectName Tracks/T4/broken.lob\n");
  // The path differs in case from the one the track file names, so the lookup has to ignore case
  // even on a case-sensitive file system.
  write_lob(dir, "Tracks/t3/LINE.LOB", {{0, 0, 0}, {1, 2, 3}});
  // An unreadable line object leaves the track in the table, just without line_object.
  dir.write("Tracks/T4/broken.lob", "junk");
  const auto tracks = read_track_table(dir.path());
  ASSERT_EQ(tracks.size(), 2u);
  const TrackInfo& t = tracks[0];
  EXPECT_EQ(t.number, 3u);
  EXPECT_EQ(t.name, "Big Loop");
  EXPECT_EQ(t.laps, 3u);
  EXPECT_EQ(t.cd_track, 6u);
  EXPECT_EQ(t.length, 2.5f);
  EXPECT_EQ(t.length_text, "2.5 km");
  EXPECT_EQ(t.location, "Far Away");
  EXPECT_EQ(t.map_info, (std::array<float, 4>{1, 2, 3, 0}));
  EXPECT_EQ(t.map_fix, (std::array<float, 2>{-12, -2}));
  ASSERT_TRUE(t.line_object);
  EXPECT_EQ(t.line_object->points.size(), 2u);
  EXPECT_EQ(t.line_object->pairs.size(), 1u);
  EXPECT_FALSE(t.shape);  // no centreline
  EXPECT_TRUE(t.outline.empty());
  EXPECT_EQ(tracks[1].laps, 0u);
  EXPECT_EQ(tracks[1].name, "track 4");
  EXPECT_FALSE(tracks[1].line_object);
  EXPECT_EQ(tracks[1].location, "");
}

TEST(InstalledTables, OutlinesShareTheFirstTracksScale) {
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  // A line object is set even for an empty point list, so the last case below has a first track
  // with a line object but no points, which is different from having none.
  auto track = [](std::vector<kelv_data::Vec3> pts) {
    TrackInfo t;
    if (!pts.empty() || true) t.line_object = LineObject{std::move(pts), {}};
    return t;
  };
  std::vector<TrackInfo> tracks = {
      track({{-500, 0, 100}, {500, 10, 300}, {NaN, 5, 200}}),
      track({{10, 10, 10}, {20, 20, 110}}),
      TrackInfo{},
  };
  // The NaN point must not disturb the bounds: x still runs from -500 to 500, giving the half
  // extent of 500, and y is centred on 5, so 0 becomes -5 * 0.34 = -1.7. The point itself stays in
  // the outline, so indices still match.
  make_outlines(tracks);
  const auto& a = tracks[0].outline;  // f = 170 / 500 = 0.34
  EXPECT_FLOAT_EQ(a[0][0], -170.0f);
  EXPECT_FLOAT_EQ(a[1][0], 170.0f);
  EXPECT_FLOAT_EQ(a[0][1], -1.7f);
  EXPECT_FLOAT_EQ(a[1][2], 34.0f);
  EXPECT_TRUE(std::isnan(a[2][0]));
  const auto& b = tracks[1].outline;  // centred on itself, same factor
  EXPECT_FLOAT_EQ(b[0][0], -5 * 0.34f);
  EXPECT_FLOAT_EQ(b[1][2], 50 * 0.34f);
  EXPECT_TRUE(tracks[2].outline.empty());

  // A first track without a line object: only centring (f = 1).
  std::vector<TrackInfo> unscaled = {TrackInfo{}, track({{10, 0, 0}, {20, 4, 0}})};
  // The centre of the second track is (15, 2, 0), so its point (20, 4, 0) becomes (5, 2, 0).
  make_outlines(unscaled);
  EXPECT_EQ(unscaled[1].outline[1], (kelv_data::Vec3{5, 2, 0}));
  // A first track whose points have no extent: everything collapses (f = 0).
  std::vector<TrackInfo> flat = {track({{3, 3, 3}, {3, 3, 3}}), track({{10, 0, 0}, {20, 4, 0}})};
  make_outlines(flat);
  EXPECT_EQ(flat[1].outline[1], (kelv_data::Vec3{0, 0, 0}));
  // A line object without points counts as no extent, so the factor is 0 here and not the 1 of a
  // missing line object.
  std::vector<TrackInfo> empty_first = {track({}), track({{10, 0, 0}, {20, 4, 0}})};
  make_outlines(empty_first);
  EXPECT_EQ(empty_first[1].outline[0], (kelv_data::Vec3{0, 0, 0}));
}

TEST(InstalledTables, HornsInNumberOrder) {
  kelv_test::TempDir dir;
  // The sample name is written with backslashes; the table is expected to hold it with forward
  // slashes.
  auto horn = [&](std::string_view file, std::string_view name) {
    dir.write(
        std::string("Sounds/CarHorns/") + std::string(file),
        fmt::format("Name {}\nSampleName Sounds\\Horns\\{}.wav\nVolumeChange -3\n", name, name));
  };
  horn("horn3.chf", "three");
  horn("HORN1.CHF", "one");
  horn("hornhorn2.chf", "two");
  horn("siren.chf", "siren");
  horn("horn+4.Chf", "four");
  dir.write("Sounds/CarHorns/readme.txt", "Name x\nSampleName y\n");
  dir.write("Sounds/CarHorns/horn0.chf", "Name nameless\n");  // no SampleName: left out
  const auto horns = load_horn_table(dir.path());
  ASSERT_EQ(horns.size(), 5u);
  // The siren has no number and sorts as 0, ahead of horn 1. The file names mix case, a doubled
  // prefix and a plus sign, and still give 1 to 4.
  const char* order[] = {"siren", "one", "two", "three", "four"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(horns[i].name, order[i]);
  EXPECT_EQ(horns[1].sample_name, "Sounds/Horns/one.wav");
  EXPECT_EQ(horns[1].volume_change, -3.0f);
  EXPECT_EQ(horns[1].pitch_change, 0.0f);

  struct Case {
    const char* file;
    uint32_t key;
  };
  // What remains without the horn prefix and the last extension must be a number that fits 32
  // bits. So "7.old", "-1" and 99999999999 all give 0, while 12 needs no prefix.
  const Case keys[] = {{"HORN2.CHF", 2}, {"horn10.chf", 10},  {"siren.chf", 0},
                       {"horn.chf", 0},  {"horn-1.chf", 0},   {"horn99999999999.chf", 0},
                       {"12.chf", 12},   {"horn7.old.chf", 0}};
  for (const Case& c : keys) EXPECT_EQ(horn_number(c.file), c.key) << c.file;

  kelv_test::TempDir none;
  EXPECT_TRUE(load_horn_table(none.path()).empty());
}

TEST(InstalledTables, CreditsRuns) {
  using S = std::vector<std::string>;
  struct Case {
    std::string exe;
    S list;
  };
  using namespace std::string_literals;
  // The list starts at "Programming:" and closes with the one string after "Produced by:", so
  // "After" is left out. Several NULs in a row separate like one, and byte E9 is read as Latin-1.
  // The s suffix keeps the text past its first NUL.
  const Case cases[] = {
      {"xx\0Programming:\0\0\0A\0B\xE9\0Produced by:\0P\0After\0"s,
       {"Programming:", "A", "B\u00e9", "Produced by:", "P"}},
      {"Programming:\0A\0Produced by:\0"s, {"Programming:", "A", "Produced by:"}},
      {"Programming:\0A\0tail"s, {"Programming:", "A"}},  // a run without its NUL is dropped
      {"Programing:\0A\0"s, {}},
      {""s, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(credits(bytes_of(c.exe)), c.list) << c.exe;
}

TEST(InstalledTables, AlternativeCreditsMarker) {
  using S = std::vector<std::string>;
  using namespace std::string_literals;
  // Here an empty piece between two NULs counts, unlike in credits. The list stops at twelve
  // pieces, so k and l are cut off.
  const std::string tail = "a\0\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l\0"s;
  const S twelve = {"Code:", "NINEBYTES", "a", "", "c", "d", "e", "f", "g", "h", "i", "j"};
  EXPECT_EQ(alt_credits(bytes_of("zz\0Code:\0NINEBYTES\0"s + tail)), twelve);
  // A near miss of eight name bytes gives nothing; a later full marker is found.
  EXPECT_EQ(alt_credits(bytes_of("Code:\0EIGHTBYT\0"s + tail)), S{});
  EXPECT_EQ(alt_credits(bytes_of("Code:\0EIGHTBYT\0Code:\0NINEBYTES\0"s + tail)), twelve);
  EXPECT_EQ(alt_credits(bytes_of("Code:\0TENBYTES!!\0"s + tail)), S{});
  EXPECT_EQ(alt_credits(bytes_of("Code:\0NINEBYTES"s)), S{});  // no NUL after the name
  // Fewer than twelve pieces: what there is, the last one unterminated.
  EXPECT_EQ(alt_credits(bytes_of("Code:\0NINEBYTES\0x"s)), (S{"Code:", "NINEBYTES", "x"}));
  // The limit of two is reached at the empty string, so b is not read.
  EXPECT_EQ(nul_strings(bytes_of("a\0\0b"s), 2), (S{"a", ""}));
}

TEST(InstalledTables, ColourStrip) {
  std::vector<uint8_t> pal(768);
  // Palette entry n is the grey (n, n, n), so a strip colour shows which entry it came from: the
  // first is entry 255 and the last is 255 - 31 = 224.
  for (size_t i = 0; i < pal.size(); ++i) pal[i] = uint8_t(i / 3);
  const auto strip = colour_strip(kelv_data::Bytes(pal));
  EXPECT_EQ(strip[0], (StripRgb{255, 255, 255}));
  EXPECT_EQ(strip[31], (StripRgb{224, 224, 224}));
  pal.push_back(9);  // bytes past 768 are ignored
  EXPECT_EQ(colour_strip(kelv_data::Bytes(pal)), strip);
  // One byte short of 256 * 3 is treated like no palette at all, and both give the built-in strip.
  pal.resize(767);
  for (const auto& built_in : {colour_strip(kelv_data::Bytes(pal)), colour_strip(std::nullopt)}) {
    EXPECT_EQ(built_in[0], (StripRgb{0x80, 0x80, 0x80}));
    EXPECT_EQ(built_in[14], (StripRgb{0xA0, 0x80, 0x50}));
    EXPECT_EQ(built_in[15], (StripRgb{0, 0, 0}));
    EXPECT_EQ(built_in[31], (StripRgb{0, 0, 0}));
  }
}
