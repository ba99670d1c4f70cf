/*
 * Turns per-frame samples of the player's car into one run's totals, folds finished runs into the
 * lifetime record, and keeps that record as a text file of one keyed line per entry. Spells and
 * cooldowns live in the run between frames, so samples must arrive in order. Writing and reading
 * share the key words and the separators " name " and " track ", so a change to a line's form has
 * to be made on both sides. Reading starts from empty statistics and lets each recognised line
 * fill in its part.
 */
#include "kelvrun/stats.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelv-data/text.hpp"
#include "kelvrun/files.hpp"

namespace kelvrun::stats {

namespace num = kelv_data::num;

void update(StatsRun& run, float dt, const StatsFrame& f) {
  // Nothing moves on in a frame that does not count: cooldowns, spells and the list of cars ahead
  // all stay as they were.
  if (!f.counting) return;
  const float d = f.speed * dt;
  run.distance += double(d);
  run.time += double(dt);
  // The speedometer value is signed, so its size is taken and reversing can set a top speed too.
  const float kmh = std::fabs(f.speed_kmh);
  if (kmh > run.top_speed) run.top_speed = kmh;  // NaN never replaces it

  // The timers run down before the hits are tested. With frames of 0.25 s and a cooldown of 1 s, a
  // new hit counts from the fourth frame after the last one.
  run.car_hit_timer = std::max(run.car_hit_timer - dt, 0.0f);
  run.wall_hit_timer = std::max(run.wall_hit_timer - dt, 0.0f);
  if (f.car_hit_speed >= CAR_HIT_MIN) {
    if (run.car_hit_timer <= 0.0f) ++run.car_hits;
    // Restarted by every hit frame, counted or not, so contact that goes on never lets the
    // cooldown run out.
    run.car_hit_timer = HIT_COOLDOWN;
  }
  if (f.wall_hit_speed >= WALL_HIT_MIN) {
    if (run.wall_hit_timer <= 0.0f) ++run.wall_hits;
    run.wall_hit_timer = HIT_COOLDOWN;
  }

  if (f.drifting) {
    run.drift_distance += double(d);
    run.drift_spell += d;
    run.longest_drift = std::max(run.longest_drift, run.drift_spell);
  } else {
    // Any frame without drifting ends the spell; the total and the longest keep what it has added.
    run.drift_spell = 0.0f;
  }

  if (f.airborne) {
    run.air_spell += dt;
    // With frames of 0.1 s the spell reaches 0.3 s on its third frame: one jump and 0.3 s of air
    // time are added at once, then 0.1 s for each further frame. A spell that ends at 0.2 s adds
    // nothing.
    if (run.air_spell >= JUMP_MIN_S) {
      if (!run.jump_counted) {
        // The spell becomes a jump: all of it counts as air time.
        run.jump_counted = true;
        ++run.jumps;
        run.air_time += double(run.air_spell);
      } else {
        run.air_time += double(dt);
      }
      run.longest_jump = std::max(run.longest_jump, run.air_spell);
    }
  } else {
    run.air_spell = 0.0f;
    run.jump_counted = false;
  }

  for (float& t : run.pass_timers) t = std::max(t - dt, 0.0f);
  for (uint32_t c : f.behind) {
    // An overtake needs the car ahead at the last sample and behind now. A car that was already
    // behind, or was in neither list, is skipped.
    if (std::find(run.ahead.begin(), run.ahead.end(), c) == run.ahead.end()) continue;
    if (run.pass_timers.size() < size_t(c) + 1) run.pass_timers.resize(size_t(c) + 1, 0.0f);
    if (run.pass_timers[c] <= 0.0f) ++run.overtakes;
    // Passing again restarts the time even when it did not count, so two cars trading places every
    // second give one overtake.
    run.pass_timers[c] = PASS_COOLDOWN;
  }
  // Replaced only after the loop, which compares against the previous sample.
  run.ahead = f.ahead;
}

void DrivingStats::add_run(const StatsRun& run, std::string_view track, uint32_t car, bool counted,
                           size_t place) {
  // Written this way round so that a NaN time is turned away as well.
  if (!(run.time > 0.0)) return;
  distance += run.distance;
  driving_time += run.time;
  drift_distance += run.drift_distance;
  air_time += run.air_time;
  overtakes += run.overtakes;
  car_hits += run.car_hits;
  wall_hits += run.wall_hits;
  jumps += run.jumps;
  if (run.longest_drift > longest_drift) longest_drift = run.longest_drift;
  if (run.longest_jump > longest_jump) longest_jump = run.longest_jump;
  // A tie keeps the older record, with its track and car.
  if (run.top_speed > 0.0f && (!top_speed || run.top_speed > top_speed->speed))
    top_speed = TopSpeedRecord{std::string(track), run.top_speed, car};

  // The entry is created on first use, so a run too short to be a play still adds its distance and
  // time.
  TrackStats& t = tracks[std::string(track)];
  if (run.distance > PLAY_MIN_M) ++t.plays;
  t.distance += run.distance;
  t.time += run.time;
  CarStats& c = cars[car];
  c.distance += run.distance;
  c.time += run.time;

  // A lap of 0 ms stands for no lap. Laps are taken from uncounted runs too.
  if (run.best_lap && *run.best_lap != 0) {
    const uint32_t lap = *run.best_lap;
    // The two records are judged apart: a lap can be the car's best without being the track's.
    if (!t.best_lap || lap < t.best_lap->ms) t.best_lap = TrackLap{lap, car};
    if (!c.best_lap || lap < c.best_lap->ms) c.best_lap = CarLap{lap, std::string(track)};
  }
  if (counted) {
    ++races;
    if (place == 0) ++wins;
    // Places start at 0, so 0, 1 and 2 are podiums and a win is counted as a podium as well.
    if (place < 3) ++podiums;
    if (run.car_hits == 0 && run.wall_hits == 0) ++clean;
    ++t.races;
    ++c.races;
  }
}

// ---- stats.cfg ----

std::string to_text(const DrivingStats& s) {
  using num::fmt_f32;
  using num::fmt_f64;
  std::string o;
  o +=
      fmt::format("Races {}\nWins {}\nPodiums {}\nClean {}\n", s.races, s.wins, s.podiums, s.clean);
  o += fmt::format("PlayTime {}\n", fmt_f64(s.play_time));
  o += fmt::format(
      "Driving distance {} time {} overtakes {} carhits {} wallhits {} drift {} air {} jumps {}\n",
      fmt_f64(s.distance), fmt_f64(s.driving_time), s.overtakes, s.car_hits, s.wall_hits,
      fmt_f64(s.drift_distance), fmt_f64(s.air_time), s.jumps);
  o += fmt::format("LongestDrift {}\nLongestJump {}\n", fmt_f32(s.longest_drift),
                   fmt_f32(s.longest_jump));
  // Optional parts are left out when empty, and the reader takes their absence as no record.
  if (s.top_speed)
    o += fmt::format("TopSpeed {} car {} track {}\n", fmt_f32(s.top_speed->speed), s.top_speed->car,
                     s.top_speed->track);
  for (const auto& [name, t] : s.tracks) {
    o += fmt::format("Track plays {} races {} distance {} time {}", t.plays, t.races,
                     fmt_f64(t.distance), fmt_f64(t.time));
    if (t.best_lap) o += fmt::format(" lap {} car {}", t.best_lap->ms, t.best_lap->car);
    // The name goes last because it may hold spaces: the reader takes everything after the first "
    // name ", so the numbers must stay before it.
    o += fmt::format(" name {}\n", name);
  }
  for (const auto& [number, c] : s.cars) {
    o += fmt::format("Car {} races {} distance {} time {}", number, c.races, fmt_f64(c.distance),
                     fmt_f64(c.time));
    if (c.best_lap) o += fmt::format(" lap {} track {}", c.best_lap->ms, c.best_lap->track);
    o += "\n";
  }
  return o;
}

namespace {

using kelv_data::text::trim;
using kelv_data::text::words;

// The value word of the first (key, value) pair with this key.
std::optional<std::string_view> pair_value(std::span<const std::string_view> w,
                                           std::string_view key) {
  // Steps by pairs, so a value that happens to spell a key is not mistaken for one. A last key
  // without a value is ignored.
  for (size_t i = 0; i + 1 < w.size(); i += 2)
    if (w[i] == key) return w[i + 1];
  return std::nullopt;
}

uint32_t u32_or_0(std::string_view s) {
  return num::parse_u32(s, true).value_or(0);
}
// A total the game can have added up: finite and not negative.
std::optional<double> total_f64(std::string_view s) {
  auto v = num::parse_f64(s);
  if (!v || !std::isfinite(*v) || *v < 0.0) return std::nullopt;
  return v;
}
std::optional<float> total_f32(std::string_view s) {
  auto v = num::parse_f32(s);
  if (!v || !std::isfinite(*v) || *v < 0.0f) return std::nullopt;
  return v;
}
double f64_or_0(std::string_view s) {
  return total_f64(s).value_or(0.0);
}
float f32_or_0(std::string_view s) {
  return total_f32(s).value_or(0.0f);
}

double pair_f64(std::span<const std::string_view> w, std::string_view key) {
  auto v = pair_value(w, key);
  return v ? f64_or_0(*v) : 0.0;
}

// Splits at the first occurrence of sep: the text before it and the text
// after it trimmed.
std::optional<std::pair<std::string_view, std::string_view>> split_at(std::string_view s,
                                                                      std::string_view sep) {
  const size_t at = s.find(sep);
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{s.substr(0, at), trim(s.substr(at + sep.size()))};
}

void read_top_speed(DrivingStats& s, std::string_view rest) {
  auto parts = split_at(rest, " track ");
  if (!parts) return;
  const std::string_view before = parts->first;
  const size_t sp = before.find(' ');
  // Without a space sp is npos and the whole text is the number. For "212.5 car 7" the speed is
  // 212.5 and the pairs start at "car".
  auto speed = total_f32(before.substr(0, sp));
  if (!speed || *speed > MAX_TOP_SPEED) return;
  const auto w = words(sp == std::string_view::npos ? std::string_view() : before.substr(sp + 1));
  s.top_speed = TopSpeedRecord{std::string(parts->second), *speed, pair_u32(w, "car")};
}

void read_track(DrivingStats& s, std::string_view rest) {
  auto parts = split_at(rest, " name ");
  if (!parts) return;
  const auto w = words(parts->first);
  TrackStats t;
  t.plays = pair_u32(w, "plays");
  t.races = pair_u32(w, "races");
  t.distance = pair_f64(w, "distance");
  t.time = pair_f64(w, "time");
  if (auto lap = pair_value(w, "lap")) t.best_lap = TrackLap{u32_or_0(*lap), pair_u32(w, "car")};
  // A later line with the same name replaces the earlier one whole; nothing is added up.
  s.tracks[std::string(parts->second)] = t;
}

void read_car(DrivingStats& s, std::string_view rest) {
  auto parts = split_at(rest, " track ");
  // The track part is written only with a lap, so a line without it is still a valid car.
  const std::string_view before = parts ? parts->first : rest;
  const size_t sp = before.find(' ');
  if (sp == std::string_view::npos) return;
  auto number = num::parse_u32(before.substr(0, sp), true);
  if (!number) return;
  const auto w = words(before.substr(sp + 1));
  CarStats c;
  c.races = pair_u32(w, "races");
  c.distance = pair_f64(w, "distance");
  c.time = pair_f64(w, "time");
  // A lap without its track name is dropped, while the car's other numbers are kept.
  if (auto lap = pair_value(w, "lap"); lap && parts)
    c.best_lap = CarLap{u32_or_0(*lap), std::string(parts->second)};
  s.cars[*number] = c;
}

// The first word chooses the reader. A line with an unknown key changes nothing, and a key with no
// value gives an empty rest.
void read_line(DrivingStats& s, std::string_view line) {
  const size_t sp = line.find(' ');
  const std::string_view key = line.substr(0, sp);
  const std::string_view rest =
      sp == std::string_view::npos ? std::string_view() : trim(line.substr(sp + 1));
  if (key == "Races")
    s.races = u32_or_0(rest);
  else if (key == "Wins")
    s.wins = u32_or_0(rest);
  else if (key == "Podiums")
    s.podiums = u32_or_0(rest);
  else if (key == "Clean")
    s.clean = u32_or_0(rest);
  else if (key == "PlayTime")
    s.play_time = f64_or_0(rest);
  else if (key == "LongestDrift")
    s.longest_drift = f32_or_0(rest);
  else if (key == "LongestJump")
    s.longest_jump = f32_or_0(rest);
  else if (key == "Driving") {
    const auto w = words(rest);
    // Pairs are found by key, so their order in the line is free; one that is missing sets its
    // total to 0.
    s.distance = pair_f64(w, "distance");
    s.driving_time = pair_f64(w, "time");
    s.drift_distance = pair_f64(w, "drift");
    s.air_time = pair_f64(w, "air");
    s.overtakes = pair_u32(w, "overtakes");
    s.car_hits = pair_u32(w, "carhits");
    s.wall_hits = pair_u32(w, "wallhits");
    s.jumps = pair_u32(w, "jumps");
  } else if (key == "TopSpeed")
    read_top_speed(s, rest);
  else if (key == "Track")
    read_track(s, rest);
  else if (key == "Car")
    read_car(s, rest);
}

}  // namespace

uint32_t pair_u32(std::span<const std::string_view> w, std::string_view key) {
  auto v = pair_value(w, key);
  return v ? u32_or_0(*v) : 0;
}

DrivingStats from_text(std::string_view text) {
  DrivingStats s;
  for (const kelv_data::text::Line& line : kelv_data::text::lines(text)) read_line(s, line.text);
  return s;
}

std::optional<std::filesystem::path> path(bool keep_data) {
  if (!keep_data) return std::nullopt;
  auto settings = front::settings_path();
  if (!settings) return std::nullopt;
  return settings->parent_path() / "stats.cfg";
}

DrivingStats load(const std::filesystem::path& p) {
  auto text = files::read_text(p);
  if (!text) return {};
  // A line that is not UTF-8 is passed over; the others still count.
  return from_text(files::valid_lines(*text));
}

kelv_data::Result<void> save(const DrivingStats& s, const std::filesystem::path& p) {
  return files::write_atomic(p, to_text(s), true);
}

}  // namespace kelvrun::stats
