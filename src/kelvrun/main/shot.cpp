#include "kelvrun/main/shot.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "kelv-data/files.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelv-data/text.hpp"
#include "kelvrun/front/headless.hpp"
#include "kelvrun/front/screen_table.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/attract_demo.hpp"
#include "kelvrun/game/backdrops.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/main/shot_model.hpp"
#include "kelvrun/menu_modern/results.hpp"
#include "kelvrun/shell/front_calls.hpp"
#include "kelvrun/shell/headless.hpp"
#include "kelvrun/stats.hpp"
#include "kelvview/scene/fog.hpp"
#include "kelvview/scene/scene.hpp"
#include "kelvview/ui/draw_record.hpp"
#include "kelvview/ui/previews.hpp"

namespace kelvrun::main {
namespace {

using front::Game;

bool is_racing_screen(Screen s) {
  return front::screen_entry(s).shot_race;
}

// The first entry whose number is n, else the first; 0 for an empty table.
template <typename Info>
size_t index_of_number(const std::vector<Info>& table, uint64_t n) {
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].number == n) return i;
  return 0;
}

// The HUD options. Hiding an element of the HUD needs InfoDetail Custom
// (the other levels decide those switches themselves), so hiding one
// selects it.
void apply_hud_options(front::Settings& s, const Options& o) {
  const HudOptions& h = o.hud_opts;
  const HudOptions d;
  s.hud_scale = h.scale;
  s.hud_margin = h.margin;
  s.hud_clocks = h.clocks;
  s.hud_cluster = h.cluster;
  s.hud_lap = h.lap;
  s.hud_pos = h.pos;
  s.hud_map = h.map;
  s.hud_proximity = h.proximity;
  s.hud_map_numbers = h.numbers;
  s.hud_plate_frame = h.frame;
  s.hud_map_close = h.map_mode == 1;
  s.hud_map_rotate = h.map_rotate;
  s.hud_live_gaps = h.live;
  s.hud_sector_delay = h.delta;
  if (h.clocks != d.clocks || h.cluster != d.cluster || h.lap != d.lap || h.pos != d.pos)
    s.info_detail = 3;
  if (o.name_plates) s.name_plates = *o.name_plates;
}

// The options this run connects, in the order of the options table.
void apply_options(Game& g, const Options& o, Screen screen) {
  g.headless->prefetch_on = o.prefetch;
  g.headless->backdrop_wait = true;  // the picture shows the backdrop's scene, built or failed
  g.demo_mode = o.demo || (screen == Screen::Results && !o.autopilot);
  g.prefs->settings.camera_mirror = o.mirror;
  g.prefs->settings.car = index_of_number(g.installed->cars, o.car);
  g.prefs->settings.track = index_of_number(g.installed->tracks, o.track);
  if (o.laps)
    g.prefs->settings.laps = *o.laps;
  else if (g.prefs->settings.track < g.installed->tracks.size())
    g.prefs->settings.laps = g.installed->tracks[g.prefs->settings.track].laps;
  if (o.time_attack) g.kind = front::GameKind::TimeAttack;
  if (o.knockout) g.kind = front::GameKind::Knockout;
  g.headless->free_look = o.free_look;
  if (o.car_colours) {
    g.prefs->settings.car_colours = *o.car_colours;
    g.prefs->settings.custom_car_colours = true;
  }
  if (o.car_finish) g.prefs->settings.car_finish = *o.car_finish;
  if (o.difficulty) g.prefs->settings.difficulty = *o.difficulty;
  if (o.skids) {
    g.prefs->settings.skid_marks = o.skids->on;
    g.prefs->settings.view.detailed_skids = o.skids->detailed;
  }
  if (o.remaster) g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  apply_view_options(g.prefs->settings.view, o);
  if (o.hiscores)
    g.set_hiscores_dir(*o.hiscores, o.player_name);
  else if (o.player_name)
    g.prefs->settings.player_name = *o.player_name;
  if (o.team) g.prefs->settings.team_name = *o.team;
  if (o.load_progress) g.headless->load_progress_override = *o.load_progress;
  if (o.menu_picture) g.prefs->settings.menu_stretch = *o.menu_picture == 1;
  apply_hud_options(g.prefs->settings, o);
  if (o.glyphs) {
    g.prefs->controls.prompt = *o.glyphs;
    g.pad_last = *o.glyphs != controls::PadFamily::Keyboard;
  }
  if (o.locked) g.locked_tracks = front::locked_track_marks(g.installed->tracks, *o.locked);
  g.club_seen = o.club_seen;
  apply_league_options(g, o);
  if (o.demos) g.recordings->demos_override = *o.demos;
  if (o.sound_devices)
    g.set_sound_devices(*o.sound_devices, o.sound_device);
  else if (o.sound_device)
    g.prefs->settings.sound_device = front::SoundDevice{*o.sound_device, *o.sound_device};
}

