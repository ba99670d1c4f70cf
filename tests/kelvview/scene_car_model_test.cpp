/*
 * Checks how a car's sheet and classic model are found and read, and which facts are worked out
 * from them: paint mask, extent, box and colours. Each test writes a small game folder of its own
 * and asks for cars by number, so the tests share no state. Loading reports an error by its text,
 * while the fact functions fall back to fixed defaults when the sheet or model can't be read.
 * Model z changes sign in the extent and the box.
 */
#include "kelvview/scene/car_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include "kelv-data/sheet.hpp"

#include "support/myo_writer.hpp"
#include "support/tbl_writer.hpp"
#include "support/temp_dir.hpp"

using namespace kelvview::scene;
using kelv_data::myo::Myo;
using kelv_data::myo::MyoPoly;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// All corner and normal indexes are set to 0, so they stay valid in a model with few vertices and
// a single normal. Only the first colour is set, as the one the paint colours are matched against.
MyoPoly poly(uint8_t kind, uint8_t flags, std::array<uint8_t, 3> rgb) {
  MyoPoly p = kelv_test::sample_polygon(kind, 0);
  p.flags = flags;
  p.corners.assign(p.corners.size(), 0);
  p.corner_normals.assign(p.corner_normals.size(), 0);
  p.colours[0] = {rgb[0], rgb[1], rgb[2], 0};
  return p;
}

// A model with two paint polygons wearing (200, 0, 0) and (0, 50, 0), and one
// plain polygon wearing (0, 0, 9).
Myo paint_model() {
  Myo m;
  m.vertices = {{-1.0f, 0.0f, 2.0f}, {0.6f, 1.0f, -2.5f}, {NaN, 0.5f, NaN}};
  m.normals = {{0, 1, 0}};
  m.polygons = {poly(8, 0x20, {200, 0, 0}), poly(9, 0x40, {0, 50, 0}), poly(8, 0x00, {0, 0, 9})};
  m.centre = {0.1f, 0.6f, 0.3f};
  m.radius = 2.1f;
  return m;
}

// The number is padded to two digits, so 3 writes car03.car. The model goes to Body0.myo, the name
// a sheet's FileName Cars/Body leads to; a null model leaves only the sheet.
void write_car(const kelv_test::TempDir& dir, uint32_t n, const std::string& sheet,
               const Myo* model) {
  dir.write(fmt::format("Game/car{:02}.car", n), sheet);
  if (model) dir.write_bytes("Cars/Body0.myo", kelv_test::myo_file(*model));
}

}  // namespace

TEST(CarModel, LoadsSheetAndModelIgnoringCase) {
  kelv_test::TempDir dir;
  const Myo m = paint_model();
  write_car(dir, 3, "FileName cars/BODY\nColour1 200 0 0\n", &m);
  const auto car = load_car_model(dir.path(), 3);
  ASSERT_TRUE(car.has_value()) << car.error();
  EXPECT_EQ(car->model.polygons.size(), 3u);
  EXPECT_NE(car->sheet.get("colour1"), nullptr);
}

// A FileName key without a value is reported like a missing key. Car 4's file is found in spite of
// its upper-case extension and fails only when it is parsed.
TEST(CarModel, LoadErrors) {
  kelv_test::TempDir dir;
  dir.write("Game/car01.car", "CarName A\n");
  dir.write("Game/car02.car", "FileName\n");
  dir.write("Game/car04.car", "FileName Cars/Bad\n");
  dir.write("Cars/Bad0.MYO", "junk");
  EXPECT_EQ(load_car_model(dir.path(), 1).error(), "config key FileName missing");
  EXPECT_EQ(load_car_model(dir.path(), 2).error(), "config key FileName missing");
  EXPECT_EQ(load_car_model(dir.path(), 3).error(), "missing Game/car03.car");
  EXPECT_EQ(load_car_model(dir.path(), 4).error(), "not a MYO mesh");
}

TEST(CarModel, FactsOfAModel) {
  kelv_test::TempDir dir;
  const Myo m = paint_model();
  // Slot 2 is worn only by a polygon that is not env-mapped; slot 3 by a
  // flagged polygon of kind 9.
  write_car(dir, 1, "FileName Cars/Body\nColour1 200 0 0\nColour2 0 0 9\nColour3 0 50 0\n", &m);
  EXPECT_EQ(car_colour_mask(dir.path(), 1), (std::array<uint8_t, 3>{1, 0, 1}));
  // Centre x, y, z and the radius; the model's z of 0.3 comes back as -0.3.
  EXPECT_EQ(car_model_extent(dir.path(), 1), (std::array<float, 4>{0.1f, 0.6f, -0.3f, 2.1f}));
  // x over -1 .. 0.6, z' over -2 .. 2.5; the NaN vertex is left out.
  const auto box = car_model_box(dir.path(), 1);
  // Centre and half size: x is (-1 + 0.6) / 2 = -0.2 with half of 1.6 = 0.8, z' is (-2 + 2.5) / 2
  // = 0.25 with half of 4.5 = 2.25.
  EXPECT_FLOAT_EQ(box[0], -0.2f);
  EXPECT_FLOAT_EQ(box[1], 0.25f);
  EXPECT_FLOAT_EQ(box[2], 0.8f);
  EXPECT_FLOAT_EQ(box[3], 2.25f);
  EXPECT_EQ(car_colours(dir.path(), 1)[2], (Rgb{0, 50, 0}));
}

TEST(CarModel, DefaultsWithoutAModel) {
  kelv_test::TempDir dir;
  write_car(dir, 1, "FileName Cars/Missing\nColour1 1 2 3\n", nullptr);
  for (uint32_t car : {1u, 2u}) {  // a missing model file; a missing sheet
    EXPECT_EQ(car_colour_mask(dir.path(), car), (std::array<uint8_t, 3>{1, 1, 1}));
    EXPECT_EQ(car_model_extent(dir.path(), car), (std::array<float, 4>{0, 0.7f, 0, 2.4f}));
    EXPECT_EQ(car_model_box(dir.path(), car), (std::array<float, 4>{0, 0, 1.0f, 2.2f}));
  }
  // The colours need only the sheet, so car 1 keeps its own without a model; car 2 has no sheet
  // and gets black.
  EXPECT_EQ(car_colours(dir.path(), 1)[0], (Rgb{1, 2, 3}));
  EXPECT_EQ(car_colours(dir.path(), 2)[0], (Rgb{0, 0, 0}));

  Myo empty;
  EXPECT_EQ(box_of(empty), DEFAULT_BOX);
  // A single NaN coordinate rules out the whole vertex, which leaves none to measure.
  empty.vertices = {{NaN, 1, 1}};
  EXPECT_EQ(box_of(empty), DEFAULT_BOX);
}

TEST(CarModel, ReadRgb3) {
  const auto sheet =
      kelv_data::Sheet::parse(kelv_test::text_bytes("A 300 -5 12.9\nB 1 2\nC x 7 8 9 10\n"));
  const auto c = read_rgb3(sheet, "a", "B", "C");
  // Values are clamped to 0 to 255 and fractions are cut off, not rounded: 12.9 gives 12.
  EXPECT_EQ(c[0], (Rgb{255, 0, 12}));
  EXPECT_EQ(c[1], (Rgb{0, 0, 0}));  // two numbers give black
  EXPECT_EQ(c[2], (Rgb{7, 8, 9}));  // words that are no numbers are skipped
  EXPECT_EQ(read_rgb3(sheet, "D", "D", "D")[0], (Rgb{0, 0, 0}));
}
