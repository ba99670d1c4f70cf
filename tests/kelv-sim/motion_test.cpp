// Sampling LightWave motions and turning channel values into poses.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kelv-sim/props.hpp"

namespace {

using kelv_data::lightwave::Motion;
using kelv_data::lightwave::MotionKey;
using kelv_sim::props::pose_of;
using kelv_sim::props::sample;
using kelv_sim::vec::Vec3;

MotionKey key(float frame, std::vector<float> values, float tension = 0, float continuity = 0,
              float bias = 0, float linear = 0) {
  return MotionKey{.values = std::move(values),
                   .frame = frame,
                   .linear = linear,
                   .tension = tension,
                   .continuity = continuity,
                   .bias = bias};
}

Motion motion(std::vector<MotionKey> keys) {
  return Motion{.keys = std::move(keys), .version = 1, .channels = 9};
}

float at(const Motion& m, float frame, bool looped = false) {
  const std::vector<float> v = sample(m, frame, looped);
  EXPECT_FALSE(v.empty());
  return v.empty() ? NAN : v[0];
}

TEST(MotionSample, KeyTimesGiveTheKeys) {
  const Motion m =
      motion({key(0, {1, -2, 3}, 0.3f, -0.5f, 0.2f), key(10, {4, 0.5f, -1}, -0.4f, 0.6f, 0.1f),
              key(25, {-3, 7, 2}, 0.9f, 0, -0.7f), key(40, {0, 0, 0.25f}, 0, 0, 0)});
  for (const MotionKey& k : m.keys)
    for (bool looped : {false, true}) {
      if (looped && k.frame == 40) continue;  // the end of a loop wraps to its start
      EXPECT_EQ(sample(m, k.frame, looped), k.values) << "frame " << k.frame;
    }
}

TEST(MotionSample, LoopWrapsAndUnloopedHolds) {
  const Motion m = motion({key(0, {0}, 0.2f), key(12, {5}), key(30, {-2}, 0.5f)});
  EXPECT_EQ(at(m, 45, true), at(m, 15));
  EXPECT_EQ(at(m, -5, true), at(m, 25));
  EXPECT_EQ(at(m, 45), -2.0f);
  EXPECT_EQ(at(m, -5), 0.0f);
}

TEST(MotionSample, WorkedSegments) {
  struct Case {
    const char* name;
    Motion m;
    float frame;
    float want;
  };
  const Case cases[] = {
      // Tension, continuity and bias 0 on even keys: Catmull-Rom through x².
      {"catmull-rom", motion({key(0, {0}), key(1, {1}), key(2, {4}), key(3, {9})}), 1.5f, 2.25f},
      // Two keys without neighbours: tangents of the whole step make a line.
      {"two keys", motion({key(0, {0}), key(10, {10})}), 2.5f, 2.5f},
      // Full tension: zero tangents, a smoothstep (3u² - 2u³ at u = 0.25).
      {"tension 1", motion({key(0, {0}, 1), key(10, {10}, 1)}), 2.5f, 1.5625f},
      // A linear later key: a straight line whatever the tension.
      {"linear", motion({key(0, {0}, 1), key(10, {10}, 1, 0, 0, 1), key(20, {50})}), 2.5f, 2.5f},
      // Uneven keys scale the neighbour tangents by the segment's share.
      {"uneven", motion({key(0, {0}), key(10, {10}), key(30, {10})}), 20,
       10.0f + 0.125f * (10.0f * 20.0f / 30.0f)},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(at(c.m, c.frame), c.want) << c.name;
}

TEST(MotionSample, DegenerateMotions) {
  EXPECT_TRUE(sample(motion({}), 3, true).empty());
  EXPECT_EQ(sample(motion({key(5, {1, 2})}), 100, false), (std::vector<float>{1, 2}));
  // A last key not after the first: the first key's values.
  EXPECT_EQ(sample(motion({key(5, {1}), key(5, {9})}), 5, true), (std::vector<float>{1}));
  // A frame that is not a number stays inside the keys.
  EXPECT_EQ(sample(motion({key(0, {1}), key(5, {9})}), NAN, false), (std::vector<float>{1}));
}

TEST(MotionSample, SegmentUsesTheChannelsBothKeysHave) {
  const Motion m = motion({key(0, {1, 2, 3}), key(10, {1, 2}), key(20, {5, 6, 7, 8})});
  EXPECT_EQ(sample(m, 5, false).size(), 2u);
  EXPECT_EQ(sample(m, 15, false).size(), 2u);
  // The span form writes no more than it is given.
  float out[1] = {};
  EXPECT_EQ(sample(m, 15, false, out), 1u);
}

// A motion's channels are worked out several at a time: each channel gives
// the bits it gives sampled on its own (a motion of that channel alone, whose
// neighbour keys carry it or not as before), whether a neighbour key carries
// all of a group of channels, none or some.
TEST(MotionSample, ChannelsTogetherAsEachAlone) {
  auto values = [](float base, size_t n) {
    std::vector<float> v;
    for (size_t c = 0; c < n; ++c) v.push_back(base + 1.7f * float(c) - 0.3f * float(c * c));
    return v;
  };
  struct Case {
    const char* name;
    std::vector<size_t> sizes;  // channels per key
  };
  const Case cases[] = {
      {"nine everywhere", {9, 9, 9, 9, 9}},
      {"neighbours carry none of the second four", {4, 9, 9, 4, 9}},
      {"neighbours carry some of the first four", {2, 9, 9, 6, 3}},
      {"keys of eight and twelve", {12, 8, 12, 12, 8}},
      {"neighbours without channels", {0, 9, 9, 9, 0}},
  };
  for (const Case& c : cases) {
    std::vector<MotionKey> keys;
    for (size_t k = 0; k < c.sizes.size(); ++k)
      keys.push_back(key(10 * float(k) + (k == 2 ? 3 : 0), values(float(k) * 2.5f - 4, c.sizes[k]),
                         0.1f * float(k) - 0.2f, 0.3f - 0.15f * float(k), 0.05f * float(k)));
    const Motion m = motion(keys);
    for (const float frame : {12.5f, 17.0f, 21.0f, 25.0f, 28.75f}) {
      const std::vector<float> together = sample(m, frame, false);
      ASSERT_FALSE(together.empty()) << c.name;
      for (size_t ch = 0; ch < together.size(); ++ch) {
        Motion alone = m;
        for (size_t k = 0; k < keys.size(); ++k)
          alone.keys[k].values = ch < keys[k].values.size() ? std::vector<float>{keys[k].values[ch]}
                                                            : std::vector<float>{};
        const std::vector<float> one = sample(alone, frame, false);
        ASSERT_EQ(one.size(), 1u) << c.name << " channel " << ch;
        EXPECT_EQ(std::bit_cast<uint32_t>(together[ch]), std::bit_cast<uint32_t>(one[0]))
            << c.name << " frame " << frame << " channel " << ch;
      }
    }
  }
}

TEST(PoseOf, AnglesAndDefaults) {
  const kelv_sim::body::Pose p = pose_of(std::vector<float>{1, 2, 3, 90});
  EXPECT_EQ(p.position, (Vec3{1, 2, 3}));
  EXPECT_EQ(p.scale, (Vec3{1, 1, 1}));
  // Heading 90°: the local z axis points along world +x, local x along -z.
  EXPECT_NEAR(p.rotation.axis[2].x, 1, 1e-6);
  EXPECT_NEAR(p.rotation.axis[0].z, -1, 1e-6);
  EXPECT_NEAR(p.rotation.axis[1].y, 1, 1e-6);

  const kelv_sim::body::Pose none = pose_of({});
  EXPECT_EQ(none.position, (Vec3{0, 0, 0}));
  EXPECT_EQ(none.scale, (Vec3{1, 1, 1}));
  EXPECT_EQ(none.rotation, kelv_sim::vec::Mat3{});

  const kelv_sim::body::Pose s = pose_of(std::vector<float>{0, 0, 0, 0, 0, 0, 2, 3, 4});
  EXPECT_EQ(s.scale, (Vec3{2, 3, 4}));
}

TEST(PoseOf, ZeroAnglesGiveTheLibraryTrigsBits) {
  // Each axis of the rotation from cosines and sines taken straight from the
  // library, to compare bit for bit: zero angles of either sign among others.
  constexpr float DEG = 0.017453292f;
  auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
  for (float h : {0.0f, -0.0f, 30.0f, -135.0f})
    for (float pitch : {0.0f, -0.0f, 12.5f})
      for (float bank : {0.0f, -0.0f, -70.0f}) {
        const float a = h * DEG, b = pitch * DEG, c = bank * DEG;
        const float cH = std::cos(a), sH = std::sin(a), cP = std::cos(b), sP = std::sin(b),
                    cB = std::cos(c), sB = std::sin(c);
        const std::array<Vec3, 3> want{
            Vec3{cB * cH + sP * sH * sB, cP * sB, cH * sP * sB - sH * cB},
            Vec3{cB * sP * sH - sB * cH, cB * cP, sB * sH + cB * cH * sP},
            Vec3{sH * cP, -sP, cH * cP}};
        const kelv_sim::vec::Mat3 r = pose_of(std::vector<float>{0, 0, 0, h, pitch, bank}).rotation;
        for (int i = 0; i < 3; ++i)
          for (int k = 0; k < 3; ++k)
            EXPECT_EQ(bits(r.axis[i][k]), bits(want[i][k]))
                << "heading " << h << " pitch " << pitch << " bank " << bank << " axis " << i << "."
                << k;
      }
}

TEST(PoseOf, RotationIsOrthonormalAndRightHanded) {
  for (float h : {-170.0f, -30.0f, 0.0f, 45.0f, 200.0f})
    for (float pitch : {-80.0f, 10.0f, 60.0f})
      for (float bank : {-120.0f, 0.0f, 33.0f}) {
        const kelv_sim::vec::Mat3 r = pose_of(std::vector<float>{0, 0, 0, h, pitch, bank}).rotation;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(kelv_sim::vec::length(r.axis[i]), 1, 1e-5);
        const Vec3 z = kelv_sim::vec::cross(r.axis[0], r.axis[1]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(z[i], r.axis[2][i], 1e-5);
      }
}

}  // namespace
