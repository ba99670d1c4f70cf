#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <span>
#include <type_traits>
#include <vector>

#include "kelv-data/num.hpp"
#include "kelv-sim/ai.hpp"
#include "track_fixtures.hpp"

namespace {

using namespace kelv_sim::ai;
using kelv_data::ai_line::AiLineFile;
using kelv_data::ai_line::AiLinePoint;
using kelv_data::ai_line::AiSection;
using kelv_sim::car::CarInput;
using kelv_sim::race::AiLevels;

// A straight line along +z, points 1 m apart, road 5 m either side; points
// from `corner_from` on lie in a corner of the given radius (section 1).
AiLineFile straight_line(int n, int corner_from = -1, float radius = 0, float width = 5) {
  AiLineFile f;
  for (int i = 0; i < n; ++i) {
    bool corner = corner_from >= 0 && i >= corner_from;
    f.points.push_back({.x = 0,
                        .z = float(i),
                        .left = width,
                        .right = width,
                        .dir_x = 0,
                        .dir_y = 0,
                        .dir_z = 1,
                        .radius = corner ? radius : 0,
                        .section = corner ? 1 : 0});
  }
  f.sections = {AiSection{0}, AiSection{radius}};
  return f;
}

AiDriver driver(const AiLineFile& f, uint64_t index = 0, float aggressiveness = 0.5f,
                float eagerness = 0.5f) {
  return prepare_line(f, AiLevels{}, 1000, aggressiveness, eagerness, index, 2.1f, 4.4f);
}

CarView at(const AiDriver& d, size_t point, float speed, float side = 0) {
  return {{d.xs[point] + side, 0, d.zs[point]}, {0, 0, 1}, speed};
}

// Another car's box at a line point: its side offset (and a target a tenth of
// it), its speed and how well it lines up with the road.
TrafficBox other_car(uint64_t index, size_t point, float offset, float speed, float alignment) {
  return TrafficBox{.car_index = index,
                    .point = point,
                    .offset = offset,
                    .offset_target = 0.1f * offset,
                    .speed = speed,
                    .width = 2.1f,
                    .length = 4.4f,
                    .alignment = alignment};
}

TEST(AiDriverTest, PreparesTheLine) {
  AiLineFile f = straight_line(10, 5, -200);
  f.points[2].section = -4;
  AiDriver d = prepare_line(f, AiLevels{}, 1400, 0.3f, 0.8f, 2, 2.1f, 4.4f);
  ASSERT_EQ(d.point_count(), 10u);
  EXPECT_EQ(d.sections[2], 0u);
  ASSERT_EQ(d.section_params.size(), 2u);
  const SectionParams& s = d.section_params[1];
  EXPECT_FLOAT_EQ(s.gain, 0.5f * 0.7f);
  EXPECT_FLOAT_EQ(s.damping, 3.9f / 0.7f);
  EXPECT_FLOAT_EQ(s.feed_forward, 0.7f * 18);
  EXPECT_EQ(s.radius, -200);
  EXPECT_EQ(d.seed, uint32_t(3u * 2654435761u + 1u));
  EXPECT_FLOAT_EQ(d.traffic_mood, 0.15f);
  EXPECT_FLOAT_EQ(d.corner_mood, 0.4f);
  EXPECT_FLOAT_EQ(d.brake_decel, -20);
  EXPECT_EQ(d.no_limit, 100);
  EXPECT_FALSE(d.special_brake);
  // Corner speed: sqrt(G_AI |r| boost grip); eager when corner_mood > 1 - eagerness.
  EXPECT_FLOAT_EQ(d.corner_speed(7), std::sqrt(9.82f * 200 * 1.5625f * 3));
  d.corner_mood = 0.1f;
  EXPECT_FLOAT_EQ(d.corner_speed(7), std::sqrt(9.82f * 200 * 3));
  EXPECT_EQ(d.corner_speed(1), 100);
  EXPECT_FLOAT_EQ(d.corner_speed(17), d.corner_speed(7));  // wraps
}

TEST(AiDriverTest, PedalApproachingACorner) {
  // The corner's speed is 10 m/s: sqrt(9.82 r 3) = 10.
  const float r = 100 / (9.82f * 3);
  struct Case {
    float speed;
    float throttle, brake;
  } cases[] = {{16, 0, 0.89f}, {15.3f, 0, 0.89f}, {15, 0, 0},
               {10.5f, 0, 0},  {9.7f, 0.5f, 0},   {9, 1, 0}};
  for (const Case& c : cases) {
    AiDriver d = driver(straight_line(200, 100, r));
    d.point = 90;
    d.target = 100;
    d.lead = 20;  // inside the braking zone
    CarInput in = d.drive(at(d, 90, c.speed), 1.0f / 60, {});
    EXPECT_FLOAT_EQ(in.throttle, c.throttle) << c.speed;
    EXPECT_FLOAT_EQ(in.brake, c.brake) << c.speed;
  }
  // Before the braking point the pedal is down whatever the speed.
  AiDriver d = driver(straight_line(200, 100, r));
  d.point = 50;
  d.target = 100;
  d.lead = 20;
  CarInput in = d.drive(at(d, 50, 30), 1.0f / 60, {});
  EXPECT_EQ(in.throttle, 1);
  EXPECT_EQ(in.brake, 0);
  // The scan found the corner's braking distance: 0.5 (10^2 - 30^2) / -28.
  EXPECT_EQ(d.target, 100u);
  EXPECT_EQ(d.lead, int32_t(0.5f * (100 - 900) / (-28.0f)));
}

// The corner choice reads corner speeds worked out when the line was
// prepared. A driver prepared before the AI gravity, the corner boost or the
// grip change chooses exactly as one prepared after (and unlike one that keeps
// the old values), along a line of corners of many radii.
// Straights and corners of many radii, in sections of many radii.
AiLineFile many_corners() {
  AiLineFile line = straight_line(300);
  line.sections.clear();
  for (size_t i = 0; i < line.points.size(); ++i) {
    const bool corner = i % 50 > 12;
    line.points[i].radius = corner ? 10.0f + float(i % 37) * 2.5f : 0.0f;
    line.points[i].section = corner ? int32_t(1 + i % 7) : 0;
  }
  for (int s = 0; s < 8; ++s) line.sections.push_back(AiSection{float(40 * s)});
  return line;
}

TEST(AiDriverTest, CornerChoiceFollowsChangedValues) {
  const AiLineFile line = many_corners();
  auto run = [&](AiDriver d, float grip) {
    d.corner_grip = grip;
    std::vector<std::array<int64_t, 3>> seen;
    for (size_t p = 0; p + 20 < d.point_count(); ++p) {
      d.point = p;
      const CarInput in = d.drive(at(d, p, 45), 1.0f / 60, {});
      seen.push_back({int64_t(d.target), d.lead, int64_t(in.brake * 100)});
    }
    return seen;
  };
  namespace tune = kelv_tune::tune;
  const float g = tune::load_f32(G_AI), boost = tune::load_f32(CORNER_BOOST);
  const auto before = run(driver(line, 0, 0.5f, 0.9f), 3);
  const struct {
    float g, boost, grip;
  } cases[] = {{6.0f, boost, 3}, {g, 2.4f, 3}, {g, boost, 1.2f}};
  for (const auto& c : cases) {
    const AiDriver early = driver(line, 0, 0.5f, 0.9f);
    tune::store_f32(G_AI, c.g);
    tune::store_f32(CORNER_BOOST, c.boost);
    const auto want = run(driver(line, 0, 0.5f, 0.9f), c.grip);
    const auto got = run(early, c.grip);
    tune::store_f32(G_AI, g);
    tune::store_f32(CORNER_BOOST, boost);
    EXPECT_NE(want, before) << c.g << " " << c.boost << " " << c.grip;
    EXPECT_EQ(got, want) << c.g << " " << c.boost << " " << c.grip;
  }
}

// The steering's feed-forward term in corners likewise, for eager drivers and
// others, slow enough that the steering is not at its stop.
TEST(AiDriverTest, SteeringFollowsChangedValues) {
  const AiLineFile line = many_corners();
  auto run = [&](AiDriver d, float grip) {
    d.corner_grip = grip;
    std::vector<uint32_t> steer;
    for (size_t p = 0; p + 20 < d.point_count(); ++p) {
      d.point = p;
      steer.push_back(std::bit_cast<uint32_t>(d.drive(at(d, p, 7, 0.4f), 1.0f / 60, {}).steer));
    }
    return steer;
  };
  namespace tune = kelv_tune::tune;
  const float g = tune::load_f32(G_AI), boost = tune::load_f32(CORNER_BOOST);
  const struct {
    float g, boost, grip;
  } cases[] = {{6.0f, boost, 3}, {g, 2.4f, 3}, {g, boost, 1.2f}};
  for (const float eagerness : {0.95f, 0.02f}) {
    const auto before = run(driver(line, 0, 0.5f, eagerness), 3);
    for (const auto& c : cases) {
      const AiDriver early = driver(line, 0, 0.5f, eagerness);
      tune::store_f32(G_AI, c.g);
      tune::store_f32(CORNER_BOOST, c.boost);
      const auto want = run(driver(line, 0, 0.5f, eagerness), c.grip);
      const auto got = run(early, c.grip);
      tune::store_f32(G_AI, g);
      tune::store_f32(CORNER_BOOST, boost);
      // A boost changes nothing for a driver that is never eager.
      if (eagerness > 0.5f || c.boost == boost) {
        EXPECT_NE(want, before) << eagerness << " " << c.g;
      }
      EXPECT_EQ(got, want) << eagerness << " " << c.g << " " << c.boost << " " << c.grip;
    }
  }
}

// The corner choice passes over runs of points with the same corner speed.
// It chooses the target and lead that looking at every point ahead one by one
// gives, on lines of long runs (some across the loop's end), of a different
// radius at every point, and of short runs, eager and not, at many speeds and
// from many targets.
TEST(AiDriverTest, CornerChoiceAsEveryPointLookedAt) {
  auto line_of = [](auto radius_at) {
    AiLineFile line = straight_line(240);
    for (size_t i = 0; i < line.points.size(); ++i) {
      line.points[i].radius = radius_at(i);
      line.points[i].section = line.points[i].radius == 0 ? 0 : 1;
    }
    return line;
  };
  const AiLineFile lines[] = {
      line_of([](size_t i) {
        return i < 30 || i >= 200 ? 40.0f : i >= 90 && i < 150 ? -25.0f : 0;
      }),
      line_of([](size_t i) { return i % 50 > 12 ? 10.0f + float(i % 37) * 2.5f : 0.0f; }),
      line_of([](size_t i) { return i % 23 < 3 ? 0.0f : 15.0f + float(i / 7 % 5) * 20.0f; }),
  };
  // The choice as it reads every point: a corner point p becomes the target
  // when the target is a straight or p - its braking points <= target - the
  // target's.
  auto plain = [](const AiDriver& d, size_t point, size_t target, int32_t lead) {
    const size_t n = d.point_count();
    const float E = d.speed;
    auto brake_points = [&](float v) {
      return kelv_data::num::sat_cast<int32_t>(0.5f * (v * v - E * E) / d.brake_decel);
    };
    const int64_t stop =
        std::abs(int64_t(kelv_data::num::sat_cast<int32_t>(0.5f * (E * E) / d.brake_decel)));
    const int64_t k = std::min<int64_t>(int64_t(n / 2), stop);
    for (int64_t i = 0; i < k; ++i) {
      const size_t p = (point + size_t(i)) % n;
      if (d.radii[p] == 0) continue;
      if (d.radii[target] == 0 || int64_t(p) - brake_points(d.corner_speed(p)) <=
                                      int64_t(target) - brake_points(d.corner_speed(target)))
        target = p;
    }
    const float Ct = d.corner_speed(target);
    if (d.radii[target] != 0 && E > Ct) lead = brake_points(Ct);
    return std::pair{target, lead};
  };
  size_t checked = 0, moved = 0;
  for (const AiLineFile& line : lines)
    for (float eagerness : {0.1f, 0.9f})
      for (size_t p = 0; p < 240; p += 7)
        for (float speed : {0.0f, 8.0f, 25.0f, 45.0f, 70.0f, 300.0f})
          for (size_t t0 : {p, (p + 5) % 240, (p + 60) % 240, (p + 200) % 240, size_t(60)}) {
            AiDriver d = driver(line, 0, 0.5f, eagerness);
            d.point = p;
            d.target = t0;
            d.lead = 7;
            d.drive(at(d, p, speed), 1.0f / 60, {});
            ASSERT_EQ(d.point, p);
            const auto want = plain(d, p, t0, 7);
            EXPECT_EQ(d.target, want.first) << p << " " << speed << " " << t0;
            EXPECT_EQ(d.lead, want.second) << p << " " << speed << " " << t0;
            ++checked;
            if (want.first != t0) ++moved;
          }
  EXPECT_GT(moved, checked / 4);  // the cases choose new targets often
}

TEST(AiDriverTest, BlockedByASlowerCarAhead) {
  // A car 10 points ahead on the line; this one 0.5 m right of it.
  auto run = [](float closing, float left, float right) {
    AiDriver d = driver(straight_line(200, -1, 0, 5));
    for (size_t i = 0; i < d.point_count(); ++i) d.lefts[i] = left, d.rights[i] = right;
    d.point = 10;
    TrafficBox q{.car_index = 1,
                 .point = 20,
                 .offset = 0,
                 .offset_target = 0,
                 .speed = 20 - closing,
                 .width = 2.1f,
                 .length = 4.4f,
                 .alignment = 1};
    CarInput in = d.drive(at(d, 10, 20, 0.5f), 1.0f / 60, std::vector<TrafficBox>{q});
    return std::pair{d, in};
  };
  auto [blocked, in1] = run(2.2f, 5, 5);         // reach 11
  EXPECT_FLOAT_EQ(blocked.offset_target, 0.2f);  // moves right to pass
  auto [free, in2] = run(2.0f, 5, 5);            // reach 10
  EXPECT_EQ(free.offset_target, 0);
  EXPECT_EQ(in2.throttle, 1);
  // No room on the right and no passing space on the left: full brake.
  auto [stuck, in3] = run(2.2f, 1, 1);
  EXPECT_EQ(in3.brake, 1);
  EXPECT_EQ(in3.throttle, 0);
  EXPECT_EQ(stuck.offset_target, 0);
}

TEST(AiDriverTest, NearestBlockingCarAheadDecides) {
  // Two slower overlapping cars ahead: the nearer one, right of this car,
  // sends it left; the farther one, left of it, would send it right.
  for (bool reversed : {false, true}) {
    AiDriver d = driver(straight_line(200));
    d.point = 10;
    TrafficBox nearer{.car_index = 5,
                      .point = 13,
                      .offset = 1,
                      .offset_target = 0,
                      .speed = 15,
                      .width = 2.1f,
                      .length = 4.4f,
                      .alignment = 1};
    TrafficBox farther = nearer;
    farther.car_index = 2;
    farther.point = 15;
    farther.offset = -1;
    std::vector<TrafficBox> boxes =
        reversed ? std::vector{farther, nearer} : std::vector{nearer, farther};
    d.drive(at(d, 10, 20), 1.0f / 60, boxes);
    EXPECT_FLOAT_EQ(d.offset_target, -0.2f) << reversed;
  }
}

// A driver handed every car's box with the index of its own drives exactly
// as one handed the other boxes alone, with few cars and with more than a
// sort on the stack takes.
TEST(AiDriverTest, PassesOverItsOwnBox) {
  auto box = [](uint64_t index, size_t point, float offset, float speed) {
    return other_car(index, point, offset, speed, 1);
  };
  // Slower cars ahead on either side, one at this car's point, faster ones.
  const std::vector<TrafficBox> few = {box(4, 13, 1, 15), box(2, 15, -1, 15), box(7, 10, 0.3f, 20),
                                       box(1, 11, -0.5f, 5), box(3, 30, 0, 25)};
  // 16 others (sorted on the stack) and 18 (picked one at a time).
  auto many = [&](uint64_t count) {
    std::vector<TrafficBox> out;
    for (uint64_t i = 0; i < count; ++i)
      out.push_back(box(i + 10, 8 + (i * 7) % 13, float(i % 5) - 2, 10 + float(i % 4) * 3));
    return out;
  };
  auto run = [](std::span<const TrafficBox> boxes, size_t own) {
    AiDriver d = driver(straight_line(200), 0, 0.3f);
    d.point = 10;
    std::vector<std::array<float, 4>> seen;
    for (int i = 0; i < 6; ++i) {
      const CarInput in = d.drive(at(d, 10, 20, 0.2f * float(i)), 1.0f / 60, boxes, own);
      seen.push_back({in.throttle, in.brake, in.steer, d.offset_target});
    }
    return seen;
  };
  for (const std::vector<TrafficBox>& boxes : {few, many(17), many(19)}) {
    std::set<std::vector<std::array<float, 4>>> outcomes;
    for (size_t own = 0; own < boxes.size(); ++own) {
      std::vector<TrafficBox> others = boxes;
      others.erase(others.begin() + ptrdiff_t(own));
      const auto want = run(others, AiDriver::NO_BOX);
      EXPECT_EQ(run(boxes, own), want) << boxes.size() << " " << own;
      outcomes.insert(want);
    }
    EXPECT_GT(outcomes.size(), 1u) << boxes.size();  // the boxes passed over matter
  }
}

// Up to 16 other cars are sifted four at a time before they are put in
// order; a longer list is taken one car at a time. Padded past 16 with cars
// that change nothing (much faster, far from this car), every list of the
// table drives exactly as it does alone: same inputs, same lateral target.
TEST(AiDriverTest, SiftedTrafficDrivesAsOneCarAtATime) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  auto box = [](uint64_t index, size_t point, float offset, float speed, float width = 2.1f) {
    return TrafficBox{.car_index = index,
                      .point = point,
                      .offset = offset,
                      .offset_target = 0.1f * offset,
                      .speed = speed,
                      .width = width,
                      .length = 4.4f,
                      .alignment = 0.5f};
  };
  struct Case {
    const char* name;
    size_t point;  // this car's, on a 200-point line; it drives at 20 m/s
    std::vector<TrafficBox> boxes;
    size_t own = AiDriver::NO_BOX;
  };
  // The width a car 2.1 m wide has beside one as wide, and a speed whose
  // reach is the first one past the 32-bit range.
  const float beside = (2.1f + 2.1f) / 2 + 0.1f + 0.2f;
  const float top = -429496704.0f;
  ASSERT_EQ((20 - top) * 5, 2147483648.0f);
  const std::vector<Case> cases = {
      // Reach (20 - speed) x 5 points: the car 11 points ahead is caught up with
      // at 17.8 m/s (reach 11) but not at 17.9 (reach 10.5, truncated to 10).
      {"reach edge", 10, {box(1, 21, 0.5f, 17.8f), box(2, 21, -0.5f, 17.9f), box(3, 20, 1, 18)}},
      {"same point", 10, {box(1, 10, 0.4f, 19), box(0, 10, -0.4f, 25), box(5, 10, 2, 20)}},
      {"no speed at the same point", 10, {box(2, 10, 0.5f, nan)}},
      {"no speeds ahead",
       10,
       {box(1, 12, 0.1f, nan), box(3, 14, 0, -inf), box(4, 15, 0, inf), box(5, 16, 0.3f, -1e30f),
        box(6, 13, -0.3f, 1e30f)}},
      {"top of the range", 10, {box(1, 30, 0, top)}},
      // Reaches of 185 points and past the 32-bit range, far ahead and
      // wrapping round (a wrapped car is caught up with only within a lap).
      {"far ahead", 10, {box(1, 190, 0.5f, -17), box(2, 195, -0.5f, -1e30f), box(3, 199, 0, top)}},
      {"wrapping with an endless reach",
       197,
       {box(1, 2, 0.5f, -1e30f), box(2, 196, 0, top), box(3, 150, -0.5f, -inf)}},
      {"wrapping ahead",
       197,
       {box(1, 1, 0.5f, 15), box(2, 195, -0.5f, 10), box(3, 4, 1, 16), box(5, 0, 0, 5)}},
      // Cars within 4 points on either side and a slower one ahead.
      {"beside",
       10,
       {box(1, 7, 1.5f, 30), box(2, 14, -1.5f, 30), box(3, 6, -0.5f, 30), box(4, 15, 0.5f, 30),
        box(5, 11, -0.0f, 19), box(6, 12, nan, 18, nan), box(7, 9, 3.3f, 30, inf)}},
      // A car exactly the width beside on the right, then on the left, when
      // this car is on the line (the third drive), and a slower one ahead.
      {"just room on the right", 10, {box(1, 11, -0.5f, 19), box(2, 8, beside, 30)}},
      {"just room on the left", 10, {box(1, 11, 0.5f, 19), box(2, 12, -beside, 30)}},
      {"own box among them",
       10,
       {box(1, 13, 1, 15), box(0, 10, 0, 20), box(2, 15, -1, 15), box(3, 11, -0.5f, 5),
        box(4, 12, 0.5f, 19)},
       1},
      {"thirteen",
       10,
       {box(1, 11, 1, 15), box(2, 12, -1, 15), box(3, 13, 0.5f, 14), box(4, 14, -0.5f, 16),
        box(5, 15, 2, 12), box(6, 16, -2, 12), box(7, 17, 0, 11), box(8, 8, 0.2f, 10),
        box(9, 9, -0.2f, 30), box(10, 10, 0.7f, 18), box(11, 11, -0.7f, 18), box(12, 40, 0, 1),
        box(13, 12, 0, 1)}},
      // Points past what the lanes take go through the tests one by one.
      {"far points", 10, {box(1, size_t{1} << 40, 0, 15), box(2, 14, 0.5f, 15)}},
  };
  auto run = [](const Case& c, std::span<const TrafficBox> boxes, float aggressiveness) {
    AiDriver d = driver(straight_line(200), 0, aggressiveness);
    d.point = c.point;
    std::vector<std::array<uint32_t, 4>> seen;
    for (int i = 0; i < 6; ++i) {
      const CarInput in =
          d.drive(at(d, c.point, 20, 0.3f * float(i) - 0.6f), 1.0f / 60, boxes, c.own);
      seen.push_back({std::bit_cast<uint32_t>(in.throttle), std::bit_cast<uint32_t>(in.brake),
                      std::bit_cast<uint32_t>(in.steer), std::bit_cast<uint32_t>(d.offset_target)});
    }
    return seen;
  };
  for (const Case& c : cases) {
    std::vector<TrafficBox> padded = c.boxes;
    for (uint64_t k = 0; padded.size() < 18; ++k)
      padded.push_back(box(100 + k, (c.point + 100) % 200, 0, 1000));
    // A calm driver minds the cars beside it; a keen one (0.95) does not.
    for (float aggressiveness : {0.3f, 0.95f})
      EXPECT_EQ(run(c, c.boxes, aggressiveness), run(c, padded, aggressiveness))
          << c.name << " " << aggressiveness;
  }
}

