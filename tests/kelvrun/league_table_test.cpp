/*
 * Checks the texts and zone marks of the league table screen by calling its free functions
 * directly, without drawing the screen. The helpers build a league with a single human seat and a
 * game whose only track is the Final's, and each test then edits those values and compares whole
 * strings. The last test needs a real UI batch, because breaking a paragraph into lines depends on
 * the width of its text.
 */
#include <gtest/gtest.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/menu_modern/league/table.hpp"
#include "support/ui_batch.hpp"

using namespace kelvrun;
namespace lt = menu_modern::league_table;
using kelvview::ui::Batch;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;
using menu_modern::MenuLayout;

using kelv_test::shared_ui;

namespace {

const MenuLayout L{2.0f / 3, 853.333f, 0.5f};

// The human flag is cleared on all places first, so the given seat is the only human one;
// human_place must be an index into places. The fixed rng seed and creation date keep the league
// the same from run to run, and the date is what the subtitle test reads back as 2024-01-05.
league::League league_with(size_t human_place) {
  uint32_t rng = 3;
  league::League lg = league::League::create("Cup", {}, league::Profile::defaults(), rng, 20240105);
  for (auto& p : lg.places) p.human = false;
  lg.places[human_place].human = true;
  return lg;
}

// Division code 400 makes this track the Final's, and its single lap brings out the singular "1
// lap" in the paragraph.
front::Game final_game() {
  front::Game g;
  front::TrackInfo t;
  t.name = "Last Stand", t.division = 400, t.laps = 1;
  g.installed->tracks = {t};
  return g;
}

}  // namespace

TEST(LeagueTable, ZonesOfTheTable) {
  // Zone 0 goes down, 1 goes up and 2 stays. Division 0 is the Final, so its second seat (place 1)
  // gives 0 while its leader gives 2.
  struct Case {
    size_t division, place;
    uint32_t zone;
  } cases[] = {{0, 0, 2}, {0, 1, 0}, {1, 0, 1}, {1, 6, 0}, {1, 7, 0}, {2, 1, 1},
               {2, 5, 2}, {3, 1, 1}, {3, 7, 2}, {4, 0, 2}, {9, 1, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(lt::zone(c.division, c.place), c.zone) << c.division << c.place;
}

TEST(LeagueTable, HeaderSubtitleAndTotals) {
  league::LeagueStatus st;
  st.division = 2, st.race_number = 0, st.race_count = 4, st.started = false;
  EXPECT_EQ(lt::header_text(2, st), "NO ROUNDS PLAYED");
  st.race_number = 3, st.started = true;
  EXPECT_EQ(lt::header_text(2, st), "ROUND 3 OF 4 PLAYED");
  EXPECT_EQ(lt::header_text(0, st), "YOU RACE IN DIVISION 2");
  // 9 is taken as 3, which still differs from the player's Division 2, so the round count stays
  // hidden.
  EXPECT_EQ(lt::header_text(9, st), "YOU RACE IN DIVISION 2") << "above 3 shows Division 3";

  league::League lg = league_with(20);
  EXPECT_EQ(lt::subtitle(lg, 3), "DIVISION 3 · CREATED 2024-01-05");
  lg.create_date = 0;
  EXPECT_EQ(lt::subtitle(lg, 0), "THE FINAL");
  // A season time of 0 drops its part of the line, and counts of one take the singular.
  lg.races_done = 1, lg.laps_done = 1, lg.season_ms = 0;
  EXPECT_EQ(lt::totals(lg), "1 RACE · 1 LAP IN ALL");
  lg.races_done = 2, lg.laps_done = 6, lg.season_ms = 3'600'000;
  EXPECT_EQ(lt::totals(lg), "2 RACES · 6 LAPS IN ALL · SEASON TIME 1:00:00.000");
  // One millisecond short of a minute: below an hour the hours are left out, and the minutes stay
  // as 0.
  lg.season_ms = 59'999;
  EXPECT_EQ(lt::totals(lg), "2 RACES · 6 LAPS IN ALL · SEASON TIME 0:59.999");
}

TEST(LeagueTable, FinalParagraph) {
  const front::Game g = final_game();
  // The human sits in the second seat, so the rival to be named is the leader in place 0.
  league::League lg = league_with(1);
  lg.places[0].nick = "Eli";
  auto runs = lt::final_paragraph(g, lg, 0);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].text, "ELI");
  EXPECT_TRUE(runs[1].highlighted);
  EXPECT_EQ(runs[2].text, "on LAST STAND over 1 lap. Lose it and you go back to Division 1.");
  lg.places[0].human = true;
  EXPECT_EQ(lt::final_paragraph(g, lg, 0)[1].text, "") << "both seats human: nobody";
  EXPECT_EQ(lt::final_paragraph(g, lg, 1)[0].text,
            "The leader holds the Final. At the season end the winner of Division 1 takes the 2nd "
            "seat: that is your way in.");
  EXPECT_EQ(lt::final_paragraph(g, lg, 3)[0].text.back(), '.');
  EXPECT_EQ(lt::final_paragraph(front::Game{}, lg, 0)[2].text,
            "on  over 0 laps. Lose it and you go back to Division 1.")
      << "no final track";
}

TEST(LeagueTable, ParagraphLinesJoinPlainWordsAndKeepLongWords) {
  Batch b = Batch::for_hud(shared_ui(), Canvas{853.333f, 480, false}, false);
  const std::vector<lt::Run> runs = {{"One race against", false}, {"ELI", true}, {"on it.", false}};
  const auto lines = lt::lay_out(b, L, runs, 560);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 3u);
  EXPECT_EQ(lines[0][0].text, "One race against");
  EXPECT_EQ(lines[0][2].text, "on it.");
  // 200 letters cannot fit in 560, yet the word is neither cut nor dropped; the tail moves to a
  // second line.
  const std::vector<lt::Run> long_word = {{std::string(200, 'W') + " tail", false}};
  const auto split = lt::lay_out(b, L, long_word, 560);
  ASSERT_EQ(split.size(), 2u) << "a word wider than the measure stands alone";
  EXPECT_EQ(split[1][0].text, "tail");
}
