/*
 * Checks the generated wheel mesh and the steps that feed it. A rim recipe and an alloy go into a
 * WheelSpec, build_wheel turns that into a triangle list, and the tests inspect bounds, normals,
 * layers, env codes and symmetry, or call the curve and rim helpers directly. The Alloy tests
 * cover the other half: fitting the map from wheel coordinates to texture coordinates, and reading
 * spoke count, phase and colours from a picture. The pictures are small functions of (p, q), so
 * the right answers are known beforehand.
 */
#include "kelvview/procgen/wheels/wheel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "kelvview/procgen/wheels/alloy.hpp"
#include "kelvview/procgen/wheels/rim.hpp"
#include "rim_content.hpp"

namespace {

using namespace kelvview::procgen;
constexpr float PI = std::numbers::pi_v<float>;

AlloyMap test_alloy() {
  AlloyMap a;
  a.face_colour = {0.9f, 0.9f, 0.9f, 1};
  a.lip_colour = {0.6f, 0.6f, 0.6f, 1};
  // The six numbers are an affine map, u = m0 p + m1 q + m2 and v = m3 p + m4 q + m5. This one
  // moves the wheel's centre to (0.5, 0.5) without turning or scaling.
  a.map = {1, 0, 0.5f, 0, 1, 0.5f};
  a.layer = 3;
  return a;
}

WheelSpec sample_spec(float side = 1) {
  WheelSpec s;
  auto r = rimfile::parse(std::string(kelv_sample::sample_rim_text()));
  // The tests below depend on this sample having lugs and rivets, since they change those parts
  // through the optional values.
  EXPECT_TRUE(r.has_value());
  s.recipe = *r;
  s.alloy = test_alloy();
  s.look.phase = 0.3f;
  s.look.shade = {0.5f, 0.5f, 0.5f};
  for (size_t j = 0; j < BACKING_RINGS; ++j) s.look.backing[j] = {0.1f, 0.1f, 0.1f};
  s.radius = 0.3f;
  s.half_width = 0.12f;
  s.side = side;
  s.tyre_texture = true;
  // The tyre's layer 7 differs from the alloy's 3, so a vertex's layer tells which picture it
  // uses.
  s.tyre_layer = 7;
  return s;
}

std::array<float, 6> box_of(const std::vector<Vertex>& v) {
  // Order is min and max of x, then y, then z, with x along the axle. An empty list would return
  // the starting 1e9 and -1e9, so callers check for vertices first.
  std::array<float, 6> b{1e9f, -1e9f, 1e9f, -1e9f, 1e9f, -1e9f};
  for (const Vertex& x : v)
    for (size_t k = 0; k < 3; ++k) {
      b[2 * k] = std::min(b[2 * k], x.pos[k]);
      b[2 * k + 1] = std::max(b[2 * k + 1], x.pos[k]);
    }
  return b;
}

TEST(Wheel, TyreSizesOfTheDefaults) {
  const TyreSizes s = tyre_sizes(RimRecipe::builtin(), 0.35f);
  // The sizes scale with the radius of 0.35: the rim is 0.7 of it and the bead 0.73.
  EXPECT_NEAR(s.rim, 0.245f, 1e-6f);
  EXPECT_NEAR(s.bead, 0.2555f, 1e-6f);
  EXPECT_NEAR(s.centre, 0.29575f, 1e-6f);
  EXPECT_NEAR(s.t0, 0.669f, 1e-3f);
  const auto crown =
      tyre_section_point(std::array{PI / 2, -s.t0}, 0.15f, 2 / 3.2f, s.centre, s.semi);
  EXPECT_FLOAT_EQ(crown[0][1], 0.35f);
  EXPECT_NEAR(crown[1][1], 0.2555f, 1e-5f);
}

TEST(Wheel, BoxIsTheClassicWheelsExactly) {
  WheelSpec plain;
  plain.radius = 0.35f;
  plain.half_width = 0.15f;
  for (const WheelSpec& s : {plain, sample_spec(1), sample_spec(-1)}) {
    const auto v = build_wheel(s);
    ASSERT_FALSE(v.empty());
    const float W = s.half_width, R = s.radius;
    // Compared without a tolerance, so the tyre must have vertices exactly at R in both directions
    // of y and z, and no rim part may stick out past the half width on either side.
    EXPECT_EQ(box_of(v), (std::array<float, 6>{-W, W, -R, R, -R, R}));
  }
}

TEST(Wheel, SimplifyKeepsTheEndsOfALine) {
  std::vector<Vec2> line;
  for (int i = 0; i < 10; ++i) line.push_back({float(i) * 0.1f, float(i) * 0.2f});
  EXPECT_EQ(simplify_polyline<2>(line, 1e-4f), (std::vector<uint32_t>{0, 9}));
  const std::vector<Vec2> bump = {{0, 0}, {1, 0.5f}, {2, 0}};
  // The middle point lies 0.5 from the chord. A distance equal to the tolerance is dropped, and
  // one just above it is kept, as 0.49 shows on the next line.
  EXPECT_EQ(simplify_polyline<2>(bump, 0.5f), (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(simplify_polyline<2>(bump, 0.49f), (std::vector<uint32_t>{0, 1, 2}));
  const std::vector<std::array<float, 4>> colours = {
      {0, 1, 1, 1}, {0.5f, 1, 1, 1}, {1, 1, 1, 1}, {1.5f, 0, 0, 0}};
  // The same rule in four dimensions: point 1 lies on the straight run from 0 to 2, while point 2
  // is where the colour starts to fall and has to stay.
  EXPECT_EQ(simplify_polyline<4>(colours, 0.02f), (std::vector<uint32_t>{0, 2, 3}));
}

TEST(Wheel, TreadNormalsPointAwayFromTheAxle) {
  const auto v = build_wheel(sample_spec(-1));
  size_t tread = 0;
  for (const Vertex& x : v) {
    if (x.env != TYRE_ENV) continue;
    ++tread;
    // The product of normal and position across the axle is positive when the normal points
    // outwards. The mirrored side is used because mirroring can flip normals.
    EXPECT_GT(x.normal[1] * x.pos[1] + x.normal[2] * x.pos[2], 0);
    EXPECT_EQ(x.layer, 7);
  }
  EXPECT_GT(tread, 0u);
}

TEST(Wheel, PiecesAndEnvs) {
  const auto v = build_wheel(sample_spec());
  size_t caliper = 0, metal = 0;
  for (const Vertex& x : v) {
    for (float f : x.pos) ASSERT_TRUE(std::isfinite(f));
    for (float f : x.normal) ASSERT_TRUE(std::isfinite(f));
    // Adds 1 for a match and 0 otherwise. The counts prove later that both kinds of piece were
    // built, so the colour check did not pass for lack of vertices.
    caliper += x.env == CALIPER_ENV;
    metal += x.env == METAL_ENV;
    if (x.env == CALIPER_ENV) {
      EXPECT_EQ(x.color, (Vec4{210 / 255.0f, 30 / 255.0f, 25 / 255.0f, 1}));
    }
  }
  EXPECT_GT(caliper, 0u);
  EXPECT_GT(metal, 0u);
  EXPECT_EQ(v.size() % 3, 0u);
  // A second build from equal input must give the same vertices in the same order.
  EXPECT_EQ(v, build_wheel(sample_spec()));
  // Without a recipe no rim and no caliper; the face carries the alloy.
  WheelSpec plain = sample_spec();
  plain.recipe.reset();
  bool alloy = false;
  for (const Vertex& x : build_wheel(plain)) {
    EXPECT_NE(x.env, CALIPER_ENV);
    alloy = alloy || x.layer == 3;
  }
  EXPECT_TRUE(alloy);
  // CaliperSpan 0 builds no caliper.
  WheelSpec none = sample_spec();
  none.recipe->caliper_span = 0;
  for (const Vertex& x : build_wheel(none)) EXPECT_NE(x.env, CALIPER_ENV);
}

TEST(Wheel, NonFiniteValuesDropOnlyTheirPiece) {
  WheelSpec s = sample_spec();
  // One NaN and one infinity, each in a separate optional part. Either would spread to the vertex
  // positions if the part were built.
  s.recipe->lugs->radius = std::nanf("");
  s.recipe->rivets->ring_radius = INFINITY;
  const auto v = build_wheel(s);
  EXPECT_FALSE(v.empty());
  for (const Vertex& x : v)
    for (float f : x.pos) ASSERT_TRUE(std::isfinite(f));
  WheelSpec ok = sample_spec();
  ok.recipe->lugs.reset();
  ok.recipe->rivets.reset();
  // Equality with a wheel that has neither part shows that each is dropped whole, with no leftover
  // triangles and no change to the rest.
  EXPECT_EQ(v, build_wheel(ok));
}

TEST(Wheel, RimTrianglesLieInTheWheelsBox) {
  for (float side : {1.0f, -1.0f}) {
    const WheelSpec s = sample_spec(side);
    std::vector<Vertex> rim;
    // The rim radius is the recipe's fraction times the wheel radius. The face has to be made from
    // the same radius and half width as the rim, or the two would not fit together.
    build_rim(rim, s, *s.alloy, s.recipe->rim * s.radius, s.half_width,
              rim_face(*s.recipe, s.recipe->rim * s.radius, s.half_width));
    ASSERT_FALSE(rim.empty());
    const auto b = box_of(rim);
    EXPECT_GE(b[0], -s.half_width);
    EXPECT_LE(b[1], s.half_width);
    // Entries 2 to 5 are the y and z limits, where minima are negative, hence the absolute value.
    // The width is checked separately against the half width.
    for (size_t k = 2; k < 6; ++k) EXPECT_LE(std::fabs(b[k]), s.radius);
  }
}

// Positions turned about the axle by a: output z is negated, so the turn is
// by -a in (y, z_out).
bool same_set_turned(const std::vector<Vertex>& v, float a) {
  // Each vertex is turned and must find a partner within 1e-5 on each axis. Only positions count,
  // not colours or normals. An empty list returns true, so the caller rules that out first.
  for (const Vertex& x : v) {
    const float y = x.pos[1] * std::cos(a) - x.pos[2] * std::sin(a);
    const float z = x.pos[1] * std::sin(a) + x.pos[2] * std::cos(a);
    bool found = false;
    for (const Vertex& o : v)
      if (std::fabs(o.pos[0] - x.pos[0]) < 1e-5f && std::fabs(o.pos[1] - y) < 1e-5f &&
          std::fabs(o.pos[2] - z) < 1e-5f) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}

TEST(Wheel, StarAndGroupsRepeatEveryPitch) {
  for (uint32_t n : {5u, 7u}) {
    WheelSpec s = sample_spec();
    s.recipe->spokes = n;
    const float rr = s.recipe->rim * s.radius;
    const RimFace face = rim_face(*s.recipe, rr, s.half_width);
    for (RimPiece piece : {RimPiece::Star, RimPiece::Groups}) {
      std::vector<Vertex> v;
      build_rim_piece(v, s, *s.alloy, rr, s.half_width, face, piece);
      ASSERT_FALSE(v.empty());
      EXPECT_TRUE(same_set_turned(v, 2 * PI / float(n))) << n;
      // Half a pitch must not match: for 5 spokes, 72 degrees repeats the shape but 36 does not.
      // Without this a plain ring would pass too.
      EXPECT_FALSE(same_set_turned(v, PI / float(n))) << n;
    }
  }
}

TEST(Wheel, CurvesAndGroups) {
  const std::vector<Vec2> pts = {{0, 0}, {1, 1}, {2, 0}};
  // Straight segments would give 0.5. A cubic with slope 1 at the first point and 0 at the peak
  // adds 0.125 * 1, which makes 0.625.
  EXPECT_FLOAT_EQ(smooth_curve_at(pts, 0.5f), 0.625f);
  // A sharp pair at one u makes a step: the later level from u on.
  const std::vector<RimDishPoint> step = {
      {0, 0.3f, 0}, {0.5f, 0.2f, 1}, {0.5f, 0.1f, 1}, {1, 0, 0}};
  EXPECT_NEAR(curve_at(step, 0.49f), 0.2f, 0.01f);
  EXPECT_NEAR(curve_at(step, 0.5f), 0.1f, 1e-6f);
  RimGroup g;
  // The points coincide in their first two columns, so distance between them cannot spread the
  // parameter. At 0.5 it still lands on the second of three points: 3 out of 1, 3, 5.
  g.points = {{0.3f, 0, 1, 2, 0, 0}, {0.3f, 0, 3, 4, 0, 0}, {0.3f, 0, 5, 6, 0, 0}};
  EXPECT_EQ(group_column_at(g, 0, 2), 1);
  EXPECT_EQ(group_column_at(g, 0.5f, 2), 3);
  g.points = {{0.2f, 0.1f, 0.02f, 0.05f, 0, 0}, {0.9f, 0.3f, 0.02f, 0.05f, 0, 0}};
  // The last argument picks the side. Cross negates values 1 and 5 on side -1; Twin, below, keeps
  // value 1 and negates value 2.
  g.mirror = Mirror::Cross;
  EXPECT_FLOAT_EQ(group_section_at(g, 0.5f, -1)[1], -group_section_at(g, 0.5f, 1)[1]);
  EXPECT_FLOAT_EQ(group_section_at(g, 0.5f, -1)[5], -group_section_at(g, 0.5f, 1)[5]);
  g.mirror = Mirror::Twin;
  EXPECT_FLOAT_EQ(group_section_at(g, 0.5f, -1)[1], group_section_at(g, 0.5f, 1)[1]);
  EXPECT_FLOAT_EQ(group_section_at(g, 0.5f, -1)[2], -group_section_at(g, 0.5f, 1)[2]);
  const auto flat = section_outline(Section::Flat, 0.1f, 0.02f);
  // The third outline point sits 0.006 inside the edge at -0.1, so x is -0.094.
  EXPECT_FLOAT_EQ(flat[2][0], 0.006f - 0.1f);
}

TEST(Alloy, FitRecoversAMapAndOutvotesAStrayPolygon) {
  const UvMap m = {0.8f, 0.1f, 0.5f, -0.2f, 0.9f, 0.45f};
  const auto corner = [](const UvMap& map, float p, float q) {
    return Corner{p, q, map[0] * p + map[1] * q + map[2], map[3] * p + map[4] * q + map[5]};
  };
  std::vector<std::vector<Corner>> polys;
  for (int i = 0; i < 6; ++i) {
    const float a = float(i), b = float(i + 1);
    // Triangles fanned round the centre, with texture coordinates made by the true map m, so the
    // fit has a known answer.
    polys.push_back({corner(m, 0, 0), corner(m, 0.3f * std::sin(a), 0.3f * std::cos(a)),
                     corner(m, 0.3f * std::sin(b), 0.3f * std::cos(b))});
  }
  const UvMap other = {-0.8f, 0, 0.5f, 0, 0.8f, 0.5f};
  polys.push_back({corner(other, 0.1f, 0), corner(other, 0, 0.2f), corner(other, -0.2f, 0.1f)});
  polys.push_back({corner(m, 0, 0), corner(m, 0.1f, 0.1f)});  // two corners: no candidate
  const FitResult f = fit_alloy_map(polys);
  ASSERT_TRUE(f.ok);
  for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(f.map[k], m[k], 1e-4f);
  const auto flags = merge_wheel_flags(polys, m);
  // The stray polygon gets 0. The two-corner one is too small to propose a map, but its corners
  // agree with m, so it still gets 1.
  EXPECT_EQ(flags, (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 0, 1}));
  // The three corners lie on one line, which leaves the affine map undetermined, so the fit must
  // report failure rather than return numbers.
  EXPECT_FALSE(fit_uv_map(std::vector<Corner>{{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}}).ok);
  EXPECT_FALSE(fit_alloy_map({}).ok);
}

// A synthetic alloy: n bright spokes centred at `phase` over a dark backing.
WheelColourFn spokes_at(int n, float phase) {
  // Count and phase are captured by value because the returned function outlives this call.
  return [n, phase](float p, float q) -> Vec3 {
    const float a = std::atan2(p, q) - phase;
    const float pitch = 2 * PI / float(n);
    float rel = std::fmod(a, pitch);
    // fmod keeps the sign of its first argument, so a negative angle is moved up by one pitch. A
    // spoke then covers 0.15 rad on either side of 0, the far side showing up just below the
    // pitch.
    if (rel < 0) rel += pitch;
    const bool spoke = rel < 0.15f || rel > pitch - 0.15f;
    return spoke ? Vec3{0.9f, 0.9f, 0.9f} : Vec3{0.1f, 0.12f, 0.14f};
  };
}

TEST(Alloy, ReadsTheSpokeCountAndPhase) {
  const RimLook five = read_rim_look(0.3f, spokes_at(5, 0.4f), false, 0);
  EXPECT_EQ(five.spokes, 5u);
  // Spokes look the same after a whole pitch, so the phase is compared modulo 2 PI / 5 and brought
  // into half a pitch either way. After fmod one correction is enough.
  float d = std::fmod(five.phase - 0.4f, 2 * PI / 5);
  if (d > PI / 5) d -= 2 * PI / 5;
  if (d < -PI / 5) d += 2 * PI / 5;
  EXPECT_NEAR(d, 0, 0.03f);
  EXPECT_NEAR(five.shade[0], 0.1f, 1e-5f);
  // The gaps' colour: every backing ring but the hub's lies between spokes.
  EXPECT_NEAR(five.backing[8][2], 0.14f, 1e-5f);
  // A given count drives phase and backing; the detected count stays.
  const RimLook given = read_rim_look(0.3f, spokes_at(4, 0), true, 5);
  EXPECT_EQ(given.spokes, 4u);
  // A flat picture: every strength equal, count 12, phase 0.
  const RimLook flat = read_rim_look(
      0.3f,
      [](float, float) {
        return Vec3{0.5f, 0.5f, 0.5f};
      },
      false, 0);
  EXPECT_EQ(flat.spokes, 12u);
  EXPECT_EQ(flat.phase, 0);
}

TEST(Alloy, SamplingSteps) {
  const auto count = [](float, float) { return Vec3{1, 0, 0}; };
  EXPECT_EQ(wheel_parts_collect(count, 0.3f, 1, 20, 2 * PI, std::nullopt).size(), 1280u);
  EXPECT_EQ(wheel_parts_collect(count, 0.3f, 1, 2, 2 * PI, FinalRun{3, 10, 20, PI}).size(), 138u);
  EXPECT_EQ(wheel_ring_points(count, 0.3f, 0.5f, 0, 5, 5, 2 * PI, 0).size(), 5u);
  const std::array<float, 2> f = {0.5f, 0.6f};
  const auto lum = wheel_profile(count, 0.3f, f, 2 * PI);
  ASSERT_EQ(lum.size(), 2u);
  // The picture is pure red, so its luminance is the red weight of the usual 0.299, 0.587, 0.114
  // formula. The second ring's sample 255 is read to check that the profile is filled that far.
  EXPECT_FLOAT_EQ(lum[1][255], 0.299f);
}

}  // namespace