// A race keeps its boxes in a TrafficList and replaces a driver's box after
// it drives. A list drives exactly as its boxes taken one car at a time do
// (padded past 16 with cars that change nothing), whatever the boxes it held
// before: a far point replaced by a near one, a near one by a far one, a
// full list, and a driver's own box.
TEST(AiDriverTest, ListedBoxesDriveAsTheSpan) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto box = [](uint64_t index, size_t point, float offset, float speed) {
    return other_car(index, point, offset, speed, 0.5f);
  };
  const size_t far = size_t{1} << 40;
  struct Case {
    const char* name;
    std::vector<TrafficBox> first;                        // pushed in order
    std::vector<std::pair<size_t, TrafficBox>> replaced;  // then set
    size_t own = AiDriver::NO_BOX;
  };
  std::vector<TrafficBox> full;
  for (uint64_t i = 0; i < TrafficList::CAPACITY; ++i)
    full.push_back(box(i + 1, 8 + (i * 5) % 11, float(i % 5) - 2, 12 + float(i % 3) * 4));
  const std::vector<Case> cases = {
      {"far replaced by near",
       {box(1, far, 0, 15), box(2, 14, 0.5f, 15), box(3, 11, -0.5f, nan)},
       {{0, box(1, 12, 0.4f, 14)}}},
      // Its low 32 bits would put the far car beside this one.
      {"near replaced by far",
       {box(1, 11, -0.5f, 19), box(2, 14, 0.5f, 15)},
       {{1, box(2, (size_t{1} << 32) + 11, 1, 30)}}},
      {"own box replaced",
       {box(1, 13, 1, 15), box(0, 10, 0, 20), box(2, 11, -1, 15)},
       {{1, box(0, 10, 0.3f, 20)}, {2, box(2, 12, -0.2f, 16)}},
       1},
      {"full", full, {{3, box(4, 11, 0.1f, 10)}}, 5},
  };
  auto run = [](const auto& boxes, size_t own, float aggressiveness) {
    AiDriver d = driver(straight_line(200), 0, aggressiveness);
    d.point = 10;
    std::vector<std::array<uint32_t, 4>> seen;
    for (int i = 0; i < 6; ++i) {
      const CarView car = at(d, 10, 20, 0.3f * float(i) - 0.6f);
      CarInput in;
      if constexpr (std::is_same_v<std::decay_t<decltype(boxes)>, TrafficList>)
        in = d.drive_listed(car, 1.0f / 60, boxes, own);
      else
        in = d.drive(car, 1.0f / 60, boxes, own);
      seen.push_back({std::bit_cast<uint32_t>(in.throttle), std::bit_cast<uint32_t>(in.brake),
                      std::bit_cast<uint32_t>(in.steer), std::bit_cast<uint32_t>(d.offset_target)});
    }
    return seen;
  };
  for (const Case& c : cases) {
    TrafficList list;
    std::vector<TrafficBox> boxes = c.first;
    for (const TrafficBox& b : c.first) list.push_back(b);
    for (const auto& [i, b] : c.replaced) {
      list.set(i, b);
      boxes[i] = b;
    }
    ASSERT_EQ(list.size(), boxes.size()) << c.name;
    for (uint64_t k = 0; boxes.size() < 18; ++k) boxes.push_back(box(100 + k, 110, 0, 1000));
    for (float aggressiveness : {0.3f, 0.95f})
      EXPECT_EQ(run(list, c.own, aggressiveness),
                run(std::span<const TrafficBox>(boxes), c.own, aggressiveness))
          << c.name << " " << aggressiveness;
  }
}

