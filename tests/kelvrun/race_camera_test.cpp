// The race tick's camera and view keys, and the renderer's menu scenes: the
// graphics-mode key, the menu drive behind the modern menus, the garage and
// its prefetch, and stopping a running load at exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "kelvrun/game/backdrops.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_scene.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/jobs.hpp"
#include "support/sample_game_dir.hpp"

using namespace kelvrun::front;
using kelvrun::Screen;
using kelvrun::controls::KeyCode;
using Cam = CameraMode;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

class RaceCamera : public kelv_test::SampleGameSuiteWithoutBodies {
 protected:
  static Game racing() {
    Game g = Game::load(game_dir());
    g.prefs->settings.laps = 1;
    EXPECT_TRUE(g.start_race());
    g.set_screen(Screen::Race);
    return g;
  }
  // One frame with the key held after a frame without it (a press).
  static void press(Game& g, KeyCode key) {
    g.update(FRAME, {});
    g.update(FRAME, {key});
  }
};

}  // namespace

TEST(CameraKeys, EachKeyActsOnWhatTheOneBeforeLeft) {
  struct Case {
    Cam from;
    CameraKeys keys;
    bool tv, transport, remaster;
    Cam to;
  };
  const Case cases[] = {
      {Cam::Chase, {.change = true}, true, false, false, Cam::FarChase},
      {Cam::Bumper, {.change = true}, true, false, false, Cam::Chase},
      {Cam::Bumper, {.change = true}, true, true, false, Cam::Tv},
      {Cam::Bumper, {.change = true}, false, true, false, Cam::Chase},
      {Cam::Goal, {.change = true}, true, false, false, Cam::Chase},
      {Cam::Tv, {.change = true}, true, true, false, Cam::Chase},
      {Cam::Chase, {.camera_view = true}, true, false, false, Cam::Tv},
      {Cam::Chase, {.camera_view = true}, false, false, false, Cam::Chase},
      {Cam::Goal, {.cycle = true}, true, false, false, Cam::Tv},
      {Cam::Chase, {.cycle = true}, true, false, false, Cam::Chase},
      {Cam::Tv, {.in_car = true}, true, false, false, Cam::InCar},
      {Cam::InCar, {.out_car = true}, true, false, true, Cam::Chase},
      {Cam::Chase, {.out_car = true}, true, false, true, Cam::FarChase},
      {Cam::Chase, {.out_car = true}, true, false, false, Cam::Chase},
      // TV first, then ChangeCamera from TV, then OutCarView from Chase.
      {Cam::InCar,
       {.camera_view = true, .change = true, .out_car = true},
       true,
       false,
       true,
       Cam::FarChase},
  };
  for (const Case& c : cases)
    EXPECT_EQ(camera_after_keys(c.from, c.keys, c.tv, c.transport, c.remaster), c.to)
        << int(c.from) << " -> " << int(c.to);
  EXPECT_EQ(stored_camera(Cam::Tv), 4u);
  EXPECT_EQ(stored_camera(Cam::Bumper), 3u);
  EXPECT_FALSE(stored_camera(Cam::Goal));
}

TEST_F(RaceCamera, FlyByTakesNoCameraKeysButCyclePlayersMovesOn) {
  Game g = racing();
  auto& s = g.road->race->session;
  ASSERT_TRUE(s.in_start_fly_by());
  ASSERT_GT(s.race.countdown, 6.0f);
  const Cam before = s.cam_mode;
  const size_t followed = s.followed;
  press(g, KeyCode::F1);  // InCarView
  EXPECT_EQ(s.cam_mode, before);
  EXPECT_TRUE(s.fly_by);
  press(g, KeyCode::F4);  // CyclePlayers
  EXPECT_NE(s.followed, followed);
}

