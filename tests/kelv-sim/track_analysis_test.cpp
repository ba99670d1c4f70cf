/*
 * Checks what analyse derives from a closed centreline: turns, outline, elevation profile and
 * split distances. Tracks come either from key motions through built, which runs the spline
 * sampling, or from polyline, which fills a Track by hand so that corners stay sharp. Several
 * tests overwrite tunable cells shared by the whole program and store the usual values again
 * afterwards, since later tests count on them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelv-sim/track.hpp"
#include "kelv-tune/tune.hpp"
#include "track_fixture.hpp"

namespace kelv_sim::race {
extern kelv_tune::tune::F32Cell OUTLINE_STEP;
extern kelv_tune::tune::F32Cell TURN_STEP;
extern kelv_tune::tune::F32Cell TURN_MIN_DEG;
}  // namespace kelv_sim::race

namespace {

using namespace kelv_sim::race;
using kelv_sim_test::circle_motion;
using kelv_sim_test::key;
using kelv_sim_test::Motion;
namespace tune = kelv_tune::tune;

Track built(const Motion& m) {
  return *Track::build_samples(m);
}

// A track built straight from samples (no spline), for exact shapes.
Track polyline(std::vector<Vec3> pts) {
  // Fills the fields in dependency order and needs at least two samples, because start_dir comes
  // from the first pair. The distances run along the open polyline, one per sample, while length
  // also adds the closing edge from the last sample back to the first.
  Track t;
  t.samples = std::move(pts);
  t.key_count = t.samples.size() / SAMPLES_PER_KEY;
  float sum = 0;
  t.distances.push_back(0);
  for (size_t i = 0; i + 1 < t.samples.size(); ++i) {
    sum += length(t.samples[i + 1] - t.samples[i]);
    t.distances.push_back(sum);
  }
  t.length = sum + length(t.samples.front() - t.samples.back());
  t.levels.assign(t.samples.size(), 0);
  t.tints.assign(t.samples.size(), Vec3{1, 1, 1});
  t.start = t.samples[0];
  t.start_dir = normalize(t.samples[1] - t.samples[0]);
  return t;
}

TEST(TrackAnalysisTest, CircleIsOneTurn) {
  Track t = built(circle_motion(16, 100, 7));
  TrackAnalysis a = t.analyse();
  EXPECT_EQ(a.length, t.length);
  ASSERT_EQ(a.turns.size(), 1u);
  const Turn& turn = a.turns[0];
  EXPECT_GT(turn.degrees, 360.0f);  // the measured region is the lap plus one window
  EXPECT_GE(turn.distance, 0);
  EXPECT_LT(turn.distance, t.length);
  // Outward points away from the centre.
  float r = std::sqrt(turn.apex.x * turn.apex.x + turn.apex.z * turn.apex.z);
  EXPECT_NEAR(turn.outward[0], turn.apex.x / r, 0.05);
  EXPECT_NEAR(turn.outward[1], turn.apex.z / r, 0.05);
  ASSERT_EQ(a.elevation.size(), 64u);
  // The circle lies at height 7, yet its profile is flat zero because heights are taken relative
  // to the lowest point.
  for (float h : a.elevation) EXPECT_EQ(h, 0);
  EXPECT_EQ(a.outline.size(), size_t(std::round(t.length / 10)));
  // These keys carry no checkpoint values, so the splits fall at thirds of the lap.
  EXPECT_NEAR(a.splits[0], t.length / 3, 1e-3);
  EXPECT_NEAR(a.splits[1], 2 * t.length / 3, 1e-3);
}

TEST(TrackAnalysisTest, StadiumHasTwoHalfTurns) {
  Track t = built(kelv_sim_test::stadium_motion(300, 60, 10));
  TrackAnalysis a = t.analyse();
  ASSERT_EQ(a.turns.size(), 2u);
  for (const Turn& turn : a.turns) {
    EXPECT_NEAR(turn.degrees, 180, 15);
    // Outward points away from the bend's centre, (0, 0) or (0, 300).
    float cz = turn.apex.z > 150 ? 300.0f : 0.0f;
    float dx = turn.apex.x, dz = turn.apex.z - cz;
    float r = std::sqrt(dx * dx + dz * dz);
    EXPECT_NEAR(turn.outward[0], dx / r, 0.1);
    EXPECT_NEAR(turn.outward[1], dz / r, 0.1);
  }
  EXPECT_LT(a.turns[0].distance, a.turns[1].distance);
  // The first bend's apex lies near the top of its half circle.
  EXPECT_NEAR(a.turns[0].apex.z, 360, 5);
  EXPECT_NEAR(a.turns[0].apex.x, 0, 5);
}

TEST(TrackAnalysisTest, CloseBendsOfOneSenseMergeKinksDrop) {
  // A long rectangle-ish loop: two 90 degree left corners 25 m apart make one
  // turn at each end.
  auto corners = [](float gap) {
    std::vector<Vec3> pts;
    auto seg = [&](Vec3 a, Vec3 b, int n) {
      // The end point b is left out because the next segment starts there; pushing it twice would
      // create an edge of zero length with no direction.
      for (int i = 0; i < n; ++i) pts.push_back(a + (b - a) * (float(i) / float(n)));
    };
    seg({0, 0, 0}, {0, 0, 400}, 80);
    seg({0, 0, 400}, {-gap, 0, 400}, 16);
    seg({-gap, 0, 400}, {-gap, 0, 0}, 80);
    seg({-gap, 0, 0}, {0, 0, 0}, 16);
    return pts;
  };
  TrackAnalysis merged = polyline(corners(25)).analyse();
  ASSERT_EQ(merged.turns.size(), 2u);
  EXPECT_NEAR(merged.turns[0].degrees, 180, 10);
  TrackAnalysis apart = polyline(corners(200)).analyse();
  EXPECT_EQ(apart.turns.size(), 4u);
  for (const Turn& turn : apart.turns) EXPECT_NEAR(turn.degrees, 90, 10);

  // The minimum turn size.
  tune::store_f32(TURN_MIN_DEG, 95);
  // All four corners of about 90 degrees fall below the 95 degree minimum, so no turn is left.
  EXPECT_TRUE(polyline(corners(200)).analyse().turns.empty());
  tune::store_f32(TURN_MIN_DEG, 25);
}

TEST(TrackAnalysisTest, SmallTracksAndSplits) {
  // A zigzag of four keys 0.1 m around: length below 1 counts as 1.
  Motion tiny;
  tiny.keys = {key({0, 0, 0}), key({0.05f, 0, 0.05f}), key({0, 0, 0.1f}), key({-0.05f, 0, 0.05f})};
  TrackAnalysis a = built(tiny).analyse();
  EXPECT_EQ(a.length, 1.0f);
  // One metre at a 10 m step would round to no points at all; the outline keeps at least 8, here
  // 1/8 m apart.
  EXPECT_EQ(a.outline.size(), 8u);
  EXPECT_FLOAT_EQ(a.outline_distances[1], 1.0f / 8);

  Motion m = circle_motion(8, 100);
  // The fifth key value holds the checkpoint number. Keys 2 and 5 become checkpoints 1 and 2, and
  // with 16 samples per key they sit at samples 32 and 80.
  for (int k : {2, 5})
    m.keys[k].values = {m.keys[k].values[0], 0, m.keys[k].values[2], 0, k == 2 ? 1.0f : 2.0f};
  Track t = built(m);
  TrackAnalysis s = t.analyse();
  EXPECT_EQ(s.splits[0], t.distances[32]);
  EXPECT_EQ(s.splits[1], t.distances[80]);
  std::swap(m.keys[2].values[4], m.keys[5].values[4]);  // checkpoint 2 before 1
  TrackAnalysis r = built(m).analyse();
  // Checkpoints out of lap order are not used and the splits fall back to thirds. The swap moves
  // no key, so the length of t still applies.
  EXPECT_FLOAT_EQ(r.splits[0], t.length / 3);
}

TEST(TrackAnalysisTest, ElevationFromTheLowestPoint) {
  Motion m = circle_motion(8, 100);
  for (int k = 0; k < 8; ++k) m.keys[k].values[1] = k < 4 ? 10.0f : 30.0f;
  TrackAnalysis a = built(m).analyse();
  float lo = *std::min_element(a.elevation.begin(), a.elevation.end());
  float hi = *std::max_element(a.elevation.begin(), a.elevation.end());
  EXPECT_EQ(lo, 0);
  EXPECT_GT(hi, 19.0f);
}

TEST(TrackAnalysisTest, SampleCountsStayBounded) {
  // A centreline thousands of kilometres round and zero steps would ask for
  // unbounded sample lists.
  Track t = built(circle_motion(8, 1e6f));
  tune::store_f32(OUTLINE_STEP, 0);
  tune::store_f32(TURN_STEP, 1e-3f);
  TrackAnalysis a = t.analyse();
  // Both steps are restored before the checks, so a failing one cannot leave them changed.
  tune::store_f32(OUTLINE_STEP, 10);
  tune::store_f32(TURN_STEP, 5);
  EXPECT_LE(a.outline.size(), size_t(1) << 16);
  EXPECT_GE(a.outline.size(), 8u);
}

}  // namespace
