// The race on the renderer: the loaded scene's upload in slices on a real
// (software) renderer, the race screen's layers built from the race view, and
// the modern menus' 3D backdrop built on a worker behind its first frames.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <variant>

#include <fmt/format.h>

#include "kelvrun/front/classic/draw_screen.hpp"
#include "kelvrun/front/draw.hpp"
#include "kelvrun/front/screen_views.hpp"
#include "kelvrun/game/backdrops.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_load.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/jobs.hpp"
#include "kelvrun/shell/front_calls.hpp"
#include "kelvrun/shell/headless.hpp"
#include "support/held_race_load.hpp"
#include "support/sample_game_dir.hpp"

using namespace kelvrun::front;
using kelvrun::Screen;
namespace jobs = kelvrun::jobs;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

class RaceView : public kelv_test::SampleGameSuite {
 protected:
  static Game sample() {
    Game g = Game::load(game_dir());
    g.prefs->settings.laps = 1;
    g.demo_mode = true;
    return g;
  }

  // A loader on the loading screen waiting for `g`'s race, and that race
  // loaded here as the worker would load it, with the sender the worker
  // would send it through; empty (the failure reported) when the setup or
  // the load fails.
  struct LoadedHere {
    jobs::Sender<LoadResult> tx;
    LoadedRace loaded;
  };
  static std::optional<LoadedHere> load_here(Game& g) {
    g.set_screen(Screen::Loading);
    g.screen_time = 0.1f;
    auto prepared = g.race_setup();
    if (!prepared) {
      ADD_FAILURE() << prepared.error();
      return std::nullopt;
    }
    auto tx = kelv_test::hold_race_load(g, prepared->entry);
    auto loaded = load_race(prepared->setup, g.road->loader->progress);
    if (!loaded) {
      ADD_FAILURE() << loaded.error();
      return std::nullopt;
    }
    return LoadedHere{std::move(tx), std::move(*loaded)};
  }
};

TEST_F(RaceView, LoadedSceneGoesUpInSlicesThenTheRaceIsEntered) {
  Game g = sample();
  auto headless = kelvrun::shell::open_headless(*g.ui);
  ASSERT_TRUE(headless) << headless.error();
  kelvview::render::Gpu& gpu = *headless->gpu;

  auto here = load_here(g);
  ASSERT_TRUE(here);
  ASSERT_TRUE(here->loaded.scene);
  ASSERT_TRUE(here->loaded.upload_plan);
  const auto* scene = here->loaded.scene.get();
  here->tx.send(std::move(here->loaded));
  g.update(FRAME, {});
  ASSERT_TRUE(g.road->loader && g.road->loader->loaded);

  // Slices until the scene is on the renderer; it is installed only at the end.
  int slices = 0;
  while (!g.road->loader->uploaded && slices < 10000) {
    EXPECT_EQ(gpu.scene(), nullptr);
    g.prepare_render(&gpu);
    ++slices;
  }
  ASSERT_TRUE(g.road->loader->uploaded);
  EXPECT_EQ(g.road->loader->upload_frames, uint32_t(slices));
  EXPECT_FALSE(g.road->loader->upload);
  EXPECT_NE(gpu.scene(), nullptr);
  EXPECT_EQ(g.backdrops->shown_scene.get(), scene);
  EXPECT_EQ(g.backdrops->backdrop, 3);
  EXPECT_EQ(g.load_progress(), (std::pair<uint8_t, float>{6, 1.0f}));

  testing::internal::CaptureStdout();
  g.update(FRAME, {});
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(g.road->race);
  EXPECT_FALSE(g.backdrops->pending_scene);  // nothing left to upload
}

