/*
 * Pins the colour palette that the UI shares: its size, its order, its names and how its colours
 * relate. The list is four rows of twenty, from light to deep, each with three greys followed by
 * seventeen hues. The tests therefore reach an entry as row * 20 + column, and a reordered list
 * breaks them even if the colours are the same.
 */
#include "kelvview/ui/palette.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

using namespace kelvview::ui;

// Spot checks by flat index: 43 is row 2, column 3, the first hue of the dark row, hence DARK RED.
TEST(Palette, KnownEntries) {
  const auto& p = colour_palette();
  ASSERT_EQ(p.size(), 80u);
  struct Case {
    size_t index;
    const char* name;
    std::array<uint8_t, 3> rgb;
  };
  const Case cases[] = {
      {0, "WHITE", {255, 255, 255}},    {1, "GREY 64", {162, 162, 162}},
      {20, "GREY 91", {232, 232, 232}}, {42, "GREY 9", {23, 23, 23}},
      {62, "BLACK", {0, 0, 0}},         {3, "LIGHT RED", {237, 130, 130}},
      {23, "RED", {237, 29, 29}},       {27, "YELLOW", {151, 237, 29}},
      {33, "SKY", {29, 126, 237}},      {43, "DARK RED", {156, 17, 17}},
      {63, "DEEP RED", {87, 15, 15}},   {79, "DEEP MAGENTA", {87, 15, 41}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(p[c.index].name, c.name) << c.index;
    EXPECT_EQ(p[c.index].rgb, c.rgb) << c.name;
  }
}

TEST(Palette, NamesInOrder) {
  const auto& p = colour_palette();
  // The greys darken down each column and carry on at the top of the next: WHITE to GREY 73, then
  // GREY 64 to GREY 36, then GREY 27 to BLACK.
  const char* greys[4][3] = {{"WHITE", "GREY 64", "GREY 27"},
                             {"GREY 91", "GREY 55", "GREY 18"},
                             {"GREY 82", "GREY 45", "GREY 9"},
                             {"GREY 73", "GREY 36", "BLACK"}};
  const char* prefix[4] = {"LIGHT ", "", "DARK ", "DEEP "};
  const char* hues[17] = {"RED",   "VERMILION", "ORANGE", "AMBER",  "YELLOW", "LIME",
                          "GREEN", "EMERALD",   "TEAL",   "CYAN",   "SKY",    "AZURE",
                          "BLUE",  "INDIGO",    "VIOLET", "PURPLE", "MAGENTA"};
  std::set<std::string> seen;
  for (int d = 0; d < 4; ++d) {
    for (int i = 0; i < 20; ++i) {
      const auto& e = p[d * 20 + i];
      std::string want = i < 3 ? greys[d][i] : std::string(prefix[d]) + hues[i - 3];
      EXPECT_EQ(e.name, want);
      seen.insert(e.name);
    }
  }
  EXPECT_EQ(seen.size(), 80u);
}

TEST(Palette, GreysAreGreyAndShadesDarken) {
  const auto& p = colour_palette();
  for (int d = 0; d < 4; ++d) {
    for (int i = 0; i < 20; ++i) {
      auto rgb = p[d * 20 + i].rgb;
      bool grey = rgb[0] == rgb[1] && rgb[1] == rgb[2];
      EXPECT_EQ(grey, i < 3) << p[d * 20 + i].name;
    }
  }
  for (int i = 3; i < 20; ++i) {
    // Starts above the largest possible sum, 3 * 255 = 765, so the first row passes.
    int prev_sum = 1000;
    // -1 marks that no row has been seen yet, so the comparison starts with the second.
    int max_channel = -1;
    for (int d = 0; d < 4; ++d) {
      auto rgb = p[d * 20 + i].rgb;
      int sum = rgb[0] + rgb[1] + rgb[2];
      EXPECT_LT(sum, prev_sum) << p[d * 20 + i].name;
      prev_sum = sum;
      // Same hue: the strongest channel stays the same down the column.
      int m = int(std::max_element(rgb.begin(), rgb.end()) - rgb.begin());
      if (max_channel >= 0) {
        EXPECT_EQ(m, max_channel) << p[d * 20 + i].name;
      }
      max_channel = m;
    }
  }
}

TEST(Palette, SharedListAcrossThreads) {
  const std::vector<PaletteColour>* seen[4] = {};
  std::vector<std::thread> ts;
  // The thread index is captured by value because the loop goes on changing t; each thread writes
  // just its own slot, and the slots are read after the joins.
  for (int t = 0; t < 4; ++t) ts.emplace_back([&, t] { seen[t] = &colour_palette(); });
  for (auto& t : ts) t.join();
  // Compares addresses, not contents: all callers must get the same list.
  for (auto* s : seen) EXPECT_EQ(s, &colour_palette());
}
