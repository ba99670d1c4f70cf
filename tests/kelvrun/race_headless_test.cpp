// The headless run's race operations on the sample game: the demo, ghost lap
// and replay saved to given paths and read back, the demo kept for the save
// requester, a saved replay re-run to the same race, and the ghost lap of a
// file.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kelv-data/qde.hpp"
#include "kelvrun/front/headless.hpp"
#include "kelvrun/game/backdrops.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "scoped_env.hpp"
#include "support/sample_game_dir.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::front;
using kelvrun::Screen;
using kelvrun::controls::KeyCode;
namespace fs = std::filesystem;

namespace {

// One update stands for a sixtieth of a second, so the frame counts below are seconds times 60:
// the 720 countdown frames last 12 s.
constexpr float FRAME = 1.0f / 60.0f;
// The countdown is 12 s: the cars move only after it.
constexpr int COUNTDOWN_FRAMES = 12 * 60;

const fs::path& game_dir() {
  return kelv_test::sample_game_without_bodies_dir();
}

// Both recording switches are set here because callers start the race right after: recording is
// settled at the start, and the recorders fill from its first frame.
Game recording_game() {
  Game g = Game::load(game_dir());
  g.prefs->settings.laps = 1;
  g.prefs->settings.player_name = "Ann";
  g.headless->record_replays = true;
  g.prefs->settings.record_race = true;
  return g;
}

// The keys of frame i: the throttle held, the wheel turned now and then.
HeldKeys keys_at(int i) {
  HeldKeys k{KeyCode::ArrowUp};
  // The remainder exceeds 150 for 49 frames of each 200. After the 720 countdown frames the first
  // turn covers frames 751 to 799, so even the short runs below steer once the cars can move.
  if (i % 200 > 150) k.insert(KeyCode::ArrowLeft);
  return k;
}

// The cars' state that a re-run must reproduce exactly.
struct CarState {
  float x, y, z;
  uint32_t lap;
  // The defaulted comparison takes the floats as they are, with no tolerance, so a re-run that
  // drifts by a single bit counts as a different race.
  bool operator==(const CarState&) const = default;
};
// Copies the values out in the order of the race's car list, so the result can outlive the race.
// The race must exist, as the pointer is not checked.
std::vector<CarState> cars_of(const Game& g) {
  std::vector<CarState> out;
  for (const auto& rc : g.road->race->session.race.cars)
    out.push_back({rc.car.pos.x, rc.car.pos.y, rc.car.pos.z, rc.progress.lap});
  return out;
}

// Each save reports the absent race through its error value and leaves the disk alone; keeping a
// demo has no return value to check, so the field it would fill is looked at instead.
TEST(RaceHeadless, WithoutARaceEverySaveSaysSo) {
  Game g = Game::load(game_dir());
  kelv_test::TempDir out;
  const fs::path p = out.path() / "x";
  EXPECT_EQ(save_demo_to(g, p).error(), "no race");
  EXPECT_EQ(save_ghost_lap_to(g, p).error(), "no race");
  EXPECT_EQ(save_replay_to(g, p).error(), "no race");
  g.keep_recorded_demo("name");
  EXPECT_FALSE(g.road->recorded_demo);
  // The folder is still empty, so the saves gave up before creating a file.
  EXPECT_TRUE(fs::is_empty(out.path()));
}

// Follows one recording race through the three saves. The order matters: saving the demo leaves
// its recorder running, while saving the replay removes its recorder, so the replay comes last.
TEST(RaceHeadless, SavesWriteToThePathsGivenAndReadBack) {
  kelv_test::TempDir out;
  Game g = recording_game();
  ASSERT_TRUE(g.start_race());
  g.set_screen(Screen::Race);
  // Nothing recorded yet: an empty demo, reported as such.
  const fs::path empty = out.path() / "empty.qde";
  testing::internal::CaptureStdout();
  // The result holds a bool inside an expected value, and comparing it with true asks for both: no
  // error, and a file written by this call. The finish test below shows the false case.
  ASSERT_EQ(save_demo_to(g, empty), true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "demo: 0 records, 0.0 s\n");
  // The classic format holds no demo without records: reading it back says so.
  ASSERT_TRUE(fs::exists(empty));
  // Writing an empty demo succeeds but loading it fails, so a file on disk is no proof of a demo
  // that can be read.
  EXPECT_EQ(kelv_data::qde::Qde::load(empty).error(), "No started race recorded.");

  // 720 + 120 = 840 frames: 14 s in all, of which the cars can move for 2 s. That is enough for
  // demo records but too short for a lap, which the ghost check below relies on.
  const int frames = COUNTDOWN_FRAMES + 120;
  for (int i = 0; i < frames; ++i) g.update(FRAME, keys_at(i));
  ASSERT_EQ(g.screen, Screen::Race);

  // The demo so far, under the name given (a folder that does not exist yet).
  const fs::path demo_path = out.path() / "sub" / "Race.QDE";
  testing::internal::CaptureStdout();
  ASSERT_EQ(save_demo_to(g, demo_path), true);
  const std::string said = testing::internal::GetCapturedStdout();
  auto demo = kelv_data::qde::Qde::load(demo_path);
  ASSERT_TRUE(demo) << demo.error();
  ASSERT_FALSE(demo->records.empty());
  // The printed count and length are compared with those of the file read back, not with fixed
  // numbers, so the message has to describe what was really written.
  EXPECT_EQ(said,
            fmt::format("demo: {} records, {:.1f} s\n", demo->records.size(), demo->duration_s()));
  EXPECT_TRUE(g.road->race->qde_recorder) << "the race goes on recording";

  // No lap yet, so no ghost lap.
  EXPECT_EQ(save_ghost_lap_to(g, out.path() / "x.ghl").error(), "no lap completed");

  // The replay holds every frame; it is taken out of the race.
  const fs::path replay_path = out.path() / "race.krr";
  ASSERT_EQ(save_replay_to(g, replay_path), true);
  auto replay = kelv_sim::replay::Replay::load(replay_path);
  ASSERT_TRUE(replay) << replay.error();
  // One frame is stored for each update, the countdown included, so 840 updates give 840 frames.
  EXPECT_EQ(replay->frames.size(), size_t(frames));
  EXPECT_EQ(replay->driver, "Ann");
  EXPECT_TRUE(replay->validate());
  EXPECT_EQ(save_replay_to(g, out.path() / "again.krr").error(), "not recording");
  // The refused second save must not leave an empty file under the new name.
  EXPECT_FALSE(fs::exists(out.path() / "again.krr"));
}

// With save paths set before the start, the finish itself writes both files. Later calls for the
// same race then succeed with false, meaning there was nothing left to write.
TEST(RaceHeadless, FinishWritesToTheSavePathsOnce) {
  kelv_test::TempDir out;
  Game g = recording_game();
  g.road->autopilot = true;
  g.headless->save_demo_path = out.path() / "race.qde";
  g.headless->save_replay_path = out.path() / "race.krr";
  ASSERT_TRUE(g.start_race());
  g.set_screen(Screen::Race);
  testing::internal::CaptureStdout();
  // The bound is 36000 frames, ten minutes of game time, so a race that never finishes fails the
  // screen check below instead of hanging the test.
  for (int i = 0; i < 60 * 60 * 10 && g.screen == Screen::Race; ++i) g.update(FRAME, {});
  ASSERT_EQ(g.screen, Screen::Results);
  // Each file is reported once, by the finish that wrote it.
  EXPECT_EQ(save_demo_to(g, *g.headless->save_demo_path), false);
  EXPECT_EQ(save_replay_to(g, *g.headless->save_replay_path), false);
  const std::string said = testing::internal::GetCapturedStdout();
  for (const fs::path& p : {*g.headless->save_demo_path, *g.headless->save_replay_path}) {
    const std::string line = "wrote " + p.string() + "\n";
    const size_t at = said.find(line);
    EXPECT_NE(at, std::string::npos) << said;
    // The second search starts one character past the first match, so a repeated line is found. If
    // the first search failed, npos + 1 wraps to 0 and this check passes, leaving the one above to
    // report the failure.
    EXPECT_EQ(said.find(line, at + 1), std::string::npos) << said;
  }
  EXPECT_TRUE(kelv_data::qde::Qde::load(*g.headless->save_demo_path));
  auto replay = kelv_sim::replay::Replay::load(*g.headless->save_replay_path);
  ASSERT_TRUE(replay) << replay.error();
  EXPECT_TRUE(replay->race_time);

  // A race without a player records nothing: its save is no success.
  Game d = recording_game();
  // Demo mode puts a computer driver in each car. Recording is switched on, yet no recorder
  // exists, and the saves answer with an error rather than the false of a file already written.
  d.demo_mode = true;
  d.headless->save_demo_path = out.path() / "none.qde";
  d.headless->save_replay_path = out.path() / "none.krr";
  ASSERT_TRUE(d.start_race());
  EXPECT_EQ(save_demo_to(d, *d.headless->save_demo_path).error(), "not recording");
  EXPECT_EQ(save_replay_to(d, *d.headless->save_replay_path).error(), "not recording");
}

// Settings and race refer to car and track by index, while the file carries the car's number and
// the track's name. The save has to look both up in the installed game.
TEST(RaceHeadless, GhostLapSavedWithTheSelectedCarAndTrack) {
  kelv_test::TempDir out;
  Game g = Game::load(game_dir());
  g.prefs->settings.laps = 1;
  g.prefs->settings.car = 1;
  g.kind = GameKind::TimeAttack;
  ASSERT_TRUE(g.start_race());
  g.set_screen(Screen::Race);
  kelv_sim::ghost::Ghost lap;
  lap.lap_ms = 61234;
  lap.samples.resize(3);
  // The three poses are stamped 0, 20 and 40 ms.
  for (size_t i = 0; i < 3; ++i) lap.samples[i].time = double(i) * 20.0;
  // The hand-made lap is put in after the start, standing in for one driven, so the expected time
  // and pose count are known exactly.
  g.road->race->ghost = lap;
  const fs::path p = out.path() / "best.ghl";
  testing::internal::CaptureStdout();
  ASSERT_TRUE(save_ghost_lap_to(g, p));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ghost lap 61234 ms, 3 poses\n");
  auto back = kelv_sim::ghost::Ghost::load(p);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->lap_ms, 61234u);
  EXPECT_EQ(back->samples.size(), 3u);
  EXPECT_EQ(back->car, g.installed->cars[1].number);
  EXPECT_EQ(back->label, g.installed->tracks[g.road->race->track].name);
}

