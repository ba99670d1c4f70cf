#include "kelvrun/hud/driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelvrun/front/game.hpp"
#include "kelvrun/hud/classic.hpp"
#include "kelvrun/hud/glass_groups.hpp"

namespace kelvrun::hud {

using kelvview::ui::Batch;
using kelvview::ui::Colour;

namespace {

[[noreturn]] void broken(std::string_view what) {
  fmt::print(stderr, "hud: {}\n", what);
  std::fflush(stderr);
  std::_Exit(101);
}

Colour rgb(const std::array<uint8_t, 3>& c) {
  return {float(c[0]) / 255, float(c[1]) / 255, float(c[2]) / 255, 1};
}

}  // namespace

Frame gather(const front::Game& game, const kelvview::drive::Session& view, bool paused, float px) {
  const auto& race = view.race;
  if (view.followed >= race.cars.size())
    broken(fmt::format("followed car {} of {}", view.followed, race.cars.size()));
  if (view.track >= game.tracks.size())
    broken(fmt::format("track entry {} of {}", view.track, game.tracks.size()));
  const auto& s = game.settings;
  const auto& me = race.cars[view.followed];
  const auto& p = me.progress;

  Frame f;
  f.toggles = resolve_toggles(s);
  f.info_detail = s.info_detail;
  f.checkpoint_info = s.checkpoint_info;
  f.checkpoint_delay = s.checkpoint_delay;
  f.race = {race.cars.size(), game.kind == front::GameKind::TimeAttack,
            game.tracks[view.track].shape.has_value()};
  f.split_rows = split_rows(s, f.race);
  f.paused = paused;
  f.px = px;
  f.hud_clock = float(game.clock);
  f.rev_look = s.view.rev_meter;

  f.speed = speed_kmh(me.substep_out.speed_kmh);
  f.gear = me.car.gear == 0 ? std::string("R") : fmt::format("{}", me.car.gear);
  f.rev = rev_fraction(me.car.rpm, me.car.params.min_rpm, me.car.params.max_rpm);
  f.race_ms = race_ms(race.clock_ms);
  f.finished = p.finished.has_value();
  f.total = p.finished.value_or(f.race_ms);
  f.lap_time =
      f.finished ? p.last_lap.value_or(0) : (f.race_ms > p.lap_start ? f.race_ms - p.lap_start : 0);
  f.best = p.best_lap;
  f.last_lap = p.last_lap;
  f.lap = p.lap;
  f.laps = race.laps;
  const auto order = race.order();
  const auto at = std::ranges::find(order, view.followed);
  f.position = at == order.end() ? 1 : uint32_t(at - order.begin()) + 1;
  f.cars_racing = 0;
  for (const auto& c : race.cars) {
    if (!c.progress.knocked_out) ++f.cars_racing;
    if (c.human && c.progress.knocked_out) f.eliminated = true;
  }
  f.out = p.knocked_out.has_value();
  // No lap-record table yet: any best lap is a personal best.
  f.pb = f.best.has_value();
  f.wrong_way = p.wrong_way;
  f.counting = race.countdown > 0;
  f.digit = race.countdown_digit();

  f.recording = view.recorder.has_value();
  f.demo = view.playback;
  f.ghost = view.ghosts.has_value() && !view.no_ghost_badge && !view.playback;
  f.note = view.note;
  f.lap_flash = view.lap_flash;
  f.checkpoint_flash = view.checkpoint_flash;
  f.deltas = view.record_deltas;
  for (const auto& c : race.cars)
    f.labels.push_back({c.profile.name, rgb(c.profile.player_colour)});
  if (f.checkpoint_flash) {
    const size_t n = f.checkpoint_flash->number;
    std::vector<std::optional<uint32_t>> splits;
    for (const auto& c : race.cars)
      splits.push_back(n < c.progress.splits.size() ? c.progress.splits[n] : std::nullopt);
    f.standings = standings(splits, view.followed, s.checkpoint_info == LEVEL_SELECTIVE);
  }
  f.name_plates = s.name_plates;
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
  if (f.toggles.map) {
    const auto& entry = game.tracks[view.track];
    classic::Minimap m;
    m.track = entry.number;
    m.info = entry.map_info;
    m.offset = entry.map_fix;
    std::vector<bool> out;
    for (size_t j = 0; j < race.cars.size(); ++j) {
      const auto pos = race.car_view(j).pos;
      m.positions.push_back({pos.x, pos.y, pos.z});
      m.colours.push_back(f.labels[j].colour);
      out.push_back(race.cars[j].progress.knocked_out.has_value());
    }
    m.cars = classic::map_cars(order, out, view.followed, s.road_map == LEVEL_SELECTIVE);
    m.player = view.followed;
    m.numbers = f.toggles.map_numbers;
    f.minimap = std::move(m);
  }
  return f;
}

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
    if (a.x < -tw || a.x > w + tw || a.y < 0 || a.y >= h) continue;
    const Colour c{label.colour[0], label.colour[1], label.colour[2], alpha};
    batch.classic_hud_text(label.name, a.x - tw / 2, a.y - 10, 0.75f, c);
  }
}

