// The road of a race through the front end: the loading branch's states with
// a stand-in loader, classification, entering, and a whole race on the sample
// game from the loading screen to the results and back to the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <variant>

#include "kelv-data/sheet.hpp"
#include "kelv-sim/track.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_load.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/results_page.hpp"
#include "kelvrun/game/stats_state.hpp"
#include "kelvrun/menu_modern/results.hpp"
#include "kelvrun/stats.hpp"
#include "kelvview/ui/previews.hpp"
#include "scoped_env.hpp"
#include "support/held_race_load.hpp"
#include "support/sample_game_dir.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::front;
using kelvrun::Screen;
namespace jobs = kelvrun::jobs;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

class RaceRoad : public kelv_test::SampleGameSuiteWithoutBodies {
 protected:
  static Game sample() {
    Game g = Game::load(game_dir());
    g.prefs->settings.laps = 1;
    return g;
  }
  // A built race of the sample game for a stand-in loader to hand over.
  static LoadedRace built(Game& g) {
    auto prepared = g.race_setup();
    EXPECT_TRUE(prepared) << prepared.error();
    auto progress = std::make_shared<kelvview::loading::LoadProgress>();
    auto loaded = load_race(prepared->setup, progress);
    EXPECT_TRUE(loaded) << loaded.error();
    return std::move(*loaded);
  }
  // The Game on the loading screen, past its first 0.05 s, with a load whose
  // channel the test holds.
  static jobs::Sender<LoadResult> fake_load(Game& g, Screen from) {
    g.set_screen(from);
    g.cursor = 2;
    g.set_screen(Screen::Loading);
    g.screen_time = 0.1f;
    auto prepared = g.race_setup();
    EXPECT_TRUE(prepared);
    return kelv_test::hold_race_load(g, prepared->entry);
  }
};

TEST_F(RaceRoad, NoLoadGivesNoProgress) {
  Game g;
  EXPECT_EQ(g.load_progress(), (std::pair<uint8_t, float>{255, 0.0f}));
}