// The focus moves to key 0 when a name is given, the menu is the remastered one and the pad was
// used last. With a name but without one of the other two it is cleared.
TEST(RaceHeadless, KeptDemoWaitsForItsNameWithTheKeyboardFocusOfThePad) {
  struct Case {
    std::optional<std::string> name;
    bool remaster, pad;
    std::optional<size_t> focus;
  };
  const Case cases[] = {
      {"Sunday", true, true, 0},
      {"Sunday", true, false, std::nullopt},
      {"Sunday", false, true, std::nullopt},
      {std::nullopt, true, true, 7},  // no name: the focus is left alone
  };
  Game g = recording_game();
  ASSERT_TRUE(g.start_race());
  g.set_screen(Screen::Race);
  for (int i = 0; i < COUNTDOWN_FRAMES; ++i) g.update(FRAME, {});
  // No update runs after this point, so the recorder's count stays fixed and each case must keep
  // exactly this many records.
  const size_t recorded = g.road->race->qde_recorder->records().size();
  ASSERT_GT(recorded, 0u);
  for (const Case& c : cases) {
    g.road->recorded_demo.reset();
    // Seven differs from both results a name can give, 0 and no focus, so a focus left alone can
    // be told from one that was set.
    g.menu->keyboard_focus = 7;
    g.prefs->settings.view.graphics_mode = c.remaster ? kelvview::render::GraphicsMode::Remaster
                                                      : kelvview::render::GraphicsMode::Classic;
    // The modern menu stays on in all the cases, which leaves the graphics mode as the one menu
    // setting that varies.
    g.prefs->settings.view.modern_menu = true;
    g.pad_last = c.pad;
    g.keep_recorded_demo(c.name);
    ASSERT_TRUE(g.road->recorded_demo);
    EXPECT_EQ(g.road->recorded_demo->name, c.name);
    EXPECT_EQ(g.road->recorded_demo->choice, 0);
    EXPECT_EQ(g.road->recorded_demo->qde.records.size(), recorded);
    EXPECT_EQ(g.menu->keyboard_focus, c.focus) << c.name.value_or("-") << c.remaster << c.pad;
  }
  EXPECT_TRUE(g.road->race->qde_recorder) << "the race goes on recording";
}

