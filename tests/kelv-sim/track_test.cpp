#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "kelv-sim/track.hpp"
#include "support/lw_writer.hpp"
#include "support/temp_dir.hpp"
#include "track_fixture.hpp"

namespace {

using kelv_sim::race::Track;
using kelv_sim::race::Vec3;
using kelv_sim_test::circle_motion;
using kelv_sim_test::key;
using kelv_sim_test::Motion;

Track built(const Motion& m) {
  auto t = Track::build_samples(m);
  EXPECT_TRUE(t.has_value()) << t.error();
  return t ? *t : Track{};
}

// A named loop of keys, for the nearest-sample tables.
struct NamedLoop {
  const char* name;
  Motion motion;
};

// A 400 m stadium whose keys climb and fall in steps of 3.5 m.
Motion hilly_stadium() {
  Motion hilly = kelv_sim_test::stadium_motion(400, 60, 12);
  for (size_t k = 0; k < hilly.keys.size(); ++k) hilly.keys[k].values[1] = float(k % 7) * 3.5f;
  return hilly;
}

TEST(TrackTest, SamplesACircleThroughItsKeys) {
  const Motion m = circle_motion(8, 100);
  Track t = built(m);
  ASSERT_EQ(t.key_count, 8u);
  ASSERT_EQ(t.samples.size(), 128u);
  ASSERT_EQ(t.distances.size(), 128u);
  for (size_t k = 0; k < 8; ++k) {
    const auto& v = m.keys[k].values;
    EXPECT_EQ(t.samples[16 * k], (Vec3{v[0], v[1], v[2]})) << k;
  }
  EXPECT_EQ(t.distances[0], 0.0f);
  for (size_t i = 1; i < t.distances.size(); ++i) EXPECT_GT(t.distances[i], t.distances[i - 1]);
  // The spline lies close to the circle; its polyline is a little shorter.
  EXPECT_NEAR(t.length, 2 * M_PI * 100, 2 * M_PI * 100 * 0.01);
  EXPECT_GT(t.length, t.distances.back());
  EXPECT_EQ(t.start, t.samples[0]);
  EXPECT_NEAR(t.start_dir.x, 1, 1e-3);
  EXPECT_NEAR(t.start_dir.z, 0, 0.05);
  EXPECT_TRUE(t.checkpoints.empty());
}

TEST(TrackTest, ClosingDuplicateKeyIsDropped) {
  Motion m = circle_motion(6, 50);
  Motion closed = m;
  closed.keys.push_back(key({m.keys[0].values[0] + 0.005f, 0, m.keys[0].values[2]}));
  Track a = built(m), b = built(closed);
  EXPECT_EQ(b.key_count, 6u);
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_EQ(a.length, b.length);
}

TEST(TrackTest, RefusesTooFewKeysAndShortKeys) {
  Motion four = circle_motion(3, 50);
  four.keys.push_back(four.keys[0]);  // repeats the first: three remain
  auto r = Track::build_samples(four);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "centreline spline has fewer than 4 keys");

  Motion shortk = circle_motion(6, 50);
  shortk.keys[2].values.resize(2);
  r = Track::build_samples(shortk);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "centreline key 2 has fewer than 3 values");

  EXPECT_EQ(Track::build_samples(Motion{}).error(), "centreline spline has fewer than 4 keys");
}

TEST(TrackTest, CheckpointsFromRoundedPitch) {
  Motion m = circle_motion(8, 100);
  const float pitches[8] = {3, 0.4f, 0.5f, 1.49f, 2.5f, -3, NAN, 5e12f};
  for (int k = 0; k < 8; ++k)
    m.keys[k].values = {m.keys[k].values[0], 0, m.keys[k].values[2], 0, pitches[k]};
  Track t = built(m);
  ASSERT_EQ(t.checkpoints.size(), 5u);
  const uint32_t numbers[5] = {3, 1, 1, 3, 4294967295u};
  const size_t keys[5] = {0, 2, 3, 4, 7};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(t.checkpoints[i].number, numbers[i]) << i;
    EXPECT_EQ(t.checkpoints[i].distance, t.distances[16 * keys[i]]) << i;
  }
}