TEST_F(RaceRoad, LoaderEndingWithoutResultReturnsToMain) {
  Game g = sample();
  { auto tx = fake_load(g, Screen::Car); }  // the sender is dropped unsent
  testing::internal::CaptureStderr();
  g.update(FRAME, {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "race: the loading thread stopped\n");
  EXPECT_FALSE(g.road->loader);
  g.update(0.5f, {});
  EXPECT_EQ(g.screen, Screen::Main);
}

// A garbled track file's own bytes, carried by the load's message, are
// spelled out where the message is printed: the terminal does not ring.
TEST_F(RaceRoad, AGarbledTrackFilesMessageIsPrintedEscaped) {
  kelv_test::TempDir dir;
  dir.write("Tracks/T1/centre.mot", "LWMO\n1\a\n3\n1\n");
  const std::string_view sheet = "SplineName Tracks/T1/centre.mot\n";
  const auto track = kelv_sim::race::Track::load(
      dir.path(), kelv_data::Sheet::parse(kelv_data::Bytes(
                      reinterpret_cast<const uint8_t*>(sheet.data()), sheet.size())));
  ASSERT_FALSE(track);
  ASSERT_NE(track.error().find('\a'), std::string::npos) << track.error();
  Game g = sample();
  auto tx = fake_load(g, Screen::Car);
  tx.send(std::unexpected(track.error()));
  testing::internal::CaptureStderr();
  g.update(FRAME, {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "race: Tracks/T1/centre.mot: bad LWMO header 1\\x07\n");
}

TEST_F(RaceRoad, LoaderMessageAndSetupFailure) {
  Game g = sample();
  auto tx = fake_load(g, Screen::Car);
  tx.send(std::unexpected(std::string("track file: broken")));
  testing::internal::CaptureStderr();
  g.update(FRAME, {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "race: track file: broken\n");
  EXPECT_FALSE(g.road->loader);

  // A set-up that fails starts no load.
  Game empty;
  empty.set_screen(Screen::Loading);
  testing::internal::CaptureStderr();
  empty.update(0.1f, {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "race: no track\n");
  EXPECT_FALSE(empty.road->loader);
  EXPECT_EQ(empty.road->own_jobs, nullptr);
}

TEST_F(RaceRoad, CancelDuringUploadGoesBackWithItsCursor) {
  Game g = sample();
  auto tx = fake_load(g, Screen::Car);
  tx.send(built(g));
  g.update(FRAME, {});
  ASSERT_TRUE(g.road->loader && g.road->loader->loaded);
  EXPECT_FALSE(g.road->loader->uploaded);
  g.update(FRAME, {});  // waits for the upload
  EXPECT_EQ(g.screen, Screen::Loading);
  g.menu_sounds.clear();
  testing::internal::CaptureStdout();
  g.cancel_load();
  EXPECT_TRUE(testing::internal::GetCapturedStdout().starts_with("load: cancelled after "));
  EXPECT_FALSE(g.road->loader);
  EXPECT_EQ(g.menu_sounds, (std::vector<MenuSound>{{0, sound::ESCAPE}}));
  g.update(0.5f, {});
  EXPECT_EQ(g.screen, Screen::Car);
  EXPECT_EQ(g.cursor, 2u);
  EXPECT_FALSE(g.road->race);
}

TEST_F(RaceRoad, ClassicEntersAfterUploadModernHoldsReady) {
  struct Case {
    bool modern;
    int frames_before_race;  // updates after the upload before the race is entered
  };
  for (const Case c : {Case{false, 1}, Case{true, 2}}) {
    SCOPED_TRACE(c.modern);
    Game g = sample();
    g.prefs->settings.view.graphics_mode = c.modern ? kelvview::render::GraphicsMode::Remaster
                                                    : kelvview::render::GraphicsMode::Classic;
    g.prefs->settings.view.modern_menu = c.modern;
    auto tx = fake_load(g, Screen::Car);
    tx.send(built(g));
    g.update(FRAME, {});
    g.prepare_render();
    ASSERT_TRUE(g.road->loader->uploaded);
    EXPECT_EQ(g.load_progress().first, 6);
    testing::internal::CaptureStdout();
    g.update(FRAME, {});
    if (c.modern) {
      EXPECT_TRUE(g.road->loader && g.road->loader->ready);
      // Not before half a second has passed.
      g.update(FRAME, {});
      EXPECT_TRUE(g.road->loader);
      g.road->loader->ready->began -= std::chrono::milliseconds(600);
      g.update(FRAME, {});
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(g.road->loader);
    ASSERT_TRUE(g.road->race);
    EXPECT_TRUE(out.starts_with("load: ")) << out;
    EXPECT_NE(out.find("upload 1 frames"), std::string::npos) << out;
    EXPECT_NE(out.find("; GRID "), std::string::npos) << out;
    EXPECT_EQ(out.find(", READY ") != std::string::npos, c.modern) << out;
  }
}

TEST_F(RaceRoad, EnteringLabelsThePlayer) {
  struct Case {
    std::string team, label;
  };
  for (const Case& c : {Case{"Red", "Ann (Red)"}, Case{"", "Ann"}}) {
    Game g = sample();
    g.prefs->settings.player_name = "Ann";
    g.prefs->settings.team_name = c.team;
    ASSERT_TRUE(g.start_race());
    ASSERT_TRUE(g.road->race);
    const auto& cars = g.road->race->session.race.cars;
    size_t human = cars.size();
    for (size_t i = 0; i < cars.size(); ++i)
      if (cars[i].human) human = i;
    ASSERT_LT(human, cars.size());
    EXPECT_EQ(g.road->race->labels[human], c.label);
    EXPECT_EQ(cars[human].profile.name, "Ann");
    EXPECT_EQ(g.road->race->session.followed, human);
    EXPECT_EQ(g.road->race->session.race.fixed_hz, kelv_sim::session::PHYSICS_HZ);
  }
}

TEST_F(RaceRoad, TheRaceViewKnowsItsTrack) {
  // The results read the track's name through the race view's session.
  Game g = sample();
  ASSERT_GT(g.installed->tracks.size(), 1u);
  g.prefs->settings.track = 1;
  ASSERT_TRUE(g.start_race());
  ASSERT_TRUE(g.road->race);
  EXPECT_EQ(g.road->race->track, 1u);
  EXPECT_EQ(g.road->race->session.track, 1u);
}

TEST_F(RaceRoad, StartCameraTable) {
  struct Case {
    std::string_view setting;
    bool tv;
    CameraMode mode;
  };
  for (const Case& c :
       {Case{"Chase", true, CameraMode::Chase}, Case{"Far chase", false, CameraMode::FarChase},
        Case{"In-car", false, CameraMode::InCar}, Case{"Bumper", false, CameraMode::Bumper},
        Case{"TV", true, CameraMode::Tv}, Case{"TV", false, CameraMode::Chase},
        Case{"other", true, CameraMode::Chase}})
    EXPECT_EQ(start_camera(c.setting, c.tv), c.mode) << c.setting;
}

// Runs the Game's frames until the screen is `until` or the frames run out.
// Frames spent waiting for the loader's thread do not count (a load takes
// many times longer in the sanitizer build); five minutes bound the wait.
int run_until(Game& g, Screen until, int max_frames) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  int n = 0;
  while (g.screen != until && n < max_frames && std::chrono::steady_clock::now() < give_up) {
    const bool loading = g.screen == Screen::Loading && g.road->loader;
    if (loading) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g.update(FRAME, {});
    g.prepare_render();
    if (!loading) ++n;
  }
  return n;
}

TEST_F(RaceRoad, WholeRaceFromLoadingToResultsAndBack) {
  Game g = sample();
  g.demo_mode = true;  // every car a computer driver
  g.set_screen(Screen::Loading);
  testing::internal::CaptureStdout();
  run_until(g, Screen::Race, 20000);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(g.screen, Screen::Race) << out;
  EXPECT_TRUE(out.starts_with("load: ")) << out;
  EXPECT_NE(out.find("TRACK DATA "), std::string::npos) << out;
  ASSERT_TRUE(g.road->race);

  run_until(g, Screen::Results, 60 * 60 * 10);
  ASSERT_EQ(g.screen, Screen::Results);
  ASSERT_TRUE(g.road->race);  // kept for the results screen
  const auto& r = g.road->race->session.race;
  // The leader finished; the results follow more than 12 s later or when
  // every car is done.
  ASSERT_EQ(g.road->results.size(), r.cars.size());
  EXPECT_TRUE(r.all_done() || *g.road->race->finish_timer > RESULTS_AFTER_S);
  ASSERT_TRUE(g.road->results[0].time);
  EXPECT_EQ(g.road->results[0].points, 12u);
  for (size_t i = 1; i < g.road->results.size(); ++i) {
    ASSERT_TRUE(g.road->results[i].time);  // a quick race projects running cars
    EXPECT_GE(*g.road->results[i].time, *g.road->results[i - 1].time);
  }
  ASSERT_TRUE(g.road->lap_chart);

  // The modern results: the race behind the page; with the UI hidden the
  // race alone; without a race nothing.
  namespace results = kelvrun::menu_modern::results;
  auto layers = results::draw_screen(g, 160, 100);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<kelvrun::front::RaceViewLayer>(layers[0]));
  EXPECT_TRUE(std::holds_alternative<kelvview::ui::UiLayer>(layers[1]));
  g.results_page->results_view = true;
  layers = results::draw_screen(g, 160, 100);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<kelvrun::front::RaceViewLayer>(layers[0]));
  g.results_page->results_view = false;

  g.back_to_menu(false);
  run_until(g, Screen::Main, 60);
  EXPECT_EQ(g.screen, Screen::Main);
  EXPECT_FALSE(g.road->race);
  EXPECT_TRUE(results::draw_screen(g, 160, 100).empty());
}

TEST_F(RaceRoad, ClassifyPointsAndTimesByKind) {
  Game g = sample();
  g.demo_mode = true;
  ASSERT_TRUE(g.start_race());
  auto& r = g.road->race->session.race;
  // Two cars finished at the same time, the rest still running.
  r.cars[3].progress.finished = 50000;
  r.cars[1].progress.finished = 50000;
  struct Case {
    GameKind kind;
    bool running_timed;
  };
  for (const Case c : {Case{GameKind::QuickRace, true}, Case{GameKind::LeagueRace, true},
                       Case{GameKind::TimeAttack, false}, Case{GameKind::Knockout, false}}) {
    const auto rows = classify(r, c.kind);
    ASSERT_EQ(rows.size(), r.cars.size());
    EXPECT_EQ(rows[0].car, 1u);  // ties keep the lower index ahead
    EXPECT_EQ(rows[1].car, 3u);
    EXPECT_EQ(rows[0].points, 12u);
    EXPECT_EQ(rows[1].points, 10u);
    EXPECT_EQ(rows[0].time, 50000u);
    EXPECT_EQ(rows[7].points, 1u);
    EXPECT_EQ(rows[2].time.has_value(), c.running_timed);
  }
}

}  // namespace

namespace {

// Starts a race at once, the computer driving the player's car, and runs it
// to the results.
void race_to_results(Game& g) {
  g.road->autopilot = true;
  ASSERT_TRUE(g.start_race());
  g.set_screen(Screen::Race);
  testing::internal::CaptureStdout();
  run_until(g, Screen::Results, 60 * 60 * 10);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(g.screen, Screen::Results);
}

TEST_F(RaceRoad, RecordedDemoWrittenToTheGivenPathReadsBack) {
  kelv_test::TempDir out;
  Game g = sample();
  g.prefs->settings.record_race = true;
  g.prefs->settings.player_name = "Ann";
  g.headless->save_demo_path = out.path() / "sub" / "race.qde";
  g.road->autopilot = true;
  ASSERT_TRUE(g.start_race());
  EXPECT_EQ(g.road->race->message->text, "Race recording started!");
  EXPECT_FLOAT_EQ(g.road->race->message->seconds, MESSAGE_S);
  g.set_screen(Screen::Race);
  testing::internal::CaptureStdout();
  run_until(g, Screen::Results, 60 * 60 * 10);
  const std::string said = testing::internal::GetCapturedStdout();
  ASSERT_EQ(g.screen, Screen::Results);
  EXPECT_NE(said.find("wrote " + g.headless->save_demo_path->string() + "\n"), std::string::npos)
      << said;
  auto demo = kelv_data::qde::Qde::load(*g.headless->save_demo_path);
  ASSERT_TRUE(demo) << demo.error();
  EXPECT_EQ(demo->track, g.installed->tracks[g.prefs->settings.track].name);
  EXPECT_EQ(demo->car_count, 8u);
  EXPECT_GT(demo->records.size(), 100u);
  const auto& me = demo->slots[demo->player_slot];
  EXPECT_EQ(me.driver, "Ann");
  EXPECT_EQ(me.kind, 3u);
  EXPECT_EQ(demo->slots[0].nick, "CPU");
  EXPECT_FALSE(g.road->recorded_demo);
}

TEST_F(RaceRoad, RecordedDemoKeptOnlyWithAnAvailableDemosFolder) {
  kelv_test::TempDir app;
  kelv_test::ScopedEnv env("APPDATA", app.path().c_str());
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    Game g = sample();
    g.prefs->keep_data = keep;
    g.prefs->settings.record_race = true;
    race_to_results(g);
    EXPECT_EQ(g.road->recorded_demo.has_value(), keep);
  }
}

TEST_F(RaceRoad, FinishEntersHiscoresAndStatistics) {
  kelv_test::TempDir app;
  kelv_test::ScopedEnv env("APPDATA", app.path().c_str());
  Game g = sample();
  g.prefs->keep_data = true;
  g.prefs->settings.player_name = "Ann";
  race_to_results(g);
  ASSERT_EQ(g.road->hiscore_results.size(), 3u);
  EXPECT_EQ(g.road->hiscore_results[0].kind, kelvrun::hiscore::Kind::BestLap);
  EXPECT_EQ(g.road->hiscore_results[1].kind, kelvrun::hiscore::Kind::BestRace);
  EXPECT_EQ(g.road->hiscore_results[2].kind, kelvrun::hiscore::Kind::SingleRace);
  const auto dir = kelvrun::hiscore::hiscores_dir(true);
  ASSERT_TRUE(dir);
  const std::string track = g.installed->tracks[g.road->race->track].name;
  for (const auto& res : g.road->hiscore_results) {
    ASSERT_GE(res.place, 1u);
    const auto name = kelvrun::hiscore::file_name(res.kind, track, 1, g.prefs->settings.difficulty);
    const auto table = kelvrun::hiscore::load(g.installed->game_dir, dir, name, res.lap ? 1 : 1);
    EXPECT_EQ(table.entries.at(res.place - 1).name, "Ann") << name;
  }
  // The statistics counted the race and were saved.
  EXPECT_EQ(g.statistics->stats.races, 1u);
  const auto stats_file = kelvrun::stats::path(true);
  ASSERT_TRUE(stats_file);
  EXPECT_EQ(kelvrun::stats::load(*stats_file).races, 1u);
}

TEST_F(RaceRoad, NoRecordingWithoutRecordRace) {
  Game g = sample();
  ASSERT_TRUE(g.start_race());
  EXPECT_FALSE(g.road->race->qde_recorder);
  EXPECT_FALSE(g.road->race->message);
}

}  // namespace

