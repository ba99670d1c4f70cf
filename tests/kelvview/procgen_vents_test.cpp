// The vents part on small floor cages: islands and frames, slats, honeycomb
// and louvres.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include "cage_fixtures.hpp"
#include "kelvview/procgen/parts/vents.hpp"
#include "support/mesh_checks.hpp"

namespace {

using namespace cage_test;
namespace vents = kelvview::procgen::vents;
namespace bodyfile = kelvview::procgen::bodyfile;
using kelvview::mesh::Vertex;

constexpr Rgb FLOOR = {3, 3, 3};
constexpr float Y = 0.5f;

// A level floor facing up over x0..x1, z0..z1 at y = 0.5.
CagePoly floor_quad(float x0, float x1, float z0, float z1, Rgb tag = FLOOR) {
  return face({{x0, Y, z0}, {x1, Y, z0}, {x1, Y, z1}, {x0, Y, z1}}, {0, 1, 0}, tag);
}

bodyfile::Vent vent(bodyfile::VentKind kind, float depth = 0.03f) {
  bodyfile::Vent v;
  v.pane.tag = FLOOR;
  v.pane.inset = depth;
  v.kind = kind;
  return v;
}

bodyfile::Slats slats(float pitch, float tilt, uint64_t blades = 0) {
  bodyfile::Slats s;
  s.pitch = pitch;
  s.width = 0.004f;
  s.tilt = tilt;
  s.blades = blades;
  s.spine = 0.004f;
  return s;
}

vents::Built build(const Cage& cage, const bodyfile::Vent& v, uint8_t flag = 1) {
  const std::vector<uint8_t> flags = {flag};
  return vents::build(cage, {&v, 1}, flags);
}

// Every triangle faces along its vertex normals, and nothing is NaN.
void expect_sound(const std::vector<Vertex>& v) {
  EXPECT_TRUE(kelv_test::faces_its_normals(v));
}

TEST(Vents, IslandsByCornersInCageOrderWithTheirFrames) {
  // Two patches; the second touches its neighbour at one corner only, 0.2 mm off.
  const Cage cage = {floor_quad(0.5f, 0.6f, 0, 0.1f), floor_quad(0, 0.1f, 0, 0.1f),
                     face({{0.1002f, Y, 0.1f}, {0.2f, Y, 0.1f}, {0.2f, Y, 0.2f}}, {0, 1, 0}, FLOOR),
                     floor_quad(0.5f, 0.6f, 0, 0.1f, {9, 9, 9})};
  const auto is = vents::islands(cage, FLOOR);
  ASSERT_EQ(is.size(), 2u);
  EXPECT_EQ(is[0].faces, std::vector<const kelvview::procgen::CagePoly*>{&cage[0]});
  EXPECT_EQ(is[1].faces.size(), 2u);
  // Corner keys round to the millimetre: 1.2 and 1.4 mm share one, 1.4 and 1.6 do not.
  for (const auto& [a, b, joined] :
       {std::tuple{0.0012f, 0.0014f, true}, std::tuple{0.0014f, 0.0016f, false}}) {
    const Cage c = {face({{a, Y, 0}, {-0.1f, Y, 0}, {-0.1f, Y, -0.1f}}, {0, 1, 0}, FLOOR),
                    face({{b, Y, 0}, {0.1f, Y, 0}, {0.1f, Y, 0.1f}}, {0, 1, 0}, FLOOR)};
    EXPECT_EQ(vents::islands(c, FLOOR).size(), joined ? 1u : 2u) << a << " " << b;
  }
  // Frames facing up, forward and right (the fallback basis).
  struct Case {
    Vec3 n, u, v;
  };
  const std::vector<Case> cases = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
                                   {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                                   {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (const Case& c : cases) {
    CagePoly f = floor_quad(0, 0.1f, 0, 0.1f);
    f.normal = c.n;
    const Cage one = {f};
    const auto frame = vents::islands(one, FLOOR).at(0).frame;
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(frame.u[k], c.u[k], 1e-6f);
      EXPECT_NEAR(frame.v[k], c.v[k], 1e-6f);
    }
  }
}

// The z of every slat's centre line (the mean of its two feet) on the level floor.
std::vector<float> slat_lines(const std::vector<Vertex>& v, float width) {
  std::vector<float> feet, z, out;
  for (const Vertex& x : v)
    if (std::fabs(x.pos[1] - Y) < 1e-6f) feet.push_back(-x.pos[2]);
  std::sort(feet.begin(), feet.end());
  for (const float f : feet)
    if (z.empty() || f - z.back() > 1e-5f) z.push_back(f);
  for (size_t k = 0; k + 1 < z.size(); k += 2) {
    EXPECT_NEAR(z[k + 1] - z[k], width, 2e-5f);
    out.push_back((z[k] + z[k + 1]) / 2);
  }
  return out;
}

TEST(Vents, SlatsStandCentredAndLeanByTheirTilt) {
  // v runs along -z from the floor's middle at z = 1: vmin = -0.05, vmax = 0.05.
  const Cage cage = {floor_quad(-0.2f, 0.2f, 0.95f, 1.05f)};
  struct Case {
    float tilt;
    std::vector<float> v;  // from vmin
  };
  const std::vector<Case> cases = {{0, {0.005f, 0.035f, 0.065f, 0.095f}},
                                   {45, {0.032f, 0.062f, 0.092f}}};
  for (const Case& c : cases) {
    const auto b = build(cage, vent(slats(0.03f, c.tilt)));
    expect_sound(b.vertices);
    const std::vector<float> lines = slat_lines(b.vertices, 0.004f);
    ASSERT_EQ(lines.size(), c.v.size()) << c.tilt;
    // Ascending z is descending v.
    for (size_t k = 0; k < lines.size(); ++k)
      EXPECT_NEAR(lines[k], 1.05f - c.v[c.v.size() - 1 - k], 2e-5f) << c.tilt;
    float top = 0, lean = 0;
    for (const Vertex& x : b.vertices) top = std::max(top, x.pos[1] - Y);
    EXPECT_NEAR(top, 0.024f, 1e-5f);
    if (c.tilt == 0) {
      // Flat floor: two top triangles and two per side for each slat.
      EXPECT_EQ(b.vertices.size(), c.v.size() * 6 * 3);
    } else {
      // The tops lean 0.024 m towards +z (the lower v side).
      for (const Vertex& x : b.vertices)
        if (std::fabs(x.pos[1] - Y - 0.024f) < 1e-5f) lean = std::max(lean, -x.pos[2]);
      EXPECT_NEAR(lean, 1.05f - 0.032f + 0.002f + 0.024f, 1e-4f);
    }
  }
}

TEST(Vents, NothingForPlainFailedFlagsOrNoPitch) {
  const Cage cage = {floor_quad(-0.2f, 0.2f, 0.95f, 1.05f)};
  EXPECT_FALSE(build(cage, vent(slats(0.03f, 0))).vertices.empty());
  EXPECT_TRUE(build(cage, vent(slats(0.03f, 0)), 0).vertices.empty());
  EXPECT_TRUE(build(cage, vent(bodyfile::Plain{})).vertices.empty());
  for (const float bad : {0.0f, -0.01f, std::nanf("")}) {
    EXPECT_TRUE(build(cage, vent(slats(bad, 0, 1))).vertices.empty()) << bad;
    EXPECT_TRUE(build(cage, vent(bodyfile::Hex{bad, 0.002f, 1})).vertices.empty()) << bad;
  }
  // A pitch too small for its vent is left out and counted.
  const auto tiny = build(cage, vent(slats(1e-9f, 0)));
  EXPECT_TRUE(tiny.vertices.empty());
  EXPECT_EQ(tiny.left_out, 1u);
}

TEST(Vents, HoneycombStaysOnItsFloorAndBladesCrossIt) {
  const Cage cage = {floor_quad(-0.2f, 0.2f, 0.9f, 1.1f)};
  const auto b = build(cage, vent(bodyfile::Hex{0.02f, 0.002f, 0}));
  ASSERT_FALSE(b.vertices.empty());
  expect_sound(b.vertices);
  for (const Vertex& v : b.vertices) {
    EXPECT_GE(v.pos[0], -0.2f - 1e-5f);
    EXPECT_LE(v.pos[0], 0.2f + 1e-5f);
    EXPECT_GE(-v.pos[2], 0.9f - 1e-5f);
    EXPECT_LE(-v.pos[2], 1.1f + 1e-5f);
    EXPECT_LE(v.pos[1] - Y, 0.03f * vents::HEX_HEIGHT + 1e-5f);
  }
  // A blade down the middle stands BLADE_HEIGHT tall.
  const auto bladed = build(cage, vent(bodyfile::Hex{0.02f, 0.002f, 1}));
  float top = 0;
  for (const Vertex& v : bladed.vertices) top = std::max(top, v.pos[1] - Y);
  EXPECT_NEAR(top, 0.03f * vents::BLADE_HEIGHT, 1e-5f);
}

TEST(Vents, BarFeetStepAlongTheBarInFloats) {
  // Lengths that are whole numbers of steps in floats get no extra sample.
  struct Case {
    float len;
    size_t samples;
  };
  for (const Case c : {Case{0.05f, 6}, Case{0.055f, 7}, Case{0.07f, 8}, Case{0.1f, 11},
                       Case{0.2f, 21}, Case{0.5f, 51}, Case{0.00005f, 0}}) {
    std::vector<std::array<float, 2>> asked;
    const auto feet = vents::bar_feet({0, 0.2f}, {c.len, 0.2f}, 0.004f, [&](float u, float v) {
      asked.push_back({u, v});
      return std::optional<vents::Foot>{vents::Foot{{u, v, 0}, {0, 1, 0}}};
    });
    ASSERT_TRUE(feet) << c.len;
    ASSERT_EQ(feet->size(), c.samples) << c.len;
    ASSERT_EQ(asked.size(), 2 * c.samples) << c.len;
    for (size_t i = 0; i < c.samples; ++i) {
      const float along = c.len * float(i) / float(c.samples - 1);
      // The left foot (-v of a bar along +u) first, then the right one.
      EXPECT_NEAR(asked[2 * i][0], along, 1e-6f) << c.len << " " << i;
      EXPECT_NEAR(asked[2 * i][1], 0.198f, 1e-6f);
      EXPECT_NEAR(asked[2 * i + 1][1], 0.202f, 1e-6f);
    }
  }
  // A missed left foot leaves a gap and its right side is not asked.
  size_t calls = 0;
  const auto gap = vents::bar_feet({0, 0}, {0, 0.05f}, 0.004f, [&](float u, float v) {
    ++calls;
    return v > 0.025f && v < 0.035f && u > 0 ? std::nullopt
                                             : std::optional<vents::Foot>{vents::Foot{}};
  });
  ASSERT_TRUE(gap);
  ASSERT_EQ(gap->size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ((*gap)[i].has_value(), i != 3) << i;
  EXPECT_EQ(calls, 11u);
  EXPECT_FALSE(vents::bar_feet({0, 0}, {1e6f, 0}, 0.004f,
                               [](float, float) { return std::optional<vents::Foot>{}; }));
}

TEST(Vents, LouvreGridsStepInFloats) {
  // A floor 0.1 m across and 0.5 m down: 5 columns and 25 rows of 0.02 m,
  // whole numbers of steps in floats.
  const Cage cage = {
      face({{-0.05f, 0.25f, 2}, {0.05f, 0.25f, 2}, {0.05f, 0.75f, 2}, {-0.05f, 0.75f, 2}},
           {0, 0, 1}, FLOOR)};
  const auto b = build(cage, vent(bodyfile::Louvres{1, 0, 0.004f, 0.2f}, 0.065f));
  ASSERT_FALSE(b.vertices.empty());
  expect_sound(b.vertices);
  std::set<int> xs, ys;
  for (const Vertex& v : b.vertices) {
    xs.insert(int(std::lround(v.pos[0] * 1e5f)));
    ys.insert(int(std::lround(v.pos[1] * 1e5f)));
  }
  EXPECT_EQ(xs.size(), 6u);
  EXPECT_EQ(ys.size(), 26u);
}

TEST(Vents, LouvresBuildCountPlatesMirroredInZ) {
  // A floor facing forward at z = 2: the part comes out near z = -2.
  const Cage cage = {face({{-0.2f, 0.4f, 2}, {0.2f, 0.4f, 2}, {0.2f, 0.6f, 2}, {-0.2f, 0.6f, 2}},
                          {0, 0, 1}, FLOOR)};
  for (const uint64_t count : {1u, 3u, 5u}) {
    const auto b = build(cage, vent(bodyfile::Louvres{count, 2, 0.004f, 0.2f}, 0.065f));
    ASSERT_FALSE(b.vertices.empty());
    expect_sound(b.vertices);
    // The lower edge faces look down the slope (-y): one height per plate.
    std::set<int> edges;
    for (const Vertex& v : b.vertices) {
      EXPECT_LE(v.pos[2], -2.0f + 1e-5f);
      EXPECT_GE(v.pos[2], -2.0f - 0.065f * vents::LOUVRE_HIGH - 1e-5f);
      if (v.normal[1] < -0.999f) edges.insert(int(std::lround(v.pos[1] * 1e4f)));
    }
    EXPECT_EQ(edges.size(), count);
  }
  EXPECT_TRUE(build(cage, vent(bodyfile::Louvres{0, 2, 0.004f, 0.2f})).vertices.empty());
}

}  // namespace