// The lap analysis's set-up: --compare with its lap choices, the overlay
// word, then a dropped file.
std::optional<std::string> analysis_setup(Game& g, const Options& o) {
  namespace ad = menu_modern::analysis_data;
  std::optional<ad::CompareRequest> request;
  if (o.compare)
    request = ad::CompareRequest{o.compare->first, o.compare->second,
                                 ad::LapChoice::named(o.car_a, o.lap_a),
                                 ad::LapChoice::named(o.car_b, o.lap_b)};
  if (auto r = ad::compare_from_args(g, request, o.analysis_overlay); !r) return r.error();
  g.set_screen(Screen::Analysis);
  if (o.analysis_drop) ad::on_dropped_file(g, *o.analysis_drop);
  return std::nullopt;
}

constexpr std::chrono::seconds LOAD_GIVE_UP{300};

// The load progress as the cancel lines show it: "None", or the stage and
// fraction as "Some((3, 0.5))".
std::string progress_text(std::pair<uint8_t, float> p) {
  if (p.first == 255) return "None";
  const float f = p.second;
  const bool whole = std::isfinite(f) && f == std::trunc(f);
  return fmt::format("Some(({}, {}{}))", p.first, f, whole ? ".0" : "");
}

// The attract demo's way to the screen (--idle): the idle timer armed, the
// requested screen left standing until the timer fires (or S seconds pass),
// the loading screen waited out, then the demo raced for the simulated
// seconds. Prints "idle {} s: screen {}, demo {}".
void idle_run(Game& g, kelvview::render::Gpu& gpu, const Options& o, Screen requested) {
  const front::HeldKeys none;
  const float limit = *o.idle;
  g.attract_demo->attract_armed = true;
  float stepped = 0.0f;
  while (g.screen == requested && stepped < limit) {
    g.update(SHOT_STEP, none);
    stepped += SHOT_STEP;
  }
  for (int guard = 0; guard < 100000 && g.pending_screen; ++guard) g.update(SHOT_STEP, none);
  const auto give_up = std::chrono::steady_clock::now() + LOAD_GIVE_UP;
  while (g.screen == Screen::Loading && std::chrono::steady_clock::now() < give_up) {
    g.update(SHOT_STEP, none);
    shell::front_calls::prepare_render(g, gpu);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (g.screen == Screen::Race) {
    shell::front_calls::prepare_render(g, gpu);
    const uint64_t n = kelv_data::num::sat_cast<uint64_t>(o.sim_seconds * 60.0f);
    for (uint64_t i = 0; i < n; ++i) g.update(SHOT_STEP, none);
  }
  kelv_data::say::out("idle {} s: screen {}, demo {}", limit, SCREEN_VALUE_NAMES[size_t(g.screen)],
                      g.attract_demo->attract);
  std::fflush(stdout);
}

// The saves after the race, in this order: ghost lap, demo, replay; each
// prints "wrote {}" with its path.
std::optional<std::string> race_saves(Game& g, const Options& o) {
  const auto wrote = [](const std::filesystem::path& p) {
    kelv_data::say::out("wrote {}", p.string());
    std::fflush(stdout);
  };
  if (o.save_ghost) {
    if (auto r = front::save_ghost_lap_to(g, *o.save_ghost); !r) return r.error();
    wrote(*o.save_ghost);
  }
  if (o.save_demo) {
    auto r = front::save_demo_to(g, *o.save_demo);
    if (!r) return r.error();
    if (*r) wrote(*o.save_demo);
  }
  if (o.save_replay) {
    auto r = front::save_replay_to(g, *o.save_replay);
    if (!r) return r.error();
    if (*r) wrote(*o.save_replay);
  }
  return std::nullopt;
}

// Draws the frame of the other graphics mode into the renderer's dissolve
// snapshot, which the final capture blends over the frame by `t`.
void shot_dissolve(Game& g, kelvview::render::Gpu& gpu, uint32_t w, uint32_t h, float t) {
  using kelvview::render::GraphicsMode;
  if (w > gpu.max_texture_2d || h > gpu.max_texture_2d) return;  // the capture refuses it
  auto& mode = g.prefs->settings.view.graphics_mode;
  const GraphicsMode kept = mode;
  mode = kept == GraphicsMode::Classic ? GraphicsMode::Remaster : GraphicsMode::Classic;
  shell::front_calls::prepare_render(g, gpu);
  auto snapshot = gpu.dissolve_snapshot(w, h);
  const gpu::TextureView depth = gpu.depth_target(w, h);
  auto encoder = gpu.device.create_command_encoder();
  shell::front_calls::draw(g, gpu, encoder, snapshot.view, depth, w, h);
  gpu.queue.submit(encoder.finish());
  mode = kept;
  shell::front_calls::prepare_render(g, gpu);
  gpu.shot_dissolve = std::move(snapshot);
  gpu.dissolve_progress = t;
}

// Times N captures of the frame with their read-back; prints the figures.
std::optional<std::string> bench_frame_times(Game& g, kelvview::render::Gpu& gpu, const Options& o,
                                             const front::HeldKeys& held) {
  // N may be anything the command line takes: nothing is reserved ahead.
  std::vector<double> times;
  for (uint64_t i = 0; i < o.bench; ++i) {
    if (o.bench_move && g.screen == Screen::Race) g.update(SHOT_STEP, held);
    const auto t0 = std::chrono::steady_clock::now();
    auto capture =
        gpu.capture_bench(o.width, o.height,
                          [&](gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                              const gpu::TextureView& depth, uint32_t w, uint32_t h) {
                            shell::front_calls::draw(g, gpu, encoder, target, depth, w, h);
                          });
    if (!capture) return capture.error();
    (void)gpu.read_capture(std::move(*capture));
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  const BenchFigures f = bench_figures(std::move(times));
  kelv_data::say::out("bench {} frames at {}x{}: mean {:.2f} ms, median {:.2f} ms, p95 {:.2f} ms",
                      o.bench, o.width, o.height, f.mean, f.median, f.p95);
  std::fflush(stdout);
  return std::nullopt;
}

// The race loaded on the loader thread behind the loading screen, as the
// game does; nothing or the message that ends the run.
std::optional<std::string> threaded_load(Game& g, kelvview::render::Gpu& gpu, const Options& o) {
  const front::HeldKeys none;
  g.change_screen(Screen::Loading);
  const auto began = std::chrono::steady_clock::now();
  // A load that hangs gives up after LOAD_GIVE_UP of wall time.
  const auto give_up = began + LOAD_GIVE_UP;
  const auto still_loading = [&] {
    return g.screen == Screen::Loading && std::chrono::steady_clock::now() < give_up;
  };
  // Escape on the loading screen, as the player cancels, then the load asked
  // for again.
  const auto cancel = [&] {
    g.on_key(controls::KeyCode::Escape);
    kelv_data::say::out("cancel: screen {}, load running: {}", SCREEN_VALUE_NAMES[size_t(g.screen)],
                        g.road->loader.has_value());
    std::fflush(stdout);
    g.change_screen(Screen::Loading);
  };
  if (o.cancel_load) {
    for (int guard = 0; guard < 100000 && !g.road->loader && (still_loading() || g.pending_screen);
         ++guard)
      g.update(SHOT_STEP, none);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kelv_data::say::out("cancel: at {}", progress_text(g.load_progress()));
    cancel();
  }
  if (o.cancel_upload) {
    const auto upload_begun = [&] {
      return g.road->loader && (g.road->loader->upload || g.road->loader->uploaded);
    };
    for (int guard = 0; guard < 100000 && g.pending_screen; ++guard) g.update(SHOT_STEP, none);
    while (!upload_begun() && still_loading()) {
      g.update(SHOT_STEP, none);
      shell::front_calls::prepare_render(g, gpu);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const bool uploading = g.road->loader && g.road->loader->loaded && !g.road->loader->uploaded;
    kelv_data::say::out("cancel: at {}, uploading {}", progress_text(g.load_progress()), uploading);
    cancel();
  }
  for (int guard = 0; guard < 100000 && (g.screen != Screen::Loading || g.pending_screen); ++guard)
    g.update(SHOT_STEP, none);
  while (g.screen == Screen::Loading && std::chrono::steady_clock::now() < give_up) {
    g.update(SHOT_STEP, none);
    shell::front_calls::prepare_render(g, gpu);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!g.road->race || g.screen == Screen::Loading) return std::string("the threaded load failed");
  kelv_data::say::out(
      "threaded load: {:.0f} ms until the race screen",
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
  std::fflush(stdout);
  return std::nullopt;
}

// The draw record's file named by the environment, or an empty path.
std::filesystem::path draw_record_path() {
  const char* v = std::getenv(DRAW_RECORD_ENV);
  return v && *v ? std::filesystem::path(v) : std::filesystem::path();
}

std::optional<std::string> write_text_file(const std::filesystem::path& path,
                                           std::string_view text) {
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) return fmt::format("cannot write {}", path.string());
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok) return fmt::format("cannot write {}", path.string());
  return std::nullopt;
}

// Writes the record as JSON to `path`, then draws the frame again with its
// texts left out into the picture "<path>.under.png" (what lies under each
// text, for the contrast and ink measures).
template <typename Capture>
std::optional<std::string> write_draw_record(kelvview::render::Gpu& gpu,
                                             const kelvview::ui::DrawRecord& record,
                                             const std::filesystem::path& path,
                                             const Capture& capture) {
  if (auto failed = write_text_file(path, kelvview::ui::to_json(record))) return failed;
  kelvview::ui::DrawRecorder under(true);
  std::filesystem::path picture = path;
  picture += ".under.png";
  return shell::write_capture(gpu, capture(), picture);
}

}  // namespace

// The saved leagues, the statistics file, the season's end, then the
// league in play: --league opens the league screen and continues the
// current league there (its next race, car and track), after --league-div
// has moved the player to the division's seat.
void apply_league_options(front::Game& g, const Options& o) {
  if (o.leagues) g.use_leagues_dir(*o.leagues);
  if (o.stats)
    front::clone_stats_record(g, stats::load(*o.stats),
                              uint32_t(std::min<uint64_t>(o.stats_page, 3)));
  if (o.league_name) {
    // The league screen with its name requester open: an empty entry in the
    // modern menus, the name "League" in the classic ones; then the value
    // typed into it.
    g.change_screen(Screen::League);
    for (int guard = 0; guard < 100000 && g.pending_screen; ++guard) g.update(SHOT_STEP, {});
    if (g.modern_menus()) {
      g.league_play->league_name.clear();
      g.text_entry = front::TextEntry{2, ""};
    } else {
      g.reset_league_name();
    }
    g.type_text(*o.league_name);
  }
  if (o.season_end) {
    g.kind = front::GameKind::LeagueRace;
    g.load_leagues();
    g.force_season_end(*o.season_end);
  }
  if (o.league) g.change_screen(Screen::League);
  if (o.league_div) {
    g.load_leagues();
    if (g.league_play->league_cursor < g.league_play->leagues.size()) {
      auto& places = g.league_play->leagues[g.league_play->league_cursor].places;
      constexpr size_t SEAT[4] = {1, 2, 10, 18};
      const size_t to = SEAT[std::min<uint64_t>(*o.league_div, 3)];
      const auto human =
          std::find_if(places.begin(), places.end(), [](const auto& p) { return p.human; });
      if (human != places.end() && to < places.size()) std::swap(*human, places[to]);
    }
  }
  if (o.league) g.on_key(controls::KeyCode::Enter);
}

bool view_keeps_history(const kelvview::render::RemasterView& v) {
  using kelvview::render::GraphicsMode;
  const bool remaster = v.graphics_mode == GraphicsMode::Remaster;
  return v.motion_blur || (remaster && v.post_aa == kelvview::render::PostAaKind::Taa) ||
         (remaster && v.fog && v.fog_style == kelvview::render::FogStyle::Volumetric);
}

void apply_view_options(kelvview::render::RemasterView& v, const Options& o) {
  using kelvview::render::RenderAaKind;
  if (o.no_hdr) v.hdr = false;
  if (o.motion_blur) v.motion_blur = true;
  if (o.no_fill) v.world_fill = false;
  if (o.msaa) {
    const uint32_t n = *o.msaa;
    v.render_aa = n <= 1 ? RenderAaKind::Off : RenderAaKind::Msaa;
    v.render_aa_strength = n <= 1 ? 62 : n < 4 ? 12 : n < 8 ? 37 : n < 16 ? 62 : 87;
  }
  if (o.aa_render) {
    v.render_aa = o.aa_render->kind;
    if (o.aa_render->strength) v.render_aa_strength = *o.aa_render->strength;
  }
  if (o.aa_post) {
    v.post_aa = o.aa_post->kind;
    if (o.aa_post->strength) v.post_aa_strength = *o.aa_post->strength;
  }
  if (o.tonemap) v.tonemap = *o.tonemap;
  if (o.shadows) v.real_shadows = *o.shadows == 1;
  if (o.blur) v.velocity_blur = *o.blur == 1;
  if (o.car_shading) v.car_shading = *o.car_shading;
  if (o.car_detail) v.car_detail = *o.car_detail;
  if (o.colour_grade) v.colour_grade = v.vignette = v.grain = 50;
  if (o.halos) v.smooth_halos = *o.halos == 1;
  if (o.fog) v.fog_style = *o.fog;
  if (o.sky) v.sky_hdri = *o.sky == 1;
  if (o.sky_exposure) v.sky_look.exposure = *o.sky_exposure;
  if (o.sky_yaw) v.sky_look.yaw = *o.sky_yaw;
  if (o.no_sky_ambient) v.sky_look.ambient = false;
  if (o.no_sky_sun) v.sky_look.sun = false;
  if (o.sky_ambient_tint)
    v.sky_look.ambient_tint = {*o.sky_ambient_tint, *o.sky_ambient_tint, *o.sky_ambient_tint};
  if (o.light_shadows) v.light_shadows = *o.light_shadows;
  if (o.shadow_quality) v.shadow_quality = *o.shadow_quality;
  if (o.car_lod_distance) v.car_lod_distance = std::clamp(*o.car_lod_distance, 25u, 400u);
  if (o.car_models) v.generated_cars = *o.car_models == 1;
  if (o.grass) v.grass = *o.grass;
  if (o.grass_range) v.grass_range = std::clamp(*o.grass_range, 50u, 250u);
  if (o.fog_strength) v.fog_strength = std::clamp(*o.fog_strength, 20u, 200u);
  if (o.trees) v.tree_models = *o.trees;
  if (o.water) v.water = *o.water;
  if (o.water_reflect) v.water_reflections = *o.water_reflect == 1;
  if (o.local_light) v.local_light = *o.local_light;
  if (o.texture_pack) v.texture_pack = *o.texture_pack;
  if (o.flares) v.smooth_flares = *o.flares == 1;
  if (o.signs) v.signs = *o.signs;
  if (o.hud) v.modern_hud = *o.hud == 1;
  if (o.menu_style) v.modern_menu = *o.menu_style == 1;
  if (o.rev_meter) v.rev_meter = *o.rev_meter;
  if (o.exposure) v.exposure = std::clamp(*o.exposure, 50u, 200u);
  if (o.bloom) v.bloom = std::min(*o.bloom, 100u);
  if (o.ssao) v.ssao = std::min(*o.ssao, 100u);
  if (o.view_distance) v.view_distance = *o.view_distance;
}

BenchFigures bench_figures(std::vector<double> times) {
  if (times.empty()) return {};
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  double sum = 0;
  for (double t : times) sum += t;
  // n x 95 / 100 without overflowing for any n.
  const size_t p95 = n / 100 * 95 + n % 100 * 95 / 100;
  return {sum / double(n), times[n / 2], times[std::min(p95, n - 1)]};
}

uint64_t step_count(float seconds) {
  return kelv_data::num::sat_cast<uint64_t>(seconds / SHOT_STEP);
}

uint64_t rounded_step_count(float seconds) {
  return kelv_data::num::sat_cast<uint64_t>(std::round(seconds / SHOT_STEP));
}

bool is_demo_file(const std::filesystem::path& path) {
  return kelv_data::text::lower(path.extension().string()) == ".qde";
}

// --fog-tune: the shown scene's track settings with the value's lines over
// them (the fog module's command-line rule); each message on standard
// error after "--fog-tune: ". The track is the race's, else --track's.
// Whether it was applied (given, and a scene is shown).
namespace {

bool apply_fog_tune(Game& g, const Options& o) {
  if (!o.fog_tune || !g.backdrops->shown_scene) return false;
  uint32_t track = uint32_t(std::min<uint64_t>(o.track, UINT32_MAX));
  if (g.road->race_track && *g.road->race_track < g.installed->tracks.size())
    track = g.installed->tracks[*g.road->race_track].number;
  auto [tuned, messages] =
      kelvview::scene::fog::command_line(g.installed->game_dir, track, *o.fog_tune);
  for (const std::string& m : messages) kelv_data::say::err("--fog-tune: {}", m);
  std::fflush(stderr);
  // The scene is shared read-only with the renderer's record: the shot's copy
  // carries the tuned settings.
  auto scene = std::make_shared<kelvview::scene::Scene>(*g.backdrops->shown_scene);
  scene->fog = tuned;
  g.backdrops->shown_scene = std::move(scene);
  return true;
}

}  // namespace

namespace {

bool time_ok(float s) {
  return !std::isnan(s) && s <= SHOT_MAX_SECONDS;
}

template <class Row>
bool has_number(const std::vector<Row>& rows, uint64_t number) {
  return std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.number == number; });
}

}  // namespace

