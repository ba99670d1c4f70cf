#pragma once
// The computer driver: follows its own prepared copy of the track's racing
// line point by point, brakes for the corner ahead, keeps a target speed per
// line point, steers towards a lateral offset from the line with damping and
// a feed-forward term, moves aside for slower cars, backs up when stuck and
// steers back onto the road when it has left it.
//
// Ground plane only: positions and directions are (x, z); offsets across the
// line are positive to the right of the line direction. Every decision is
// deterministic; the only randomness is the driver's own generator
// (x = x 1103515245 + 12345, u32), seeded from the car's index.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "kelv-data/ai_line.hpp"
#include "kelv-sim/car.hpp"
#include "kelv-sim/profile.hpp"
#include "kelv-sim/vec.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_sim::ai {

using vec::Vec3;

// The cells of this module's tunables (declared with their documentation in ai.cpp).
extern kelv_tune::tune::F32Cell G_AI, CORNER_BOOST, BRAKE_ABOVE, EASE_ABOVE, THROTTLE_RAMP, SLOW,
    CRAWL, NO_LIMIT, TRAFFIC_WIDTH, TRAFFIC_LENGTH;

// Steering law and speed factor of one section of the line.
struct SectionParams {
  float gain = 0.5f;
  float damping = 3.9f;
  float feed_forward = 0;
  float speed_factor = 1;
  float radius = 0;  // signed, m
};

// What the driver of one car is told about another car each substep.
struct TrafficBox {
  uint64_t car_index = 0;
  size_t point = 0;
  float offset = 0;
  float offset_target = 0;
  float speed = 0;
  float width = 0;   // across the road when aligned with the line
  float length = 0;  // across the road when at right angles to it
  float alignment = 0;

  // Width across the road: alignment x width + (1 - alignment) x length.
  float effective_width() const { return alignment * width + (1 - alignment) * length; }
};

// The boxes of a race's cars field by field, as the traffic tests read them
// four cars at a time; for lists of up to CAPACITY boxes (a race with more
// cars hands its drivers a span of boxes). The entries past the last box
// are never read for an answer.
struct TrafficList {
  static constexpr size_t CAPACITY = 20;
  static_assert(CAPACITY % 4 == 0);
  alignas(16) std::array<float, CAPACITY> offset{}, offset_target{}, speed{};
  alignas(16) std::array<float, CAPACITY> width{}, length{}, alignment{};
  // The points' low 32 bits, which are the points when `far` is 0.
  alignas(16) std::array<int32_t, CAPACITY> point32{};
  std::array<size_t, CAPACITY> point{};
  std::array<uint64_t, CAPACITY> car_index{};
  size_t count = 0;
  // Not 0 when a box's point may be 2^30 or more: the points set since the
  // list was cleared shifted right by 30, or'ed together.
  size_t far = 0;

  size_t size() const { return count; }
  void clear() { count = 0, far = 0; }
  // count < CAPACITY.
  void push_back(const TrafficBox& b) { set(count++, b); }
  // i < count.
  void set(size_t i, const TrafficBox& b) {
    offset[i] = b.offset;
    offset_target[i] = b.offset_target;
    speed[i] = b.speed;
    width[i] = b.width;
    length[i] = b.length;
    alignment[i] = b.alignment;
    point[i] = b.point;
    car_index[i] = b.car_index;
    point32[i] = int32_t(uint32_t(b.point));
    far |= b.point >> 30;
  }
  TrafficBox operator[](size_t i) const {
    return {car_index[i], point[i], offset[i], offset_target[i],
            speed[i],     width[i], length[i], alignment[i]};
  }
};

// What the driver reads of its car.
struct CarView {
  Vec3 pos;         // world
  Vec3 forward;     // the car's forward axis, world
  float speed = 0;  // forward speed, m/s (negative rolling backwards)

  static CarView of(const car::Car& car);
};

struct Following {
  std::array<float, 2> heading{};  // unit (x, z) of the car's forward axis
  float offset = 0;                // lateral offset from the line at `point`
};

// A driver's running state: all it carries from substep to substep but its
// line, which race keyframes leave out.
struct AiState {
  uint64_t car_index = 0;
  size_t point = 0;                 // line point nearest the car
  std::array<float, 2> position{};  // the car's x, z as last seen
  size_t target = 0;                // line point of the corner being prepared for
  float aggressiveness = 0.5f;
  float eagerness = 0.5f;
  float corner_grip = 3;
  float traffic_width = 2.1f;
  float traffic_length = 4.4f;
  int32_t lead = 0;  // braking distance in points to the target's corner speed
  float offset_target = 0;
  float reverse_steer = 0;
  float last_offset = 0;
  float throttle_ramp = 1;
  float stuck_time = 0;
  float traffic_mood = 0, corner_mood = 0, third_mood = 0;
  uint32_t seed = 0;
  float brake_decel = 0;  // m/s^2, negative
  float offset = 0;
  float speed = 0;
  float alignment = 1;
  float lateral_speed = 0;
  float no_limit = 100;
  bool special_brake = false;
  bool backing = false;
  bool recovering = false;
};

