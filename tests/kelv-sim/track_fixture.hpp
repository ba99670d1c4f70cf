#pragma once
// Synthetic centrelines for the track, progress and AI tests.

#include <cmath>
#include <vector>

#include "kelv-data/lightwave.hpp"

namespace kelv_sim_test {

using kelv_data::lightwave::Motion;
using kelv_data::lightwave::MotionKey;

inline MotionKey key(std::vector<float> values) {
  MotionKey k;
  k.values = std::move(values);
  return k;
}

// n keys on a circle of radius r around the origin at height y: key i at
// (r sin a, y, r cos a), a = 2 pi i / n. It starts at (0, y, r) heading +x and
// turns right all the way round.
inline Motion circle_motion(int n, float r, float y = 0) {
  Motion m;
  for (int i = 0; i < n; ++i) {
    double a = 2.0 * M_PI * i / n;
    m.keys.push_back(key({float(r * std::sin(a)), y, float(r * std::cos(a))}));
  }
  return m;
}

// A stadium: two straights of length `straight` along z (x = +r going +z,
// x = -r going -z) joined by half circles of radius r, keys about `spacing`
// apart; starts at (r, 0, 0) heading +z. It turns left all the way round.
inline Motion stadium_motion(float straight, float r, float spacing) {
  Motion m;
  auto add = [&](double x, double z) { m.keys.push_back(key({float(x), 0, float(z)})); };
  int ns = std::max(1, int(std::lround(straight / spacing)));
  int nc = std::max(2, int(std::lround(M_PI * r / spacing)));
  for (int i = 0; i < ns; ++i) add(r, straight * i / ns);
  for (int i = 0; i < nc; ++i) {
    double a = M_PI * i / nc;  // around (0, straight) from +x to -x through +z
    add(r * std::cos(a), straight + r * std::sin(a));
  }
  for (int i = 0; i < ns; ++i) add(-r, straight - straight * i / ns);
  for (int i = 0; i < nc; ++i) {
    double a = M_PI * i / nc;  // around (0, 0) from -x to +x through -z
    add(-r * std::cos(a), -r * std::sin(a));
  }
  return m;
}

}  // namespace kelv_sim_test
