// The sample game's imported car (remaster/cars/car03.glb) reads and fits
// car 3 without a warning.
#include <gtest/gtest.h>

#include "car_model.hpp"
#include "kelvview/procgen/body/carmodel.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::procgen::carmodel;

// Writes the car into a fresh folder, finds it again by its number and imports it; the wheel and
// lamp checks then share that one model and its one fit. Each ASSERT stops the test before a
// failed result is dereferenced or indexed.
TEST(CarModelSample, Car3ModelFitsItsWheels) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_car_model(dir.path()));
  const auto path = find_model_file(dir.path(), 3);
  ASSERT_TRUE(path);
  const auto model = import(*path);
  ASSERT_TRUE(model) << model.error();
  EXPECT_TRUE(model->messages.empty());
  ASSERT_EQ(model->textures.size(), 1u);
  EXPECT_EQ(model->textures[0].width, 8u);
  for (const std::string& name : model->other_materials) EXPECT_TRUE(is_trim_name(name)) << name;
  // A set drops duplicates, so the comparison covers which kinds occur, not how many triangles
  // have each; a missing or an extra kind fails.
  std::set<Kind> kinds;
  for (const ImportedTri& t : model->body) kinds.insert(t.kind.kind);
  EXPECT_EQ(kinds,
            (std::set<Kind>{Kind::Paint, Kind::Glass, Kind::Chrome, Kind::Lamp, Kind::Other}));

  // Car 3's hubs in the scene (sheet x times 1.25, z negated).
  const std::array<P3, 4> hubs = {
      {{-1, 0.3f, -1.4f}, {1, 0.3f, -1.4f}, {1, 0.3f, 1.3f}, {-1, 0.3f, 1.3f}}};
  const auto fit = check_wheel_fit(*model, hubs, {});
  ASSERT_TRUE(fit) << fit.error();
  EXPECT_EQ(fit->kind, FitKind::Hubs);
  EXPECT_FLOAT_EQ(fit->scale, 0.5f);
  EXPECT_LT(fit->hub_error, 1e-5f);
  EXPECT_TRUE(fit->messages.empty());
  for (size_t w = 0; w < 4; ++w) {
    const auto wheel = fit_wheels(*model, *fit, w, 0.3f, 0.12f, {}, {1, 1, 1}, {});
    ASSERT_TRUE(wheel) << w;
    // The streamed text is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(wheel->messages.empty()) << wheel->messages.front();
  }
  const auto halos = lamp_halos(*model, *fit);
  // Must stop the test on a mismatch, since halos[0] and halos[3] are read below.
  ASSERT_EQ(halos.size(), 4u);
  EXPECT_EQ(halos[0].role, LampRole::Front);
  EXPECT_LT(halos[0].centre[2], -2.0f);  // the front is at -z in the car frame
  EXPECT_EQ(halos[3].role, LampRole::Rear);
  EXPECT_GT(halos[3].centre[2], 1.9f);
}

}  // namespace