struct AiDriver : AiState {
  // The prepared line, one entry per point, in file order. Read-only once
  // prepared: the corner speeds of its points are worked out from it then.
  std::vector<float> xs, zs;
  std::vector<float> lefts, rights;  // road widths left and right of the line
  std::vector<std::array<float, 2>> dirs;
  std::vector<float> radii;      // signed corner radius, 0 on straights
  std::vector<size_t> sections;  // negative file values become 0
  std::vector<SectionParams> section_params;

  size_t point_count() const { return xs.size(); }

  // The inputs for one substep of dt seconds; `boxes` are the other cars'
  // boxes, and the one at index `own`, when there is one, is this car's own
  // and is passed over (so that a race hands every driver one list). A
  // driver without line points brakes.
  static constexpr size_t NO_BOX = SIZE_MAX;
  car::CarInput drive(const car::Car& car, float dt, std::span<const TrafficBox> boxes,
                      size_t own = NO_BOX);
  car::CarInput drive(const CarView& car, float dt, std::span<const TrafficBox> boxes,
                      size_t own = NO_BOX);
  // The same with the boxes as a list (the same inputs as with its boxes in
  // a span).
  car::CarInput drive_listed(const car::Car& car, float dt, const TrafficList& boxes,
                             size_t own = NO_BOX);
  car::CarInput drive_listed(const CarView& car, float dt, const TrafficList& boxes,
                             size_t own = NO_BOX);

  // Moves `point` to the nearest line point by single steps from where it
  // was (at most 256) and measures the car against the line there.
  Following follow_line(const car::Car& car);
  Following follow_line(const CarView& car);

  // Target speed at a line point (taken modulo the point count), m/s.
  float corner_speed(size_t point) const;
  // Works out every point's corner speed for the present tunables and grip,
  // as the corner choice reads them (prepare_line does this; the driver does
  // it again when they change).
  void prepare_corner_speeds();

  // This driver's box for the other cars' traffic tests (inline: a race
  // makes every driver's box twice a substep).
  TrafficBox traffic_box() const {
    return {car_index, point,         offset,         offset_target,
            speed,     traffic_width, traffic_length, alignment};
  }

 private:
  // What follow_line() does, inlined in drive().
  Following follow(const CarView& car);
  const SectionParams& params_at(size_t point) const;
  bool eager() const;
  bool draw();
  // `half` is where the tables' half for the driver's present mood starts:
  // point_count() when eager, else 0 (the mood does not change after the
  // random walk at the start of a substep).
  float pedal(float G, size_t half) const;
  void choose_target(size_t half);
  struct Traffic {
    float c = 0;
    bool full_brake = false;
  };
  // `others` are the boxes but the one at `own`; `Boxes` is a TrafficList or
  // a span of boxes.
  template <class Boxes>
  Traffic traffic(float D, const Boxes& boxes, size_t own) const;
  template <class Boxes>
  [[gnu::always_inline]] car::CarInput drive_with(const CarView& car, float dt, const Boxes& boxes,
                                                  size_t own);
  float steering(const Following& f, float dt, float c, size_t half);

  // The corner speed of point p (< point_count(), radius not 0) for the AI
  // gravity g and corner factor boost.
  float corner_speed_with(size_t p, float g, float boost) const;
  // The divisor N of the steering's feed-forward term at point p
  // (< point_count(), radius not 0) and atan(feed_forward / sqrt(N)), for the
  // AI gravity g and corner factor boost.
  struct FeedForward {
    float n = 0, atan = 0;
  };
  FeedForward feed_forward_with(size_t p, float g, float boost) const;
  // True when corner_speeds_ holds the speeds for the present tunables and grip.
  bool corner_speeds_ready() const;
  // corner_speed(p) for p < point_count() from corner_speeds_, which drive()
  // makes ready before anything it calls reads them, for the mood of `half`.
  float table_speed(size_t p, size_t half) const;

  // Every point's corner speed without the eager boost, then with it (0 for
  // straights), and the G_AI, CORNER_BOOST and corner_grip they were worked
  // out with.
  std::vector<float> corner_speeds_;
  // For each entry of corner_speeds_: how many points from it on (at least 1,
  // not wrapping past the last point) are all straights, or all corners of
  // the same corner speed bits. The corner choice passes over a run at once.
  std::vector<uint32_t> speed_runs_;
  // For each entry of corner_speeds_ at a corner, the steering's
  // feed_forward_with() (the two tables change together).
  std::vector<FeedForward> feed_forwards_;
  std::array<float, 3> corner_speeds_for_{};
};

// A driver for one car with its own copy of the line.
AiDriver prepare_line(const kelv_data::ai_line::AiLineFile& line, const race::AiLevels& levels,
                      float weight, float aggressiveness, float eagerness, uint64_t car_index,
                      float traffic_width, float traffic_length);

// Puts the driver on the line point nearest the car (a full scan; the first
// of equals wins) and resets the controller; returns that point.
size_t nearest_line_point(AiDriver& d, const car::Car& car);
size_t nearest_line_point(AiDriver& d, const CarView& car);

// (point, distance along the line direction from that point to the car's
// last seen position). Inline: a race reads every driver's once a substep.
inline std::pair<size_t, float> line_position(const AiDriver& d) {
  if (d.point >= d.point_count()) return {d.point, 0};
  const auto& dir = d.dirs[d.point];
  float dx = d.position[0] - d.xs[d.point], dz = d.position[1] - d.zs[d.point];
  return {d.point, dx * dir[0] + dz * dir[1]};
}

}  // namespace kelv_sim::ai
