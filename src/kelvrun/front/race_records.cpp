// What a race keeps while it runs: the ghost lap of the player's fastest lap,
// the track's lap and race records, and the viewed car's timed HUD messages
// (lap time, checkpoint split, sector) with their comparisons, handed to the
// race view's session for the HUD each frame.

#include <algorithm>
#include <climits>
#include <cstdio>

#include <fmt/format.h>

#include "kelv-audio/audio.hpp"
#include "kelv-data/say.hpp"
#include "kelv-sim/demo.hpp"
#include "kelv-sim/sheet.hpp"
#include "kelvrun/front/race_helpers.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvview/drive/session.hpp"

namespace kelvrun::front {

namespace {

using kelv_sim::session::RaceCar;

// Three steps watch the race's progress, each with its own memory in RaceInPlay of what it has
// handled, so that a lap or checkpoint is dealt with once. ghost_lap_step and track_records_step
// follow the human's car, while hud_messages_step follows the viewed car and ends by copying the
// messages and deltas still alive into the session. When the view or the clock jumps,
// switch_viewed_car brings the HUD's memory up to date without announcing anything. Marks are
// numbered four to a lap throughout: 4 * n is the line after n laps, and the three after it are
// the next lap's checkpoints.
bool glass_hud(const Settings& s) {
  return s.view.graphics_mode == kelvview::render::GraphicsMode::Remaster && s.view.modern_hud;
}

// Laps the car has completed: all of them once finished, else the laps before
// the current one.
uint32_t completed_laps(const RaceCar& rc, uint32_t race_laps) {
  // The lap number does not move on at the finish, so lap - 1 would leave out the last lap. Before
  // that, lap 3 means 2 completed, and lap 0 gives 0 instead of wrapping below zero.
  if (rc.progress.finished) return race_laps;
  return rc.progress.lap > 0 ? rc.progress.lap - 1 : 0;
}

// With several human cars the first in race order is taken.
std::optional<size_t> human_car(const kelv_sim::session::Race& r) {
  for (size_t i = 0; i < r.cars.size(); ++i)
    if (r.cars[i].human) return i;
  return std::nullopt;
}

}  // namespace

void Game::ghost_lap_step(float dt) {
  RaceInPlay& play = *road->race;
  if (!play.ghost_recorder) return;
  auto& r = play.session.race;
  const std::optional<size_t> me = human_car(r);
  if (!me) return;
  const RaceCar& rc = r.cars[*me];
  const uint32_t done = completed_laps(rc, r.laps);
  if (done > play.ghost_laps) {
    // Raised before the early returns below, so a lap without a time or slower than the ghost is
    // not taken up again on the next tick.
    play.ghost_laps = done;
    if (!rc.progress.last_lap) return;
    const uint32_t t = *rc.progress.last_lap;
    // finish runs before the times are compared, so a slower lap is closed in the recorder as
    // well.
    kelv_sim::ghost::Ghost lap = play.ghost_recorder->finish(t, dt, rc.car);
    // An equal time keeps the older ghost.
    if (play.ghost && t >= play.ghost->lap_ms) return;
    lap.lap_ms = t;
    // The number of the car chosen in the settings, or the race car's own number when that choice
    // is outside the installed list.
    const uint32_t car_number = prefs->settings.car < installed->cars.size()
                                    ? installed->cars[prefs->settings.car].number
                                    : rc.number;
    const std::string track_name =
        play.track < installed->tracks.size() ? installed->tracks[play.track].name : "";
    lap.car = car_number;
    lap.label = track_name;
    // Without a path, or when saving fails, the lap still becomes the ghost for the rest of this
    // race.
    if (const auto path = hiscore::ghost_file(prefs->keep_data, track_name, car_number)) {
      if (auto saved = lap.save(*path, car_number, track_name); !saved) {
        kelv_data::say::err("ghost: {}", saved.error());
        std::fflush(stderr);
      }
    }
    // The move empties lap, so it must come after the save; the session is then given the same
    // ghost to show.
    play.ghost = std::move(lap);
    play.session.ghost = play.ghost;
    return;
  }
  // Samples are timed from the start of the lap, not of the race, and stop once the car has
  // finished.
  if (!rc.progress.finished)
    play.ghost_recorder->record(r.clock_ms - double(rc.progress.lap_start), dt, rc.car);
}

void Game::track_records_step() {
  RaceInPlay& play = *road->race;
  auto& r = play.session.race;
  const std::optional<size_t> me = human_car(r);
  if (!me || play.play_kind != 0 || kind == GameKind::Knockout) return;
  const RaceCar& rc = r.cars[*me];
  const HiscoreMarks m = race_hiscore_marks(rc.progress);
  const auto& t = m.marks;
  // A mark not reached yet, or past the end of the list, reads as no time.
  auto at = [&](size_t i) -> std::optional<uint32_t> { return i < t.size() ? t[i] : std::nullopt; };
  bool changed = false;
  const uint32_t done = completed_laps(rc, r.laps);
  // Starts after the last lap handled, so two laps completed between calls are both looked at. Lap
  // 2 runs from mark 4 to mark 8, with its checkpoints at 5, 6 and 7.
  for (uint32_t lap = play.records_laps + 1; lap <= done; ++lap) {
    const auto start = at(4 * size_t(lap - 1)), end = at(4 * size_t(lap));
    if (!start || !end) continue;
    const uint32_t ms = *end > *start ? *end - *start : 0;
    // Only a strictly faster lap replaces the record; with no record yet, any lap with both marks
    // does.
    if (play.records.lap && !(ms < play.records.lap->lap_ms)) continue;
    hiscore::LapRecord rec;
    rec.lap_ms = ms;
    // Splits count from the lap's start and use indices 1 to 3; a checkpoint without a usable mark
    // stays empty.
    rec.splits = {};
    for (size_t k = 1; k <= 3; ++k)
      if (const auto c = at(4 * size_t(lap - 1) + k); c && *c > *start) rec.splits[k] = *c - *start;
    play.records.lap = rec;
    changed = true;
  }
  play.records_laps = std::max(play.records_laps, done);
  if (rc.progress.finished && !play.race_offered) {
    // Set before the offer, so a race time that is turned down is not offered again each tick.
    play.race_offered = true;
    if (play.records.offer_race(t, r.laps, *rc.progress.finished)) changed = true;
  }
  // A re-run race is no race of the player's: its records are shown, never kept.
  if (!changed || play.rerun) return;
  const auto dir = hiscore::hiscores_dir(prefs->keep_data);
  if (!dir) return;
  const std::string track_name =
      play.track < installed->tracks.size() ? installed->tracks[play.track].name : "";
  // A failed save is only reported; the new records stay in play for the comparisons on the HUD.
  if (auto saved = play.records.save(*dir, track_name, r.laps); !saved) {
    kelv_data::say::err("records: {}", saved.error());
    std::fflush(stderr);
  }
}

void Game::hud_messages_step(float dt) {
  RaceInPlay& play = *road->race;
  auto& r = play.session.race;
  // The followed index may lie outside the race's cars; then nothing is announced and the timers
  // do not run either.
  if (play.session.followed >= r.cars.size()) return;
  const RaceCar& rc = r.cars[play.session.followed];
  const auto& p = rc.progress;
  const bool glass = glass_hud(prefs->settings);
  const uint32_t done = completed_laps(rc, r.laps);
  const HiscoreMarks m = race_hiscore_marks(p);

  // 1. The lap just completed (also the finishing lap, whose number stays).
  bool new_lap = false;
  // At the finish the lap number does not change, so the final lap is caught by finish_timer still
  // being empty. That timer must therefore be started after this step: earlier would lose the
  // message, and leaving it empty would renew the message every call.
  if ((p.lap != play.seen_lap || (p.finished && !play.finish_timer)) && p.last_lap) {
    new_lap = true;
    LapMessage msg;
    msg.seconds =
        glass ? float(prefs->settings.hud_lap_delay) : float(prefs->settings.checkpoint_delay);
    msg.time_ms = *p.last_lap;
    // Both sides are already updated when this runs, so equality means the lap just driven is the
    // car's best.
    msg.best = p.best_lap == p.last_lap;
    // In lap 1 of an unfinished race no lap is complete, so there is no line mark to compare.
    // After three laps the mark is 4 * 3 = 12.
    if (p.lap > 1 || p.finished)
      msg.delta = hiscore::split_deltas(play.records, m.marks, 4 * size_t(done)).own_best;
    play.lap_message = msg;
    // In this look the lap message takes the place of a split or sector still showing; the other
    // look lets them run on.
    if (glass) {
      play.split_message.reset();
      play.sector_message.reset();
    }
  }
  play.seen_lap = p.lap;

  // 2. A checkpoint passed.
  if (p.last_checkpoint != play.last_checkpoint) {
    if (p.last_checkpoint) {
      const auto [c, time] = *p.last_checkpoint;
      // The index of the checkpoint's mark, with c counted from 0: the first checkpoint of lap 2
      // is 4 * 1 + 0 + 1 = 5.
      const size_t k = 4 * size_t(p.lap > 0 ? p.lap - 1 : 0) + c + 1;
      play.deltas = hiscore::split_deltas(play.records, m.marks, k);
      play.split_message = SplitMessage{uint64_t(k + 4), float(prefs->settings.checkpoint_delay),
                                        time > p.lap_start ? time - p.lap_start : 0};
      // The remainder is the checkpoint's place in the lap. The first gives 1 and no sector
      // message, the second gives 2 and so sector 1, the third gives 3 and sector 2. Nothing shows
      // without an own best to compare with.
      if ((k + 4) % 4 >= 2 && play.deltas.own_best)
        play.sector_message = SectorMessage{float(prefs->settings.hud_sector_delay),
                                            uint32_t((k + 4) % 4 - 1), *play.deltas.own_best};
    }
    // Stored even when the checkpoint has become empty, so passing the same one later counts as a
    // change.
    play.last_checkpoint = p.last_checkpoint;
  }
  // 3. A new lap's deltas replace the checkpoint's.
  if (new_lap && done != 0)
    play.deltas = hiscore::split_deltas(play.records, m.marks, 4 * size_t(done));

  // 4. The timers.
  auto tick = [dt](auto& msg) {
    if (!msg) return;
    msg->seconds -= dt;
    // The timers run after the messages are made, so a delay of zero or less removes a message
    // before it is ever published.
    if (msg->seconds <= 0.0f) msg.reset();
  };
  tick(play.lap_message);
  tick(play.split_message);
  tick(play.sector_message);
  publish_hud_state();
}

void Game::publish_hud_state() {
  RaceInPlay& play = *road->race;
  auto& s = play.session;
  // Each flash is cleared first, so one whose message has run out disappears from the session.
  s.lap_flash.reset();
  // The flag tells a delta of exactly 0 from no comparison at all, since both carry the value 0.
  if (play.lap_message)
    s.lap_flash = kelvview::drive::LapFlash{play.lap_message->time_ms, play.lap_message->best,
                                            play.lap_message->delta.has_value(),
                                            play.lap_message->delta.value_or(0)};
  s.checkpoint_flash.reset();
  if (play.split_message)
    s.checkpoint_flash = kelvview::drive::CheckpointFlash{uint32_t(play.split_message->number),
                                                          play.split_message->time_ms};
  s.sector_flash.reset();
  if (play.sector_message)
    s.sector_flash =
        kelvview::drive::SectorFlash{play.sector_message->sector, play.sector_message->delta};
  auto narrow = [](std::optional<int64_t> v) -> std::optional<int32_t> {
    if (!v) return std::nullopt;
    // Clamped so that a difference beyond 32 bits stops at the limit instead of changing sign.
    return int32_t(std::clamp<int64_t>(*v, INT32_MIN, INT32_MAX));
  };
  s.record_deltas = {narrow(play.deltas.own_best), narrow(play.deltas.lap_record),
                     narrow(play.deltas.race_record)};
}

void note_viewed_car(RaceInPlay& play) {
  const auto& cars = play.session.race.cars;
  if (play.session.followed < cars.size()) {
    const auto& p = cars[play.session.followed].progress;
    // The viewed car's present lap and checkpoint become the ones already seen, so
    // hud_messages_step reacts only to what happens from here on.
    play.last_checkpoint = p.last_checkpoint;
    play.seen_lap = p.lap;
  }
  play.lap_message.reset();
  play.split_message.reset();
  play.sector_message.reset();
}

void switch_viewed_car(RaceInPlay& play) {
  note_viewed_car(play);
  play.deltas = {};
  // An empty timer counts as a finish not yet announced, so a viewed car that has already finished
  // gets its last lap's message if the timer is still empty at the next HUD step.
  play.finish_timer.reset();
}

}  // namespace kelvrun::front
