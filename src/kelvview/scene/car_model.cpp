/*
 * Reads a car's sheet, follows its FileName to the classic model, and boils the two down to a few
 * small facts: paint colours, which of them are worn, a sphere and a footprint. The functions that
 * take a folder and a car number load the files and pass the result to the matching function for a
 * loaded model. Those wrappers swallow load errors and answer with a default, so only
 * load_car_model tells a caller what went wrong.
 */
#include "kelvview/scene/car_model.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "kelv-data/game.hpp"
#include "kelv-data/num.hpp"

namespace kelvview::scene {

using kelv_data::Result;
using kelv_data::Sheet;

namespace {

// Either bit of 0x60 is enough: kind 8 with flags 0x20 is paint, kind 8 with flags 0x1f is not.
bool is_paint_polygon(const kelv_data::myo::MyoPoly& p) {
  return (p.kind == 8 || p.kind == 9) && (p.flags & 0x60) != 0;
}

// The number is padded to two digits but not cut: 7 gives car07, 123 gives car123.
std::string sheet_path(uint32_t car) {
  return fmt::format("Game/car{:02}.car", car);
}

// Running minimum and maximum of the values that are numbers.
struct Span {
  float lo = std::numeric_limits<float>::infinity();
  float hi = -std::numeric_limits<float>::infinity();
  bool any = false;
  void add(float v) {
    // std::min and std::max would leave lo and hi alone for a NaN in this argument order; the
    // early return is there for `any`, which must stay false when no number was seen, or the
    // infinities would reach the caller.
    if (std::isnan(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    any = true;
  }
};

}  // namespace

Result<CarModel> load_car_model(const std::filesystem::path& root, uint32_t car) {
  auto sheet = kelv_data::game::read_sheet(root, sheet_path(car));
  if (!sheet) return std::unexpected(sheet.error());
  const auto* line = sheet->get("FileName");
  if (!line || line->values.empty()) return std::unexpected("config key FileName missing");
  auto bytes = kelv_data::game::read_file(root, line->values[0] + "0.MYO");
  if (!bytes) return std::unexpected(bytes.error());
  auto model = kelv_data::myo::load_object(*bytes);
  if (!model) return std::unexpected(model.error());
  return CarModel{std::move(*model), std::move(*sheet)};
}

std::array<Rgb, 3> read_rgb3(const Sheet& sheet, std::string_view key1, std::string_view key2,
                             std::string_view key3) {
  std::array<Rgb, 3> out{};
  const std::string_view keys[] = {key1, key2, key3};
  for (size_t k = 0; k < 3; ++k) {
    const auto* line = sheet.get(keys[k]);
    if (!line) continue;
    std::array<float, 3> nums{};
    size_t n = 0;
    // n counts the numbers found, not the values passed, so "x 10 20 30" still gives 10, 20, 30.
    for (size_t i = 0; i < line->values.size() && n < 3; ++i)
      if (auto v = line->f32(i)) nums[n++] = *v;
    if (n < 3) continue;
    // Clamped before the cast: 300 becomes 255, -5 becomes 0 and 12.9 becomes 12.
    for (size_t c = 0; c < 3; ++c)
      out[k][c] = kelv_data::num::sat_cast<uint8_t>(std::clamp(nums[c], 0.0f, 255.0f));
  }
  return out;
}

std::array<Rgb, 3> car_colours(const std::filesystem::path& root, uint32_t car) {
  auto sheet = kelv_data::game::read_sheet(root, sheet_path(car));
  if (!sheet) return {};
  return read_rgb3(*sheet, "Colour1", "Colour2", "Colour3");
}

std::array<uint8_t, 3> colour_mask_of(const CarModel& car) {
  const auto slots = read_rgb3(car.sheet, "Colour1", "Colour2", "Colour3");
  std::array<uint8_t, 3> mask{};
  // One polygon can set several slots when the sheet repeats a colour. A slot whose key is missing
  // reads as black, so a black paint polygon sets it too.
  for (const auto& p : car.model.polygons) {
    if (!is_paint_polygon(p) || p.colours.empty()) continue;
    const Rgb c = {p.colours[0][0], p.colours[0][1], p.colours[0][2]};
    for (size_t k = 0; k < 3; ++k)
      if (c == slots[k]) mask[k] = 1;
  }
  return mask;
}

std::array<float, 4> extent_of(const kelv_data::myo::Myo& model) {
  return {model.centre[0], model.centre[1], -model.centre[2], model.radius};
}

std::array<float, 4> box_of(const kelv_data::myo::Myo& model) {
  Span x, z;
  for (const auto& v : model.vertices) {
    x.add(v[0]);
    // Negated before it enters the span, so lo and hi come out in the scene frame already in
    // order.
    z.add(-v[2]);
  }
  if (!x.any || !z.any) return DEFAULT_BOX;
  // For example x from -0.9 to 0.9 and z from -2.0 to 2.4 give (0, 0.2, 0.9, 2.2).
  return {(x.lo + x.hi) / 2, (z.lo + z.hi) / 2, (x.hi - x.lo) / 2, (z.hi - z.lo) / 2};
}

std::array<uint8_t, 3> car_colour_mask(const std::filesystem::path& root, uint32_t car) {
  const auto m = load_car_model(root, car);
  return m ? colour_mask_of(*m) : std::array<uint8_t, 3>{1, 1, 1};
}

std::array<float, 4> car_model_extent(const std::filesystem::path& root, uint32_t car) {
  const auto m = load_car_model(root, car);
  return m ? extent_of(m->model) : DEFAULT_EXTENT;
}

std::array<float, 4> car_model_box(const std::filesystem::path& root, uint32_t car) {
  const auto m = load_car_model(root, car);
  return m ? box_of(m->model) : DEFAULT_BOX;
}

}  // namespace kelvview::scene
