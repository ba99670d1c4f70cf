// What a race keeps on the sample game: its replay, ghost lap and track
// records under a temporary APPDATA, the league race's result, the HUD
// messages it hands to the race view, and the two ways out of a race.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/movie_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/league/files.hpp"
#include "kelvrun/league/league.hpp"
#include "kelvrun/screens/results/results.hpp"
#include "scoped_env.hpp"
#include "support/sample_game_dir.hpp"

using namespace kelvrun::front;
using kelvrun::Screen;
namespace fs = std::filesystem;
namespace hiscore = kelvrun::hiscore;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

// The helpers share one setup, but the fixture does not redirect APPDATA. A test that keeps data
// declares the temporary folder first and the variable second, so the variable is restored before
// the folder is deleted.
class RaceKeep : public kelv_test::SampleGameSuiteWithoutBodies {
 protected:
  // The computer drives, but the player's car still counts as human, so results, ghost and records
  // are kept for it. Keeping data is left to each test to switch on.
  static Game sample() {
    Game g = Game::load(game_dir());
    g.prefs->settings.laps = 1;
    g.prefs->settings.player_name = "Ann";
    g.road->autopilot = true;
    return g;
  }
  // The sample's first league in play.
  static void play_sample_league(Game& g) {
    kelvrun::league::Profile you;
    g.league_play->leagues =
        kelvrun::league::list_leagues(game_dir() / "Player" / "League", g.installed->drivers, you);
    // A fatal failure in a helper returns from the helper alone, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE before they use the first league.
    ASSERT_FALSE(g.league_play->leagues.empty());
    g.league_play->league_cursor = 0;
  }
  // Runs the race to the results, noting what the race view's HUD fields showed.
  struct Seen {
    bool lap = false, checkpoint = false;
    uint32_t last_split = 0;
  };
  // Uses EXPECT throughout, since the ASSERT macros need a function returning void. The fields are
  // sampled after each update because the messages last a limited time and are gone by the
  // results.
  static Seen race_to_results(Game& g) {
    Seen seen;
    EXPECT_TRUE(g.start_race());
    g.set_screen(Screen::Race);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 60 * 60 * 10 && g.screen == Screen::Race; ++i) {
      g.update(FRAME, {});
      // An update can end the race and free it, so this test has to come before the session is
      // read.
      if (!g.road->race) break;
      const auto& s = g.road->race->session;
      seen.lap = seen.lap || s.lap_flash.has_value();
      if (s.checkpoint_flash) {
        seen.checkpoint = true;
        seen.last_split = s.checkpoint_flash->number;
      }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g.screen, Screen::Results);
    return seen;
  }
  static std::vector<fs::path> files_in(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    // With the error code a folder that was never created gives an empty list instead of an
    // exception, so "no files" and "no folder" look the same to callers.
    for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path());
    // Directory order is unspecified; sorting makes the list the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
  }
};