TEST(TrackTest, DistanceLookupsWrap) {
  Track t = built(circle_motion(8, 100));
  auto near = [](Vec3 a, Vec3 b) {
    return std::fabs(a.x - b.x) < 1e-2f && std::fabs(a.z - b.z) < 1e-2f;
  };
  EXPECT_TRUE(near(t.point_at(-1).point, t.point_at(t.length - 1).point));
  EXPECT_TRUE(near(t.point_at(t.length + 5).point, t.point_at(5).point));
  EXPECT_EQ(t.point_at(0).point, t.samples[0]);
  auto pd = t.point_at(t.distances[40]);
  EXPECT_EQ(pd.point, t.samples[40]);
  EXPECT_NEAR(pd.dir.x * pd.dir.x + pd.dir.z * pd.dir.z, 1, 1e-5);
  // Halfway along a segment.
  float mid = (t.distances[5] + t.distances[6]) / 2;
  Vec3 p = t.point_at(mid).point, q = (t.samples[5] + t.samples[6]) * 0.5f;
  EXPECT_TRUE(near(p, q));
}

TEST(TrackTest, LevelsStayInRangeTintsDoNot) {
  Motion m = circle_motion(8, 100);
  const float heading[8] = {0, 1, 1, 0, 0, 1, 1, 0};
  for (int k = 0; k < 8; ++k) {
    auto& v = m.keys[k].values;
    v = {v[0], v[1], v[2], heading[k], 0, 0, 1, 2, heading[k] * 3};
  }
  Track t = built(m);
  float raw_max = 0;
  for (float l : t.levels) raw_max = std::max(raw_max, l);
  EXPECT_GT(raw_max, 1.0f);  // the spline overshoots between the two 1s
  for (float d = -10; d < t.length + 10; d += 0.7f) {
    float l = t.level_at(d);
    EXPECT_GE(l, 0.0f);
    EXPECT_LE(l, 1.0f);
  }
  EXPECT_EQ(t.tint_at(t.distances[16]), (Vec3{1, 2, 3}));
  float tz_max = 0;
  for (float d = 0; d < t.length; d += 0.7f) tz_max = std::max(tz_max, t.tint_at(d).z);
  EXPECT_GT(tz_max, 3.0f);
  // Missing channels: level 0, tint 1.
  Track plain = built(circle_motion(5, 40));
  EXPECT_EQ(plain.level_at(12), 0.0f);
  EXPECT_EQ(plain.tint_at(12), (Vec3{1, 1, 1}));
}

TEST(TrackTest, NearestSampleWithAndWithoutHint) {
  Track t = built(circle_motion(32, 200));  // 512 samples
  const size_t n = t.samples.size();
  // Exactly on a sample, and slightly ahead of it along the segment.
  auto ns = t.nearest_sample(t.samples[100], std::nullopt);
  EXPECT_EQ(ns.sample, 100u);
  EXPECT_EQ(ns.distance, t.distances[100]);
  Vec3 ahead = t.samples[100] + (t.samples[101] - t.samples[100]) * 0.25f;
  ns = t.nearest_sample(ahead, 100);
  EXPECT_EQ(ns.sample, 100u);
  EXPECT_NEAR(ns.distance, t.distances[100] + 0.25f * (t.distances[101] - t.distances[100]), 1e-3);
  // Behind sample 0 seen from a hint at sample 0: the window wraps backwards.
  ns = t.nearest_sample(t.samples[n - 3], 0);
  EXPECT_EQ(ns.sample, n - 3);
  // Outside the window the search settles for the window's nearest sample.
  ns = t.nearest_sample(t.samples[300], 0);
  EXPECT_EQ(ns.sample, 255u);
  ns = t.nearest_sample(t.samples[300], std::nullopt);
  EXPECT_EQ(ns.sample, 300u);
  // A position behind its sample gets exactly that sample's distance.
  Vec3 behind = t.samples[200] - (t.samples[201] - t.samples[200]) * 0.2f + Vec3{0, 0.5f, 0};
  ns = t.nearest_sample(behind, 200);
  if (ns.sample == 200u) {
    EXPECT_EQ(ns.distance, t.distances[200]);
  }
}

