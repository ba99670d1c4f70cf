// The sample cars' body jobs through the whole pipeline: the shaping passes
// (arches, diffuser, Smooth zones, Refine) leave no NaN and give the same
// bits on one worker and on sixteen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kelvview/procgen/diffuser_rear.hpp"
#include "kelvview/scene/cars.hpp"
#include "kelvview/scene/generate_body.hpp"
#include "sample_body_jobs.hpp"

namespace {

using namespace kelvview::scene;
using kelvview::procgen::CagePoly;

TEST(BodyShapingSample, SampleCarsAreShapedAlikeOnAnyWorkerCount) {
  const std::vector<BodyJob> jobs = kelv_test::sample_body_jobs();
  ASSERT_EQ(jobs.size(), 2u);
  const auto one = build_cars(jobs, run_body_job, 1);
  const auto many = build_cars(jobs, run_body_job, 16);
  for (size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& a = one[i].second.vertices;
    const auto& b = many[i].second.vertices;
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])), 0);
    for (const auto& v : a)
      for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(std::isfinite(v.pos[k]) && std::isfinite(v.normal[k]));
    // The shaped cage: arches rounded (untextured strip faces), zones faired
    // (faces with a zone's smoothing angle).
    const std::vector<CagePoly>& cage = one[i].first.cage;
    size_t strips = 0, zone = 0;
    for (const CagePoly& f : cage) {
      strips += f.layer == -1 && f.points.size() == 4 && f.normal[0] == 0;
      zone += f.smooth_deg > 0 && f.points.size() == 3;
    }
    EXPECT_GT(strips, 8u);
    if (!jobs[i].recipe.smooth.empty()) {
      EXPECT_GT(zone, 0u);
    }
    // The diffuser's channel: no corner in the box is left below the ramp.
    for (const auto& d : jobs[i].recipe.diffusers) {
      size_t on_ramp = 0;
      for (const CagePoly& f : cage)
        for (const auto& p : f.points) {
          const float ax = std::fabs(p[0]);
          if (ax > d.width || ax < d.keel_top || p[2] < d.lo[2] || p[2] > d.hi[2] ||
              p[1] < d.lo[1] || p[1] > d.hi[1])
            continue;
          const float roof = kelvview::procgen::diffuser::profile_height(d.roof, p[2]);
          EXPECT_GE(p[1], roof - 1e-5f) << p[0] << " " << p[2];
          on_ramp += p[1] <= roof + 1e-5f;
        }
      EXPECT_GT(on_ramp, 0u);
    }
    for (const CagePoly& f : cage)
      for (const auto& p : f.points)
        ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
  }
}

}  // namespace
