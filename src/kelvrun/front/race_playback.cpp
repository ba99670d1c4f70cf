// The watched recording in the race tick: the replay viewer's frame in the
// modern HUD (keys, pad and pointer to viewer actions, the viewer's step or
// seek, the card's fade, the camera it asks for, the end of play), and the
// plain demo play of the other looks, which runs the race and places its
// cars from the file.

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "kelv-audio/audio.hpp"
#include "kelv-data/num.hpp"
#include "kelv-sim/demo.hpp"
#include "kelv-sim/sheet.hpp"
#include "kelvrun/controls/rumble.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/pointing.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/hud/hit_targets.hpp"
#include "kelvrun/playback/session_race.hpp"
#include "kelvrun/playback/transport_keys.hpp"

namespace kelvrun::front {

namespace {

// Two ways of showing a recording meet here, both working on the race in road->race and its demo.
// playback_frame turns keys and pointer into at most one seek target, lets the viewer in
// road->playback step or seek the race, and only then serves the camera request and resets the
// HUD's memory of the viewed car. demo_play_step has no viewer: it overwrites the cars' places
// after the race step and looks for the end of the records. apply_playback_words sets the same
// viewer state from text and hands back held keys, pointer and press for its caller to feed in.
constexpr std::string_view CAMERA_LABELS[] = {"CHASE", "FAR", "IN-CAR", "BUMPER", "GOAL", "TV"};

}  // namespace

// The mode's number is the index, so CAMERA_LABELS must keep the order of the CameraMode
// enumerators. A mode past the table reads as "CHASE".
std::string_view camera_label(CameraMode mode) {
  const auto i = size_t(mode);
  return i < std::size(CAMERA_LABELS) ? CAMERA_LABELS[i] : CAMERA_LABELS[0];
}

// The null tests come first because the later terms read through those pointers.
bool Game::transport_mode() const {
  return road->race && road->race->play_kind == 1 && road->race->demo && road->playback &&
         prefs->settings.view.graphics_mode == kelvview::render::GraphicsMode::Remaster &&
         prefs->settings.view.modern_hud;
}

// A drag counts even when the pointer has slid off every target, so the card keeps the pointer
// until the drag ends.
bool Game::pointer_on_card() const {
  return road->playback && (road->playback->hover != playback::NO_TARGET || road->playback->drag);
}

void Game::end_of_play() {
  road->race.reset();
  road->playback.reset();
  change_screen(Screen::Replays);
}

// Race, demo and viewer are dereferenced unchecked, so call this only while all three exist, as
// transport_mode tests.
void Game::playback_frame(float dt, const HeldKeys& keys) {
  RaceInPlay& play = *road->race;
  playback::Playback& pb = *road->playback;
  playback::SessionRace replayed(play.session, *play.demo);

  auto actions = playback::transport_actions(
      keys, [&](controls::PadButton b) { return prefs->controls.holds_pad_button(b); });
  std::optional<double> pointer_seek;
  if (pointing->pointer) {
    const hud::CardLayout layout{2.0f / 3.0f, pointing->pointer->canvas_w, 1.0f};
    const auto targets = hud::hit_targets(layout, pb, camera_label(play.session.cam_mode));
    pointer_seek =
        playback::pointer_target(pb, targets, {true, pointing->pointer->x, pointing->pointer->y},
                                 prefs->controls.mouse_held[0], actions);
  } else {
    // The call is made without a pointer too, with no targets and a default pointer state, so the
    // viewer still gets the mouse button and the actions.
    pointer_seek = playback::pointer_target(pb, {}, {}, prefs->controls.mouse_held[0], actions);
  }
  // Called even when the pointer already gave a target, so key actions still reach the viewer; the
  // pointer's target merely wins over the key's in the update below.
  const auto key_seek = playback::playback_keys(pb, actions, dt, replayed.clock());
  const bool sought =
      pb.update(replayed, *play.demo, play.demo_slot, dt, pointer_seek ? pointer_seek : key_seek);
  pb.ease_card(dt);
  if (pb.camera_request) {
    // A one-shot request: clearing it makes one press change the camera once. Being read after the
    // update, a request raised by this frame's input is served in the same frame.
    pb.camera_request = false;
    play.session.cam_mode =
        change_camera(play.session.cam_mode, !play.session.race.tv_keys.empty(), true);
  }
  if (sought) {
    // A seek makes the followed car's lap and checkpoint jump. Taking the new values as already
    // seen keeps hud_messages_step from announcing the jump, say from lap 2 to lap 5, as a lap
    // just driven.
    switch_viewed_car(play);
    play.session.reset_camera();
  }
  // The end of the file is announced while it shows its choice.
  if (pb.end_choice && !play.end_shown) {
    // end_shown is a latch: without it the message would be made anew each frame and its seconds
    // would not run down.
    play.end_shown = true;
    play.message = HudMessage{"End of demo play!"};
  } else if (!pb.end_choice && play.end_shown) {
    // The choice has gone again, so the latch opens for the next end and the message goes at once
    // instead of running out its time.
    play.end_shown = false;
    play.message.reset();
  }
}

void Game::demo_play_step() {
  RaceInPlay& play = *road->race;
  auto& r = play.session.race;
  // The race's own clock picks the place in the recording, so this must follow the race step that
  // advances it.
  const double clock = kelv_sim::demo::clock_ms(r);
  kelv_sim::demo::place_race(r, *play.demo, clock);
  // The race view's camera followed the cars as the race step left them; it
  // stands where the placed cars are, not a tick's travel behind them (at
  // speed the bumper and in-car eyes were inside the car).
  play.session.camera_tick(0.0f);
  const auto& recs = play.demo->records;
  // The end is strictly past the last record: with a last time of 90000 ms, a clock of 90000 still
  // plays and 90001 ends it. An empty recording ends on the first step, and testing that first
  // keeps back() off an empty list.
  if (!play.end_shown && (recs.empty() || double(recs.back().time_ms) < clock)) {
    play.end_shown = true;
    play.message = HudMessage{"End of demo play!"};
  }
}

namespace {

// The whole text must be the number. from_chars stops at the first character it cannot use, so
// "1.5x" fails the end test; "-2" is accepted, while "+2" and empty text are not.
std::optional<double> number(std::string_view v) {
  double out = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return out;
}

// Digits only: a minus sign is refused for an unsigned type, and a value above 4294967295 comes
// back as an error, not wrapped.
std::optional<uint32_t> whole(std::string_view v) {
  uint32_t out = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  if (ec != std::errc() || end != v.data() + v.size() || v.empty()) return std::nullopt;
  return out;
}

// The card's two eased values put at their targets at once.
void settle_card(playback::Playback& pb) {
  const bool shown =
      pb.card_timer > 0.0f || pb.scrub != 0 || !pb.playing || pb.end_choice || pb.drag;
  // This skips the easing that ease_card does over several frames, so a single frame drawn next
  // already has the final look.
  pb.card_alpha = shown ? 1.0f : 0.0f;
  pb.unfold = pb.telemetry ? 1.0f : 0.0f;
}

}  // namespace

// Words act in the order they are read, so when one is refused those before it have already
// changed the viewer. Only the camera waits until the whole text is accepted.
std::expected<Game::PlaybackWords, std::string> Game::apply_playback_words(std::string_view text) {
  if (!road->race) return std::unexpected(std::string("--playback: no race"));
  if (road->race->play_kind != 1 || !road->race->demo || !road->playback)
    return std::unexpected(std::string("--playback: not demo play"));
  RaceInPlay& play = *road->race;
  playback::Playback& pb = *road->playback;
  playback::SessionRace replayed(play.session, *play.demo);
  PlaybackWords out;
  std::optional<CameraMode> cam;
  bool sought = false;
  size_t start = 0;
  // The bound is inclusive so that the text after the last comma is read too. For "tele,idle"
  // start goes 0, 5, 10 and stops past size 9. Empty text or a trailing comma yields an empty
  // word, which the last branch refuses.
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view word = text.substr(start, comma - start);
    start = comma + 1;
    const size_t eq = word.find('=');
    // Without '=' eq is npos and key is the whole word, so the branches that need a value also
    // test eq; a bare "at" is refused.
    const std::string_view key = word.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : word.substr(eq + 1);
    auto not_number = [&] { return std::unexpected(fmt::format("--playback {}: a number", word)); };
    if (key == "at" && eq != std::string_view::npos) {
      const auto s = number(value);
      if (!s) return not_number();
      pb.build_trace(*play.demo, play.demo_slot);
      // The value is in seconds counted from GO_MS: at=10 seeks to 10000 + GO_MS milliseconds.
      pb.seek(replayed, *s * 1000.0 + playback::GO_MS);
      sought = true;
    } else if (word == "paused") {
      pb.playing = false;
    } else if (key == "rate" && eq != std::string_view::npos) {
      const auto r = number(value);
      if (!r) return not_number();
      const auto it = std::ranges::find_if(playback::RATES,
                                           [&](double x) { return std::abs(x - *r) <= 0.001; });
      if (it == std::end(playback::RATES))
        return std::unexpected(std::string("--playback rate: 0.25 0.5 1 2 4"));
      // The viewer keeps the rate's index in RATES, not the rate itself.
      pb.speed = uint32_t(it - std::begin(playback::RATES));
    } else if (word == "tele") {
      pb.telemetry = true;
      pb.build_trace(*play.demo, play.demo_slot);
      settle_card(pb);
    } else if (word == "idle") {
      // Order matters: after "paused" the card stays up, because a stopped viewer counts as shown,
      // while "idle" given first puts its alpha to 0.
      pb.card_timer = 0.0f;
      settle_card(pb);
    } else if (word == "ended") {
      pb.seek(replayed, pb.length);
      sought = true;
    } else if (key == "cam" && eq != std::string_view::npos) {
      constexpr std::string_view NAMES[] = {"chase", "far", "incar", "bumper", "goal", "tv"};
      const auto it = std::ranges::find(NAMES, value);
      if (it == std::end(NAMES))
        return std::unexpected(std::string("--playback cam: chase far incar bumper tv"));
      // The position in NAMES becomes the mode, so the names must follow the enumerators' order.
      // It is held back until the loop ends, and the last cam word wins.
      cam = CameraMode(it - std::begin(NAMES));
    } else if (key == "hold" && eq != std::string_view::npos) {
      const auto d = number(value);
      if (!d) return not_number();
      // Only the sign counts: -0.5 holds the left arrow, and 0 or more the right.
      out.keys.push_back(*d < 0 ? controls::KeyCode::ArrowLeft : controls::KeyCode::ArrowRight);
    } else if (key == "ptr" && eq != std::string_view::npos) {
      const size_t colon = value.find(':');
      const auto x = whole(value.substr(0, colon));
      // Both halves are needed: "640:360" gives {640, 360}, while "640" has no colon and is
      // refused.
      const auto y =
          colon == std::string_view::npos ? std::nullopt : whole(value.substr(colon + 1));
      if (!x || !y) return std::unexpected(std::string("--playback ptr=X:Y: window px"));
      out.pointer = std::array<uint32_t, 2>{*x, *y};
    } else if (word == "press") {
      out.press = true;
    } else {
      return std::unexpected(fmt::format(
          "--playback {}: at=S paused rate=R tele idle ended cam=NAME hold=-1|1 ptr=X:Y press",
          word));
    }
  }
  // Done once after all words, so several seeks leave the HUD state matched to the final position.
  if (sought) switch_viewed_car(play);
  if (cam) play.session.cam_mode = *cam;
  return out;
}