TEST(TrackTest, NearestSampleTieKeepsTheFirst) {
  // The centre of a circle is equally far from every sample on it (up to
  // rounding); keys at exact quarter points make the four key samples tie.
  Motion m;
  m.keys = {key({0, 0, 10}), key({10, 0, 0}), key({0, 0, -10}), key({-10, 0, 0})};
  Track t = built(m);
  auto ns = t.nearest_sample({0, 0, 0}, std::nullopt);
  float d0 = t.samples[ns.sample].x * t.samples[ns.sample].x +
             t.samples[ns.sample].z * t.samples[ns.sample].z;
  for (size_t i = 0; i < ns.sample; ++i) {
    float di = t.samples[i].x * t.samples[i].x + t.samples[i].z * t.samples[i].z;
    EXPECT_GT(di, d0) << i;
  }
}

// The search that passes over runs of samples by their bounds gives exactly
// what looking at every sample of the window gives (a copy of the track
// without bounds and covers), ties and wrapping included: the same sample and the same
// distance bits, from hints anywhere and with none. The copy also works out
// the answer's segment itself rather than reading the table of segments
// (zero-length ones in the zigzag).
TEST(TrackTest, NearestSampleBoundsChangeNoAnswer) {
  Motion zigzag;  // key intervals 0-1 and 2-3 have the same control points: every sample ties
  zigzag.keys = {key({0, 0, 0}), key({10, 0, 0}), key({0, 0, 0}), key({10, 0, 0})};
  const NamedLoop cases[] = {
      {"4 keys, window longer than the loop", circle_motion(4, 10)},
      {"5 keys", circle_motion(5, 40, 2)},
      {"20 keys, window as long as the loop", circle_motion(20, 150)},
      {"21 keys, a short last block", circle_motion(21, 150)},
      {"48 keys, more than eight blocks", circle_motion(48, 300, 1)},
      {"hilly stadium", hilly_stadium()},
      {"zigzag of equal samples", zigzag},
  };
  for (const auto& c : cases) {
    const Track t = built(c.motion);
    ASSERT_EQ(t.sample_bounds.size(), (t.samples.size() + 7) / 8) << c.name;
    ASSERT_EQ(t.block_bounds.size(), (t.samples.size() + 63) / 64) << c.name;
    ASSERT_EQ(t.sample_runs.size(), t.sample_bounds.size()) << c.name;
    ASSERT_EQ(t.block_runs.size(), t.block_bounds.size()) << c.name;
    ASSERT_EQ(t.segments.size(), t.samples.size()) << c.name;
    Track every = t;
    every.sample_bounds.clear();
    every.window_covers.clear();
    every.segments.clear();
    const size_t n = t.samples.size();

    std::vector<Vec3> points = {{0, 0, 0},       {-0.0f, -0.0f, -0.0f},   {1e30f, 0, -1e30f},
                                {0, 1e38f, 0},   {-3e38f, 3e38f, 1e-40f}, {NAN, 0, 0},
                                {0, INFINITY, 0}};
    for (size_t i = 0; i < n; i += 5) points.push_back(t.samples[i]);
    uint32_t seed = 12345;
    auto rnd = [&](float lo, float hi) {
      seed = seed * 1664525u + 1013904223u;
      return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < 300; ++i) points.push_back({rnd(-200, 200), rnd(-5, 30), rnd(-100, 520)});
    std::vector<std::optional<size_t>> hints = {std::nullopt, 0, 1, 63, 64, n - 1, n, 3 * n + 7};
    for (int i = 0; i < 6; ++i) hints.push_back(size_t(rnd(0, float(n))));

    for (const Vec3& p : points)
      for (const auto& h : hints) {
        const auto got = t.nearest_sample(p, h);
        const auto want = every.nearest_sample(p, h);
        ASSERT_EQ(got.sample, want.sample) << c.name << " at " << p.x << "," << p.y << "," << p.z
                                           << " hint " << h.value_or(~size_t{0});
        ASSERT_EQ(std::bit_cast<uint32_t>(got.distance), std::bit_cast<uint32_t>(want.distance))
            << c.name;
      }
  }
}