TEST(AiDriverTest, BacksUpAfterTwoSecondsOfCrawling) {
  AiDriver d = driver(straight_line(400));
  d.point = 10;
  const float dt = 1.0f / 60;
  CarInput in;
  int substeps = 0;
  while (!d.backing && substeps < 1000) {
    in = d.drive(at(d, 10, 0.5f, 3), dt, {});
    ++substeps;
  }
  ASSERT_TRUE(d.backing);
  EXPECT_NEAR(substeps * dt, 2.0, 2 * dt);
  EXPECT_EQ(d.stuck_time, 2);
  float forward_steer =
      d.drive(at(d, 10, 2, 3), dt, {}).steer;  // backing: brake 0.5, steering reversed
  in = d.drive(at(d, 10, 0.5f, 3), dt, {});
  EXPECT_EQ(in.brake, 0.5f);
  EXPECT_EQ(in.throttle, 0);
  EXPECT_GT(in.steer, 0);  // 3 m right of the line: forwards it steers left
  EXPECT_LT(forward_steer * in.steer, 1e9f);
  // Back within 2 m of the line and aligned: the back-up ends at once.
  d.drive(at(d, 10, 0.5f, 1), dt, {});
  EXPECT_FALSE(d.backing);
  EXPECT_EQ(d.stuck_time, 0);
}