TEST_F(RaceCamera, ADrivenRaceKeepsItsCameraAsTheStartCamera) {
  Game g = racing();
  auto& s = g.road->race->session;
  // Past the first half of the countdown: the key ends the fly-by.
  while (s.race.countdown > 5.0f) g.update(FRAME, {});
  g.prefs->settings.camera_start = 0;
  press(g, KeyCode::F1);
  EXPECT_FALSE(s.fly_by);
  EXPECT_EQ(s.cam_mode, Cam::InCar);
  EXPECT_EQ(g.prefs->settings.camera_start, 2u);
  EXPECT_TRUE(g.prefs->settings_dirty);
  g.update(FRAME, {});
  EXPECT_FALSE(g.prefs->settings_dirty) << "written at the next frame";
  // The mirror key, the rear view and the frozen race's camera.
  const bool mirror = g.prefs->settings.camera_mirror;
  press(g, KeyCode::F5);
  EXPECT_NE(g.prefs->settings.camera_mirror, mirror);
  g.update(FRAME, {KeyCode::ControlLeft});
  EXPECT_TRUE(s.rear_view);
  g.road->frozen = true;
  const uint64_t steps = s.race.steps;
  g.update(FRAME, {});
  EXPECT_EQ(s.race.steps, steps) << "a frozen race stands still";
}

TEST_F(RaceCamera, GraphicsModeKeyResetsThePicturePagesAndItsWorkingCopy) {
  Game g = Game::load(game_dir());
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Classic;
  g.prefs->settings.view.modern_menu = false;
  g.set_screen(Screen::Graphics);
  ASSERT_TRUE(g.prefs->display_snapshot);
  g.cursor = 5;
  g.toggle_graphics_mode();
  EXPECT_EQ(g.prefs->settings.view.graphics_mode, kelvview::render::GraphicsMode::Remaster);
  EXPECT_EQ(g.prefs->display_snapshot->graphics.graphics_mode,
            kelvview::render::GraphicsMode::Remaster)
      << "Cancel keeps the switched mode";
  EXPECT_EQ(g.cursor, 0u);
  EXPECT_EQ(g.backdrops->backdrop, 0u) << "classic menus: no menu drive";
}

// Into the remaster look on a modern backdrop screen the key starts the menu
// drive's build; the classic menu style, a screen without a backdrop and the
// way back to the classic look start nothing.
TEST_F(RaceCamera, GraphicsModeKeyStartsTheMenuDriveOnlyIntoTheModernBackdrop) {
  using kelvview::render::GraphicsMode;
  struct Case {
    const char* name;
    GraphicsMode from;
    bool modern_menu;
    Screen screen;
    bool builds;
  };
  const Case cases[] = {
      {"into the remaster on the main hub", GraphicsMode::Classic, true, Screen::Main, true},
      {"into the remaster on the track screen", GraphicsMode::Classic, true, Screen::Track, true},
      {"back to the classic look", GraphicsMode::Remaster, true, Screen::Main, false},
      {"classic menu style", GraphicsMode::Classic, false, Screen::Main, false},
      {"the car screen has no backdrop", GraphicsMode::Classic, true, Screen::Car, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g = Game::load(game_dir());
    ASSERT_FALSE(g.installed->tracks.empty());
    g.prefs->settings.view.graphics_mode = c.from;
    g.prefs->settings.view.modern_menu = c.modern_menu;
    g.set_screen(c.screen);
    ASSERT_FALSE(g.backdrops->drive_job);
    g.toggle_graphics_mode();
    EXPECT_NE(g.prefs->settings.view.graphics_mode, c.from);
    EXPECT_EQ(bool(g.backdrops->drive_job), c.builds);
    if (!c.builds) continue;
    // The build finishes on its worker; the renderer gets the drive's scene.
    g.poll_menu_drive(true);
    ASSERT_TRUE(g.backdrops->menu_drive);
    EXPECT_EQ(g.backdrops->backdrop, 2u);
    EXPECT_TRUE(g.backdrops->pending_scene);
  }
}

TEST_F(RaceCamera, MenuDriveNeedsItsTrackElseTheGarageShows) {
  Game g = Game::load(game_dir());
  for (TrackInfo& t : g.installed->tracks)
    if (t.name == "Skyline") t.name = "Skyline Two";
  g.prefs->settings.view.modern_menu = true;
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  testing::internal::CaptureStderr();
  g.ensure_menu_drive();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.substr(0, err.find('\n') + 1), "menu drive: no Skyline\n");
  EXPECT_EQ(g.backdrops->backdrop, 1u);
  EXPECT_EQ(g.backdrops->menu_scene.kind, MENU_SCENE_HOLOGRAM);
  // Tried again on the next call, once per call.
  testing::internal::CaptureStderr();
  g.ensure_menu_drive();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "menu drive: no Skyline\n");
  EXPECT_EQ(g.backdrops->backdrop, 1u);
  // So a drive that can be built again is built for the same car.
  g.installed->tracks[0].name = "Skyline";
  g.ensure_menu_drive();
  ASSERT_TRUE(g.backdrops->menu_drive);
  EXPECT_EQ(g.backdrops->backdrop, 2u);
  EXPECT_EQ(g.backdrops->menu_scene.kind, MENU_SCENE_DRIVE);
}

