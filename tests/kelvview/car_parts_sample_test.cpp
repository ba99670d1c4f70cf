// The sample cars' generated parts as the scene load builds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kelvview/scene/cars.hpp"
#include "kelvview/scene/generate_body.hpp"
#include "sample_body_jobs.hpp"

namespace {

using namespace kelvview::scene;

TEST(CarPartsSample, CarsWithAnExhaustLineGetTheirExhaustPart) {
  std::vector<BodyJob> jobs = kelv_test::sample_body_jobs();
  ASSERT_FALSE(HasFailure());
  size_t with_exhaust = 0;
  for (BodyJob& job : jobs) {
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
      for (size_t k = 0; k < 3; ++k)
        for (const float f : body.vertices[t * 3 + k].pos) ASSERT_TRUE(std::isfinite(f));
    }
    EXPECT_GT(tris, 100u);
  }
  EXPECT_GT(with_exhaust, 0u);
}

}  // namespace
