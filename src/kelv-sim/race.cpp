/*
 * Reads race settings from a track sheet and places a car along the AI line. The sheet readers
 * keep no state and answer a bad line with defaults, none or an error text. start_spline builds
 * its path from two track_string calls and drops the message of whatever fails. catch_up_distance
 * stands apart, reading a car's Progress without changing it.
 */
#include "kelv-sim/race.hpp"

#include <fmt/format.h>

#include "kelv-data/game.hpp"
#include "kelv-data/tbl.hpp"

namespace kelv_sim::race {

namespace game = kelv_data::game;
using kelv_data::Result;
using kelv_data::Sheet;
using kelv_data::SheetLine;

Result<std::string> track_string(const Sheet& track_sheet, std::string_view key) {
  const SheetLine* line = track_sheet.get(key);
  if (!line || line->values.empty()) return std::unexpected(fmt::format("track file: no {}", key));
  return line->values[0];
}

std::array<std::optional<float>, 4> start_grid(const SheetLine& line) {
  return {line.f32(0), line.f32(1), line.f32(2), line.f32(3)};
}

StartGrid StartGrid::from_sheet(const Sheet& track_sheet) {
  const SheetLine* line = track_sheet.get("StartGrid");
  if (!line) return {};
  const auto v = start_grid(*line);
  // One unreadable value discards the other three, so sheet spacing and defaults never mix in one
  // grid.
  for (const auto& x : v)
    if (!x) return {};
  return {*v[0], *v[1], *v[2], *v[3]};
}

std::optional<GoalCamera> goal_camera(const SheetLine& line) {
  GoalCamera g{};
  for (size_t i = 0; i < g.size(); ++i) {
    const std::optional<float> v = line.f32(i);
    if (!v) return std::nullopt;
    g[i] = *v;
  }
  return g;
}

std::optional<kelv_data::lightwave::Motion> start_spline(const std::filesystem::path& game_dir,
                                                         const Sheet& track_sheet,
                                                         std::string_view key) {
  const Result<std::string> base = track_string(track_sheet, "BasePath");
  const Result<std::string> name = track_string(track_sheet, key);
  if (!base || !name) return std::nullopt;
  const auto bytes = game::read_file(game_dir, *base + "\\" + *name);
  if (!bytes) return std::nullopt;
  const auto unpacked = kelv_data::tbl::unpack(*bytes);
  if (!unpacked) return std::nullopt;
  auto motion = kelv_data::lightwave::Motion::parse(unpacked->data);
  if (!motion) return std::nullopt;
  return std::move(*motion);
}

float catch_up_distance(const Progress& progress, size_t point, size_t n) {
  const float fin = progress.finished ? 1.0f : 0.0f;
  float d = float(point + 1) + (fin + float(progress.lap) - 1.0f) * float(n);
  // Slot 2 of the lap's row is checkpoint 1, so lap 2 looks at index 10; a default Progress has no
  // rows, hence the size test.
  const size_t slot = size_t(progress.lap) * 4 + 2;
  const bool reached = slot < progress.splits.size() && progress.splits[slot].has_value();
  // With n = 100, a car at point 95 on lap 1 before checkpoint 1 gets 96 - 100 = -4, not nearly a
  // full lap.
  if (!reached && float(point + 1) > 0.7f * float(n)) d -= float(n);
  return d;
}

}  // namespace kelv_sim::race