// A failed garage build prints its message and the next qualifying frame
// starts a new build.
TEST_F(RaceCamera, AFailedGaragePrefetchIsStartedAgain) {
  Game g = Game::load(game_dir());
  g.headless->prefetch_on = true;
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  g.set_screen(Screen::Single);
  const auto dir = g.installed->game_dir;
  g.installed->game_dir = dir / "missing";
  g.update(FRAME, {});
  ASSERT_TRUE(g.backdrops->garage_job);
  g.installed->game_dir = dir;
  testing::internal::CaptureStderr();
  g.poll_garage(true);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("garage: ")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_FALSE(g.backdrops->garage_job);
  EXPECT_FALSE(g.backdrops->garage_scene);
  g.update(FRAME, {});
  ASSERT_TRUE(g.backdrops->garage_job) << "a new build";
  g.poll_garage(true);
  EXPECT_TRUE(g.backdrops->garage_scene);
}

TEST_F(RaceCamera, MenuDriveRunsBehindTheModernMenusAndIsKeptForItsCar) {
  Game g = Game::load(game_dir());
  ASSERT_FALSE(g.installed->tracks.empty());
  g.installed->tracks[0].name = "SKYLINE";  // the name is matched ignoring case
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  g.prefs->settings.view.modern_menu = true;
  g.ensure_menu_drive();
  ASSERT_TRUE(g.backdrops->menu_drive);
  EXPECT_EQ(g.backdrops->backdrop, 2u);
  EXPECT_EQ(g.backdrops->menu_scene.kind, MENU_SCENE_DRIVE);
  ASSERT_TRUE(g.backdrops->pending_scene);
  EXPECT_FALSE(g.backdrops->menu_drive->road.empty()) << "the hologram road";
  const auto& race = g.backdrops->menu_drive->session.race;
  EXPECT_EQ(race.cars.size(), 1u);
  EXPECT_NEAR(race.clock_ms, 12000, 20) << "12 s warmed up from GO";
  // The drive moves with the frames; its heading stays a unit vector.
  const auto at = g.backdrops->menu_scene.drive->position;
  for (int i = 0; i < 30; ++i) g.update(FRAME, {});
  EXPECT_NE(g.backdrops->menu_scene.drive->position, at);
  const auto h = g.backdrops->menu_scene.drive->heading;
  EXPECT_NEAR(std::hypot(h[0], h[1]), 1.0f, 1e-4f);
  // Kept for the same car, built anew for another.
  const double clock = race.clock_ms;
  g.ensure_menu_drive();
  EXPECT_EQ(g.backdrops->menu_drive->session.race.clock_ms, clock);
  ASSERT_GE(g.installed->cars.size(), 2u);
  g.prefs->settings.car = 1;
  g.ensure_menu_drive();
  EXPECT_EQ(g.backdrops->menu_drive->car, 1u);
  EXPECT_LT(g.backdrops->menu_drive->session.race.clock_ms, clock);
}

