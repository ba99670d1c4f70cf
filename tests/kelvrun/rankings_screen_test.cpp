/*
 * Checks the rankings screen's logic with no renderer: building a card from rows and a default
 * list, moving the selection by arrow input and difficulty steps, and the columns, cards and glass
 * rectangles that result. Most tests make a Game in memory and write the fields of its rank_view
 * directly, then call the rankings functions and read the same fields back. State carries over
 * from one step to the next within a test, so the order of the calls matters. The test that calls
 * load_rankings first points hiscores_override at an empty temporary folder.
 */
#include <gtest/gtest.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/rankings_state.hpp"
#include "kelvrun/menu_modern/rankings.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun;
using front::Game;
using front::RankCard;
using hiscore::HiscoreEntry;
namespace rk = menu_modern::rankings;

namespace {

// The last field is derived as three times the lap, so entry("Bob", 2000) ends in 2000 and 6000.
// Two calls with the same arguments give rows equal in every field, which is what lets a row match
// a default.
HiscoreEntry entry(std::string name, uint32_t lap, std::string car = "Red") {
  return HiscoreEntry{std::move(name), std::move(car), 0, 0, lap, lap * 3};
}

bool is_me(std::string_view n) {
  return n == "Me";
}

}  // namespace

TEST(RankCard, BuiltInRowsAndThePlayersBest) {
  const std::vector<HiscoreEntry> defaults = {entry("Me", 1000), entry("Bob", 2000)};
  struct Case {
    std::vector<HiscoreEntry> rows;
    std::vector<bool> builtin;
    // An index into rows, checked against player_row and then used to look up the expected best
    // entry.
    std::optional<size_t> best;
    bool runs;
  };
  const Case cases[] = {
      {{}, {}, std::nullopt, false},
      {defaults, {true, true}, std::nullopt, false},
      // A default entry with the player's name stays built-in; the first
      // real row of the player is the best.
      {{entry("Me", 1000), entry("X", 1500), entry("Me", 1600), entry("Me", 1700)},
       {true, false, false, false},
       2,
       true},
      // Equal in every field but the car: not built-in.
      {{entry("Bob", 2000, "Blue")}, {false}, std::nullopt, true},
  };
  for (const Case& c : cases) {
    const RankCard card = RankCard::build(c.rows, defaults, is_me);
    EXPECT_EQ(card.builtin, c.builtin);
    EXPECT_EQ(card.has_runs, c.runs);
    // Must stop the test on a mismatch: the block below dereferences card.best, which is undefined
    // on an empty optional.
    ASSERT_EQ(card.best.has_value(), c.best.has_value());
    if (c.best) {
      EXPECT_EQ(card.player_row, *c.best);
      EXPECT_EQ(*card.best, c.rows[*c.best]);
    }
  }
}

// Only ASCII letters fold. "ÅLEX AB" matches because its Å is already the same and the rest is
// ASCII, while "ålex ab" differs in a letter outside ASCII. A trailing space counts as a
// difference.
TEST(RankCard, PlayerTestIgnoresAsciiCaseOnly) {
  Game g;
  g.prefs->settings.player_name = "Ålex Ab";
  EXPECT_FALSE(rk::is_player(g, "Ålex Ab")) << "no kept data and no folder: nobody";
  g.headless->hiscores_override = "/nowhere";
  const std::pair<std::string_view, bool> cases[] = {
      {"Ålex Ab", true}, {"ÅLEX AB", true}, {"ålex ab", false}, {"Ålex Ab ", false}, {"", false}};
  for (const auto& [name, yes] : cases) EXPECT_EQ(rk::is_player(g, name), yes) << name;
  g.prefs->settings.player_name = "";
  // An empty name is compared like any other: it failed above only because the player had a name.
  EXPECT_TRUE(rk::is_player(g, ""));
}

