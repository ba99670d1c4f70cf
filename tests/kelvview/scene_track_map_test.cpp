/*
 * Tests the two track map lookups: the four numbers read from a sheet, and a fixed pair of numbers
 * picked by name; each test runs a table of cases and prints the input that fails.
 */
#include "kelvview/scene/track_map.hpp"

#include <gtest/gtest.h>

#include "support/tbl_writer.hpp"

using namespace kelvview::scene;

TEST(TrackMap, InfoValues) {
  struct Case {
    const char* sheet;
    std::array<float, 4> info;
  };
  // The first four values count, so the 5 is dropped. A missing value gives 0; a word also gives 0
  // but keeps its place, so "x 2 y 4" reads as 0, 2, 0, 4.
  const Case cases[] = {
      {"TrackMapInfo 1.5 -2 3 4 5\n", {1.5f, -2, 3, 4}},
      {"trackmapinfo 7 8\n", {7, 8, 0, 0}},
      {"TrackMapInfo x 2 y 4\n", {0, 2, 0, 4}},
      {"TrackName A\n", {0, 0, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(track_map_info(kelv_data::Sheet::parse(kelv_test::text_bytes(c.sheet))), c.info)
        << c.sheet;
}

TEST(TrackMap, FixByName) {
  struct Case {
    const char* name;
    std::array<float, 2> fix;
  };
  const std::array<float, 2> none = {0, 0}, five = {-10, 0}, three = {-12, -2};
  // Letter case and the kind of slash don't matter, but the last part needs six characters under
  // track5 and seven under track3.
  const Case cases[] = {
      {"tracks\\track5\\data\\abcdef", five},
      {"Tracks/Track5/Data/ABCDEF", five},
      {"TRACKS\\track5/data\\aBcDeF", five},
      {"tracks\\track3\\data\\abcdefg", three},
      {"tracks/track3/data/ABCDEFG", three},
      {"tracks\\track5\\data\\abcdefg", none},    // seven characters
      {"tracks\\track3\\data\\abcdef", none},     // six characters
      {"tracks\\track5\\data\\abcdef ", none},    // trailing blank
      {"tracks\\track5\\data\\ab.def", none},     // extension
      {"tracks\\track3\\data\\abc.tga", none},    // extension
      {"tracks\\track5\\data\\ab\\def", none},    // a further folder
      {"x\\tracks\\track5\\data\\abcdef", none},  // leading folder
      {"tracks\\track4\\data\\abcdef", none},
      {"", none},
  };
  for (const Case& c : cases) EXPECT_EQ(track_map_fix(c.name), c.fix) << c.name;
}
