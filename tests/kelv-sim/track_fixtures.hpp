#pragma once
// Synthetic track shapes shared by the AI, demo and lap tests.

#include <cmath>
#include <cstddef>

#include "kelv-data/ai_line.hpp"
#include "kelv-sim/track.hpp"

namespace kelv_sim_test {

// A stadium AI line around (cx, cz): straights of `straight` m along z joined
// by left half circles of radius r (negative radius), points about 2 m apart.
inline kelv_data::ai_line::AiLineFile stadium_line(float cx, float cz, float straight, float r,
                                                   float width) {
  kelv_data::ai_line::AiLineFile f;
  auto add = [&](double x, double z, double dx, double dz, float radius, int section) {
    f.points.push_back({.x = float(cx + x),
                        .z = float(cz + z),
                        .left = width,
                        .right = width,
                        .dir_x = float(dx),
                        .dir_y = 0,
                        .dir_z = float(dz),
                        .radius = radius,
                        .section = section});
  };
  int ns = int(straight / 2), nc = int(M_PI * r / 2);
  for (int i = 0; i < ns; ++i) add(r, straight * i / ns, 0, 1, 0, 0);
  for (int i = 0; i < nc; ++i) {
    double a = M_PI * i / nc;
    add(r * std::cos(a), straight + r * std::sin(a), -std::sin(a), std::cos(a), -r, 1);
  }
  for (int i = 0; i < ns; ++i) add(-r, straight - straight * i / ns, 0, -1, 0, 0);
  for (int i = 0; i < nc; ++i) {
    double a = M_PI * i / nc;
    add(-r * std::cos(a), -r * std::sin(a), std::sin(a), -std::cos(a), -r, 1);
  }
  f.sections = {kelv_data::ai_line::AiSection{0}, kelv_data::ai_line::AiSection{-r}};
  return f;
}

// A circular lap of CIRCLE_LENGTH m around the origin.
inline constexpr float CIRCLE_PI = 3.14159265f;
inline constexpr float CIRCLE_LENGTH = 1000.0f;
inline const float CIRCLE_RADIUS = CIRCLE_LENGTH / (2 * CIRCLE_PI);

// `points` outline points on the circle, counter-clockwise from (R, 0).
inline kelv_sim::race::TrackAnalysis circle_track(size_t points = 100) {
  kelv_sim::race::TrackAnalysis t;
  t.length = CIRCLE_LENGTH;
  for (size_t i = 0; i < points; ++i) {
    float a = 2 * CIRCLE_PI * float(i) / float(points);
    t.outline.push_back({CIRCLE_RADIUS * std::cos(a), 0, CIRCLE_RADIUS * std::sin(a)});
  }
  return t;
}

// The point d metres along the circle, at height y.
inline std::array<float, 3> circle_at(float d, float y = 0) {
  float a = d / CIRCLE_RADIUS;
  return {CIRCLE_RADIUS * std::cos(a), y, CIRCLE_RADIUS * std::sin(a)};
}

}  // namespace kelv_sim_test
