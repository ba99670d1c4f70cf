// The road of a race up to the start: the loading branch of the update, the
// loader job, cancelling, the progress query, the renderer's preparation and
// entering the loaded race.

#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <fmt/format.h>

#include "kelv-audio/audio.hpp"
#include "kelv-data/say.hpp"
#include "kelv-sim/cheats.hpp"
#include "kelv-sim/demo.hpp"
#include "kelv-sim/session.hpp"
#include "kelv-sim/sheet.hpp"
#include "kelvrun/front/draw.hpp"
#include "kelvrun/game/attract_demo.hpp"
#include "kelvrun/game/backdrops.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_scene.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_load.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/race_setup.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvrun/jobs.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/scene_upload.hpp"

namespace kelvrun::front {

namespace {

constexpr std::array<std::string_view, 9> NAME_CHEATS = {
    "BouncyWheels", "MoonGravity", "BouncyCars", "Hell",         "Underwater",
    "Tobrazel",     "Tron",        "Lontavrik",  "AmigaScroller"};

// Hands the free pages the allocator keeps back to the system, on a job of
// its own (it takes up to a second after a race, far too long for a frame).
// A race's load and its frames run on many threads (the loader, the body
// workers, the driver's), whose arenas keep the pages of everything freed
// between the blocks that stay: well over a gigabyte after a race on the
// sample game. Without this the race ran with the load's scratch resident,
// and each race left the menus and the next race a larger resident set.
void release_freed_memory(jobs::JobRegistry& jobs) {
#if defined(__GLIBC__)
  jobs.start([] { malloc_trim(0); });
#else
  (void)jobs;
#endif
}

// The size of the small race frame drawn on the loading screen: passes and
// shader state as the window's frames have them, few pixels to fill.
constexpr std::array<uint32_t, 2> WARM_FRAME = {160, 100};

// Draws the loaded race once, small and thrown away, so that what a first
// frame does beyond building the pipelines is done on the loading screen.
void warm_race_frame(kelvview::render::Gpu& gpu, const LoadedRace& lr, const Settings& settings,
                     const kelvview::ui::Ui* ui) {
  const kelvview::drive::Session& session = lr.session;
  ViewLayer view{LAYER_RACE,
                 kelvview::drive::camera_shake(session.view(
                     session.race_view_pose(), settings.skid_marks, settings.view.detailed_skids)),
                 {}};
  view.frame.scene = lr.scene.get();
  view.camera = view.frame.camera;
  std::vector<DrawLayer> layers;
  layers.emplace_back(std::move(view));
  const std::vector<DrawStep> plan = plan_draw(layers);
  // The race's own first frame starts the view's history (motion, TAA
  // jitter, post frame count, grass trail), as without this one.
  auto saved = gpu.save_view_state();
  const uint32_t post_counter = gpu.frames.post_counter, jitter = gpu.frames.jitter_index;
  const std::optional<double> trail_time = gpu.frames.trail_time;
  auto frame = gpu.capture_window(WARM_FRAME[0], WARM_FRAME[1],
                                  [&](gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                                      const gpu::TextureView& depth, uint32_t w, uint32_t h) {
                                    run_draw(gpu, encoder, target, depth, w, h, layers, plan, ui,
                                             settings.view);
                                  });
  if (frame) (void)gpu.read_capture(std::move(*frame));
  gpu.restore_view_state(std::move(saved));
  gpu.frames.post_counter = post_counter;
  gpu.frames.jitter_index = jitter;
  gpu.frames.trail_time = trail_time;
}

}  // namespace

jobs::JobRegistry& Game::jobs_in_use() {
  if (road->job_registry) return *road->job_registry;
  if (!road->own_jobs) road->own_jobs = std::make_shared<jobs::JobRegistry>();
  return *road->own_jobs;
}

void Game::load_failed(const std::string& message) {
  road->loader.reset();
  kelv_data::say::err("race: {}", message);
  std::fflush(stderr);
  if (attract_demo->attract) back_to_menu(false);
  change_screen(Screen::Main);
}

void Game::update_loading() {
  if (screen_time <= LOAD_AFTER_S) return;
  if (!road->loader) {
    std::optional<kelv_data::qde::Qde> recording = std::move(road->pending_recording);
    road->pending_recording.reset();
    auto prepared = recording ? recording_setup(std::move(*recording)) : race_setup();
    if (!prepared) return load_failed(prepared.error());
    auto progress = std::make_shared<kelvview::loading::LoadProgress>();
    auto [tx, rx] = jobs::channel<LoadResult>();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto body = [tx = std::make_shared<jobs::Sender<LoadResult>>(std::move(tx)),
                 setup = std::make_shared<RaceSetup>(std::move(prepared->setup)), progress,
                 stop]() mutable {
      load_race_job(std::move(*tx), std::move(*setup), progress, stop);
    };
    road->loader.emplace(RaceLoad{.receiver = std::move(rx),
                                  .entry = std::move(prepared->entry),
                                  .loaded = std::nullopt,
                                  .ready = std::nullopt,
                                  .started = LoadClock::now(),
                                  .progress = progress});
    jobs_in_use().start(std::move(body), stop);
    return;
  }

  RaceLoad& ld = *road->loader;
  ++ld.frames_drawn;
  const auto now = LoadClock::now();
  if (!ld.loaded) {
    std::optional<LoadResult> got;
    switch (ld.receiver.poll(got)) {
      case jobs::Poll::Empty:
        return;
      case jobs::Poll::Gone:
        return load_failed("the loading thread stopped");
      case jobs::Poll::Value:
        if (!*got) return load_failed(got->error());
        ld.loaded.emplace(std::move(**got));
        ld.worker_ms = ms_between(ld.started, now);
        return;
    }
  }
  if (!ld.uploaded) return;
  if (prefs->settings.view.graphics_mode == kelvview::render::GraphicsMode::Remaster &&
      prefs->settings.view.modern_menu) {
    if (!ld.ready) ld.ready = RaceLoad::Ready{now, stage_report(*ld.progress, now)};
    if (ms_between(ld.ready->began, now) < 1000.0f * READY_BEAT_S) return;
  }

  RaceLoad done = std::move(*road->loader);
  road->loader.reset();
  enter_race(std::move(done.entry), std::move(*done.loaded), true);
  const auto end = LoadClock::now();
  const std::string report = done.ready ? done.ready->report : stage_report(*done.progress, end);
  const std::string ready_part =
      done.ready ? fmt::format(", READY {:.0f} ms", ms_between(done.ready->began, end)) : "";
  kelv_data::say::out(
      "load: {:.0f} ms on the worker, upload {} frames (longest {:.1f} ms), pipelines {} frames "
      "({:.0f} ms), {:.0f} ms in all, {} frames drawn meanwhile; {}{}",
      done.worker_ms, done.upload_frames, done.upload_longest_ms, done.cell_frames, done.cells_ms,
      ms_between(done.started, end), done.frames_drawn, report, ready_part);
  std::fflush(stdout);
  change_screen(Screen::Race);
}

void Game::cancel_load() {
  if (!road->loader) return;
  const float ms = ms_between(road->loader->started, LoadClock::now());
  road->loader->progress->cancel();
  road->loader.reset();  // drops the receiving end: the loader's send goes nowhere
  kelv_data::say::out("load: cancelled after {:.0f} ms", ms);
  std::fflush(stdout);
  menu_sounds.push_back({0, sound::ESCAPE});
  request_screen(return_screen, return_cursor);
}

void Game::stop_jobs() {
  if (road->loader) road->loader->progress->cancel();
}

std::pair<uint8_t, float> Game::load_progress() const {
  if (!road->loader) return {255, 0.0f};
  return {road->loader->progress->stage(), road->loader->progress->fraction()};
}

void Game::prepare_render(kelvview::render::Gpu* gpu) {
  // The menu scenes: the menu drive behind the modern menus' backdrop
  // screens; the garage for the car previews of the car screen (Remaster)
  // and the modern personal page.
  const bool remaster =
      prefs->settings.view.graphics_mode == kelvview::render::GraphicsMode::Remaster;
  // Built on a worker while the screens draw without it (a headless shot
  // waits for it).
  if (gpu && modern_menus() && is_backdrop_screen(screen, true))
    ensure_menu_drive(headless->backdrop_wait);
  if (gpu &&
      ((remaster && screen == Screen::Car) || (modern_menus() && screen == Screen::Personal)))
    show_garage();
  // The race upload, UPLOAD_BUDGET_MS at a time.
  if (road->loader && road->loader->loaded && !road->loader->uploaded) {
    RaceLoad& ld = *road->loader;
    LoadedRace& lr = *ld.loaded;
    const auto t0 = LoadClock::now();
    bool done = true;
    float fraction = 1.0f;
    if (ld.scene_uploaded) {
      // The pipelines are built here, on the loading screen, and not by the
      // race's first frame: a build of the main pass's set takes seconds on a
      // software rasteriser, far too long for a frame after the loading
      // screen has gone. Then one small race frame: what a first draw does
      // beyond the pipelines (the driver's shader variants for the bound
      // state, first-use resources, the blade placement) is done by it.
      if (!gpu) {
        done = true;
      } else if (!ld.cells_filled) {
        ld.cells_filled = !gpu->fill_view_cell(prefs->settings.view, ld.cell_cursor);
        done = false;
      } else {
        warm_race_frame(*gpu, lr, prefs->settings, ui.get());
        done = true;
      }
      ++ld.cell_frames;
      ld.cells_ms += ms_between(t0, LoadClock::now());
    } else if (gpu && lr.scene) {
      if (!ld.upload) {
        auto plan = lr.upload_plan ? std::move(*lr.upload_plan)
                                   : kelvview::render::scene_upload_plan(*lr.scene);
        lr.upload_plan.reset();
        ld.upload = gpu->start_scene_upload(*lr.scene, std::move(plan));
      }
      done = gpu->upload_scene(*ld.upload, *lr.scene,
                               std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::duration<float, std::milli>(UPLOAD_BUDGET_MS)));
      if (!done) fraction = kelvview::render::upload_fraction(*ld.upload);
    }
    (void)ld.progress->set_stage(kelvview::loading::Stage::Grid, fraction);  // cancelled or not
    if (!ld.scene_uploaded) {
      ++ld.upload_frames;
      ld.upload_longest_ms = std::max(ld.upload_longest_ms, ms_between(t0, LoadClock::now()));
      ld.scene_uploaded = done;
      // The local light's bake starts with the installed scene.
      if (done && gpu) gpu->set_probe_input(lr.probe_input);
      done = done && !(gpu && remaster);
    }
    if (done) {
      ld.upload.reset();
      ld.uploaded = true;
      backdrops->shown_scene = lr.scene;
      backdrops->backdrop = 3;
      release_freed_memory(jobs_in_use());
    }
  }
  // A race's scene once the race is over and no load has installed the
  // next: nothing draws it any more (the menus bring their own scenes), so
  // the renderer lets it go before the next load builds another beside it.
  if (backdrops->backdrop == 3 && !road->race && !(road->loader && road->loader->uploaded) &&
      !backdrops->pending_scene) {
    if (gpu) gpu->drop_scene();
    backdrops->shown_scene.reset();
    backdrops->backdrop = 0;
    release_freed_memory(jobs_in_use());
  }
  if (backdrops->backdrop != 1 && backdrops->menu_scene.kind == MENU_SCENE_HOLOGRAM)
    backdrops->menu_scene.kind = MENU_SCENE_NONE;
  if (backdrops->backdrop != 2 && backdrops->menu_scene.kind == MENU_SCENE_DRIVE)
    backdrops->menu_scene.kind = MENU_SCENE_NONE;
  // A scene waiting for the renderer goes up whole.
  if (backdrops->pending_scene) {
    PendingScene p = std::move(*backdrops->pending_scene);
    backdrops->pending_scene.reset();
    if (gpu && p.scene) {
      auto plan = p.plan ? std::move(*p.plan) : kelvview::render::scene_upload_plan(*p.scene);
      gpu->upload_scene_now(*p.scene, std::move(plan));
      gpu->set_probe_input(std::move(p.probe_input));
      if (backdrops->backdrop == 2 && backdrops->menu_drive)
        gpu->upload_hologram_road(backdrops->menu_drive->road);
    }
    if (backdrops->backdrop == 1) backdrops->garage_scene = p.scene;
    backdrops->shown_scene = std::move(p.scene);
  }
  // The light probe volume of the installed scene.
  if (gpu) gpu->local_light.update(*gpu, prefs->settings.view);
  upload_movie_frame(gpu);
}

