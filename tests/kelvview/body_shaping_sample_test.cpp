// The sample cars' body jobs through the whole pipeline: the shaping passes
// (arches, diffuser, Smooth zones, Refine) leave no NaN and give the same
// bits on one worker and on sixteen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kelvview/procgen/parts/diffuser_rear.hpp"
#include "kelvview/scene/cars.hpp"
#include "kelvview/scene/generate_body.hpp"
#include "kelvview/scene/hooks.hpp"
#include "sample_body_jobs.hpp"
#include "support/sample_game_dir.hpp"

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

TEST(BodyShapingSample, CarsOfOneModelInTwoPaintsGetTheBodiesOfTheirOwnJobs) {
  // Car 1 twice in two paints and car 2: with the shape generated once per
  // model, and with every job run on its own.
  CarPaint red, blue;
  red.finish = {0, 0, 0};
  red.colour = {{{200, 20, 20}, {40, 40, 40}, {250, 250, 250}}};
  blue.finish = {1, 2, 0};
  blue.colour = {{{10, 30, 220}, {90, 90, 10}, {0, 0, 0}}};
  const std::vector<CarLookOverride> looks = {{0, red}, {1, blue}};
  SceneHooks shared = default_hooks();
  SceneHooks own = default_hooks();
  own.run_body_job = run_body_job;
  const auto a =
      load_scene(kelv_test::sample_game_dir(), 1, {1, 1, 2}, looks, false, {}, nullptr, shared);
  const auto b =
      load_scene(kelv_test::sample_game_dir(), 1, {1, 1, 2}, looks, false, {}, nullptr, own);
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(a->report, b->report);
  ASSERT_EQ(a->car_generated.size(), b->car_generated.size());
  for (size_t m = 0; m < a->car_generated.size(); ++m) {
    SCOPED_TRACE(m);
    const auto& x = a->car_generated[m];
    const auto& y = b->car_generated[m];
    ASSERT_EQ(x.size(), y.size());
    EXPECT_TRUE(x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
  }
  // The two paints show on the generated bodies of car 1.
  const auto& body0 = a->car_generated[0];
  const auto& body1 = a->car_generated[CAR_MESHES];
  ASSERT_FALSE(body0.empty());
  ASSERT_EQ(body0.size(), body1.size());
  EXPECT_NE(std::memcmp(body0.data(), body1.data(), body0.size() * sizeof(body0[0])), 0);
  EXPECT_EQ(a->car_generated_halos, b->car_generated_halos);
}

}  // namespace
