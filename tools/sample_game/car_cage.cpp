#include "car_cage.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "kelv-data/myo.hpp"
#include "support/myo_writer.hpp"

namespace kelv_sample {

namespace {

using kelv_data::Vec3;
using kelv_data::myo::Myo;
using kelv_data::myo::MyoPoly;

constexpr float W = CAGE_HALF_WIDTH, WI = CAGE_INNER, Y0 = CAGE_FLOOR;
constexpr float Z_REAR = -2.1f, Z_FRONT = 2.1f;
// Hubs (z) and their height; the arches' radius round them.
constexpr float HUB_Z[2] = {1.4f, -1.3f};
constexpr float HUB_Y = 0.275f, ARCH_R = 0.36f;
// The cabin: windscreen from z 0.7 up to the roof at 0.1, roof back to -0.9,
// rear window down to -1.5; the roof's height.
constexpr float SCREEN_BASE = 0.7f, ROOF_FRONT = 0.1f, ROOF_REAR = -0.9f, BACK_BASE = -1.5f;
constexpr float ROOF_Y = 1.35f;

float dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec3 mirror(const Vec3& p) {
  return {-p[0], p[1], p[2]};
}

// Linear through (z, y) keypoints sorted by z.
float through(std::initializer_list<std::array<float, 2>> pts, float z) {
  const auto* prev = pts.begin();
  if (z <= (*prev)[0]) return (*prev)[1];
  for (const auto* p = pts.begin() + 1; p != pts.end(); ++p) {
    if (z <= (*p)[0]) {
      const float t = (z - (*prev)[0]) / ((*p)[0] - (*prev)[0]);
      return (*prev)[1] + t * ((*p)[1] - (*prev)[1]);
    }
    prev = p;
  }
  return (*prev)[1];
}

// The deck line: the top of the side zone.
float deck(float z) {
  return through({{Z_REAR, 0.82f}, {-1.9f, 0.92f}, {1.2f, 0.9f}, {Z_FRONT, 0.82f}}, z);
}

// The top of the middle zone: the deck, with the cabin over it.
float cabin(float z) {
  if (z >= SCREEN_BASE || z <= BACK_BASE) return deck(z);
  if (z >= ROOF_FRONT)
    return ROOF_Y + (z - ROOF_FRONT) / (SCREEN_BASE - ROOF_FRONT) * (deck(SCREEN_BASE) - ROOF_Y);
  if (z >= ROOF_REAR) return ROOF_Y;
  return ROOF_Y + (ROOF_REAR - z) / (ROOF_REAR - BACK_BASE) * (deck(BACK_BASE) - ROOF_Y);
}

float arch_half() {
  return std::sqrt(ARCH_R * ARCH_R - (Y0 - HUB_Y) * (Y0 - HUB_Y));
}

// The bottom of the side zone: the floor, rising over each hub.
float bottom(float z) {
  float y = Y0;
  for (const float hz : HUB_Z) {
    const float d = std::fabs(z - hz);
    if (d < ARCH_R) y = std::max(y, HUB_Y + std::sqrt(ARCH_R * ARCH_R - d * d));
  }
  return y - Y0 < 1e-4f ? Y0 : y;
}

class Builder {
 public:
  Myo m;