std::expected<void, std::string> Game::start_prepared(std::expected<PreparedRace, std::string> p) {
  if (!p) return std::unexpected(p.error());
  auto progress = std::make_shared<kelvview::loading::LoadProgress>();
  auto loaded = load_race(std::move(p->setup), progress);
  if (!loaded) return std::unexpected(loaded.error());
  enter_race(std::move(p->entry), std::move(*loaded), false);
  return {};
}

std::expected<void, std::string> Game::start_race() {
  return start_prepared(race_setup());
}

std::expected<void, std::string> Game::start_recording_race(kelv_data::qde::Qde qde) {
  return start_prepared(recording_setup(std::move(qde)));
}

void Game::enter_race(RaceEntry entry, LoadedRace loaded, bool live) {
  road->race.reset();
  // A race started at once has its scene uploaded whole by the next
  // prepare_render; a live load uploaded it already.
  if (!live)
    backdrops->pending_scene = PendingScene{std::move(loaded.scene), std::move(loaded.upload_plan),
                                            std::move(loaded.probe_input)};
  backdrops->backdrop = 3;
  RaceInPlay play;
  play.session = std::move(loaded.session);
  play.sounds = std::move(loaded.sounds);
  kelv_sim::session::Race& r = play.session.race;
  const bool has_tv = !r.tv_keys.empty();
  const std::string_view cam = prefs->settings.camera_start < CAM_STARTS.size()
                                   ? CAM_STARTS[prefs->settings.camera_start]
                                   : "Chase";

  if (const auto* rec = std::get_if<RaceEntryRecording>(&entry)) {
    road->race_track = rec->track;
    play.track = rec->track;
    if (rec->slot_position < r.cars.size()) {
      r.cars[rec->slot_position].profile.name = rec->driver;
      play.session.followed = rec->slot_position;
    }
    play.session.cam_mode = start_camera(cam, has_tv);
    kind = GameKind::Ghostmode;
    r.set_fixed_rate(true, kelv_sim::session::PHYSICS_HZ);
    play.play_kind = 1;
    play.demo_slot = rec->slot_position;
    play.message = HudMessage{"Demo play started!"};
    play.demo = std::move(loaded.demo);
    // The cars stand where the recording has them from the first frame on.
    if (play.demo) kelv_sim::demo::place_race(r, *play.demo, kelv_sim::demo::clock_ms(r));
    for (const auto& rc : r.cars) play.labels.push_back(rc.profile.name);
  } else {
    const auto& e = std::get<RaceEntryRace>(entry);
    road->race_track = e.track;
    play.track = e.track;
    play.knockout = e.knockout;
    play.league_division = e.league_division;
    if (e.knockout) r.set_rules(true);
    if (!e.player && e.league_slot && *e.league_slot < r.cars.size())
      play.session.followed = *e.league_slot;
    if (e.player && *e.player < r.cars.size()) {
      const auto cheat =
          kelv_sim::cheats::match_name(prefs->settings.player_name, prefs->settings.team_name);
      r.set_name_cheat(cheat);
      if (r.name_cheat) {
        kelv_data::say::err("name cheat {}", NAME_CHEATS[size_t(*r.name_cheat)]);
        std::fflush(stderr);
      }
      auto& car = r.cars[*e.player];
      car.car.manual = prefs->settings.manual;
      car.profile.name = prefs->settings.player_name;
      if (kelv_sim::cheats::is_ninja_marker(prefs->settings.player_name,
                                            prefs->settings.team_name)) {
        kelv_data::say::err("ninja marker");
        std::fflush(stderr);
      }
      play.session.cam_mode = start_camera(cam, has_tv);
    }
    for (const auto& rc : r.cars) play.labels.push_back(rc.profile.name);
    if (e.player && *e.player < r.cars.size())
      play.labels[*e.player] = player_label(prefs->settings.player_name, prefs->settings.team_name);
    r.set_fixed_rate(true, kelv_sim::session::PHYSICS_HZ);
    // The replay recorder (only the headless run asks for one).
    if (e.player && *e.player < r.cars.size() && headless->record_replays &&
        prefs->settings.record_race && !e.league_division) {
      kelv_sim::replay::Replay rep;
      rep.player = *e.player;
      for (const auto& rc : r.cars) rep.cars.push_back(rc.number);
      rep.name = e.track_name;
      rep.driver = prefs->settings.player_name;
      if (prefs->settings.car < installed->cars.size())
        rep.car_name = installed->cars[prefs->settings.car].name;
      if (r.cars.size() > 1) rep.profiles = driver_names(r);
      rep.tick_hz = r.fixed_hz;
      rep.division =
          e.league_division ? std::optional<uint8_t>(uint8_t(*e.league_division)) : std::nullopt;
      rep.difficulty = kelv_sim::race::Difficulty(e.difficulty & 3);
      rep.track = e.track_number;
      rep.laps = r.laps;
      rep.catch_up = e.catch_up;
      rep.knockout = e.knockout;
      rep.manual_gears = prefs->settings.manual;
      play.replay_recorder = std::move(rep);
    }
    play.qde_recorder = demo_recorder(e, r);
    // The ghost lap raced against in a time attack, and the player's laps
    // recorded to beat it.
    const bool ghost_wanted =
        kind == GameKind::TimeAttack && prefs->settings.ghost_car && e.player && !e.league_division;
    if (ghost_wanted) {
      play.ghost_recorder.emplace();
      if (headless->given_ghost) {
        play.ghost = headless->given_ghost;
      } else if (const auto path =
                     hiscore::ghost_file(prefs->keep_data, e.track_name, e.player_car)) {
        std::error_code ec;
        if (std::filesystem::exists(*path, ec)) {
          auto g = kelv_sim::ghost::Ghost::load(*path);
          if (!g) {
            kelv_data::say::err("ghost {}: {}", path->string(), g.error());
            std::fflush(stderr);
          } else if (g->car == e.player_car) {
            play.ghost = std::move(*g);
          }
        }
      }
      play.session.ghost = play.ghost;
    }
    play.records =
        hiscore::load_track_records(hiscore::hiscores_dir(prefs->keep_data), e.track_name, r.laps);
    play.ghost_demo = std::move(loaded.ghost_demo);
    if (play.ghost_demo)
      play.message = HudMessage{"Ghost play started!"};
    else if (play.qde_recorder)
      play.message = HudMessage{"Race recording started!"};
  }
  play.session.track = play.track;
  r.autopilot = road->autopilot;
  // Keys still held from the menus give no press until they are released.
  prefs->controls.held_tasks.fill(true);
  road->steer_state = 0.0f;
  road->pedal_state = 0.0f;
  // The viewer of a watched recording; the statistics need the track's shape.
  road->playback.reset();
  if (play.play_kind == 1 && play.demo) {
    const bool known = play.track < installed->tracks.size() && installed->tracks[play.track].shape;
    road->playback = playback::Playback::open(
        *play.demo, known ? &*installed->tracks[play.track].shape : nullptr);
  }
  road->race = std::move(play);
}

CameraMode start_camera(std::string_view setting, bool has_tv) {
  if (setting == "Far chase") return CameraMode::FarChase;
  if (setting == "In-car") return CameraMode::InCar;
  if (setting == "Bumper") return CameraMode::Bumper;
  if (setting == "TV") return has_tv ? CameraMode::Tv : CameraMode::Chase;
  return CameraMode::Chase;
}

std::string player_label(std::string_view name, std::string_view team) {
  if (team.empty()) return std::string(name);
  return fmt::format("{} ({})", name, team);
}

}  // namespace kelvrun::front