TEST(AiDriverTest, FacingBackwardsKeepsItsFirstLock) {
  AiDriver d = driver(straight_line(200));
  d.point = 50;
  CarView back{{1, 0, 50}, {0.3f, 0, -1}, 5};
  float first = d.drive(back, 1.0f / 60, {}).steer;
  EXPECT_EQ(std::fabs(first), 1);
  EXPECT_EQ(d.reverse_steer, first);
  back.pos.x = -1;
  back.forward = {-0.3f, 0, -1};
  EXPECT_EQ(d.drive(back, 1.0f / 60, {}).steer, first);
  d.drive(at(d, 50, 5), 1.0f / 60, {});
  EXPECT_EQ(d.reverse_steer, 0);
}

TEST(AiDriverTest, SpecialSectionBrakesHardAtSpeed) {
  for (float radius : {150.5f, 151.0f, 150.0f}) {
    AiLineFile f = straight_line(100);
    f.sections.resize(30);
    f.sections[29].radius = radius;
    for (int i = 40; i < 60; ++i) f.points[i].section = 29;
    AiDriver d = driver(f);
    d.point = 50;
    CarInput in = d.drive(at(d, 50, 55), 1.0f / 60, {});
    EXPECT_EQ(in.brake, radius == 150.5f ? 0.89f : 0.0f) << radius;
    in = d.drive(at(d, 50, 45), 1.0f / 60, {});
    EXPECT_EQ(in.brake, 0) << radius;
  }
}

