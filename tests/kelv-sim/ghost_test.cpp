// Ghost laps: the file round trip, its errors, interpolation and the sampler.
#include <gtest/gtest.h>

#include <cmath>

#include "kelv-sim/ghost.hpp"
#include "support/byte_writer.hpp"
#include "support/temp_dir.hpp"

using kelv_sim::ghost::Ghost;
using kelv_sim::ghost::GhostPose;
using kelv_sim::ghost::GhostRecorder;
using kelv_sim::vec::Mat3;
using kelv_sim::vec::Vec3;
using kelv_test::ByteWriter;
namespace ghost = kelv_sim::ghost;

namespace {

// A rotation about y by angle a (radians).
Mat3 yaw(float a) {
  Mat3 m;
  m.axis[0] = {std::cos(a), 0, -std::sin(a)};
  m.axis[1] = {0, 1, 0};
  m.axis[2] = {std::sin(a), 0, std::cos(a)};
  return m;
}

// Position, steer and distance all change linearly with x or t, so an interpolated pose can be
// checked by hand: halfway from pose(0, 0) to pose(16, 1) gives x 0.5, distance 0.5 and steer
// 0.008.
GhostPose pose(double t, float x, Mat3 rot = {}) {
  GhostPose p;
  p.time = t;
  p.position = {x, 1, -x};
  p.rotation = rot;
  p.wheels = {1, 0.9f, 0.8f, 0.7f};
  p.steer = float(t) / 1000.0f;
  p.distance = x;
  return p;
}

void expect_near(const Mat3& a, const Mat3& b, float eps = 1e-5f) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(a.axis[c][r], b.axis[c][r], eps) << c << r;
}

Ghost sample_ghost() {
  Ghost g;
  g.lap_ms = 61234;
  // The gaps of 16, 24 and 20 ms differ, so a lookup that assumed a fixed sample spacing would
  // fail. From yaw 2.5 to -2.9 the plain difference is -5.4, more than half a turn, which the
  // interpolation test uses for its short-way case.
  g.samples = {pose(0, 0, yaw(0.3f)), pose(16, 1, yaw(2.5f)), pose(40, 3, yaw(-2.9f))};
  // A rotation that tips every axis.
  Mat3 m = yaw(1.0f);
  Mat3 tilt;
  tilt.axis[1] = {0, std::cos(0.4f), std::sin(0.4f)};
  tilt.axis[2] = {0, -std::sin(0.4f), std::cos(0.4f)};
  g.samples.push_back(pose(60, 4, m.turned({tilt.axis[0], tilt.axis[1], tilt.axis[2]})));
  return g;
}

}  // namespace

TEST(GhostFile, RoundTrip) {
  Ghost g = sample_ghost();
  auto bytes = g.write(7, "Oval Park");
  // 17 fixed bytes: magic 4, car 4, lap time 4, label length 1 and sample count 4. Then come the 9
  // letters of the label and 56 bytes per sample: time 4, position 12, quaternion 16, and 24 for
  // wheels, steer and distance.
  ASSERT_EQ(bytes.size(), 17u + 9 + 56 * 4);
  auto back = Ghost::read(bytes);
  ASSERT_TRUE(back) << back.error();
  // The car number comes from the argument of write; sample_ghost leaves the ghost's own field
  // alone.
  EXPECT_EQ(back->car, 7u);
  EXPECT_EQ(back->lap_ms, 61234u);
  EXPECT_EQ(back->label, "Oval Park");
  ASSERT_EQ(back->samples.size(), g.samples.size());
  for (size_t i = 0; i < g.samples.size(); ++i) {
    const GhostPose& a = g.samples[i];
    const GhostPose& b = back->samples[i];
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.wheels, b.wheels);
    EXPECT_EQ(a.steer, b.steer);
    EXPECT_EQ(a.distance, b.distance);
    // Rotations are stored as quaternions and rebuilt as matrices, so they only come back within
    // rounding, while the other fields must match exactly.
    expect_near(a.rotation, b.rotation);
  }
}