// The index must be a car of the race; it is not checked here.
void Game::rumble_step(float dt, size_t car) {
  const auto& r = road->race->session.race;
  const auto& c = r.cars[car].car;
  controls::RumbleInput in;
  for (size_t w = 0; w < 4; ++w) {
    const auto& m = c.wheel_ground[w];
    // A wheel off the ground, without a material or with an index outside the table keeps the
    // defaults of RumbleInput.
    if (!m || !c.wheel_down[w] || *m >= r.world.materials.size()) continue;
    const auto& mat = r.world.materials[*m];
    in.contact[w] = true;
    in.roughness[w] = mat.bumpy;
    in.kerb[w] = kelv_data::num::eq_ignore_ascii_case(mat.name, "kerbing");
  }
  in.speed = kelv_sim::vec::length(c.vel);
  // With no steps counted the car's stored impact speed is withheld, and the hit is passed as 0.
  in.hit_speed = r.steps > 0 ? c.impact_speed : 0.0f;
  in.wheelspin = c.wheelspin;
  in.locked = c.locked;
  // rumble_state lives in road and carries over between calls, so dt must be the time since the
  // last one.
  const auto [low, high] = road->rumble_state.update(dt, in, prefs->vibration);
  rumble = {low, high};
}

}  // namespace kelvrun::front