TEST(AiDriverTest, RecoversOntoTheRoad) {
  AiDriver d = driver(straight_line(200));
  d.point = 50;
  CarInput in = d.drive(at(d, 50, 5, -11), 1.0f / 60, {});  // 11 m left, road 5 m
  EXPECT_TRUE(d.recovering);
  EXPECT_EQ(in.steer, 1);
  EXPECT_EQ(in.throttle, 1);
  d.drive(at(d, 50, 5, -4), 1.0f / 60, {});
  EXPECT_FALSE(d.recovering);
}

TEST(AiDriverTest, ResetFindsTheNearestPoint) {
  AiDriver d = driver(straight_line(100));
  d.backing = true;
  d.offset_target = 2;
  d.lead = 7;
  EXPECT_EQ(nearest_line_point(d, CarView{{0.5f, 0, 42.4f}, {0, 0, 1}, 0}), 42u);
  EXPECT_EQ(d.point, 42u);
  EXPECT_EQ(d.target, 42u);
  EXPECT_FALSE(d.backing);
  EXPECT_EQ(d.offset_target, 0);
  EXPECT_EQ(d.lead, 0);
  auto [p, along] = line_position(d);
  EXPECT_EQ(p, 42u);
  EXPECT_NEAR(along, 0.4f, 1e-5);
  // Halfway between two points the first wins.
  EXPECT_EQ(nearest_line_point(d, CarView{{0, 0, 10.5f}, {0, 0, 1}, 0}), 10u);
}