// A car near its hint is most often shown nearer one of the samples around
// the hint than to the rest of the window, and the search stops there: it
// still gives exactly what looking at every sample of the window gives, ties
// between the samples around the hint, a line that runs back past itself a
// few metres away and a window as long as the loop included.
TEST(TrackTest, NearestSampleAroundTheHintChangesNoAnswer) {
  // Keys 16 m apart on the straights put the samples there on whole metres:
  // a point half way between two of them is exactly as far from both.
  const NamedLoop cases[] = {
      {"20 keys, window as long as the loop", circle_motion(20, 150)},
      {"48 keys", circle_motion(48, 300, 1)},
      {"hilly stadium", hilly_stadium()},
      {"straights 5 m apart", kelv_sim_test::stadium_motion(320, 2.5f, 16)},
      {"samples on whole metres", kelv_sim_test::stadium_motion(320, 40, 16)},
  };
  for (const auto& c : cases) {
    const Track t = built(c.motion);
    const size_t n = t.samples.size();
    ASSERT_GE(n, 320u) << c.name;
    ASSERT_EQ(t.window_covers.size(), n) << c.name;
    Track every = t;
    every.sample_bounds.clear();
    every.window_covers.clear();

    std::vector<size_t> hints = {0, 1, 6, 7, 8, 63, 64, n - 8, n - 7, n - 1};
    for (size_t h = 5; h < n; h += 37) hints.push_back(h);
    const Vec3 offsets[] = {{0, 0, 0},     {0.5f, 0, 0}, {0, 0, 0.5f},   {-0.0f, 0, 0},
                            {2, 0.5f, -1}, {-6, 0, 0},   {0, 0, 6},      {4, 3, 4},
                            {0, -2, 0},    {-11, 0, 7},  {1e-30f, 0, 0}, {0, 1e30f, 0}};
    for (const size_t h : hints)
      for (const int64_t k : {-9, -8, -7, -1, 0, 1, 2, 8, 9}) {
        const Vec3 base = t.samples[size_t((int64_t(h + n) + k) % int64_t(n))];
        for (const Vec3& o : offsets) {
          const Vec3 p = base + o;
          const auto got = t.nearest_sample(p, h);
          const auto want = every.nearest_sample(p, h);
          ASSERT_EQ(got.sample, want.sample)
              << c.name << " at " << p.x << "," << p.y << "," << p.z << " hint " << h;
          ASSERT_EQ(std::bit_cast<uint32_t>(got.distance), std::bit_cast<uint32_t>(want.distance))
              << c.name;
        }
      }
  }
  // Half way between two samples of a straight: the first of the two.
  const Track t = built(kelv_sim_test::stadium_motion(320, 40, 16));
  ASSERT_EQ(t.samples[40], (Vec3{40, 0, 40}));
  ASSERT_EQ(t.samples[41], (Vec3{40, 0, 41}));
  for (const float side : {0.0f, 3.0f, -5.0f})
    for (const size_t h : {size_t{34}, size_t{40}, size_t{41}, size_t{47}}) {
      const auto ns = t.nearest_sample({40 + side, 0, 40.5f}, h);
      EXPECT_EQ(ns.sample, 40u) << side << " hint " << h;
    }
  // A window longer than the loop has no cover.
  EXPECT_TRUE(built(circle_motion(19, 150)).window_covers.empty());
}