  // A flat polygon of 3 or 4 corners (repeats dropped) turned to face `out`.
  void face(std::vector<Vec3> c, const Vec3& out, CageRgb colour, bool paint) {
    std::vector<Vec3> pts;
    for (const Vec3& p : c)
      if (pts.empty() || p != pts.back()) pts.push_back(p);
    while (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
    if (pts.size() < 3) return;
    Vec3 n{0, 0, 0};
    for (size_t i = 0; i < pts.size(); ++i) {
      const Vec3& a = pts[i];
      const Vec3& b = pts[(i + 1) % pts.size()];
      n[0] += (a[1] - b[1]) * (a[2] + b[2]);
      n[1] += (a[2] - b[2]) * (a[0] + b[0]);
      n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    if (dot(n, out) < 0) {
      std::reverse(pts.begin(), pts.end());
      n = {-n[0], -n[1], -n[2]};
    }
    const float l = std::sqrt(dot(n, n));
    if (!(l > 1e-9f)) return;
    n = {n[0] / l, n[1] / l, n[2] / l};
    MyoPoly p;
    const bool quad = pts.size() == 4;
    p.kind = paint ? (quad ? 9 : 8) : (quad ? 1 : 0);
    p.flags = paint ? 0x20 : 0;
    p.colours.assign(1, {colour[0], colour[1], colour[2], 0});
    p.plane = uint16_t(m.planes.size());
    m.planes.push_back({n[0], n[1], n[2], -dot(n, pts[0])});
    for (const Vec3& q : pts) {
      p.corners.push_back(uint16_t(m.vertices.size()));
      m.vertices.push_back(q);
    }
    if (paint) {
      p.corner_normals.assign(pts.size(), uint16_t(m.normals.size()));
      m.normals.push_back(n);
    } else {
      p.trailer = 0;
    }
    m.polygons.push_back(std::move(p));
  }

  // The face and its mirror image across x = 0.
  void both(const std::vector<Vec3>& c, const Vec3& out, CageRgb colour, bool paint) {
    face(c, out, colour, paint);
    std::vector<Vec3> m;
    for (const Vec3& p : c) m.push_back(mirror(p));
    face(m, mirror(out), colour, paint);
  }

  // A box; faces -x, +x, -y, +y, -z, +z with their own colours.
  void box(const Vec3& lo, const Vec3& hi, const std::array<CageRgb, 6>& colour,
           const std::array<bool, 6>& paint) {
    const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    face({{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}, {-1, 0, 0}, colour[0], paint[0]);
    face({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, {1, 0, 0}, colour[1], paint[1]);
    face({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, {0, -1, 0}, colour[2], paint[2]);
    face({{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, {0, 1, 0}, colour[3], paint[3]);
    face({{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, {0, 0, -1}, colour[4], paint[4]);
    face({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, {0, 0, 1}, colour[5], paint[5]);
  }
  void box_both(const Vec3& lo, const Vec3& hi, const std::array<CageRgb, 6>& colour,
                const std::array<bool, 6>& paint) {
    box(lo, hi, colour, paint);
    // The mirror box: -x and +x faces swap.
    box({-hi[0], lo[1], lo[2]}, {-lo[0], hi[1], hi[2]},
        {colour[1], colour[0], colour[2], colour[3], colour[4], colour[5]},
        {paint[1], paint[0], paint[2], paint[3], paint[4], paint[5]});
  }
};

// The stations along the car: the body's keypoints and 10 steps over each arch.
std::vector<float> stations() {
  std::vector<float> z = {Z_REAR,     -1.9f,       BACK_BASE, ROOF_REAR,
                          ROOF_FRONT, SCREEN_BASE, 1.2f,      Z_FRONT};
  const float a = arch_half();
  for (const float hz : HUB_Z)
    for (int k = 0; k <= 10; ++k) z.push_back(hz - a + 2 * a * float(k) / 10);
  std::sort(z.begin(), z.end());
  z.erase(std::unique(z.begin(), z.end()), z.end());
  return z;
}

CageRgb middle_tag(float a, float b, CageRgb paint, CageRgb roof) {
  const float mid = (a + b) / 2;
  if ((mid > ROOF_FRONT && mid < SCREEN_BASE) || (mid > BACK_BASE && mid < ROOF_REAR)) return GLASS;
  if (mid > ROOF_REAR && mid < ROOF_FRONT) return roof;
  return paint;
}

}  // namespace

std::vector<uint8_t> car_cage(CageRgb paint, CageRgb trim, CageRgb roof, bool wing) {
  Builder b;
  const auto z = stations();
  for (size_t i = 0; i + 1 < z.size(); ++i) {
    const float a = z[i], c = z[i + 1];
    const float ta = deck(a), tb = deck(c), ca = cabin(a), cb = cabin(c);
    const float ba = bottom(a), bb = bottom(c);
    // Side zone, right then left.
    b.both({{W, ba, a}, {W, bb, c}, {W, tb, c}, {W, ta, a}}, {1, 0, 0}, paint, true);
    b.both({{WI, ta, a}, {W, ta, a}, {W, tb, c}, {WI, tb, c}}, {0, 1, 0}, paint, true);
    if (ca != ta || cb != tb)
      b.both({{WI, ta, a}, {WI, tb, c}, {WI, cb, c}, {WI, ca, a}}, {1, 0, 0}, GLASS, false);
    const bool arch = ba > Y0 || bb > Y0;
    b.both({{WI, ba, a}, {W, ba, a}, {W, bb, c}, {WI, bb, c}}, {0, -1, 0}, arch ? ARCH : UNDERSIDE,
           false);
    if (arch) b.both({{WI, Y0, a}, {WI, Y0, c}, {WI, bb, c}, {WI, ba, a}}, {1, 0, 0}, ARCH, false);
    // Middle zone.
    const CageRgb top = middle_tag(a, c, paint, roof);
    b.face({{-WI, ca, a}, {WI, ca, a}, {WI, cb, c}, {-WI, cb, c}}, {0, 1, 0}, top, top != GLASS);
    b.face({{-WI, Y0, a}, {WI, Y0, a}, {WI, Y0, c}, {-WI, Y0, c}}, {0, -1, 0}, UNDERSIDE, false);
  }
  // Nose and tail.
  for (const float e : {Z_FRONT, Z_REAR}) {
    const Vec3 out = {0, 0, e > 0 ? 1.0f : -1.0f};
    const float t = deck(e);
    b.both({{WI, Y0, e}, {W, Y0, e}, {W, t, e}, {WI, t, e}}, out, trim, true);
    b.face({{-WI, Y0, e}, {WI, Y0, e}, {WI, cabin(e), e}, {-WI, cabin(e), e}}, out, trim, true);
  }
  // Lens plates behind the halos, the grille, the wing mirrors.
  b.box_both({0.5f, 0.69f, 2.09f}, {0.8f, 0.81f, 2.106f}, {trim, trim, trim, trim, trim, HEAD_LENS},
             {true, true, true, true, true, false});
  b.box_both({0.5f, 0.69f, -2.106f}, {0.8f, 0.81f, -2.09f},
             {trim, trim, trim, trim, TAIL_LENS, trim}, {true, true, true, true, false, true});
  b.box({-0.4f, 0.42f, 2.09f}, {0.4f, 0.62f, 2.104f}, {trim, trim, trim, trim, trim, GRILLE},
        {true, true, true, true, true, false});
  const std::array<CageRgb, 6> mirror_look = {paint, paint, paint, paint, MIRROR_GLASS, paint};
  const std::array<bool, 6> painted = {true, true, true, true, false, true};
  if (wing)  // only the left mirror: the recipe's Mirror line copies it
    b.box({-1.12f, 0.86f, 0.5f}, {-0.9f, 1.0f, 0.66f}, mirror_look, painted);
  else
    b.box_both({0.9f, 0.86f, 0.5f}, {1.12f, 1.0f, 0.66f}, mirror_look, painted);
  if (wing) {
    const std::array<CageRgb, 6> w = {WING, WING, WING, WING, WING, WING};
    const std::array<bool, 6> plain = {};
    b.box({-0.85f, 1.08f, -2.08f}, {0.85f, 1.12f, -1.78f}, w, plain);
    b.box_both({0.45f, 0.8f, -1.98f}, {0.49f, 1.08f, -1.88f}, w, plain);
    // A spoiler shell over the back of the roof, each side: a flat plate with
    // no thickness, its top and underside on the same corners.
    for (const Vec3 out : {Vec3{0, 1, 0}, Vec3{0, -1, 0}})
      b.both({{0.15f, 1.42f, -0.88f},
              {0.55f, 1.42f, -0.88f},
              {0.55f, 1.42f, -0.72f},
              {0.15f, 1.42f, -0.72f}},
             out, SPOILER, false);
  }
  for (const float s : {-1.0f, 1.0f}) {
    b.m.halos.push_back({0x02,
                         0,
                         {s * 0.55f, 0.75f, Z_FRONT + 0.01f},
                         {s * 0.75f, 0.75f, Z_FRONT + 0.01f},
                         {255, 250, 225}});
    b.m.halos.push_back({0x02,
                         0,
                         {s * 0.55f, 0.75f, Z_REAR - 0.01f},
                         {s * 0.75f, 0.75f, Z_REAR - 0.01f},
                         {255, 40, 30}});
  }
  b.m.version = 2;
  b.m.centre = {0, 0.8f, 0};
  b.m.radius = 2.4f;
  return kelv_test::myo_file(b.m);
}

}  // namespace kelv_sample