// One finished race must leave files that agree with each other: replay, ghost and records are all
// compared with the player's progress in the race still held in memory. A second game then picks
// the ghost up from disk.
TEST_F(RaceKeep, TimeAttackKeepsReplayGhostAndRecords) {
  kelv_test::TempDir app;
  kelv_test::ScopedEnv env("APPDATA", app.path().c_str());
  Game g = sample();
  g.prefs->keep_data = true;
  g.headless->record_replays = true;
  g.prefs->settings.record_race = true;
  g.prefs->settings.ghost_car = true;
  g.kind = GameKind::TimeAttack;
  // Failed writes are reported on stderr and do not stop the race, so the text is searched for
  // their prefixes. The helper captures stdout, a separate stream, so both captures can be open
  // together.
  testing::internal::CaptureStderr();
  const Seen seen = race_to_results(g);
  const std::string err = testing::internal::GetCapturedStderr();
  for (const char* failure : {"records: ", "ghost", "replay: "})
    EXPECT_EQ(err.find(failure), std::string::npos) << err;
  ASSERT_TRUE(g.road->race);
  const auto& r = g.road->race->session.race;
  // Finds the human car by its flag instead of assuming a grid place. If there is none, the index
  // ends at the car count and the check below stops the test.
  size_t me = 0;
  while (me < r.cars.size() && !r.cars[me].human) ++me;
  ASSERT_LT(me, r.cars.size());
  const auto& p = r.cars[me].progress;
  ASSERT_TRUE(p.finished && p.best_lap);

  // The viewed car's lap and checkpoint messages reached the race view.
  EXPECT_TRUE(seen.lap);
  EXPECT_TRUE(seen.checkpoint);
  EXPECT_GE(seen.last_split, 5u);

  // The replay, named after the player, reads back with the result.
  const auto replays = files_in(*hiscore::replays_dir(true));
  ASSERT_EQ(replays.size(), 1u);
  EXPECT_TRUE(replays[0].filename().string().starts_with("Ann-"));
  EXPECT_EQ(replays[0].extension(), ".krr");
  auto replay = kelv_sim::replay::Replay::load(replays[0]);
  ASSERT_TRUE(replay) << replay.error();
  EXPECT_EQ(replay->player, me);
  EXPECT_EQ(replay->race_time, p.finished);
  EXPECT_EQ(replay->best_lap, p.best_lap);
  EXPECT_GT(replay->frames.size(), 100u);
  EXPECT_TRUE(replay->validate());

  // The ghost lap of the player's best lap.
  const std::string track = g.installed->tracks[g.road->race->track].name;
  const uint32_t car = g.installed->cars[g.prefs->settings.car].number;
  // The ghost is looked up by track name and car number, so the index in the settings is turned
  // into a number first.
  auto ghost = kelv_sim::ghost::Ghost::load(*hiscore::ghost_file(true, track, car));
  ASSERT_TRUE(ghost) << ghost.error();
  EXPECT_EQ(ghost->lap_ms, *p.best_lap);
  EXPECT_FALSE(ghost->samples.empty());

  // The lap and race records.
  const auto records = hiscore::load_track_records(hiscore::hiscores_dir(true), track, 1);
  ASSERT_TRUE(records.lap);
  EXPECT_EQ(records.lap->lap_ms, *p.best_lap);
  ASSERT_TRUE(records.race);
  EXPECT_EQ(records.race->race_ms, *p.finished);

  // The next time attack races against that ghost.
  Game again = sample();
  again.prefs->keep_data = true;
  again.prefs->settings.ghost_car = true;
  again.kind = GameKind::TimeAttack;
  ASSERT_TRUE(again.start_race());
  // The ghost is loaded during the start, from the file the first game wrote, as the new game has
  // driven no lap yet.
  ASSERT_TRUE(again.road->race->ghost);
  EXPECT_EQ(again.road->race->ghost->lap_ms, *p.best_lap);
  EXPECT_TRUE(again.road->race->ghost_recorder);
  EXPECT_TRUE(again.road->race->records.lap);
}

TEST_F(RaceKeep, ReplaysSavedInOneSecondKeepBoth) {
  kelv_test::TempDir app;
  kelv_test::ScopedEnv env("APPDATA", app.path().c_str());
  Game g = sample();
  g.prefs->keep_data = true;
  g.headless->record_replays = true;
  g.prefs->settings.record_race = true;
  ASSERT_TRUE(g.start_race());
  g.set_screen(Screen::Race);
  // Thirty frames, because a recording of a single frame is not written, as the next test shows.
  for (int i = 0; i < 30; ++i) g.update(FRAME, {});
  ASSERT_TRUE(g.road->race->replay_recorder);
  // Saving takes the recorder out of the race, so a copy is needed to save the same recording
  // again straight away.
  const auto copy = *g.road->race->replay_recorder;
  g.save_replay();
  g.road->race->replay_recorder = copy;
  g.save_replay();
  const auto replays = files_in(*hiscore::replays_dir(true));
  ASSERT_EQ(replays.size(), 2u);  // the second did not replace the first
  for (const auto& f : replays) EXPECT_TRUE(kelv_sim::replay::Replay::load(f)) << f;
}

