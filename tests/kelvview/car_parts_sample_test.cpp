// The sample cars' generated parts as the scene load builds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <variant>

#include "kelvview/procgen/body/bodyfile.hpp"
#include "kelvview/scene/cars.hpp"
#include "kelvview/scene/generate_body.hpp"
#include "sample_body_jobs.hpp"

namespace {

using namespace kelvview::scene;

// Parts are found by name: a name's index in part_names is the id that body.parts stores, one
// entry per triangle. The name must be present exactly when the recipe has an exhaust.
TEST(CarPartsSample, CarsWithAnExhaustLineGetTheirExhaustPart) {
  std::vector<BodyJob> jobs = kelv_test::sample_body_jobs();
  // A fatal assertion in a called function returns from that function alone, so a failure recorded
  // while the jobs were built has to stop the test here.
  ASSERT_FALSE(HasFailure());
  size_t with_exhaust = 0;
  for (BodyJob& job : jobs) {
    // Taken before the job runs, so the expectation rests on the recipe as it was handed in.
    const bool wanted = job.recipe.exhaust.has_value();
    const GeneratedBody body = run_body_job(job);
    const auto name = std::find(body.part_names.begin(), body.part_names.end(), "exhaust");
    ASSERT_EQ(name != body.part_names.end(), wanted);
    if (!wanted) continue;
    ++with_exhaust;
    const auto part = uint16_t(name - body.part_names.begin());
    size_t tris = 0;
    for (size_t t = 0; t < body.parts.size(); ++t) {
      if (body.parts[t] != part) continue;
      ++tris;
      // Vertices are not shared: triangle t owns three in a row, so t = 5 reads vertices 15, 16
      // and 17.
      for (size_t k = 0; k < 3; ++k)
        for (const float f : body.vertices[t * 3 + k].pos) ASSERT_TRUE(std::isfinite(f));
    }
    EXPECT_GT(tris, 100u);
  }
  // Without this the test would pass when no sample car has an exhaust.
  EXPECT_GT(with_exhaust, 0u);
}

}  // namespace

namespace {

using namespace kelvview::scene;

// An unknown name counts as 0 triangles, so a caller's "greater than" check also fails when the
// part is missing.
size_t part_tris(const GeneratedBody& body, const std::string& name) {
  const auto it = std::find(body.part_names.begin(), body.part_names.end(), name);
  if (it == body.part_names.end()) return 0;
  return size_t(
      std::count(body.parts.begin(), body.parts.end(), uint16_t(it - body.part_names.begin())));
}

TEST(CarPartsSample, LampAndVentLinesBuildTheirPartsTheSameOnAnyWorkerCount) {
  std::vector<BodyJob> jobs = kelv_test::sample_body_jobs();
  ASSERT_FALSE(HasFailure());
  const auto one = build_cars(jobs, run_body_job, 1);
  const auto many = build_cars(jobs, run_body_job, 16);
  ASSERT_EQ(one.size(), jobs.size());
  size_t with_lamps = 0;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const GeneratedBody& body = one[i].second;
    const GeneratedBody& again = many[i].second;
    // The sizes must agree first, as memcmp reads the same number of bytes from both buffers.
    ASSERT_EQ(body.vertices.size(), again.vertices.size());
    EXPECT_EQ(0, std::memcmp(body.vertices.data(), again.vertices.data(),
                             body.vertices.size() * sizeof(body.vertices[0])));
    ASSERT_EQ(body.lights.size(), again.lights.size());
    if (jobs[i].recipe.lamps.empty()) continue;
    ++with_lamps;
    // Projector pods and reflector bulbs are many triangles; an LED lamp's
    // strips and tubes far fewer.
    const bool pods =
        std::any_of(jobs[i].recipe.lamps.begin(), jobs[i].recipe.lamps.end(), [](const auto& l) {
          // One lamp of another kind than Leds is enough to raise the floor from 200 to 1000
          // triangles.
          return !std::holds_alternative<kelvview::procgen::bodyfile::Leds>(l.kind);
        });
    EXPECT_GT(part_tris(body, "lamps"), pods ? 1000u : 200u) << i;
    EXPECT_FALSE(body.lights.empty()) << i;
    // A light's segment indexes the job's halos, so it must stay below their count.
    for (const auto& l : body.lights) EXPECT_LT(l.segment, jobs[i].halos.size());
    if (!jobs[i].recipe.vents.empty()) {
      EXPECT_GT(part_tris(body, "vents"), 0u) << i;
    }
  }
  EXPECT_GT(with_lamps, 0u);
}

}  // namespace
