/*
 * Generates and tidies the point lists that outlines are made of, and measures which way they
 * wind. The functions share no state; each returns a fresh value, so a caller can chain them in
 * the order it needs.
 */
#include "kelvview/ui/vector/path.hpp"

#include <cmath>
#include <numbers>

namespace kelvview::ui::vector {

// Both ends are included, so steps segments give steps + 1 points, and a full turn repeats its
// start as the last point, up to rounding.
std::vector<Point> arc(Point centre, float radius, float a0, float a1, unsigned steps) {
  if (steps == 0) steps = 1;
  std::vector<Point> out;
  out.reserve(size_t(steps) + 1);
  for (unsigned i = 0; i <= steps; ++i) {
    float t = a0 + (a1 - a0) * float(i) / float(steps);
    out.push_back({centre[0] + radius * std::cos(t), centre[1] + radius * std::sin(t)});
  }
  return out;
}

std::vector<Point> rounded_rect(float x, float y, float w, float h, float radius) {
  constexpr float pi = std::numbers::pi_v<float>;
  // fmin ignores a NaN operand, so a NaN half side does not poison the radius.
  float r = std::fmin(radius, std::fmin(w / 2, h / 2));
  std::vector<Point> out;
  out.reserve(28);
  // The points of arc(c, r, a0, a1, 6), written in place (one allocation per
  // outline instead of five).
  auto add = [&](Point c, float a0, float a1) {
    for (unsigned i = 0; i <= 6; ++i) {
      float t = a0 + (a1 - a0) * float(i) / 6.0f;
      out.push_back({c[0] + r * std::cos(t), c[1] + r * std::sin(t)});
    }
  };
  // Seven points a corner, 28 in all; the straight sides are implied between corners. With w 10, h
  // 4 and radius 3, r is 2 and neighbouring arcs meet at coincident points.
  add({x + w - r, y + r}, -pi / 2, 0);
  add({x + w - r, y + h - r}, 0, pi / 2);
  add({x + r, y + h - r}, pi / 2, pi);
  add({x + r, y + r}, pi, 3 * pi / 2);
  return out;
}

std::vector<Point> dedup_points(std::span<const Point> points) {
  std::vector<Point> out;
  out.reserve(points.size());
  for (const Point& p : points) {
    // Compared with the last point kept, not the previous input, so tiny steps add up: x of 0,
    // 0.0006, 0.0012 keeps the first and third.
    if (out.empty() || std::fabs(p[0] - out.back()[0]) > 0.001f ||
        std::fabs(p[1] - out.back()[1]) > 0.001f) {
      out.push_back(p);
    }
  }
  // Unlike the test above, this needs exact equality.
  if (out.size() >= 2 && out.back() == out.front()) out.pop_back();
  return out;
}

Path build_path(std::span<const Point> points, bool closed) {
  return Path{std::vector<Point>(points.begin(), points.end()), closed};
}

// Twice the shoelace area: the square (0,0), (1,0), (1,1), (0,1) gives +2, reversed -2. Fewer than
// three points give 0.
double signed_area2(std::span<const Point> points) {
  double sum = 0;
  size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    const Point& a = points[i];
    const Point& b = points[(i + 1) % n];
    sum += double(a[0]) * b[1] - double(b[0]) * a[1];
  }
  return sum;
}

}  // namespace kelvview::ui::vector