// The two runs fail different conditions: the first has recording on but one frame, the second has
// 30 frames but recording switched off before the save.
TEST_F(RaceKeep, NoReplayFileWithoutRecordRaceOrForASingleFrame) {
  kelv_test::TempDir app;
  kelv_test::ScopedEnv env("APPDATA", app.path().c_str());
  for (const int frames : {1, 30}) {
    Game g = sample();
    g.prefs->keep_data = true;
    g.headless->record_replays = true;
    g.prefs->settings.record_race = true;
    ASSERT_TRUE(g.start_race());
    g.set_screen(Screen::Race);
    for (int i = 0; i < frames; ++i) g.update(FRAME, {});
    // The setting changes after the start, so a filled recorder exists. No file may follow, which
    // shows that the setting is read again when saving.
    if (frames > 1) g.prefs->settings.record_race = false;
    g.save_replay();
    // The recorder is dropped even when nothing is written, so a later save cannot bring the
    // recording back.
    EXPECT_FALSE(g.road->race->replay_recorder);
  }
  EXPECT_TRUE(files_in(app.path() / "Kelvrun" / "Replays").empty());
}

// The function returns a name but creates nothing, so the test writes each file itself before
// asking again. A free name stays plain; the first clash gives -2 and the next -3.
TEST(RaceFiles, FreeFileNamesCountOnFromTwo) {
  kelv_test::TempDir dir;
  EXPECT_EQ(free_file_name(dir.path(), "Ann-5", ".krr"), dir.path() / "Ann-5.krr");
  std::ofstream(dir.path() / "Ann-5.krr") << "x";
  EXPECT_EQ(free_file_name(dir.path(), "Ann-5", ".krr"), dir.path() / "Ann-5-2.krr");
  std::ofstream(dir.path() / "Ann-5-2.krr") << "x";
  EXPECT_EQ(free_file_name(dir.path(), "Ann-5", ".krr"), dir.path() / "Ann-5-3.krr");
  // Only a plain name joins the folder.
  EXPECT_EQ(join_path(dir.path(), "../up/x.krr"), dir.path() / "x.krr");
}