namespace {

// The list index and the track number differ on purpose here: index 0 holds number 3, index 1
// number 1 and index 2 number 2. rank_view.track stores the index, so a mix-up of the two shows in
// the tests.
Game tracks_game() {
  Game g;
  // List order differs from number order.
  for (uint32_t n : {3u, 1u, 2u}) {
    front::TrackInfo t;
    t.number = n;
    t.name = "T" + std::to_string(n);
    g.installed->tracks.push_back(t);
  }
  return g;
}

}  // namespace

// The first four flags of on_input act as up, down, left and right. Up and down follow the circuit
// order, not the list order: from index 1 down goes to 2, then to 0, and both ends stop without
// wrapping.
TEST(RankingsInput, CircuitsInNumberOrderLapsAndDivisions) {
  Game g = tracks_game();
  EXPECT_EQ(rk::circuit_order(g.installed->tracks), (std::vector<size_t>{1, 2, 0}));
  g.rankings->rank_view = {};
  g.rankings->rank_view.kind = 2;
  g.rankings->rank_view.track = 1;  // number 1, first on screen
  rk::on_input(g, true, false, false, false, false);
  EXPECT_EQ(g.rankings->rank_view.track, 1u) << "up on the first circuit stays";
  rk::on_input(g, false, true, false, false, false);
  EXPECT_EQ(g.rankings->rank_view.track, 2u);
  rk::on_input(g, false, true, false, false, false);
  rk::on_input(g, false, true, false, false, false);
  EXPECT_EQ(g.rankings->rank_view.track, 0u) << "down stops on the last (number 3)";
  g.rankings->rank_view.laps = 5;
  // Five laps is the upper end, so right changes nothing, while left then steps to 4.
  rk::on_input(g, false, false, false, true, false);
  EXPECT_EQ(g.rankings->rank_view.laps, 5u);
  rk::on_input(g, false, false, true, false, false);
  EXPECT_EQ(g.rankings->rank_view.laps, 4u);
  g.rankings->rank_view.kind = 0;
  rk::on_input(g, false, false, true, false, false);
  EXPECT_EQ(g.rankings->rank_view.laps, 4u) << "best lap ignores the laps";
  // On this kind up and down move the division instead of the circuit, and 2 is the last one.
  g.rankings->rank_view.kind = 3;
  g.rankings->rank_view.division = 2;
  rk::on_input(g, false, true, false, false, false);
  EXPECT_EQ(g.rankings->rank_view.division, 2u);
  rk::on_input(g, true, false, false, false, false);
  EXPECT_EQ(g.rankings->rank_view.division, 1u);
  EXPECT_FALSE(g.menu_sound) << "arrows make no sound";
}

// The stored values are not in order of difficulty: stepping up goes 3, 0, 1, 2 and stops there,
// and stepping down retraces it to 3. A plain increment or a numeric comparison would get the step
// from 3 to 0 wrong.
TEST(RankingsInput, StepDifficultyWalksBeginnerToHard) {
  Game g = tracks_game();
  g.rankings->rank_view.kind = 2;
  g.rankings->rank_view.difficulty = 3;  // Beginner
  const uint8_t up[] = {0, 1, 2, 2};
  for (uint8_t d : up) {
    // Cleared each round, so that a sound left by the step before can't hide a missing one; the
    // last step changes nothing and must be silent.
    g.menu_sound.reset();
    const uint8_t before = g.rankings->rank_view.difficulty;
    rk::step_difficulty(g, true);
    EXPECT_EQ(g.rankings->rank_view.difficulty, d);
    EXPECT_EQ(g.menu_sound.has_value(), before != d);
  }
  const uint8_t down[] = {1, 0, 3, 3};
  for (uint8_t d : down) {
    rk::step_difficulty(g, false);
    EXPECT_EQ(g.rankings->rank_view.difficulty, d);
  }
  // Difficulty is still 3 from the loop above. A step up that took effect would make it 0, so
  // finding 3 proves the step was ignored.
  for (uint8_t kind : {0, 1}) {
    g.rankings->rank_view.kind = kind;
    g.menu_sound.reset();
    rk::step_difficulty(g, true);
    EXPECT_EQ(g.rankings->rank_view.difficulty, 3) << "kind " << int(kind) << " has no difficulty";
    EXPECT_FALSE(g.menu_sound);
  }
}