// Records 960 frames, 16 s, and plays them in a second game. Positions, laps and clock are
// compared exactly, so the physics must depend on nothing but the stored frames.
TEST(RaceHeadless, SavedReplayReRunsToTheSameRace) {
  kelv_test::TempDir out;
  Game g = recording_game();
  ASSERT_TRUE(g.start_race());
  g.set_screen(Screen::Race);
  const int frames = COUNTDOWN_FRAMES + 240;
  for (int i = 0; i < frames; ++i) g.update(FRAME, keys_at(i));
  const auto want = cars_of(g);
  const double clock = g.road->race->session.race.clock_ms;
  const fs::path path = out.path() / "race.krr";
  ASSERT_TRUE(save_replay_to(g, path));

  Game b = Game::load(game_dir());
  auto replay = kelv_sim::replay::Replay::load(path);
  ASSERT_TRUE(replay);
  ASSERT_TRUE(bench_scene(b, std::move(*replay)));
  ASSERT_TRUE(b.road->race && b.road->race->rerun);
  EXPECT_EQ(b.backdrops->backdrop, 3);
  EXPECT_TRUE(b.backdrops->pending_scene);
  // A re-run creates no recorders, so watching a recording does not produce another one.
  EXPECT_FALSE(b.road->race->replay_recorder || b.road->race->qde_recorder ||
               b.road->race->ghost_recorder);
  b.set_screen(Screen::Race);
  // Keys held meanwhile change nothing: the stored frames drive the race.
  for (int i = 0; i < frames; ++i) b.update(0.05f, {KeyCode::ArrowDown, KeyCode::ArrowRight});
  ASSERT_TRUE(b.road->race);
  // The updates above passed 0.05 s each, which would add up to 48 s instead of 16 s. An equal
  // clock shows that the stored frame times are used.
  EXPECT_EQ(b.road->race->session.race.clock_ms, clock);
  EXPECT_EQ(cars_of(b), want);
  // The frames run out: back to the recordings screen.
  for (int i = 0; i < 60 && b.screen == Screen::Race; ++i) b.update(FRAME, {});
  EXPECT_FALSE(b.road->race);
  EXPECT_EQ(b.screen, Screen::Replays);
}