TEST(AiDriverTest, EmptyLineIsSafe) {
  AiLineFile none;
  AiDriver d = driver(none);
  CarInput in = d.drive(CarView{{1, 2, 3}, {0, 0, 1}, 10}, 1.0f / 60, {});
  EXPECT_EQ(in.brake, 1);
  EXPECT_EQ(in.throttle, 0);
  EXPECT_EQ(nearest_line_point(d, CarView{}), 0u);
  EXPECT_EQ(line_position(d).second, 0);
  EXPECT_EQ(d.corner_speed(5), d.no_limit);
  // Radii without sections use a straight section's law.
  AiLineFile nosec = straight_line(50, 20, 30);
  nosec.sections.clear();
  AiDriver e = driver(nosec);
  e.point = 25;
  EXPECT_TRUE(std::isfinite(e.drive(at(e, 25, 10), 1.0f / 60, {}).steer));
  EXPECT_FLOAT_EQ(e.corner_speed(25), std::sqrt(9.82f * 30 * 3));
}

// A point-mass car whose steering commands a lateral acceleration (a full
// lock gives 80 m/s^2; the feed-forward law plans with about 64 at the
// default corner grip), whose pedals accelerate at 10 and brake at 28 m/s^2
// (a 1000 kg car), with air drag and tyre scrub while steering.
struct PointCar {
  float x = 40, z = 0, heading = 0, v = 0;
  CarView view() const { return {{x, 0, z}, {std::sin(heading), 0, std::cos(heading)}, v}; }
  void step(const CarInput& in, float dt) {
    float drag = 0.002f * v * v + 6 * std::fabs(in.steer);
    v += (in.throttle * 10 - in.brake * 28 - drag) * dt;
    v = std::max(v, 0.0f);
    heading += in.steer * 80.0f / std::max(v, 1.0f) * dt;
    x += std::sin(heading) * v * dt;
    z += std::cos(heading) * v * dt;
  }
};