TEST(RankingsTable, ColumnsEndAt802AndHintsDim) {
  for (size_t kind = 0; kind < 4; ++kind) {
    const auto c = rk::columns(kind);
    EXPECT_FLOAT_EQ(c.back().x + c.back().width, 802) << kind;
    EXPECT_EQ(c.size(), kind == 0 ? 5u : 6u);
  }
  EXPECT_EQ(rk::columns(3)[3].label, "POINTS");
  EXPECT_EQ(rk::columns(3)[4].label, "SEASON TIME");
  EXPECT_EQ(rk::columns(3)[5].label, "BEHIND #1");
  EXPECT_EQ(rk::hint_dims(front::kind_choices(0)), (std::vector<size_t>{2, 3}));
  EXPECT_EQ(rk::hint_dims(front::kind_choices(3)), (std::vector<size_t>{2}));
  EXPECT_EQ(rk::hint_dims(front::kind_choices(2)), (std::vector<size_t>{}));
  // Times are in milliseconds: 83456 is 83.456 s, or 1 min 23.456 s. The hours part appears once
  // there is a full hour.
  EXPECT_EQ(rk::time_text(83456), "1:23.456");
  EXPECT_EQ(rk::time_text(3600000), "1:00:00.000");
}

TEST(RankingsCards, OnePerTrackOrThreeOnTheLeagueTab) {
  kelv_test::TempDir dir;
  Game g = tracks_game();
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  g.headless->hiscores_override = dir.path();
  g.rankings->rank_view.kind = 0;
  g.load_rankings();
  EXPECT_EQ(g.rankings->rank_cards.size(), 3u);
  EXPECT_TRUE(g.rankings->rank_table.has_value());
  for (const RankCard& c : g.rankings->rank_cards) EXPECT_FALSE(c.has_runs) << "no files: built-in";
  g.rankings->rank_view.kind = 3;
  g.load_rankings();
  EXPECT_EQ(g.rankings->rank_cards.size(), 3u);
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Classic;
  // The cards of the previous load are still held at this point, so this load has to clear them
  // and not just skip building new ones.
  g.load_rankings();
  EXPECT_TRUE(g.rankings->rank_cards.empty()) << "the classic look keeps no cards";
}

TEST(RankingsCards, GlassCardsInOrderAtMostSixteen) {
  const menu_modern::MenuLayout l{2.0f / 3, 853.333f, 1.5f};
  Game g = tracks_game();
  g.rankings->rank_view.kind = 0;
  auto cards = rk::glass_cards(g, l);
  ASSERT_EQ(cards.size(), 6u) << "logo, tab strip, three circuits, panel";
  EXPECT_NEAR(cards[0].x, l.width - 259 * l.scale, 1e-3);
  EXPECT_NEAR(cards[1].w, 1156 * l.scale, 1e-3);
  EXPECT_NEAR(cards[5].w, 836 * l.scale, 1e-3);
  g.rankings->rank_view.kind = 3;
  cards = rk::glass_cards(g, l);
  ASSERT_EQ(cards.size(), 6u) << "logo, tab strip, three tall cards, panel";
  EXPECT_NEAR(cards[4].h, 120 * l.scale, 1e-3);
  // Twenty circuits: the list stops at sixteen, the panel left out.
  g.rankings->rank_view.kind = 0;
  // The seventeen added tracks are default-constructed. Logo, tab strip, twenty circuits and panel
  // would make 23 cards; the cap of 16 leaves room for fourteen circuits, so the last card is a
  // circuit row 44 units high.
  g.installed->tracks.resize(20);
  cards = rk::glass_cards(g, l);
  ASSERT_EQ(cards.size(), 16u);
  EXPECT_NEAR(cards.back().h, 44 * l.scale, 1e-3);
}