// A track with a sample that is not a number has no bounds and still answers.
TEST(TrackTest, NearestSampleWithoutBounds) {
  Motion m = circle_motion(6, 30);
  m.keys[3].values[0] = NAN;
  const Track t = built(m);
  EXPECT_TRUE(t.sample_bounds.empty());
  EXPECT_TRUE(t.block_bounds.empty());
  EXPECT_TRUE(t.sample_runs.empty());
  EXPECT_TRUE(t.block_runs.empty());
  EXPECT_TRUE(t.window_covers.empty());
  EXPECT_EQ(t.nearest_sample(t.samples[5], 5).sample, 5u);
  // Its segments, not numbers near the bad sample, give what working them out gives.
  Track worked_out = t;
  worked_out.segments.clear();
  for (size_t i = 0; i < t.samples.size(); i += 3) {
    const Vec3 p = t.samples[i] + Vec3{0.5f, 0, -0.25f};
    EXPECT_EQ(std::bit_cast<uint32_t>(t.nearest_sample(p, i).distance),
              std::bit_cast<uint32_t>(worked_out.nearest_sample(p, i).distance))
        << i;
  }
}

TEST(TrackTest, MotionPoseFromValues) {
  auto p = kelv_sim::race::MotionPose::from_values(std::vector<float>{1, 2, 3, 90});
  EXPECT_EQ(p.position, (Vec3{1, 2, 3}));
  EXPECT_NEAR(p.rotation[2].x, 1, 1e-6);
  EXPECT_NEAR(p.rotation[2].z, 0, 1e-6);
  EXPECT_NEAR(p.rotation[0].z, -1, 1e-6);
  EXPECT_EQ(p.scale, (Vec3{1, 1, 1}));
  auto q = kelv_sim::race::MotionPose::from_values(std::vector<float>{0, 0, 0, 0, 90, 0, 2, 3, 4});
  EXPECT_NEAR(q.rotation[2].y, -1, 1e-6);  // pitched nose down
  EXPECT_NEAR(q.rotation[1].z, 1, 1e-6);
  EXPECT_EQ(q.scale, (Vec3{2, 3, 4}));
}

TEST(TrackTest, LoadsTheSheetsSpline) {
  kelv_test::TempDir dir;
  dir.write("Tracks/T1/centre.mot", kelv_test::motion_text(circle_motion(8, 100)));
  auto sheet = [](std::string_view text) {
    return kelv_data::Sheet::parse(
        kelv_data::Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  };
  auto t = Track::load(dir.path(), sheet("SplineName tracks/t1/CENTRE.mot\n"));
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(t->samples, built(circle_motion(8, 100)).samples);

  EXPECT_EQ(Track::load(dir.path(), sheet("Laps 3\n")).error(), "track file: no SplineName");
  EXPECT_EQ(Track::load(dir.path(), sheet("SplineName\n")).error(), "track file: no SplineName");
  EXPECT_EQ(Track::load(dir.path(), sheet("SplineName none.mot\n")).error(), "missing none.mot");
  // A scrambled container is refused with the file's name.
  dir.write("Tracks/T1/locked.mot", std::string("TBL\x01") + "xyz");
  EXPECT_EQ(Track::load(dir.path(), sheet("SplineName Tracks/T1/locked.mot\n")).error(),
            "Tracks/T1/locked.mot: TBL container is scrambled (descrambling keys unknown)");
  dir.write("bad.mot", "LWMX\n");
  // A file that does not read is named with the reader's message.
  EXPECT_EQ(Track::load(dir.path(), sheet("SplineName bad.mot\n")).error(),
            "bad.mot: not an LWMO motion");
}

}  // namespace