// In the remaster look the loading screen builds, after the scene's
// upload and a frame at a time, the pipelines the race's first frame draws
// with: the main pass's set (HDR, one sample on llvmpipe), the environment
// probe's, SSAO, bloom and post; the race's first frame builds none.
TEST_F(RaceView, RemasterLoadBuildsTheFirstFramesPipelines) {
  Game g = sample();
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  auto headless = kelvrun::shell::open_headless(*g.ui);
  ASSERT_TRUE(headless) << headless.error();
  kelvview::render::Gpu& gpu = *headless->gpu;
  ASSERT_EQ(gpu.msaa_cap, 1u);  // llvmpipe: the main pass draws at one sample
  auto here = load_here(g);
  ASSERT_TRUE(here);
  here->tx.send(std::move(here->loaded));
  g.update(FRAME, {});
  ASSERT_TRUE(g.road->loader && g.road->loader->loaded);
  EXPECT_FALSE(gpu.remaster_sets[1][0].filled());
  uint32_t frames = 0;
  while (!g.road->loader->uploaded && frames < 10000) {
    g.prepare_render(&gpu);
    ++frames;
  }
  ASSERT_TRUE(g.road->loader->uploaded);
  EXPECT_GT(g.road->loader->cell_frames, 1u);  // one cell a frame
  EXPECT_EQ(g.road->loader->upload_frames + g.road->loader->cell_frames, frames);
  EXPECT_TRUE(gpu.remaster_sets[1][0].filled());  // the main pass
  EXPECT_TRUE(gpu.effects_pass.ssao.filled());
  EXPECT_TRUE(gpu.shadow_pass.car.filled());
  EXPECT_TRUE(gpu.post_pass.bloom.filled());
  EXPECT_TRUE(gpu.post_pass.post.filled());
  EXPECT_FALSE(gpu.remaster_sets[0][0].filled());  // no HDR-off view asked for it
  // Then the race drawn once, small, before the race screen (its targets
  // are there), and the view keeps no history of that frame.
  EXPECT_FALSE(gpu.frames.remaster.empty());
  EXPECT_FALSE(gpu.save_view_state());
  EXPECT_EQ(gpu.frames.post_counter, 0u);
  EXPECT_EQ(gpu.frames.jitter_index, 0u);
  EXPECT_FALSE(gpu.frames.trail_time);
}

// Back at the menu after a race the renderer lets the race's scene go (the
// menus draw none of it, and the next load would otherwise build its scene
// beside it), and the Game keeps no copy of it; a race on its results screen
// keeps its scene.
TEST_F(RaceView, TheMenuAfterARaceHoldsNoSceneOfIt) {
  struct Case {
    const char* name;
    void (*leave)(Game&);
    bool scene_kept;
  };
  const Case cases[] = {
      {"exit to the menu", [](Game& g) { g.exit_race(); }, false},
      {"attract demo over", [](Game& g) { g.back_to_menu(true); }, false},
      {"results", [](Game& g) { g.change_screen(Screen::Results); }, true},
  };
  Game g = sample();
  auto headless = kelvrun::shell::open_headless(*g.ui);
  ASSERT_TRUE(headless) << headless.error();
  kelvview::render::Gpu& gpu = *headless->gpu;
  for (const Case& c : cases) {
    ASSERT_TRUE(g.start_race()) << c.name;
    g.prepare_render(&gpu);
    g.set_screen(Screen::Race);
    g.update(FRAME, {});
    g.prepare_render(&gpu);
    ASSERT_NE(gpu.scene(), nullptr) << c.name;
    ASSERT_TRUE(g.backdrops->shown_scene) << c.name;
    c.leave(g);
    g.update(FRAME, {});
    g.prepare_render(&gpu);
    EXPECT_EQ(gpu.scene() != nullptr, c.scene_kept) << c.name;
    EXPECT_EQ(bool(g.backdrops->shown_scene), c.scene_kept) << c.name;
    g.exit_race();
    g.prepare_render(&gpu);
  }
}

TEST_F(RaceView, CancelDuringASliceDropsTheUpload) {
  Game g = sample();
  auto headless = kelvrun::shell::open_headless(*g.ui);
  ASSERT_TRUE(headless) << headless.error();
  g.set_screen(Screen::Car);
  auto here = load_here(g);
  ASSERT_TRUE(here);
  // A started upload with its steps still to run.
  g.road->loader->loaded.emplace(std::move(here->loaded));
  auto& lr = *g.road->loader->loaded;
  g.road->loader->upload = headless->gpu->start_scene_upload(*lr.scene, std::move(*lr.upload_plan));
  lr.upload_plan.reset();
  testing::internal::CaptureStdout();
  g.cancel_load();
  EXPECT_TRUE(testing::internal::GetCapturedStdout().starts_with("load: cancelled after "));
  EXPECT_FALSE(g.road->loader);
  g.prepare_render(headless->gpu.get());
  EXPECT_EQ(headless->gpu->scene(), nullptr);
  EXPECT_FALSE(g.backdrops->shown_scene);
  g.update(0.5f, {});
  EXPECT_EQ(g.screen, Screen::Car);
}

