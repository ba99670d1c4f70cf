/*
 * Checks how typed letters and a written list switch cheats, and how a switch is announced.
 * Letters gather in Cheats::typed until its end spells a code word; feed then flips that flag,
 * clears the buffer and returns the cheat with its new state. The game-level test adds the screen
 * condition, the printed line and the horn sound, whose slots horn_slots picks.
 */
#include <gtest/gtest.h>

#include "kelvrun/game/cheats.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"

using namespace kelvrun::front::cheats;
using kelvrun::Screen;
using kelvrun::front::Game;

TEST(Cheats, FeedTogglesOnCodeWords) {
  Cheats c;
  EXPECT_FALSE(feed(c, "xy"));
  EXPECT_FALSE(feed(c, "tulva"));
  EXPECT_EQ(feed(c, "n"), (std::pair{Cheat::Tulvan, true}));
  EXPECT_TRUE(c.typed.empty());
  EXPECT_EQ(feed(c, "TUL v4an"), (std::pair{Cheat::Tulvan, false}));  // capitals count, others drop
  EXPECT_EQ(feed(c, "pemzotra"), (std::pair{Cheat::Pemzotra, true}));
  EXPECT_TRUE(c.on(Cheat::Pemzotra));
  // Twenty letters without a code word: the buffer keeps the last 16, so "abcd" falls off the
  // front.
  EXPECT_FALSE(feed(c, "abcdefghijklmnopqrst"));
  EXPECT_EQ(c.typed, "efghijklmnopqrst");
}

// The end of the buffer must hold at least two letters of a word's start, but not the whole word:
// "xt" fails on one letter, "tulvan" on being complete.
TEST(Cheats, PrefixMatch) {
  struct Case {
    const char* typed;
    bool match;
  } cases[] = {{"xxtu", true}, {"xt", false},     {"pemzotr", true}, {"pe", true},
               {"", false},    {"tulvan", false}, {"qqq", false}};
  for (const Case& c : cases) {
    Cheats ch;
    ch.typed = c.typed;
    EXPECT_EQ(prefix_match(ch), c.match) << c.typed;
  }
}

TEST(Cheats, ParseList) {
  struct Case {
    const char* list;
    std::array<bool, 2> flags;
    std::optional<std::string> error;
  } cases[] = {
      {"Pemzotra, tulvan", {true, true}, std::nullopt},
      {"tulvan,,", {true, false}, std::nullopt},
      {"", {false, false}, std::nullopt},
      {"tulvan, nitro, pemzotra", {true, false}, "unknown cheat nitro"},
  };
  // Parsing stops at the first unknown name but keeps the flags set before it: "tulvan, nitro,
  // pemzotra" leaves only Tulvan on.
  for (const Case& c : cases) {
    Cheats ch;
    EXPECT_EQ(parse_list(ch, c.list), c.error) << c.list;
    EXPECT_EQ(ch.flags, c.flags) << c.list;
  }
}

TEST(Cheats, TypedOnlyOnThePauseScreenAndHonk) {
  Game g;
  g.installed->horns = {{"Beep", "a", 0, 0}, {"Honker1", "b", 0, 0}, {"Honker2", "c", 0, 0}};
  g.screen = Screen::Race;
  kelvrun::front::type_char(g, "tulvan");
  EXPECT_FALSE(g.cheats.on(Cheat::Tulvan));
  EXPECT_TRUE(g.cheats.typed.empty());
  g.screen = Screen::Pause;
  testing::internal::CaptureStdout();
  kelvrun::front::type_char(g, "ab");
  kelvrun::front::type_char(g, "tulvan");
  kelvrun::front::type_char(g, "tulvan");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "cheat Tulvan on\ncheat Tulvan off\n");
  ASSERT_EQ(g.menu_sounds.size(), 2u);
  // Either Honker slot may be chosen, so both 1 and 2 pass; Beep at slot 0 must not sound.
  for (const auto& s : g.menu_sounds) {
    EXPECT_EQ(s.kind, 2u);
    EXPECT_TRUE(s.value == 1 || s.value == 2);
  }
}

TEST(HornSlots, NamesStartingWithHonkerInTableOrder) {
  using kelvrun::front::horn_slots;
  using kelvrun::front::SoundInfo;
  const auto table = [](std::vector<std::string> names) {
    std::vector<SoundInfo> out;
    for (auto& n : names) out.push_back({n, "s", 0, 0});
    return out;
  };
  struct Case {
    std::vector<std::string> names;
    uint64_t first;
    std::vector<uint64_t> want;
  };
  const std::vector<Case> cases = {
      {{}, 0, {}},
      {{"Beep", "Horn", "honker1", "Honk", "Honke"}, 0, {}},  // lower case, short names
      {{"Honker"}, 0, {0}},
      {{"a", "b", "c", "Honker1", "d", "e", "f", "Honker2"}, 0, {3, 7}},
      {{"Honker9", "x"}, 5, {5}},
  };
  // A result is first plus the table index, so "Honker9" at index 0 with first 5 gives 5.
  for (const Case& c : cases) EXPECT_EQ(horn_slots(table(c.names), c.first), c.want);
}