namespace {

// The computer driving the player's car steers it with the player's own car
// parameters: through the whole first lap it keeps the car on the road.
TEST_F(RaceRoad, AutopilotKeepsThePlayersCarOnTheRoad) {
  Game g = sample();
  g.road->autopilot = true;
  ASSERT_TRUE(g.start_race());
  g.set_screen(Screen::Race);
  ASSERT_TRUE(g.road->race);
  const auto& cars = g.road->race->session.race.cars;
  const size_t me =
      size_t(std::ranges::find_if(cars, [](const auto& c) { return c.human; }) - cars.begin());
  ASSERT_LT(me, cars.size());
  float widest = 0;
  for (int f = 0; f < 60 * 60 && g.road->race; ++f) {
    g.update(FRAME, {});
    if (!g.road->race) break;
    const auto& rc = g.road->race->session.race.cars[me];
    if (rc.progress.finished) break;
    const size_t p = rc.ai.point;
    ASSERT_LT(p, rc.ai.lefts.size());
    const float road = std::max(rc.ai.lefts[p], rc.ai.rights[p]);
    widest = std::max(widest, std::fabs(rc.ai.offset));
    ASSERT_LE(std::fabs(rc.ai.offset), road) << "frame " << f << " at line point " << p;
  }
  ASSERT_TRUE(g.road->race);
  EXPECT_TRUE(g.road->race->session.race.cars[me].progress.finished) << widest;
}

// A watched demo moves its cars as recorded: the HUD's speed of every car
// stays within what its gears reach, and nothing marks the grid before GO.
TEST_F(RaceRoad, AWatchedDemoShowsRecordedSpeedsAndACleanGrid) {
  Game g = sample();
  auto demo = kelv_data::qde::Qde::load(game_dir() / "Demos" / "OvalRace.QDE");
  ASSERT_TRUE(demo) << demo.error();
  ASSERT_TRUE(g.start_recording_race(std::move(*demo)));
  g.set_screen(Screen::Race);
  float fastest = 0;
  for (int f = 0; f < 60 * 40 && g.road->race; ++f) {
    g.update(FRAME, {});
    const auto& s = g.road->race->session;
    if (s.race.countdown > 0) {
      ASSERT_TRUE(s.skids.segments().empty()) << "frame " << f;
    }
    for (const auto& rc : s.race.cars) {
      const float top = rc.car.params.gears.back() * 1.05f;
      const float kmh = std::fabs(rc.substep_out.speed_kmh);
      fastest = std::max(fastest, kmh);
      ASSERT_LE(kmh, top) << "frame " << f;
    }
  }
  EXPECT_GT(fastest, 100.0f);
}

}  // namespace