TEST_F(RaceView, RaceScreenLayersStartWithTheRaceView) {
  Game g = sample();
  EXPECT_TRUE(race_layers(g, 640, 400).empty());  // no race, nothing to show
  ASSERT_TRUE(g.start_race());
  ASSERT_TRUE(g.backdrops->pending_scene);  // started at once: the whole scene waits
  g.prepare_render();
  ASSERT_TRUE(g.backdrops->shown_scene);
  g.set_screen(Screen::Race);
  for (int i = 0; i < 60 * 14; ++i) g.update(FRAME, {});  // past the start fly-by

  struct Case {
    bool mirror;
    size_t views;
  };
  for (const Case c : {Case{false, 1}, Case{true, 2}}) {
    SCOPED_TRACE(c.mirror);
    g.prefs->settings.camera_mirror = c.mirror;
    const auto layers = race_layers(g, 640, 400);
    ASSERT_EQ(layers.size(), c.views + 1);  // the views, then the HUD over them
    EXPECT_TRUE(std::holds_alternative<kelvview::ui::UiLayer>(layers.back()));
    EXPECT_FALSE(std::get<kelvview::ui::UiLayer>(layers.back()).vertices.empty());
    const auto& main = std::get<RaceViewLayer>(layers[0]).frame;
    EXPECT_FALSE(main.viewport);
    EXPECT_FALSE(main.mirrored);
    // Every car's body and four wheels, the followed car marked.
    EXPECT_EQ(main.cars.size(), g.road->race->session.race.cars.size() * 5);
    EXPECT_FALSE(main.followed_car.empty());
    const auto& cam = g.road->race->session.camera;
    EXPECT_EQ(main.camera.eye, cam.eye);
    if (c.mirror) {
      const auto& mirror = std::get<RaceViewLayer>(layers[1]).frame;
      EXPECT_TRUE(mirror.viewport);
      EXPECT_TRUE(mirror.mirrored);
    }
    // Drawn as 3D views over the scene the renderer holds.
    const auto frame = kelvrun::front::screen_draw_layers(g, 640, 400);
    ASSERT_GE(frame.size(), c.views);
    ASSERT_EQ(layer_kind(frame[0]), LAYER_RACE);
    EXPECT_EQ(std::get<ViewLayer>(frame[0]).frame.scene, g.backdrops->shown_scene.get());
  }

  // The pause screens: in the classic look the HUD and the page over the race
  // and its mirror; in the modern look the pause menu alone, with neither the
  // HUD nor the mirror under it.
  struct PauseCase {
    Screen screen;
    bool modern;
    size_t views, ui_layers;
  };
  g.prefs->settings.camera_mirror = true;
  for (const PauseCase c :
       {PauseCase{Screen::Pause, false, 2, 2}, PauseCase{Screen::PauseGfx, false, 2, 3},
        PauseCase{Screen::PauseHud, false, 2, 2}, PauseCase{Screen::Pause, true, 1, 1},
        PauseCase{Screen::PauseGfx, true, 1, 1}, PauseCase{Screen::PauseSfx, true, 1, 1}}) {
    SCOPED_TRACE(fmt::format("screen {} modern {}", int(c.screen), c.modern));
    g.prefs->settings.view.graphics_mode = c.modern ? kelvview::render::GraphicsMode::Remaster
                                                    : kelvview::render::GraphicsMode::Classic;
    g.prefs->settings.view.modern_menu = true;
    g.screen = c.screen;
    const auto layers = race_layers(g, 640, 400);
    size_t views = 0, ui = 0;
    for (const auto& l : layers) (std::holds_alternative<RaceViewLayer>(l) ? views : ui) += 1;
    EXPECT_EQ(views, c.views);
    EXPECT_EQ(ui, c.ui_layers);
    ASSERT_FALSE(layers.empty());
    EXPECT_TRUE(std::holds_alternative<RaceViewLayer>(layers[0]));
  }
}