// Each grid pair joins a league entry to a car index, and the order lists car indices from first
// to last. With order 2, 0, 1, car 0 is second, so entry 4 gets place 2. The result keeps the
// order of the grid, not of the finish.
TEST(RaceFiles, LeaguePlacesFollowTheGrid) {
  struct Case {
    std::vector<std::pair<size_t, size_t>> grid;
    std::vector<size_t> order;
    std::vector<kelvrun::league::PlaceValue> want;
  };
  const Case cases[] = {
      {{{4, 0}, {9, 1}, {2, 2}}, {2, 0, 1}, {{4, 2}, {9, 3}, {2, 1}}},
      {{{4, 0}, {9, 5}}, {0, 1}, {{4, 1}}},  // a car not in the order is left out
      {{}, {0, 1}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(league_places(c.grid, c.order), c.want);
}

TEST_F(RaceKeep, LeagueRaceIsAppliedAndSaved) {
  kelv_test::TempDir app;
  kelv_test::ScopedEnv env("APPDATA", app.path().c_str());
  Game g = sample();
  g.prefs->keep_data = true;
  ASSERT_NO_FATAL_FAILURE(play_sample_league(g));
  g.kind = GameKind::LeagueRace;
  // Copied before the race, since finishing moves the league on by one.
  const uint32_t before = g.league_play->leagues[0].race_number;
  race_to_results(g);
  const auto& lg = g.league_play->leagues[0];
  EXPECT_EQ(lg.race_number, before + 1);
  EXPECT_GT(lg.season_ms, 0u);
  EXPECT_GT(lg.season_best_lap, 0u);
  EXPECT_TRUE(g.league_play->league_outcome);
  EXPECT_FALSE(g.league_play->division_results.empty());
  // The finishing tick handed the writing to a worker instead of writing the
  // file itself; a read of the League folder waits for it and sees the race.
  EXPECT_TRUE(g.league_play->league_writer);
  const fs::path dir = *kelvrun::league::league_dir(true);
  const auto saved = kelvrun::league::file_path(lg, dir);
  ASSERT_TRUE(saved);
  // Emptying the list ensures that the league checked below comes from the file. It also ends the
  // life of the reference taken above, which is why the path was worked out first.
  g.league_play->leagues.clear();
  g.use_leagues_dir(dir);
  EXPECT_FALSE(g.league_play->league_writer);
  EXPECT_TRUE(fs::exists(*saved));
  // The cursor must point into the new list before it is used as an index.
  ASSERT_LT(g.league_play->league_cursor, g.league_play->leagues.size());
  EXPECT_EQ(g.league_play->leagues[g.league_play->league_cursor].race_number, before + 1);
}

// The last race of the season ends it: the results' LEAGUE tab says so from
// the outcome the race gave, with no season end forced from outside.
TEST_F(RaceKeep, LastLeagueRaceOfTheSeasonShowsTheFinalResults) {
  kelv_test::TempDir app;
  kelv_test::ScopedEnv env("APPDATA", app.path().c_str());
  Game g = sample();
  ASSERT_NO_FATAL_FAILURE(play_sample_league(g));
  g.kind = GameKind::LeagueRace;
  auto& lg = g.league_play->leagues[0];
  std::vector<uint32_t> codes;
  for (const auto& t : g.installed->tracks) codes.push_back(t.division);
  // The season has as many races as there are tracks in the player's division, counted from the
  // division of each installed track.
  const size_t races = kelvrun::league::division_tracks(codes, lg.player_division()).size();
  ASSERT_GT(races, 0u);
  // Race numbers start at 0, so with four tracks the last race is number 3. Running it takes the
  // season to its end.
  lg.race_number = uint32_t(races - 1);
  race_to_results(g);
  ASSERT_TRUE(g.league_play->league_outcome);
  // Which ending comes out depends on how the race went, so the test asks just that the season
  // does not go on.
  EXPECT_NE(g.league_play->league_outcome->kind, kelvrun::league::SeasonOutcome::GoesOn);
  EXPECT_FALSE(g.headless->forced_outcome);
  kelvrun::screens::results::open_league_tab(g);
  EXPECT_TRUE(kelvrun::screens::results::status_path(g).starts_with("LEAGUE // FINAL RESULTS // "))
      << kelvrun::screens::results::status_path(g);
}

// The league changes right after each handover to the worker, so the number found in the file
// tells which state was written and in what order. The three parts cover an explicit wait, a
// direct save and the end of the game.
TEST_F(RaceKeep, TheLeagueSaveOnTheWorkerWritesTheLeagueAsItWasAndFinishesFirst) {
  kelv_test::TempDir app;
  kelv_test::ScopedEnv env("APPDATA", app.path().c_str());
  Game g = sample();
  g.prefs->keep_data = true;
  ASSERT_NO_FATAL_FAILURE(play_sample_league(g));
  const fs::path dir = *kelvrun::league::league_dir(true);
  const auto file = kelvrun::league::file_path(g.league_play->leagues[0], dir);
  ASSERT_TRUE(file);
  const uint32_t first = g.league_play->leagues[0].race_number;
  g.save_league_later();
  ASSERT_TRUE(g.league_play->league_writer);
  g.league_play->leagues[0].race_number =
      first + 7;  // the worker writes the copy taken at the call
  // Waits for the worker; without this the file might be read before it is complete.
  g.finish_league_save();
  // A copy, because the game is moved away further down while the reading lambda still needs the
  // drivers.
  const auto drivers = g.installed->drivers;
  const auto read = [&] { return kelvrun::league::list_leagues(dir, drivers, {}); };
  auto listed = read();
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed[0].race_number, first);
  // A later save waits for the one on the worker: the last one written wins.
  g.save_league_later();
  g.league_play->leagues[0].race_number = first + 9;
  // The direct save first lets the worker finish. Otherwise the older copy could land last and put
  // the league back to its earlier race number.
  g.save_league();
  EXPECT_FALSE(g.league_play->league_writer);
  listed = read();
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed[0].race_number, first + 9);
  EXPECT_EQ(kelvrun::league::read_last_league(*kelvrun::league::cfg_path(true)),
            g.league_play->leagues[0].file);
  // A save still running when the game ends is finished first.
  {
    // The moved game is destroyed at the end of this block, and the value read afterwards shows
    // that its destruction waits for the save.
    Game ending = std::move(g);
    ending.league_play->leagues[0].race_number = first + 11;
    ending.save_league_later();
  }
  listed = read();
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed[0].race_number, first + 11);
}