std::optional<std::string> refused_shot_values(const Options& o) {
  if (!time_ok(o.sim_seconds) || o.sim_seconds < 0.0f) return std::string("bad --sim-seconds");
  if (o.idle && !time_ok(*o.idle)) return std::string("bad --idle");
  if (!time_ok(o.menu_time)) return std::string("bad --menu-time");
  if (o.leave_time && !time_ok(*o.leave_time)) return std::string("bad --leave-time");
  return std::nullopt;
}

std::optional<std::string> refused_shot_choice(const Game& g, const Options& o) {
  if (o.car_given && !has_number(g.installed->cars, o.car)) return std::string("bad --car");
  if (o.track_given && !has_number(g.installed->tracks, o.track)) return std::string("bad --track");
  return std::nullopt;
}

std::optional<std::string> run_shot(const Options& o, Screen screen,
                                    const std::filesystem::path& png) {
  if (auto refused = refused_shot_values(o)) return refused;
  // 1-2. Load and apply the options.
  Game g = Game::load(o.game_dir);
  if (auto refused = refused_shot_choice(g, o)) return refused;
  if (o.cheat)
    if (auto message = front::cheats::parse_list(g.cheats, *o.cheat)) return message;
  apply_options(g, o, screen);
  // 3. The renderer.
  auto headless = shell::open_headless(*g.ui);
  if (!headless) return headless.error();
  g.installed->adapter_name = headless->adapter_name;
  kelvview::render::Gpu& gpu = *headless->gpu;
  gpu.local_light_headless = true;
  const front::HeldKeys none;
  front::HeldKeys held;
  bool fog_tuned = false;  // --fog-tune applied to the shown scene
  if ((is_racing_screen(screen) || o.attract) && g.installed->tracks.empty())
    return std::string("the installed game has no track");
  // 4. The recordings: a ghost lap to race against, the recording switches
  // (the player accelerates all the way), a demo to race against.
  if (o.ghost) {
    auto ghost = front::ghost_of_file(g.installed->game_dir, *o.ghost);
    if (!ghost) return kelv_data::files::named(*o.ghost, ghost.error());
    g.headless->given_ghost = std::move(*ghost);
  }
  if (o.save_replay) {
    g.headless->record_replays = true;
    g.prefs->settings.record_race = true;
    g.headless->save_replay_path = *o.save_replay;
  }
  if (o.save_demo) {
    g.prefs->settings.record_race = true;
    g.headless->save_demo_path = *o.save_demo;
  }
  if (o.save_replay || o.save_demo) held.insert(controls::KeyCode::ArrowUp);
  if (o.ghost_demo) {
    auto demo = kelv_data::qde::Qde::load(*o.ghost_demo);
    if (!demo) return kelv_data::files::named(*o.ghost_demo, demo.error());
    g.road->ghost_recording = std::move(*demo);
    g.kind = front::GameKind::Ghostmode;
  }
  if (is_racing_screen(screen)) {
    // 5.1-5.2 The race, driven by the computer with --autopilot.
    g.road->autopilot = o.autopilot;
    if (o.replay && is_demo_file(*o.replay)) {
      // A classic demo is watched at once as a recording.
      auto demo = kelv_data::qde::Qde::load(*o.replay);
      if (!demo) return kelv_data::files::named(*o.replay, demo.error());
      if (auto started = g.start_recording_race(std::move(*demo)); !started) return started.error();
    } else if (o.replay) {
      // A saved replay is re-run frame by frame.
      auto replay = kelv_sim::replay::Replay::load(*o.replay);
      if (!replay) return kelv_data::files::named(*o.replay, replay.error());
      if (auto started = front::bench_scene(g, std::move(*replay)); !started)
        return started.error();
    } else if (o.threaded_load) {
      if (auto failed = threaded_load(g, gpu, o)) return failed;
    } else {
      if (o.attract) g.start_attract(o.track_given, g.prefs->settings.track);
      if (auto started = g.start_race(); !started) return started.error();
    }
    // 5.3 The replay viewer's set-up words.
    if (o.playback) {
      auto words = g.apply_playback_words(*o.playback);
      if (!words) return words.error();
      held.insert(words->keys.begin(), words->keys.end());
      if (words->pointer)
        g.set_pointer(float((*words->pointer)[0]), float((*words->pointer)[1]), o.width, o.height);
      if (words->press) g.prefs->controls.mouse_button(0, true);
    }
    if (o.place && g.road->race) {
      auto& session = g.road->race->session;
      const auto& p = *o.place;
      if (!session.race.place_car_at(session.followed, p[0], p[1], p[2], p[3]))
        return fmt::format("--place: no ground below {},{}", p[0], p[1]);
    }
    // 5.5-5.6 The race screen and the race loop.
    g.set_screen(Screen::Race);
    shell::front_calls::prepare_render(g, gpu);
    const float end = screen == Screen::Results ? 3600.0f : o.sim_seconds;
    const float dt = 1.0f / o.frame_hz;
    // The last steps before the shot are drawn as a player sees them when
    // the picture reads earlier frames, so its blur and TAA have a history.
    const float drawn_from =
        view_keeps_history(g.prefs->settings.view) ? end - float(SHOT_HISTORY_FRAMES) * dt : end;
    float t = 0.0f;
    while (t < end && g.screen == Screen::Race) {
      g.update(dt, held);
      t += dt;
      if (t < drawn_from || t >= end || g.screen != Screen::Race) continue;
      gpu.shot_time = t;
      shell::front_calls::prepare_render(g, gpu);
      // The frames before the shot already show the tuned fog (the fog
      // volume's history is made of them).
      if (!fog_tuned) fog_tuned = apply_fog_tune(g, o);
      auto frame =
          gpu.capture_shot(o.width, o.height,
                           [&](gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                               const gpu::TextureView& depth, uint32_t w, uint32_t h) {
                             shell::front_calls::draw(g, gpu, encoder, target, depth, w, h);
                           });
      if (!frame) return frame.error();
      (void)gpu.read_capture(std::move(*frame));
    }
    // 5.7 The HUD's sample messages of a sector choice.
    if (o.hud_sector && g.road->race && g.prefs->settings.hud_sector_delay != 0) {
      const bool slow = *o.hud_sector == 1;
      g.road->race->sector_message =
          front::SectorMessage{HUD_SAMPLE_S, slow ? 2u : 1u, slow ? 1234 : -214};
      g.road->race->lap_message = front::LapMessage{HUD_SAMPLE_S, 83120, false, -540};
      g.publish_hud_state();
    }
    // 5.9
    kelv_data::say::out("screen after {:.0f} s: {}", t, SCREEN_VALUE_NAMES[size_t(g.screen)]);
    std::fflush(stdout);
    // A season's end shows its league page.
    if (o.season_end && g.screen == Screen::Results) menu_modern::results::open_league_tab(g);
    // The pause menu and its tabs, reached as the player does.
    if (screen != Screen::Race && screen != Screen::Results && g.screen == Screen::Race) {
      g.on_key(controls::KeyCode::Escape);
      for (int guard = 0; guard < 8 && g.screen != screen && g.screen != Screen::Race; ++guard)
        g.switch_pause_tab(true);
      if (g.screen != screen) g.set_screen(screen);
    }
    // 5.10 What the race recorded, saved to the paths given.
    if (auto failed = race_saves(g, o)) return failed;
  } else if (screen == Screen::Analysis) {
    if (auto failed = analysis_setup(g, o)) return failed;
  } else {
    // 5. A menu screen, requested like a player's move; the menu time of
    // the tail lets its fade run.
    g.change_screen(screen);
    if (o.idle) idle_run(g, gpu, o, screen);
  }
  // 6. The common tail.
  if (o.prefetch) g.update(SHOT_STEP, none);
  if (!o.leave_time)
    for (controls::KeyCode k : o.keys) g.on_key(k);
  if (o.type) g.type_text(*o.type);
  if (o.keep_display) {
    g.prefs->display_revert.state = front::DisplayRevert::State::Open;
    g.prefs->display_revert.before = front::DisplaySettings::of(g.prefs->settings);
    g.prefs->display_revert.seconds_left = front::DisplayRevert::KEEP_SECONDS;
  }
  if (o.confirm_exit) g.on_key(controls::KeyCode::Escape);
  if (o.save_requester)
    g.keep_recorded_demo(
        *o.save_requester == "ask" ? std::nullopt : std::optional<std::string>(*o.save_requester));
  const auto menu_turns = [&](uint64_t n) {
    for (uint64_t i = 0; i < n; ++i)
      if (g.screen != Screen::Loading && g.screen != Screen::Race) g.update(SHOT_STEP, none);
  };
  menu_turns(step_count(o.menu_time));
  if (o.leave_time) {
    for (controls::KeyCode k : o.keys) g.on_key(k);
    menu_turns(rounded_step_count(*o.leave_time));
  }
  // The hold of the pause menu's RESTART and EXIT cards, as a fraction.
  if (o.pause_hold) g.menu->hold_progress = *o.pause_hold;
  gpu.shot_time = o.sim_seconds;
  shell::front_calls::prepare_render(g, gpu);
  if (!fog_tuned) apply_fog_tune(g, o);
  if (o.mode_dissolve) shot_dissolve(g, gpu, o.width, o.height, *o.mode_dissolve);
  const auto capture = [&] {
    return gpu.capture_shot_dissolve(
        o.width, o.height,
        [&](gpu::CommandEncoder& encoder, const gpu::TextureView& target,
            const gpu::TextureView& depth, uint32_t w,
            uint32_t h) { shell::front_calls::draw(g, gpu, encoder, target, depth, w, h); });
  };
  const std::filesystem::path record = draw_record_path();
  {
    std::optional<kelvview::ui::DrawRecorder> recorder;
    if (!record.empty()) recorder.emplace();
    if (auto failed = shell::write_capture(gpu, capture(), png)) return failed;
    if (recorder) {
      if (auto failed = write_draw_record(gpu, recorder->record(), record, capture)) return failed;
      std::filesystem::path model = record;
      model += ".model.json";
      if (auto failed = write_text_file(model, shot_model_json(g))) return failed;
    }
  }
  if (o.bench > 0) return bench_frame_times(g, gpu, o, held);
  return std::nullopt;
}

}  // namespace kelvrun::main