namespace {

void classic_messages(const Frame& f, Batch& batch) {
  const float w = batch.canvas.w;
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
  for (const auto& [on, key] : icons)
    if (on) x += batch.image_sdf_plain(key, x, 92) + 4;
  if (f.note) {
    const float tw = batch.classic_hud_text_width(*f.note, 0.9f);
    batch.classic_hud_text(*f.note, w / 2 - tw / 2, 24, 0.9f, {1, 1, 1, 1});
  }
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
  const float size = fit.scale * count_size(t);
  batch.image_filtered(key, batch.canvas.w / 2 - size / 2, COUNT_Y - size / 2, size, size,
                       {1, 1, 1, alpha});
}

}  // namespace

void draw_frame(const Frame& f, Batch& batch) {
  const bool glass = batch.sdf != nullptr;
  const float w = batch.canvas.w;
  const auto& t = f.toggles;
  const hud_glass::GlassScale scale{2.0f / 3.0f, w, f.px};
  const HudFit fit =
      glass ? fit_groups(t, f.split_rows, f.race.has_track, w, caption_line()) : HudFit{};

  if (t.cluster) {
    if (glass) {
      const auto m = mark(batch);
      hud_glass::draw_cluster(batch, scale, {f.gear, f.speed, f.rev, f.hud_clock}, f.rev_look);
      place(batch, m, Group::Cluster, fit);
    } else {
      classic::draw_cluster(batch, fmt::format("{}", f.speed), f.gear, f.rev);
    }
  }

  if (glass) {
    using hud_glass::ClockEntry;
    hud_glass::StackInfo info;
    info.lap_shown = t.lap;
    info.lap = f.lap;
    info.laps = f.laps;
    info.clocks = {t.clock_total ? ClockEntry::time(f.total) : ClockEntry::hidden(),
                   t.clock_lap ? ClockEntry::time(f.lap_time) : ClockEntry::hidden(),
                   !t.clock_best ? ClockEntry::hidden()
                   : f.best      ? ClockEntry::time(*f.best)
                                 : ClockEntry::empty()};
    info.position = !t.position ? hud_glass::PositionShown::Hidden
                    : f.out     ? hud_glass::PositionShown::Out
                                : hud_glass::PositionShown::Placed;
    info.place = f.position;
    info.cars = f.cars_racing;
    info.pb = f.pb;
    info.final_lap = !f.finished && f.lap >= f.laps;
    const auto m = mark(batch);
    hud_glass::draw_stack(batch, scale, info);
    place(batch, m, Group::Stack, fit);
  } else {
    classic::Column c;
    if (t.clock_total) c.total = f.total;
    if (t.clock_lap) c.lap_time = f.lap_time;
    if (t.clock_best) c.best = f.best.value_or(0);
    if (t.lap) c.lap = laps_text(f.lap, f.laps);
    if (t.position) c.position = position_text(f.position, f.cars_racing, f.out);
    classic::draw_column(batch, c);
  }

  if (!f.paused) {
    if (glass) {
      glass_countdown(f, fit, batch);
    } else {
      if (f.name_plates == 1 || f.name_plates == 2)
        classic_plates(plate_anchors(f.camera, f.fov_x, w, batch.canvas.h, f.plate_points, f.club,
                                     f.club_phase),
                       f.labels, f.name_plates == 1 ? 1.0f : 0.55f, batch);
      classic::draw_countdown(batch, f.digit ? std::optional(f.digit->digit) : std::nullopt,
                              f.counting, f.race_ms);
      classic_messages(f, batch);
    }
  }
  if (!glass && f.minimap) classic::draw_minimap(batch, *f.minimap);
}

void draw(front::Game& game, const kelvview::drive::Session& view, Batch& batch, bool paused,
          float px) {
  draw_frame(gather(game, view, paused, px), batch);
}

}  // namespace kelvrun::hud