TEST_F(RaceKeep, RestartPutsTheRaceBackOnTheGridAndExitLeaves) {
  Game g = sample();
  ASSERT_TRUE(g.start_race());
  g.set_screen(Screen::Race);
  // 900 frames are 15 s: the 12 s countdown and about 3 s of racing, so the clock has something to
  // lose on restart.
  for (int i = 0; i < 60 * 15; ++i) g.update(FRAME, {});
  ASSERT_GT(g.road->race->session.race.clock_ms, 0.0);
  g.set_screen(Screen::Pause);
  g.restart_race();
  EXPECT_EQ(g.screen, Screen::Race);
  ASSERT_TRUE(g.road->race);
  EXPECT_EQ(g.road->race->session.race.clock_ms, 0.0);
  // Nearly the full 12 s are left, so the restart goes back to the beginning of the countdown and
  // not just to its end.
  EXPECT_GT(g.road->race->session.race.countdown, 11.0f);
  EXPECT_FALSE(g.road->race->finish_timer);

  struct Case {
    uint8_t play_kind;
    Screen to;
  };
  // The race's kind of play decides the way out: 0 leads to the main menu, 1 to the recordings.
  for (const Case c : {Case{0, Screen::Main}, Case{1, Screen::Replays}}) {
    // The first case uses the restarted race. Leaving frees it, so the second case has to start
    // its own.
    if (!g.road->race) {
      ASSERT_TRUE(g.start_race());
    }
    g.set_screen(Screen::Race);
    g.road->race->play_kind = c.play_kind;
    g.exit_race();
    EXPECT_FALSE(g.road->race);
    // The race is gone at once, but the screen changes over some frames; half a second lets the
    // change complete.
    for (int i = 0; i < 30; ++i) g.update(FRAME, {});
    EXPECT_EQ(g.screen, c.to);
  }
}

}  // namespace

namespace {

// Runs on a game with nothing loaded, so forcing an ending needs no installed leagues or movies.
// Numbers 1 to 7 set an outcome and queue its movie, while 0 and 8 lie outside and clear what was
// forced.
TEST(RaceFiles, SeasonEndNumbersForceTheirOutcomeAndMovie) {
  using kelvrun::league::SeasonOutcome;
  struct Case {
    uint32_t number;
    std::optional<SeasonOutcome> kind;
    uint32_t division, movie;
  };
  const Case cases[] = {
      {1, SeasonOutcome::Promoted, 3, 3},
      {2, SeasonOutcome::Promoted, 2, 4},
      {3, SeasonOutcome::Promoted, 1, 5},
      {4, SeasonOutcome::WonLeague, 3, 8},
      {5, SeasonOutcome::SeasonOver, 3, 6},
      {6, SeasonOutcome::Relegated, 3, 7},
      {7, SeasonOutcome::LostFinal, 3, 7},
      {0, std::nullopt, 0, 0},
      {8, std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    Game g;
    // Starting from a forced win makes leftovers visible: a valid number must replace its outcome
    // and movie, and an invalid one must remove both.
    g.force_season_end(4);  // an earlier forced outcome
    g.force_season_end(c.number);
    if (!c.kind) {
      EXPECT_FALSE(g.headless->forced_outcome) << c.number;
      EXPECT_FALSE(g.league_play->league_outcome) << c.number;
      EXPECT_TRUE(g.movies->movie_queue.empty()) << c.number;
      continue;
    }
    ASSERT_TRUE(g.league_play->league_outcome);
    EXPECT_EQ(g.league_play->league_outcome->kind, *c.kind) << c.number;
    EXPECT_EQ(g.league_play->league_outcome->division, c.division) << c.number;
    // The whole queue is compared, so movie 8 from the earlier call must be gone. Number 2, for
    // example, leaves movie 4 alone in the queue.
    EXPECT_EQ(g.movies->movie_queue, std::vector<uint32_t>{c.movie}) << c.number;
  }
}

}  // namespace
