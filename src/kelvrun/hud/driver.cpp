/*
 * Takes a snapshot of the race each frame and paints the HUD from it. gather copies settings, race
 * state and map data into a Frame; draw_frame then works from that Frame alone and picks the glass
 * or the classic look by whether the batch has a field atlas. Drawing order is layering order. In
 * the glass look each group is drawn between a mark and a place call, which fits the vertices
 * added since the mark, so nothing else may be drawn in between. draw runs both steps and lays the
 * replay card on top.
 */
#include "kelvrun/hud/driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelv-sim/cheats.hpp"
#include "kelv-sim/demo.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/ghost_dots.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/hud/classic.hpp"
#include "kelvrun/hud/eggs.hpp"
#include "kelvrun/hud/glass_groups.hpp"
#include "kelvrun/hud/glass_plates.hpp"
#include "kelvrun/hud/mode_row.hpp"
#include "kelvrun/hud/overlay.hpp"

namespace kelvrun::hud {

using kelvview::ui::Batch;
using kelvview::ui::Colour;

namespace {

// Ends the process at once without running destructors or exit handlers, so stderr is flushed by
// hand first.
[[noreturn]] void broken(std::string_view what) {
  kelv_data::say::err("hud: {}", what);
  std::fflush(stderr);
  std::_Exit(101);
}

Colour rgb(const std::array<uint8_t, 3>& c) {
  return {float(c[0]) / 255, float(c[1]) / 255, float(c[2]) / 255, 1};
}

}  // namespace

// Checks the track index itself and reports no track shape when it is out of range, so it can be
// called without the checks gather makes.
FitRace fit_race(const front::Game& game, const kelvview::drive::Session& view) {
  return {view.race.cars.size(), game.kind == front::GameKind::TimeAttack,
          view.track < game.installed->tracks.size() &&
              game.installed->tracks[view.track].shape.has_value()};
}

// Both indices are checked up front because the rest of the function uses them unchecked. A bad
// one ends the program with a message.
Frame gather(const front::Game& game, const kelvview::drive::Session& view, bool paused, float px) {
  const auto& race = view.race;
  if (view.followed >= race.cars.size())
    broken(fmt::format("followed car {} of {}", view.followed, race.cars.size()));
  if (view.track >= game.installed->tracks.size())
    broken(fmt::format("track entry {} of {}", view.track, game.installed->tracks.size()));
  const auto& s = game.prefs->settings;
  const auto& me = race.cars[view.followed];
  const auto& p = me.progress;

  Frame f;
  f.toggles = resolve_toggles(s);
  f.info_detail = s.info_detail;
  f.checkpoint_info = s.checkpoint_info;
  f.checkpoint_delay = s.checkpoint_delay;
  f.race = fit_race(game, view);
  f.split_rows = split_rows(s, f.race);
  f.paused = paused;
  f.px = px;
  f.hud_clock = float(game.clock);
  f.rev_look = s.view.rev_meter;

  f.player = view.followed;
  f.speed = speed_kmh(me.substep_out.speed_kmh);
  f.gear = me.car.gear == 0 ? std::string("R") : fmt::format("{}", me.car.gear);
  f.rev = rev_fraction(me.car.rpm, me.car.params.min_rpm, me.car.params.max_rpm);
  f.race_ms = race_ms(race.clock_ms);
  f.finished = p.finished.has_value();
  // At the finish the total freezes at the finishing time, while race_ms itself keeps following
  // the clock.
  f.total = p.finished.value_or(f.race_ms);
  // After the finish the last lap stays on show. Before it the lap time is the race time less the
  // lap's start, 65000 - 60000 = 5000, held at 0 while the start is not yet passed because the
  // values are unsigned.
  f.lap_time =
      f.finished ? p.last_lap.value_or(0) : (f.race_ms > p.lap_start ? f.race_ms - p.lap_start : 0);
  f.best = p.best_lap;
  f.last_lap = p.last_lap;
  f.lap = p.lap;
  f.laps = race.laps;
  const auto order = race.order();
  const auto at = std::ranges::find(order, view.followed);
  f.position = at == order.end() ? 1 : uint32_t(at - order.begin()) + 1;
  // Counts the cars still in the race. The eliminated flag is raised by any human car that is out,
  // whereas f.out below concerns only the followed car.
  f.cars_racing = 0;
  for (const auto& c : race.cars) {
    if (!c.progress.knocked_out) ++f.cars_racing;
    if (c.human && c.progress.knocked_out) f.eliminated = true;
  }
  f.out = p.knocked_out.has_value();
  // PB: the best lap holds the track's lap record. The Game's records of the
  // race this view shows take the player's laps as they are driven, so a lap
  // that beat the record now equals it; a view of another race has no record
  // to beat.
  const bool own_race = game.road->race && &game.road->race->session == &view;
  // The conditional yields a temporary optional, which the reference keeps alive to the end of the
  // function.
  const auto& record = own_race ? game.road->race->records.lap : std::nullopt;
  f.pb = f.best.has_value() && (!record || *f.best <= record->lap_ms);
  f.wrong_way = p.wrong_way;
  f.counting = race.countdown > 0;
  f.digit = race.countdown_digit();

  // The race view's own recorder, or the demo or replay recorder the Game
  // keeps for the race this view shows (a race entered with RecordRace on).
  const bool game_records =
      own_race && (game.road->race->qde_recorder || game.road->race->replay_recorder);
  f.recording = view.recorder.has_value() || game_records;
  f.demo = view.playback;
  // Playback hides the ghost badge even when ghosts are present.
  f.ghost = view.ghosts.has_value() && !view.no_ghost_badge && !view.playback;
  f.note = view.note;
  f.lap_flash = view.lap_flash;
  f.checkpoint_flash = view.checkpoint_flash;
  f.deltas = view.record_deltas;
  for (const auto& c : race.cars)
    f.labels.push_back({c.profile.name, rgb(c.profile.player_colour)});
  if (f.checkpoint_flash) {
    const size_t n = f.checkpoint_flash->number;
    // One entry per car, in car order. A car that has no split for this checkpoint yet gets an
    // empty entry, so indices still match the cars.
    std::vector<std::optional<uint32_t>> splits;
    for (const auto& c : race.cars)
      splits.push_back(n < c.progress.splits.size() ? c.progress.splits[n] : std::nullopt);
    f.standings = standings(splits, view.followed, s.checkpoint_info == LEVEL_SELECTIVE);
  }
  f.name_plates = s.name_plates;
  const auto warp = kelvview::drive::view_warp(view);
  f.club = warp.look == kelvview::render::NAME_LOOK_CLUB;
  f.club_phase = warp.phase;
  f.fov_x = s.view.fov_x;
  f.camera = {.eye = view.camera.eye,
              .yaw = view.camera.yaw,
              .pitch = view.camera.pitch,
              .zoom = view.camera.zoom,
              .far_scale = view.camera.far_scale};
  for (size_t j = 0; j < race.cars.size(); ++j) {
    if (j == view.followed || race.cars[j].progress.knocked_out) continue;
    // Raised by 1.8 x the car's size (1 at full size), z negated to scene space.
    const auto pos = race.car_view(j).pos;
    const float raise = PLATE_RAISE * race.cars[j].car.params.size;
    f.plate_points.push_back({j, {pos.x, pos.y + raise, -pos.z}});
  }
  f.sector_flash = view.sector_flash;
  // Turns the race order, which lists cars by place, into places by car. Order {2, 0, 1} becomes
  // places {2, 3, 1}, and a car missing from the order keeps 0.
  f.places.assign(race.cars.size(), 0);
  for (size_t k = 0; k < order.size(); ++k)
    if (order[k] < f.places.size()) f.places[order[k]] = uint32_t(k + 1);
  for (const auto& c : race.cars) f.row_cars.push_back({c.profile.name, c.profile.player_colour});
  if (f.toggles.map) {
    const auto& entry = game.installed->tracks[view.track];
    // With the marker names set, only human cars take the marker sprite.
    const bool ninja = kelv_sim::cheats::is_ninja_marker(s.player_name, s.team_name);
    std::vector<bool> marker;
    for (const auto& c : race.cars) marker.push_back(ninja && c.human);
    const auto* demo =
        own_race && game.road->race->ghost_demo ? &*game.road->race->ghost_demo : nullptr;
    const auto ghosts = front::ghost_dots(view, demo);
    std::vector<std::array<float, 3>> m_positions;
    classic::Minimap m;
    m.track = entry.number;
    m.info = entry.map_info;
    m.offset = entry.map_fix;
    std::vector<bool> out;
    // Positions are stored twice because the classic map is moved into the frame before the glass
    // map's dots are made from the second copy.
    for (size_t j = 0; j < race.cars.size(); ++j) {
      const auto pos = race.car_view(j).pos;
      m.positions.push_back({pos.x, pos.y, pos.z});
      m_positions.push_back({pos.x, pos.y, pos.z});
      // Relies on the labels having been filled above with one entry per car.
      m.colours.push_back(f.labels[j].colour);
      out.push_back(race.cars[j].progress.knocked_out.has_value());
    }
    m.cars = classic::map_cars(order, out, view.followed, s.road_map == LEVEL_SELECTIVE);
    m.player = view.followed;
    m.numbers = f.toggles.map_numbers;
    m.marker = marker;
    m.ghosts = ghosts;
    f.minimap = std::move(m);

    // The glass map needs the track's outline, so a track without a shape gets only the classic
    // map.
    if (entry.shape) {
      Frame::GlassMap g;
      // Points into the installed track list instead of copying the outline, so the frame must not
      // outlive that list.
      g.track = &*entry.shape;
      g.info = entry.map_info;
      const auto me_pose = race.car_view(view.followed);
      g.view.player = {me_pose.pos.x, me_pose.pos.y, me_pose.pos.z};
      g.view.span = view.map_span;
      if (f.toggles.map_mode == 1) {
        g.view.close = true;
        if (f.toggles.map_rotate) {
          const auto fw = me_pose.rot.axis[2];
          const float a = (entry.map_info[3] + 90) * 0.017453292f;
          // The same turn as in classic::map_point, applied to the car's forward axis, so u and v
          // give its direction on the map picture.
          const float u = fw.z * std::cos(a) + fw.x * std::sin(a);
          const float v = fw.x * std::cos(a) - fw.z * std::sin(a);
          // Measures the heading from picture up. With v growing downwards, a car driving up the
          // picture has u = 0 and v = -1, atan2 gives -90 degrees and the heading comes out 0.
          g.view.heading = -1.5707964f - std::atan2(v, u);
        }
      }
      g.dots = map_dots(f.places, m_positions, out, marker, f.row_cars, view.followed,
                        s.road_map == LEVEL_SELECTIVE, f.toggles.map_numbers, ghosts);
      f.glass_map = std::move(g);
    }
  }

  // Gaps need an opponent and a race against cars, so time attack and single-car races leave the
  // rows empty.
  if (f.toggles.live_gaps && s.checkpoint_info != LEVEL_NONE && s.info_detail != INFO_NONE &&
      !f.race.time_attack && race.cars.size() >= 2) {
    std::vector<bool> out_flags;
    for (const auto& c : race.cars) out_flags.push_back(c.progress.knocked_out.has_value());
    f.live_rows = live_gap_rows(
        order, view.followed, f.row_cars, out_flags,
        [&](size_t i, size_t j) { return race.gap_between(i, j); },
        s.checkpoint_info == LEVEL_SELECTIVE);
  }
  // The camera is stored with the arrows so that draw_arrows can project them later without the
  // session.
  if (f.toggles.proximity) {
    f.arrows = proximity_arrows(view);
    f.arrow_camera = {view.camera.eye, view.camera.yaw, view.camera.pitch};
  }
  f.egg_kind = view.egg_kind;
  f.eggs = view.eggs;
  f.scroller = game.installed->tullinge;
  // The tribute egg belongs to the line-drawn look of the Tron name cheat.
  if (race.name_cheat == kelv_sim::cheats::NameCheat::Tron)
    f.tribute_t = tribute_time(race.countdown, float(f.race_ms) / 1000);
  return f;
}

// Applies the same choice of cars as classic::map_cars but keeps them in car order, flagging the
// player instead of moving it last. The shorter lists may lack entries: a missing place counts as
// 1, and a missing colour or marker stays at its default.
std::vector<glass::MapDot> map_dots(std::span<const uint32_t> places,
                                    std::span<const std::array<float, 3>> positions,
                                    const std::vector<bool>& out, const std::vector<bool>& marker,
                                    std::span<const RowCar> cars, size_t player, bool selective,
                                    bool numbers, std::span<const std::array<float, 3>> ghosts) {
  const auto place_of = [&](size_t j) -> uint32_t {
    return j < places.size() && places[j] > 0 ? places[j] : 1;
  };
  const uint32_t mine = place_of(player);
  std::vector<glass::MapDot> dots;
  for (size_t j = 0; j < positions.size(); ++j) {
    if (j < out.size() && out[j]) continue;
    const uint32_t p = place_of(j);
    if (selective && (p > mine ? p - mine : mine - p) > 1) continue;
    glass::MapDot d;
    // The player's own dot carries no number even when numbers are on.
    if (numbers && j != player) d.place = p;
    d.position = positions[j];
    d.me = j == player;
    d.marker = j < marker.size() && marker[j];
    if (j < cars.size()) d.colour = cars[j].colour;
    dots.push_back(d);
  }
  for (const auto& g : ghosts) {
    glass::MapDot d;
    d.position = g;
    d.ghost = true;
    // The classic ghost tint in bytes: 0.75 and 0.9 of 255 are about 191 and 230.
    d.colour = {191, 230, 255};
    dots.push_back(d);
  }
  return dots;
}

// Decides what the glass look announces this frame: a list of message rows and at most one splits
// block. The order of the pushes is the order in which rows are handed on, so moving one changes
// the list.
GlassNews glass_news(const Frame& f) {
  using glass::HudMessage;
  using glass::SplitsBlock;
  GlassNews n;
  // The note and the elimination come before the detail check, so they show even with race
  // information switched off.
  if (f.note) push_row(n.messages, {HudMessage::Note{note_message(*f.note)}});
  if (f.eliminated) push_row(n.messages, {HudMessage::Eliminated{}});
  if (f.info_detail == INFO_NONE) return n;
  const bool checkpoints = f.checkpoint_info != LEVEL_NONE && f.checkpoint_delay > 0;
  // live_active says the live gaps have taken over the splits block, live_showing that they have
  // something to show now. The first alone already holds back checkpoint blocks, so none appears
  // during the count or after the finish either.
  const bool live_active = f.toggles.live_gaps && f.checkpoint_info != LEVEL_NONE &&
                           !f.race.time_attack && f.race.cars >= 2;
  const bool live_showing = live_active && !f.counting && !f.finished && !f.out;
  // Shown for the first two seconds of the last lap, lap times 0 to 1999, and not in races of a
  // single lap.
  if (!f.finished && f.laps >= 2 && f.lap >= f.laps && !f.counting && f.lap_time <= 1999)
    push_row(n.messages, {HudMessage::FinalLap{}});
  if (f.finished)
    push_row(n.messages,
             {HudMessage::Finished{f.position, uint32_t(std::min<size_t>(f.race.cars, UINT32_MAX)),
                                   f.last_lap.value_or(0), f.total}});
  const Deltas deltas{f.deltas.last_lap, f.deltas.lap_record, f.deltas.race_record};
  if (f.lap_flash && f.toggles.lap_delay > 0) {
    const auto& lf = *f.lap_flash;
    // The personal best mark needs both a best lap in this flash and a best that holds the record.
    HudMessage::Lap lap{lf.best, lf.best && f.pb, lf.time_ms, std::nullopt};
    if (lf.has_delta && f.toggles.sector_delay > 0) lap.delta = lf.delta;
    push_row(n.messages, {lap});
    if (f.race.time_attack && checkpoints) {
      // The lap counter has already moved on when a lap flashes, so counter 3 means lap 2 was just
      // completed. At the finish the race's lap count is used instead, and counter 0 is kept from
      // wrapping.
      const uint32_t number = f.finished ? f.laps : (f.lap > 0 ? f.lap - 1 : 0);
      n.block = SplitsBlock{fmt::format("LAP {} \u00b7 {}", number, format_lap_time(lf.time_ms)),
                            record_caption(deltas), false};
    }
  } else if (f.checkpoint_flash && checkpoints && !live_active) {
    // Reached only without a lap caption in the way. The number is printed modulo 4, so 5 reads as
    // 1.
    const auto& cf = *f.checkpoint_flash;
    if (f.race.time_attack)
      n.block = SplitsBlock{
          fmt::format("CHECKPOINT {} \u00b7 {}", cf.number & 3, format_lap_time(cf.split_ms)),
          record_caption(deltas), false};
    else
      n.block = SplitsBlock{fmt::format("CHECKPOINT {}", cf.number & 3),
                            checkpoint_rows(f.standings, f.player, f.row_cars, cf.split_ms), false};
  }
  if (!f.finished && f.sector_flash)
    push_row(n.messages, {HudMessage::Sector{f.sector_flash->sector, f.sector_flash->delta}});
  // Live gaps take the block only if nothing above has filled it, so a time attack or lap block is
  // never overwritten.
  if (live_showing && !n.block) n.block = SplitsBlock{"LIVE GAP", f.live_rows, true};
  return n;
}

// Starts at POP_FROM times COUNT_PX and eases down by 0.3 of COUNT_PX over POP_TIME, fast at
// first: halfway through, 1 - 0.25 = 0.75 of the drop is done. Later times hold the final size.
float count_size(float t) {
  const float u = std::clamp(t / POP_TIME, 0.0f, 1.0f);
  return COUNT_PX * (POP_FROM - 0.3f * (1 - (1 - u) * (1 - u)));
}

void record_flash(const kelvview::drive::RecordDeltas& deltas, Batch& batch, float x, float y) {
  const std::optional<int32_t> entries[3] = {deltas.last_lap, deltas.lap_record,
                                             deltas.race_record};
  static constexpr std::string_view CAPTIONS[3] = {"Lap", "Lap Ever", "Race Ever"};
  static constexpr Colour COLOURS[3] = {
      {1, 1, 1, 1}, {0.667f, 0.667f, 0, 1}, {0.667f, 0.667f, 0, 1}};
  for (size_t i = 0; i < 3; ++i) {
    if (!entries[i]) continue;
    const std::string line = fmt::format("{} {}", CAPTIONS[i], classic_gap(*entries[i]));
    batch.classic_hud_text(line, x - batch.classic_hud_text_width(line, 1) / 2, y, 1, COLOURS[i]);
    y += 13;
  }
}

// The list is anchored at its bottom and grows upwards: three rows stand at 431, 444 and 457. A
// row whose car has no label is drawn with the default label instead of reading past the end.
void label_rows(const std::vector<Standing>& rows, const std::vector<CarLabel>& labels,
                Batch& batch) {
  const float n = float(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const float y = 470 - 13 * n + 13 * float(i);
    const CarLabel label = rows[i].car < labels.size() ? labels[rows[i].car] : CarLabel{};
    batch.classic_hud_text(classic_gap(rows[i].delta), 10, y, 1, label.colour);
    batch.classic_hud_text(label.name, 104, y, 1, label.colour);
  }
}

void classic_plates(const std::vector<PlateAnchor>& anchors, const std::vector<CarLabel>& labels,
                    float alpha, Batch& batch) {
  const float w = batch.canvas.w, h = batch.canvas.h;
  for (const auto& a : anchors) {
    if (a.car >= labels.size()) continue;
    const auto& label = labels[a.car];
    const float tw = batch.classic_hud_text_width(label.name, 0.75f);
    // The margin of a full text width at the sides lets a name slide out of view instead of
    // vanishing while part of it is still visible.
    if (a.x < -tw || a.x > w + tw || a.y < 0 || a.y >= h) continue;
    // The label's own alpha is replaced, so one value dims all plates alike.
    const Colour c{label.colour[0], label.colour[1], label.colour[2], alpha};
    batch.classic_hud_text(label.name, a.x - tw / 2, a.y - 10, 0.75f, c);
  }
}

namespace {

void classic_messages(const Frame& f, Batch& batch) {
  const float w = batch.canvas.w;
  // Blinks by the parity of fifths of a clock unit: 1.3 gives 6 and shows the sign, 1.5 gives 7
  // and hides it.
  if (f.wrong_way && (f.info_detail == INFO_ALL || f.info_detail == INFO_CUSTOM) && !f.finished &&
      kelv_data::num::sat_cast<int64_t>(std::floor(f.hud_clock * 5)) % 2 == 0)
    batch.image_sdf_plain("h:tww00", w / 2 - batch.image_size("h:tww00")[0] / 2, 160);
  if (f.eliminated) {
    const float tw = batch.classic_hud_text_width("ELIMINATED", 1.6f);
    batch.classic_hud_text("ELIMINATED", w / 2 - tw / 2, 96, 1.6f, {1, 0.45f, 0.05f, 1});
  }
  float x = 8;
  const std::pair<bool, std::string_view> icons[3] = {
      {f.demo, "h:cam00"}, {f.ghost, "h:ghost00"}, {f.recording, "h:r00"}};
  // Each icon that is on pushes the next one right by its width plus 4, so icons that are off
  // leave no hole.
  for (const auto& [on, key] : icons)
    if (on) x += batch.image_sdf_plain(key, x, 92) + 4;
  if (f.note) {
    const float tw = batch.classic_hud_text_width(*f.note, 0.9f);
    batch.classic_hud_text(*f.note, w / 2 - tw / 2, 24, 0.9f, {1, 1, 1, 1});
  }
  // What stands above this line is drawn at every detail level or has its own check; the times
  // below need race information on.
  if (f.info_detail == INFO_NONE) return;
  const bool checkpoints = f.checkpoint_info != LEVEL_NONE && f.checkpoint_delay > 0;
  if (f.finished) {
    static constexpr std::string_view LAST[] = {"h:last", "h:lap", "h:time"};
    static constexpr std::string_view RACE[] = {"h:race", "h:time"};
    classic::captions_centred(batch, LAST, w / 2, 8);
    classic::digits_centred(batch, classic_clock(f.last_lap.value_or(0)), w / 2, 26);
    classic::captions_centred(batch, RACE, w / 2, 41);
    classic::digits_centred(batch, classic_clock(f.total), w / 2, 59);
  }
  if (f.lap_flash && checkpoints) {
    const std::string_view keys[] = {f.lap_flash->best ? "h:best" : "h:last", "h:lap", "h:time"};
    classic::captions_centred(batch, keys, w / 2, 8);
    classic::digits_centred(batch, classic_clock(f.lap_flash->time_ms), w / 2, 26);
    // Time attack compares with the player's own records, while a race lists the other cars at
    // checkpoints instead.
    if (f.race.time_attack) record_flash(f.deltas, batch, w / 2, 48);
  } else if (f.checkpoint_flash && checkpoints) {
    classic::digits_centred(batch, classic_clock(f.checkpoint_flash->split_ms), w / 2, 12);
    if (f.race.time_attack)
      record_flash(f.deltas, batch, w / 2, 34);
    else
      label_rows(f.standings, f.labels, batch);
  }
}

void glass_countdown(const Frame& f, const HudFit& fit, Batch& batch) {
  std::string key;
  float t = 0, alpha = 1;
  // While counting, the time the digit has been shown drives the pop. GO lasts the first second of
  // the race and fades as it runs: at 250 ms t is 0.25 and alpha 0.75.
  if (f.counting && f.digit) {
    key = fmt::format("cd:{}", f.digit->digit);
    t = f.digit->shown;
  } else if (!f.counting && f.race_ms < 1000) {
    key = "cd:0";
    t = float(f.race_ms) / 1000;
    alpha = 1 - t;
  } else {
    return;
  }
  // The picture is centred on COUNT_Y and on the canvas, so it shrinks evenly about one point.
  const float size = fit.scale * count_size(t);
  batch.image_filtered(key, batch.canvas.w / 2 - size / 2, COUNT_Y - size / 2, size, size,
                       {1, 1, 1, alpha});
}

}  // namespace

namespace {

// Room for the glass frame's vertices and indices, so neither list is
// regrown (and copied) while the frame is built: one regrowth of a busy frame
// copies more than the rest of the frame writes. Counts per element at the
// shapes' segment counts, measured with a little to spare.
void reserve_glass(const Frame& f, Batch& batch) {
  size_t v = 4500, i = 19000;  // cluster and stack
  if (f.toggles.map && f.glass_map) {
    const size_t outline = f.glass_map->track->outline.size(), dots = f.glass_map->dots.size();
    // An outline of 100 points with 8 dots adds 14000 + 6000 + 10400 = 30400 vertices. The figures
    // are estimates of room, so being off costs a regrowth or some memory and not a wrong picture.
    v += 14000 + 60 * outline + 1300 * dots;
    i += 52000 + 250 * outline + 5000 * dots;
  }
  if (f.name_plates != 0) {
    v += 1700 * f.plate_points.size();
    i += 7600 * f.plate_points.size();
  }
  v += 1200 * f.arrows.size();
  i += 5200 * f.arrows.size();
  v += 9500;  // countdown, mode row, messages, splits block
  i += 41000;
  batch.reserve_more(v, i);
}

// The least and greatest x of the visible vertices drawn since a mark; an
// empty range (least above greatest) when there are none.
std::pair<float, float> x_extent(const Batch& batch, Mark since) {
  float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
  for (size_t i = since.vertices; i < batch.vertices.size(); ++i) {
    const auto& v = batch.vertices[i];
    // A vertex with alpha 0 shows nothing and must not widen the measured range.
    if (!(v.color[3] > 0)) continue;
    lo = std::min(lo, v.pos[0]);
    hi = std::max(hi, v.pos[0]);
  }
  return {lo, hi};
}

// The centre messages stand between the side columns: when a line would
// reach over the cluster (its gear digit) or the clocks, the messages drawn
// since the mark shrink about the middle of their top edge until they fit the
// room between left and right (canvas units), a gap clear of each.
void keep_between(Batch& batch, Mark since, float left, float right) {
  constexpr float GAP = 8;
  const auto [lo, hi] = x_extent(batch, since);
  if (lo > hi) return;
  const float cx = batch.canvas.w / 2;
  // Each side proposes a factor and the smaller wins, so both sides fit. With the centre at 320,
  // left at 100 and text from 60, the factor is (320 - 100 - 8) / (320 - 60), about 0.82. The
  // tests for a positive distance keep the divisors above zero.
  float f = 1;
  if (lo < left + GAP && cx - lo > 0) f = std::min(f, std::max(cx - left - GAP, 0.0f) / (cx - lo));
  if (hi > right - GAP && hi - cx > 0)
    f = std::min(f, std::max(right - GAP - cx, 0.0f) / (hi - cx));
  if (!(f < 1)) return;
  float top = std::numeric_limits<float>::max();
  for (size_t i = since.vertices; i < batch.vertices.size(); ++i)
    top = std::min(top, batch.vertices[i].pos[1]);
  const auto shrink = [&](auto& list, size_t from) {
    for (size_t i = from; i < list.size(); ++i) {
      auto& p = list[i].pos;
      p = {cx + (p[0] - cx) * f, top + (p[1] - top) * f};
    }
  };
  // Fill and glow shrink by the same factor about the same point, otherwise the glow would come
  // away from its text.
  shrink(batch.vertices, since.vertices);
  shrink(batch.glow, since.glow);
}

}  // namespace

// Paints back to front: plates, arrows, cluster, clocks, centre messages, map, then the tribute.
// Cluster and clocks must precede the messages, because their measured edges limit how wide the
// messages may be.
void draw_frame(const Frame& f, Batch& batch) {
  const bool glass = batch.sdf != nullptr;
  if (glass) reserve_glass(f, batch);
  const float w = batch.canvas.w;
  const auto& t = f.toggles;
  const glass::GlassScale scale{2.0f / 3.0f, w, f.px};
  // Only the glass groups are fitted; the classic look keeps its fixed positions and leaves this
  // at the default.
  const HudFit fit =
      glass ? fit_groups(t, f.split_rows, f.race.has_track, w, caption_line()) : HudFit{};
  // Where the left and right columns (cluster, stack) end, canvas x.
  float columns_left = 0, columns_right = w;

  // Plates go first so that the instruments cover them where they overlap.
  if (glass && !f.paused && (f.name_plates == 1 || f.name_plates == 2)) {
    std::vector<glass::PlateInfo> plates;
    for (const auto& a : plate_anchors(f.camera, f.fov_x, w, batch.canvas.h, f.plate_points, f.club,
                                       f.club_phase)) {
      glass::PlateInfo p;
      // A car without a row still gets a plate, with the default name and colour.
      if (a.car < f.row_cars.size()) {
        p.name = f.row_cars[a.car].name;
        p.colour = f.row_cars[a.car].colour;
      }
      p.x = a.x;
      p.y = a.y;
      p.distance = a.depth;
      p.place = a.car < f.places.size() ? f.places[a.car] : 0;
      plates.push_back(std::move(p));
    }
    const auto style = f.name_plates == 1 ? glass::PlateStyle::Flat
                       : t.plate_frame    ? glass::PlateStyle::Glass
                                          : glass::PlateStyle::Plain;
    glass::draw_plates(batch, scale, style, std::move(plates));
  }
  if (glass && t.proximity) draw_arrows(batch, f.arrow_camera, f.arrows);

  if (t.cluster) {
    if (glass) {
      const auto m = mark(batch);
      glass::draw_cluster(batch, scale, {f.gear, f.speed, f.rev, f.hud_clock}, f.rev_look);
      place(batch, m, Group::Cluster, fit);
      // Measured after place, so the edge is that of the fitted cluster. With nothing visible the
      // range is reversed and the canvas edge stays the limit.
      if (const auto [lo, hi] = x_extent(batch, m); lo <= hi)
        columns_left = std::max(columns_left, hi);
    } else {
      classic::draw_cluster(batch, fmt::format("{}", f.speed), f.gear, f.rev);
    }
  }

  if (glass) {
    using glass::ClockEntry;
    glass::StackInfo info;
    info.lap_shown = t.lap;
    info.lap = f.lap;
    info.laps = f.laps;
    // Hidden and empty differ: a switched-off clock is hidden, while a best clock that is on
    // before any best lap exists is shown empty.
    info.clocks = {t.clock_total ? ClockEntry::time(f.total) : ClockEntry::hidden(),
                   t.clock_lap ? ClockEntry::time(f.lap_time) : ClockEntry::hidden(),
                   !t.clock_best ? ClockEntry::hidden()
                   : f.best      ? ClockEntry::time(*f.best)
                                 : ClockEntry::empty()};
    info.position = !t.position ? glass::PositionShown::Hidden
                    : f.out     ? glass::PositionShown::Out
                                : glass::PositionShown::Placed;
    info.place = f.position;
    info.cars = f.cars_racing;
    info.pb = f.pb;
    info.final_lap = !f.finished && f.lap >= f.laps;
    const auto m = mark(batch);
    glass::draw_stack(batch, scale, info);
    place(batch, m, Group::Stack, fit);
    // The left edge of the clocks is the right limit for the messages, again taken after fitting.
    if (const auto [lo, hi] = x_extent(batch, m); lo <= hi)
      columns_right = std::min(columns_right, lo);
  } else {
    classic::Column c;
    if (t.clock_total) c.total = f.total;
    if (t.clock_lap) c.lap_time = f.lap_time;
    // The classic column has no empty state, so a missing best lap is passed as 0 to keep its row.
    if (t.clock_best) c.best = f.best.value_or(0);
    if (t.lap) c.lap = laps_text(f.lap, f.laps);
    if (t.position) c.position = position_text(f.position, f.cars_racing, f.out);
    classic::draw_column(batch, c);
  }

  // While paused, only the cluster, the clocks and the map are drawn.
  if (!f.paused) {
    if (glass) {
      glass_countdown(f, fit, batch);
      if (f.wrong_way && (f.info_detail == INFO_ALL || f.info_detail == INFO_CUSTOM) &&
          !f.finished && kelv_data::num::sat_cast<int64_t>(std::floor(f.hud_clock * 5)) % 2 == 0)
        glass::draw_wrong_way(batch, scale);
      std::vector<glass::ModeKind> modes;
      if (f.recording) modes.push_back(glass::ModeKind::Recording);
      if (f.ghost) modes.push_back(glass::ModeKind::Ghost);
      if (f.demo) modes.push_back(glass::ModeKind::Demo);
      glass::draw_mode_row(batch, scale, f.hud_clock, modes);
      const GlassNews news = glass_news(f);
      // Marked after the countdown, wrong-way sign and mode row, so that keep_between shrinks the
      // messages alone.
      const auto before_messages = mark(batch);
      glass::draw_messages(batch, scale, news.messages);
      keep_between(batch, before_messages, columns_left, columns_right);
      // The block is a fitted group of its own and is drawn after keep_between, so the messages'
      // shrinking does not touch it.
      if (news.block) {
        const auto m = mark(batch);
        glass::draw_splits(batch, scale, *news.block);
        place(batch, m, Group::Splits, fit);
      }
    } else {
      // Setting 2 means fainter plates here, alpha 0.55, whereas the glass look uses it to choose
      // another plate style.
      if (f.name_plates == 1 || f.name_plates == 2)
        classic_plates(plate_anchors(f.camera, f.fov_x, w, batch.canvas.h, f.plate_points, f.club,
                                     f.club_phase),
                       f.labels, f.name_plates == 1 ? 1.0f : 0.55f, batch);
      classic::draw_countdown(batch, f.digit ? std::optional(f.digit->digit) : std::nullopt,
                              f.counting, f.race_ms);
      classic_messages(f, batch);
    }
    draw_map_eggs(batch, f.egg_kind, f.eggs, f.scroller);
  }
  if (t.map) {
    // In the glass look a track without a shape shows no map at all; the classic picture does not
    // step in for it.
    if (glass && f.glass_map && f.glass_map->track) {
      const auto m = mark(batch);
      glass::draw_map(batch, scale, f.glass_map->info, *f.glass_map->track, f.glass_map->view,
                      f.glass_map->dots);
      place(batch, m, Group::Map, fit);
    } else if (!glass && f.minimap) {
      classic::draw_minimap(batch, *f.minimap);
    }
  }
  if (!f.paused && f.tribute_t) draw_tribute_egg(batch, *f.tribute_t, scale);
}

// The frame is gathered afresh on each call, so a changed setting shows on the next draw.
void draw(front::Game& game, const kelvview::drive::Session& view, Batch& batch, bool paused,
          float px) {
  const Frame f = gather(game, view, paused, px);
  draw_frame(f, batch);
  // 15. The replay viewer's card over everything else.
  if (!paused && game.transport_mode()) {
    const playback::Playback& pb = *game.road->playback;
    std::vector<TransportHint> hints;
    // Hints are looked up only while the card is visible. The overlay is still drawn with an empty
    // list when it has faded out.
    if (pb.card_alpha > 0.01f) hints = transport_hints(game, pb.end_choice);
    draw_overlay(batch, {2.0f / 3.0f, batch.canvas.w, px}, pb, kelv_sim::demo::clock_ms(view.race),
                 front::camera_label(view.cam_mode), hints, f.hud_clock);
  }
}

}  // namespace kelvrun::hud