TEST_F(RaceCamera, GaragePrefetchRunsOnAWorkerAndIsTakenByTheGarage) {
  Game g = Game::load(game_dir());
  g.headless->prefetch_on = true;
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  g.set_screen(Screen::Main);
  g.update(FRAME, {});
  EXPECT_FALSE(g.backdrops->garage_job) << "not before the single race menu";
  g.set_screen(Screen::Single);
  g.update(FRAME, {});
  ASSERT_TRUE(g.backdrops->garage_job);
  g.poll_garage(true);
  EXPECT_FALSE(g.backdrops->garage_job);
  ASSERT_TRUE(g.backdrops->garage_scene);
  const auto* prefetched = g.backdrops->garage_scene.get();
  g.show_garage();
  EXPECT_EQ(g.backdrops->garage_scene.get(), prefetched) << "no second build";
  EXPECT_EQ(g.backdrops->backdrop, 1u);
  g.update(FRAME, {});
  EXPECT_FALSE(g.backdrops->garage_job) << "the renderer holds the garage";
}

TEST_F(RaceCamera, ALoadRunningAtExitIsToldToStop) {
  Game g = Game::load(game_dir());
  g.set_screen(Screen::Loading);
  g.screen_time = 0.1f;
  EXPECT_FALSE(g.loading_race());
  g.update(FRAME, {});
  ASSERT_TRUE(g.road->loader);
  EXPECT_TRUE(g.loading_race()) << "from the start of the load";
  const auto progress = g.road->loader->progress;
  g.stop_jobs();
  EXPECT_TRUE(progress->cancelled());
  g.jobs_in_use().shutdown();
  testing::internal::CaptureStdout();
  g.cancel_load();
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(g.loading_race()) << "to its end";
}

// A demo race (no player) cuts between the in-car view and the TV cameras
// every 10 s of the race clock, starting in the car; the camera keys change
// the view in between, also in the countdown, while the clock stands at 0.
TEST_F(RaceCamera, DemoRacesCutEveryTenSecondsAndTakeTheCameraKeysBetween) {
  Game g = Game::load(game_dir());
  g.demo_mode = true;
  g.prefs->settings.laps = 3;  // no car finishes (the finish camera) in 20 s
  ASSERT_TRUE(g.start_race());
  g.set_screen(Screen::Race);
  auto& s = g.road->race->session;
  ASSERT_FALSE(s.race.tv_keys.empty());
  g.update(FRAME, {});
  EXPECT_EQ(s.cam_mode, Cam::InCar);
  while (s.race.countdown > 5.0f) g.update(FRAME, {});
  press(g, KeyCode::F2);  // OutCarView
  EXPECT_EQ(s.cam_mode, Cam::Chase);
  for (int i = 0; i < 30; ++i) g.update(FRAME, {});
  EXPECT_EQ(s.cam_mode, Cam::Chase) << "the countdown keeps the camera the key chose";
  while (s.race.clock_ms < 9000) g.update(FRAME, {});
  press(g, KeyCode::F1);  // InCarView
  EXPECT_EQ(s.cam_mode, Cam::InCar);
  press(g, KeyCode::F2);
  EXPECT_EQ(s.cam_mode, Cam::Chase);
  while (s.race.clock_ms < 10100) g.update(FRAME, {});
  EXPECT_EQ(s.cam_mode, Cam::Tv);
  press(g, KeyCode::F2);
  EXPECT_EQ(s.cam_mode, Cam::Chase);
  while (s.race.clock_ms < 20100) g.update(FRAME, {});
  EXPECT_EQ(s.cam_mode, Cam::InCar);
}