TEST(AiDriverTest, DrivesLapsOfAStadium) {
  AiLineFile line = kelv_sim_test::stadium_line(0, 0, 200, 40, 6);
  AiDriver d = driver(line);
  PointCar car;
  nearest_line_point(d, car.view());
  const float dt = 1.0f / 60;
  size_t laps = 0, last = d.point;
  float worst = 0, top = 0;
  for (int i = 0; i < 60 * 90; ++i) {
    CarInput in = d.drive(car.view(), dt, {});
    car.step(in, dt);
    if (d.point < last && last - d.point > d.point_count() / 2) ++laps;
    last = d.point;
    if (i > 60 * 5) worst = std::max(worst, std::fabs(d.offset));
    top = std::max(top, car.v);
  }
  EXPECT_GE(laps, 5u);
  EXPECT_LT(worst, 6.0f);  // stays on the road
  EXPECT_GT(top, 40.0f);
  EXPECT_FALSE(d.backing);
}

TEST(AiDriverTest, SameInputsDriveIdentically) {
  AiLineFile line = kelv_sim_test::stadium_line(0, 0, 150, 30, 6);
  auto run = [&](uint64_t index) {
    AiDriver d = driver(line, index);
    PointCar car;
    nearest_line_point(d, car.view());
    std::vector<CarInput> out;
    for (int i = 0; i < 600; ++i) {
      TrafficBox other{.car_index = 9,
                       .point = (d.point + 3) % d.point_count(),
                       .offset = 0.5f,
                       .offset_target = 0,
                       .speed = car.v * 0.9f,
                       .width = 2.1f,
                       .length = 4.4f,
                       .alignment = 1};
      out.push_back(d.drive(car.view(), 1.0f / 60, std::vector<TrafficBox>{other}));
      car.step(out.back(), 1.0f / 60);
    }
    return std::pair{out, d.seed};
  };
  auto a = run(3), b = run(3), c = run(4);
  EXPECT_EQ(a.first, b.first);
  EXPECT_EQ(a.second, b.second);
  EXPECT_NE(a.second, c.second);
}

}  // namespace