// Both recordings are refused before the game changes: no race and no pending scene remain, which
// also lets one game serve both cases.
TEST(RaceHeadless, BenchSceneRefusesWhatItCannotRun) {
  Game g = Game::load(game_dir());
  kelv_sim::replay::Replay r;
  r.cars = {1, 2};
  r.player = 1;
  r.laps = 1;
  struct Case {
    uint32_t track;
    std::optional<size_t> respawn;
    std::string error;
  };
  const Case cases[] = {
      {999, std::nullopt, "the recording's track is not installed"},
      {g.installed->tracks[0].number, 2, "a frame names a car that is not in the race"},
  };
  for (const Case& c : cases) {
    r.track = c.track;
    kelv_sim::replay::ReplayFrame f;
    f.respawn = c.respawn;
    f.dt = FRAME;
    r.frames = {f};
    auto started = bench_scene(g, r);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), c.error);
    EXPECT_FALSE(g.road->race);
    EXPECT_FALSE(g.backdrops->pending_scene);
  }
}

TEST(RaceHeadless, GhostOfAFileByItsExtension) {
  kelv_test::TempDir out;
  kelv_sim::ghost::Ghost lap;
  lap.lap_ms = 70000;
  lap.samples.resize(2);
  lap.samples[1].time = 16.0;
  const fs::path sample = out.path() / "lap.ghl";
  ASSERT_TRUE(lap.save(sample, 3, "Oval Park"));
  auto ghost = ghost_of_file(game_dir(), sample);
  ASSERT_TRUE(ghost) << ghost.error();
  EXPECT_EQ(ghost->lap_ms, 70000u);
  EXPECT_EQ(ghost->car, 3u);
  EXPECT_EQ(ghost->samples.size(), 2u);

  // Only the exact lower-case extension selects the ghost reader; another
  // file is read as a replay.
  fs::copy_file(sample, out.path() / "caps.GHL");
  auto caps = ghost_of_file(game_dir(), out.path() / "caps.GHL");
  ASSERT_FALSE(caps);
  // The bytes are those of a good ghost file, so the load fails because of the name alone. The
  // error differs from the ghost reader's, which shows that another reader was used.
  EXPECT_NE(caps.error(), "not a Kelvrun ghost");
  std::ofstream(out.path() / "bad.ghl") << "not a ghost at all";
  auto bad = ghost_of_file(game_dir(), out.path() / "bad.ghl");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "not a Kelvrun ghost");

  // A replay whose player never completes a lap gives no ghost.
  Game g = Game::load(game_dir());
  kelv_sim::replay::Replay r;
  r.track = g.installed->tracks[0].number;
  r.cars = {g.installed->cars[0].number};
  r.player = 0;
  r.laps = 1;
  kelv_sim::replay::ReplayFrame f;
  f.dt = FRAME;
  // Thirty frames of a sixtieth make half a second: the replay can be read and run but ends long
  // before a lap could.
  r.frames.assign(30, f);
  ASSERT_TRUE(r.save(out.path() / "short.krr"));
  auto none = ghost_of_file(game_dir(), out.path() / "short.krr");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "the recording completes no lap");
}

}  // namespace