TEST(GhostFile, Errors) {
  auto bytes = sample_ghost().write(1, "T");
  struct Case {
    std::vector<uint8_t> data;
    const char* message;
  };
  std::vector<uint8_t> plus_one = bytes;
  plus_one.push_back(0);
  std::vector<uint8_t> minus_one(bytes.begin(), bytes.end() - 1);
  // The cases cut the data in turn inside the magic, the fixed fields, the label and the sample
  // count. After that the sample bytes must fit the count exactly: one byte too many gives the
  // same error as one too few, and a huge count with bytes for a single sample must be refused as
  // well.
  const Case cases[] = {
      {{'G', 'H', 'L'}, "recording is truncated"},
      {ByteWriter().text("GHL2").zeros(20).data(), "not a Kelvrun ghost"},
      {ByteWriter().text("GHL1").u32(1).data(), "recording is truncated"},
      {ByteWriter().text("GHL1").u32(1).u32(2).data(), "recording is truncated"},  // 12 bytes
      {ByteWriter().text("GHL1").u32(1).u32(2).u8(3).text("ab").data(), "recording is truncated"},
      {ByteWriter().text("GHL1").u32(1).u32(2).u8(0).u16(0).data(), "recording is truncated"},
      {ByteWriter().text("GHL1").u32(1).u32(2).u8(0).u32(0xFFFFFFFF).zeros(56).data(),
       "ghost is truncated"},
      {plus_one, "ghost is truncated"},
      {minus_one, "ghost is truncated"},
  };
  for (const Case& c : cases) {
    auto g = Ghost::read(c.data);
    ASSERT_FALSE(g) << c.message;
    EXPECT_EQ(g.error(), c.message);
  }
  // No samples is a valid ghost.
  auto empty = Ghost::read(ByteWriter().text("GHL1").u32(1).u32(2).u8(0).u32(0).data());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->samples.empty());
  EXPECT_FALSE(empty->pose_at(0));
  EXPECT_EQ(empty->start_time(), 0);
}

TEST(GhostFile, QuaternionIsScaledToUnitLength) {
  auto unit = ghost::matrix_to_quat(yaw(0.7f));
  // Builds a one-sample file by hand, so that the stored quaternion can have a length other than
  // 1. The 24 zero bytes stand for wheels, steer and distance.
  auto write = [&](float s) {
    ByteWriter w;
    w.text("GHL1").u32(1).u32(2).u8(0).u32(1).f32(5).vec3(0, 0, 0);
    for (float v : unit) w.f32(v * s);
    w.zeros(24);
    return Ghost::read(w.data())->samples.at(0).rotation;
  };
  expect_near(write(2.0f), write(1.0f), 1e-6f);
  expect_near(write(1.0f), yaw(0.7f));
}

TEST(GhostFile, QuaternionConversionCoversAllFourCases) {
  // Half turns about x, y and z and a small turn exercise each branch.
  const ghost::Quat qs[] = {{1, 0, 0, 0},
                            {0, 1, 0, 0},
                            {0, 0, 1, 0},
                            {0.1f, 0.2f, 0.3f, 0.927362f},
                            {0.6f, 0.0f, 0.0f, -0.8f}};
  for (const auto& q : qs) {
    Mat3 m = ghost::quat_to_matrix(q);
    // Matrices are compared rather than quaternions, because q and -q describe the same rotation
    // and the conversion may return either.
    Mat3 again = ghost::quat_to_matrix(ghost::matrix_to_quat(m));
    expect_near(m, again);
  }
}