TEST_F(RaceView, ReturnDuringTheFlyByCutsTheTimeline) {
  Game g = sample();
  g.demo_mode = false;
  ASSERT_TRUE(g.start_race());
  g.prepare_render();
  g.set_screen(Screen::Race);
  for (int i = 0; i < 30; ++i) g.update(FRAME, {});
  ASSERT_TRUE(g.road->race);
  ASSERT_GT(g.road->race->session.race.countdown, 6.0f);
  ASSERT_TRUE(g.road->race->session.fly_by);
  for (auto& k : g.prefs->controls.layouts[g.prefs->controls.active].keys)
    if (k == kelvrun::controls::Binding::key(kelvrun::controls::KeyCode::Enter)) k.reset();
  g.on_key(kelvrun::controls::KeyCode::Enter);
  EXPECT_TRUE(g.road->timeline_cut);  // the recorder marks the cut
  EXPECT_FALSE(g.road->race->session.fly_by);
  EXPECT_TRUE(g.menu_sounds.empty());  // no menu sound on the race
}

class MenuBackdrop : public kelv_test::SampleGameSuiteWithoutBodies {};

// How many of the frame's layers draw the modern menus' 3D backdrop.
size_t backdrop_layers(Game& g) {
  size_t n = 0;
  for (const auto& l : kelvrun::front::screen_draw_layers(g, 320, 200))
    n += layer_kind(l) == LAYER_BACKDROP;
  return n;
}

TEST_F(MenuBackdrop, FirstFramesDrawWhileTheSceneIsBuiltThenItShows) {
  struct Case {
    const char* name;
    bool drive_track;  // the game has the menu drive's track, else the garage shows
    Screen screen;
    uint8_t backdrop, kind;
  };
  const Case cases[] = {{"garage", false, Screen::Main, 1, MENU_SCENE_HOLOGRAM},
                        {"menu drive", true, Screen::Graphics, 2, MENU_SCENE_DRIVE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g = Game::load(game_dir());
    ASSERT_FALSE(g.installed->tracks.empty());
    // The sample game has the drive's track, Skyline; without it the garage
    // shows.
    if (!c.drive_track)
      for (TrackInfo& t : g.installed->tracks)
        if (t.name == "Skyline") t.name = "Skyline Two";
    g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
    g.prefs->settings.view.modern_menu = true;
    auto headless = kelvrun::shell::open_headless(*g.ui);
    ASSERT_TRUE(headless) << headless.error();
    kelvview::render::Gpu& gpu = *headless->gpu;
    g.set_screen(c.screen);
    // A frame of the interactive run: the update, then the renderer's
    // preparation, which asks for the backdrop screen's scene.
    const auto frame = [&] {
      g.update(FRAME, {});
      kelvrun::shell::front_calls::prepare_render(g, gpu);
    };
    testing::internal::CaptureStderr();  // "menu drive: no Skyline"
    frame();
    (void)testing::internal::GetCapturedStderr();
    // The first frame returns with the build still running on a worker and
    // draws the screen without a 3D backdrop.
    EXPECT_TRUE(g.backdrops->drive_job || g.backdrops->garage_job);
    EXPECT_EQ(g.backdrops->menu_scene.kind, MENU_SCENE_NONE);
    EXPECT_EQ(gpu.scene(), nullptr);
    EXPECT_EQ(backdrop_layers(g), 0u);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (g.backdrops->backdrop != c.backdrop && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      frame();
    }
    // Built: the scene is on the renderer and the backdrop is drawn.
    ASSERT_EQ(g.backdrops->backdrop, c.backdrop);
    EXPECT_FALSE(g.backdrops->drive_job || g.backdrops->garage_job);
    EXPECT_EQ(g.backdrops->menu_scene.kind, c.kind);
    EXPECT_NE(gpu.scene(), nullptr);
    EXPECT_EQ(backdrop_layers(g), 1u);
    // The next frames keep it without building again; the drive's car
    // laps the track meanwhile.
    const auto before = g.backdrops->menu_scene.drive ? g.backdrops->menu_scene.drive->position
                                                      : std::array<float, 3>{};
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_FALSE(g.backdrops->drive_job || g.backdrops->garage_job);
    EXPECT_EQ(g.backdrops->backdrop, c.backdrop);
    if (c.kind == MENU_SCENE_DRIVE) {
      ASSERT_TRUE(g.backdrops->menu_scene.drive);
      const auto after = g.backdrops->menu_scene.drive->position;
      const float moved = std::hypot(after[0] - before[0], after[2] - before[2]);
      EXPECT_GT(moved, 1.0f) << "half a second of the drive moves its car";
    }
  }
}

}  // namespace
