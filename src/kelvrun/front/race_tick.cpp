// The race tick: one frame of the race screen, and the finish that hands the
// race over to the results.

#include <algorithm>
#include <cmath>

#include "kelv-audio/audio.hpp"
#include "kelv-sim/body.hpp"
#include "kelv-sim/car.hpp"
#include "kelv-sim/demo.hpp"
#include "kelv-sim/sheet.hpp"
#include "kelvrun/controls/pads.hpp"
#include "kelvrun/game/attract_demo.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvview/drive/session.hpp"

namespace kelvrun::front {

namespace {

bool done(const kelv_sim::session::RaceCar& rc) {
  return rc.progress.finished.has_value() || rc.progress.knocked_out.has_value();
}

// The car the finish waits for: the first human car, else the viewed car.
std::optional<size_t> player_car(const RaceInPlay& play) {
  const auto& cars = play.session.race.cars;
  for (size_t i = 0; i < cars.size(); ++i)
    if (cars[i].human) return i;
  return play.session.followed;
}

}  // namespace

CameraMode change_camera(CameraMode m, bool has_tv, bool transport) {
  switch (m) {
    case CameraMode::Chase:
      return CameraMode::FarChase;
    case CameraMode::FarChase:
      return CameraMode::InCar;
    case CameraMode::InCar:
      return CameraMode::Bumper;
    case CameraMode::Bumper:
      return transport && has_tv ? CameraMode::Tv : CameraMode::Chase;
    default:
      return CameraMode::Chase;
  }
}

CameraMode camera_after_keys(CameraMode m, const CameraKeys& k, bool has_tv, bool transport,
                             bool remaster) {
  if (k.camera_view && has_tv) m = CameraMode::Tv;
  if (k.cycle && m == CameraMode::Goal && has_tv) m = CameraMode::Tv;
  if (k.change) m = change_camera(m, has_tv, transport);
  if (k.in_car) m = CameraMode::InCar;
  if (k.out_car)
    m = m != CameraMode::Chase ? CameraMode::Chase
        : remaster             ? CameraMode::FarChase
                               : CameraMode::Chase;
  return m;
}

std::optional<size_t> stored_camera(CameraMode m) {
  switch (m) {
    case CameraMode::Chase:
    case CameraMode::FarChase:
    case CameraMode::InCar:
    case CameraMode::Bumper:
      return size_t(m);
    case CameraMode::Tv:
      return 4;
    default:
      return std::nullopt;
  }
}

void follow_next_car(RaceInPlay& play) {
  play.session.next_car();
  note_viewed_car(play);
}

void Game::camera_keys_step(const controls::TaskInput& in, bool transport) {
  RaceInPlay& play = *road->race;
  kelvview::drive::Session& session = play.session;
  const kelv_sim::session::Race& r = session.race;
  const CameraKeys k{in.pressed[controls::CAMERA_VIEW], in.pressed[controls::CYCLE_PLAYERS],
                     in.pressed[controls::CHANGE_CAMERA], in.pressed[controls::IN_CAR_VIEW],
                     in.pressed[controls::OUT_CAR_VIEW]};
  // The first half of the countdown's fly-by takes no camera keys.
  if (r.countdown > 6.0f && session.in_start_fly_by()) return;
  if (k.camera_view || k.change || k.in_car || k.out_car) session.fly_by = false;
  const bool remaster =
      prefs->settings.view.graphics_mode == kelvview::render::GraphicsMode::Remaster;
  const CameraMode before = session.cam_mode;
  session.cam_mode = camera_after_keys(before, k, !r.tv_keys.empty(), transport, remaster);
  if (session.cam_mode == before || transport || play.rerun || play.play_kind == 1) return;
  if (const auto start = stored_camera(session.cam_mode);
      start && *start != prefs->settings.camera_start) {
    prefs->settings.camera_start = *start;
    prefs->settings_dirty = true;
  }
}

void Game::race_tick(float dt, const HeldKeys& keys) {
  if (!road->race) return;
  RaceInPlay& play = *road->race;
  kelv_sim::session::Race& r = play.session.race;
  // The end of a watched recording: the viewer's BACK TO THE LIST, else
  // once its end message has run out.
  const bool transport = transport_mode();
  if ((transport && road->playback->leave) ||
      (!transport && play.play_kind == 1 && play.end_shown && !play.message)) {
    end_of_play();
    return;
  }

  controls::TaskInput in = prefs->controls.car_input(keys);
  if (transport) {
    // The d-pad's up and down belong to the viewer's card.
    if (prefs->controls.holds_pad_button(controls::PadButton::DPadUp) ||
        prefs->controls.holds_pad_button(controls::PadButton::DPadDown))
      for (size_t t : {controls::IN_CAR_VIEW, controls::OUT_CAR_VIEW, controls::CAMERA_VIEW})
        in.pressed[t] = false;
    // A click on the card is not a task press.
    if (pointer_on_card()) {
      const auto& binds = prefs->controls.active_layout().keys;
      for (size_t t = 0; t < binds.size(); ++t)
        if (binds[t] && binds[t]->kind == controls::Binding::Kind::MouseButton)
          in.pressed[t] = false;
    }
  }
  if (in.pressed[controls::INFO]) {
    prefs->settings.info_detail = (prefs->settings.info_detail + 1) % 4;
    save_settings();
  }
  // Escape bound to GameMenu is the key handler's.
  const auto& menu_bind = prefs->controls.active_layout().keys[controls::GAME_MENU];
  const bool menu_on_escape = menu_bind && menu_bind->kind == controls::Binding::Kind::Key &&
                              menu_bind->value == uint8_t(controls::KeyCode::Escape);
  if (in.pressed[controls::GAME_MENU] && !menu_on_escape) {
    if (pending_screen)
      pending_screen->target = Screen::Pause;
    else
      set_screen(Screen::Pause);
    return;
  }
  if (prefs->settings_dirty) {
    prefs->settings_dirty = false;
    save_settings();
  }
  const bool remaster =
      prefs->settings.view.graphics_mode == kelvview::render::GraphicsMode::Remaster;
  kelvview::drive::Session& session = play.session;
  const std::array<float, 2> stick =
      headless->free_look ? *headless->free_look : controls::right_stick(prefs->controls);
  session.rear_view = in.value[controls::REAR_VIEW] > 0.5f;
  session.free_look = prefs->settings.camera_free_look ? stick : std::array<float, 2>{0, 0};
  session.pull_in = remaster && prefs->settings.camera_pull_in;
  session.follow = remaster && prefs->settings.camera_follow != 1;
  session.follow_pair = !remaster                            ? kelvview::drive::FOLLOW_CLASSIC
                        : prefs->settings.camera_follow == 0 ? kelvview::drive::FOLLOW_LOOSE
                        : prefs->settings.camera_follow == 2 ? kelvview::drive::FOLLOW_TIGHT
                                                             : kelvview::drive::FOLLOW_NORMAL;
  if (in.pressed[controls::HORN] && !transport) menu_sounds.push_back({1, 0});
  camera_keys_step(in, transport);
  if (in.pressed[controls::REAR_MIRROR])
    prefs->settings.camera_mirror = !prefs->settings.camera_mirror;
  if (in.pressed[controls::RESPAWN] && !play.rerun && play.play_kind == 0 &&
      session.restart_timeline())
    play.pending_respawn = session.followed;
  if (in.pressed[controls::CYCLE_PLAYERS]) follow_next_car(play);
  session.smoke = prefs->settings.view.smoke;
  session.sparks = prefs->settings.view.sparks;
  session.graphics_mode = remaster;
  const bool small = cheats.on(cheats::Cheat::Pemzotra);
  r.set_car_scale(small ? kelv_tune::tune::load_f32(kelv_sim::session::PEMZOTRA_SCALE) : 1.0f,
                  small ? kelv_tune::tune::load_f32(kelv_sim::session::PEMZOTRA_FEEL) : 1.0f);
  if (road->frozen) {
    session.camera_tick(dt);
    return;
  }

  // The player's controls to the car's input.
  kelv_sim::car::CarInput input;
  if (play.play_kind == 0) {
    const bool analog = in.analog[controls::TURN_LEFT] || in.analog[controls::TURN_RIGHT];
    input.steer = analog ? in.value[controls::TURN_RIGHT] - in.value[controls::TURN_LEFT]
                         : kelv_sim::car::keyboard_steer(road->steer_state,
                                                         in.value[controls::TURN_LEFT] > 0.5f,
                                                         in.value[controls::TURN_RIGHT] > 0.5f, dt);
    input.throttle = kelv_sim::car::pedals(road->pedal_state, in.value[controls::ACCELERATE],
                                           in.value[controls::BRAKE], r.countdown <= 0.0f, dt);
    input.brake = road->pedal_state;
    input.gear_up = in.pressed[controls::GEAR_UP] ? 1 : 0;
    input.gear_down = in.pressed[controls::GEAR_DOWN] ? 1 : 0;
    input.handbrake = in.value[controls::HANDBRAKE] > 0.5f ? 1 : 0;
  }

  // A re-run race takes its input, time step and input car from the next
  // stored frame; it ends at the recordings screen when none is left.
  size_t input_car = 0;
  bool replayed = false;
  if (play.rerun) {
    auto& rr = *play.rerun;
    if (rr.next >= rr.replay.frames.size()) {
      end_of_play();
      return;
    }
    const kelv_sim::replay::ReplayFrame& f = rr.replay.frames[rr.next++];
    if (f.respawn && *f.respawn < r.cars.size()) r.respawn_car(*f.respawn);
    if (f.skip_flyby) play.session.timeline.truncate(r, play.session.fly_by);
    dt = f.dt;
    input = f.input;
    input_car = f.input_car.value_or(0);
    replayed = f.input_car.has_value();
  }

  if (play.replay_recorder) {
    kelv_sim::replay::ReplayRecorder::push_frame(*play.replay_recorder, dt, input,
                                                 play.pending_respawn, play.cut_mark);
    play.pending_respawn.reset();
    play.cut_mark = false;
  }

  const std::optional<size_t> player = player_car(play);
  const bool was_done = player && *player < r.cars.size() && done(r.cars[*player]);
  if (transport) {
    playback_frame(dt, keys);
  } else {
    play.session.advance(dt, input, input_car, replayed);
    if (play.play_kind == 1 && play.demo) demo_play_step();
    // A recording raced against runs out: the race goes on to its finish.
    if (play.ghost_demo && !play.end_shown &&
        playback::demo::ended(*play.ghost_demo, kelv_sim::demo::clock_ms(r))) {
      play.end_shown = true;
      play.message = HudMessage{"End of ghost play!"};
    }
  }
  if (play.play_kind == 0 && !play.rerun && r.countdown <= 0.0f && player &&
      *player < r.cars.size() && r.cars[*player].human && !done(r.cars[*player]))
    rumble_step(dt, *player);

  if (play.message) {
    play.message->seconds -= dt;
    if (play.message->seconds <= 0.0f) play.message.reset();
  }
  // The HUD shows the message as the race view's note.
  if (play.message)
    play.session.note = play.message->text;
  else
    play.session.note.reset();
  if (player && *player < r.cars.size()) {
    const auto& pc = r.cars[*player];
    if (!was_done && pc.progress.finished) play.session.cam_mode = CameraMode::Goal;
    // A knocked-out player watches the leader (not in the demo races).
    if (pc.progress.knocked_out && play.session.followed == *player && !demo_mode &&
        !attract_demo->attract) {
      const auto order = r.order();
      if (!order.empty()) play.session.followed = order.front();
    }
  }
  // Demo races cut between the TV cameras and the in-car view every 10 s of
  // the race clock. The cut compares the clock with the one the last frame
  // saw: the clock stands at 0 through the countdown, and a frame's time
  // step taken off it would cut again on every frame of the countdown, so
  // that no camera key could change the view until the start.
  if ((demo_mode || attract_demo->attract) && !r.tv_keys.empty() &&
      play.session.cam_mode != CameraMode::Goal) {
    const double c = r.clock_ms;
    const double a = std::floor(c / 10000.0), b = std::floor(play.demo_cut_clock / 10000.0);
    if (c >= 0.0 && a != b)
      play.session.cam_mode = std::fmod(a, 2.0) != 0.0 ? CameraMode::Tv : CameraMode::InCar;
  }
  play.demo_cut_clock = r.clock_ms;
  if (play.qde_recorder) play.qde_recorder->record(kelv_sim::demo::clock_ms(r), r);
  sample_stats(dt);
  ghost_lap_step(dt);
  track_records_step();
  hud_messages_step(dt);
  update_map_zoom(dt);
  play.session.map_span = play.map_zoom;
  kelvview::drive::Proximity::update(play.session, dt, view_aspect);
  eggs_step(dt);
  finish_step(dt);
}

// The map eggs follow the viewed car. The scroller starts at the right edge
// of the HUD canvas (480 units high); the demo race turns the track map off
// and with it the eggs.
void Game::eggs_step(float dt) {
  RaceInPlay& play = *road->race;
  auto& s = play.session;
  if (s.followed >= s.race.cars.size()) return;
  const std::string_view track = play.track < installed->tracks.size()
                                     ? std::string_view(installed->tracks[play.track].name)
                                     : std::string_view();
  const float canvas_w = 480.0f * view_aspect;
  s.eggs.tick(track, s.race.cars[s.followed].car.pos, dt, prefs->settings.hud_map,
              installed->tullinge.size(), canvas_w);
  s.egg_kind = s.eggs.state;
  if (s.eggs.state == 1) club_seen = true;
}

void Game::update_map_zoom(float dt) {
  RaceInPlay& play = *road->race;
  const auto& cars = play.session.race.cars;
  if (play.session.followed >= cars.size()) return;
  const float kmh = std::abs(cars[play.session.followed].substep_out.speed_kmh);
  const float t = std::clamp((kmh - 100.0f) / (250.0f - 100.0f), 0.0f, 1.0f);
  const float target = 250.0f + (500.0f - 250.0f) * t;
  play.map_zoom += (1.0f - std::exp(-dt / 0.5f)) * (target - play.map_zoom);
}

void Game::finish_step(float dt) {
  RaceInPlay& play = *road->race;
  if (play.play_kind == 1 || play.rerun) return;
  const std::optional<size_t> player = player_car(play);
  const auto& r = play.session.race;
  if (!player || *player >= r.cars.size() || !done(r.cars[*player])) return;
  play.finish_timer = play.finish_timer.value_or(0.0f) + dt;
  if (!(*play.finish_timer > RESULTS_AFTER_S) && !r.all_done()) return;
  if (attract_demo->attract) {
    back_to_menu(true);
    return;
  }
  road->results = classify(r, kind);
  road->lap_chart = r.lap_chart();
  save_replay();
  finish_hook();
  change_screen(Screen::Results);
}

std::vector<ClassRow> classify(const kelv_sim::session::Race& race, GameKind kind) {
  const std::vector<size_t> order = race.order();
  const bool projected = kind == GameKind::QuickRace || kind == GameKind::LeagueRace;
  const auto finals = race.final_times();
  std::vector<ClassRow> rows;
  for (size_t place = 0; place < order.size(); ++place) {
    const auto& rc = race.cars[order[place]];
    ClassRow row;
    row.car = order[place];
    row.time =
        projected ? (place < finals.size() ? finals[place] : std::nullopt) : rc.progress.finished;
    row.points = place < POINTS.size() ? POINTS[place] : 0;
    row.best_lap = rc.progress.best_lap;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace kelvrun::front