TEST(GhostPoseAt, InterpolatesInsideAndRefusesOutside) {
  Ghost g = sample_ghost();
  EXPECT_FALSE(g.pose_at(-0.001));
  EXPECT_FALSE(g.pose_at(61));
  // The time of the last sample still counts as inside, and gives that sample's position without
  // rounding.
  auto last = g.pose_at(60);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->position, g.samples[3].position);
  auto mid = g.pose_at(8);
  ASSERT_TRUE(mid);
  EXPECT_EQ(mid->time, 8);
  EXPECT_FLOAT_EQ(mid->position.x, 0.5f);
  EXPECT_FLOAT_EQ(mid->distance, 0.5f);
  EXPECT_FLOAT_EQ(mid->steer, 0.008f);
  // Halfway between yaw 0.3 and 2.5 is yaw 1.4.
  expect_near(mid->rotation, yaw(1.4f));
  // Between yaw 2.5 and -2.9 the short way passes through pi.
  auto wrap = g.pose_at(28);
  // Time 28 is halfway between the samples at 16 and 40. The short way is 2 pi - 5.4, about 0.883,
  // so the result is yaw 2.94; plain averaging of the two angles would give -0.2.
  expect_near(wrap->rotation, yaw(2.5f + 0.5f * (2.0f * 3.14159265f - 5.4f)), 1e-4f);
  EXPECT_EQ(g.start_time(), 0);
}

TEST(GhostPoseAt, EqualTimesGiveTheLaterSample) {
  Ghost g;
  g.samples = {pose(0, 0), pose(10, 1), pose(10, 2), pose(20, 3)};
  // Two samples share time 10, so interpolating between them would divide by a zero gap. The
  // answer must be the second one, with x 2.
  auto p = g.pose_at(10);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->position.x, 2.0f);
  Ghost one;
  one.samples = {pose(5, 9)};
  EXPECT_EQ(one.pose_at(5)->position.x, 9.0f);
  EXPECT_EQ(one.start_time(), 5);
}

TEST(GhostRecorderTest, KeepsSamplesAtLeast16MsApartAndAlwaysTheFinish) {
  kelv_sim::car::Car car;
  car.vel = {0, 0, 10};  // 10 m/s forward
  GhostRecorder rec;
  // Each call first adds speed times step, here 10 * 0.01 = 0.1 m, even when no sample is kept.
  // That is why the sample at time 0 already shows 0.2 m.
  rec.record(-5, 0.01f, car);  // before the lap: distance only
  EXPECT_TRUE(rec.samples.empty());
  for (int tick = 0; tick <= 10; ++tick) {
    car.pos.x = float(tick);
    rec.record(tick * 10.0, 0.01f, car);
  }
  // Ticks 10 ms apart keep every second one.
  ASSERT_EQ(rec.samples.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(rec.samples[i].time, i * 20.0);
  EXPECT_FLOAT_EQ(rec.samples[0].distance, 0.2f);
  // The finish comes 1 ms after the last kept sample and is stored in spite of the 16 ms rule. Its
  // distance is 13 calls of 0.1 m.
  Ghost g = rec.finish(101, 0.01f, car);
  ASSERT_EQ(g.samples.size(), 7u);
  EXPECT_EQ(g.samples.back().time, 101.0);
  EXPECT_EQ(g.lap_ms, 101u);
  EXPECT_FLOAT_EQ(g.samples.back().distance, 1.3f);
  // finish also empties the recorder, so the next lap starts with no samples and no distance.
  EXPECT_TRUE(rec.samples.empty());
  EXPECT_EQ(rec.distance, 0.0f);
}

TEST(GhostFile, SaveLoadAndNames) {
  kelv_test::TempDir dir;
  Ghost g = sample_ghost();
  auto name = ghost::file_name("Oval Park", 3);
  ASSERT_EQ(name, std::optional<std::string>("Oval Park-car03.ghl"));
  auto path = dir.path() / "Ghosts" / *name;
  // The test makes no Ghosts folder itself, so save has to succeed without one being prepared
  // here.
  ASSERT_TRUE(g.save(path, 3, "Oval Park"));
  auto back = Ghost::load(path);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->car, 3u);
  // The slash is replaced, so a label cannot lead into another folder. Dots are kept, but a label
  // of just two dots gives no name at all.
  EXPECT_EQ(ghost::file_name("../x", 12), std::optional<std::string>(".._x-car12.ghl"));
  EXPECT_FALSE(ghost::file_name("..", 1));
  EXPECT_EQ(Ghost::load(dir.path() / "nothing.ghl").error(), "No such file or directory");
}
