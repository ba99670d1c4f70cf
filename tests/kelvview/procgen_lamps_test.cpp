// The lamps part on small lens cages: halo matching, projector pods,
// reflector bowls, LED bars, dots and rims and their lamp strips.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cage_fixtures.hpp"
#include "kelvview/procgen/parts/lamps.hpp"
#include "support/mesh_checks.hpp"

namespace {

using namespace cage_test;
namespace lamps = kelvview::procgen::lamps;
namespace bodyfile = kelvview::procgen::bodyfile;
using kelvview::mesh::Vertex;
using kelvview::procgen::HaloSegment;

constexpr Rgb LENS = {200, 200, 190};
constexpr Rgb OTHER = {180, 20, 10};
// Cage space has the lens at z = +2. Built vertices come out with z negated, so the tests below
// either flip pos[2] back or expect a value near -2; strips stay in cage space.
constexpr float Z = 2.0f;

// A flat lens facing forward at z = 2 over x0..x1, y0..y1.
CagePoly lens(float x0, float x1, float y0, float y1, Rgb tag = LENS) {
  return face({{x0, y0, Z}, {x1, y0, Z}, {x1, y1, Z}, {x0, y1, Z}}, {0, 0, 1}, tag);
}

HaloSegment halo(Vec3 a, Vec3 b) {
  return {a, b, {255, 240, 200}};
}

bodyfile::Lamp lamp(Rgb tag, bodyfile::LampKind kind, float inset = 0.03f) {
  bodyfile::Lamp l;
  l.pane.tag = tag;
  l.pane.inset = inset;
  l.kind = kind;
  l.led_inset = 0.02f;
  return l;
}

bodyfile::Lamp pods(Rgb tag, uint64_t count) {
  return lamp(tag, bodyfile::Projectors{count, 0.02f, 1, 0.6f, {10, 10, 10}});
}

// Dot and step sizes count in lens widths, not metres: on a lens 0.3 wide a step of 0.1 is 0.03 m.
// halo is set so that strips come out along with the triangles; clearing it drops only the strips.
bodyfile::Led led(std::vector<kelvview::procgen::Vec2> pts, bodyfile::LedStyle style) {
  bodyfile::Led l;
  l.pts = std::move(pts);
  l.repeat = 1;
  l.style = style;
  l.halo = true;
  return l;
}

// Every triangle faces along its vertex normals, and nothing is NaN.
void expect_sound(const std::vector<Vertex>& v) {
  EXPECT_TRUE(kelv_test::faces_its_normals(v));
}

size_t tris_of(const lamps::Built& b) {
  return b.vertices.size() / 3;
}

TEST(Lamps, NoHalosOrNoLampLinesBuildNothing) {
  const Cage cage = {lens(0.5f, 0.8f, 0.5f, 0.62f)};
  const std::vector<bodyfile::Lamp> lines = {pods(LENS, 2)};
  const auto h = halo({0.53f, 0.56f, Z}, {0.77f, 0.56f, Z});
  for (const auto& b : {lamps::build(cage, {}, lines), lamps::build(cage, {&h, 1}, {}),
                        lamps::build({}, {&h, 1}, lines)}) {
    EXPECT_TRUE(b.vertices.empty());
    EXPECT_TRUE(b.strips.empty());
  }
  // A Leds line without Led lines.
  const std::vector<bodyfile::Lamp> leds = {lamp(LENS, bodyfile::Leds{})};
  EXPECT_TRUE(lamps::build(cage, {&h, 1}, leds).vertices.empty());
}

TEST(Lamps, NearestLineWinsTheEarlierOnATieAndNoneFromReachOn) {
  // Two lines whose lenses lie in the same place: an exact tie.
  const Cage cage = {lens(0.5f, 0.8f, 0.5f, 0.62f, LENS), lens(0.5f, 0.8f, 0.5f, 0.62f, OTHER)};
  const auto h = halo({0.53f, 0.56f, Z}, {0.77f, 0.56f, Z});
  // The pod counts differ, so the triangle total names the winner: 1 unit for the LENS line, 2 for
  // the OTHER line. Swapping the lines must swap the result, which shows that the tie goes by line
  // order and not by the order of the cage's faces.
  const std::vector<bodyfile::Lamp> one_first = {pods(LENS, 1), pods(OTHER, 2)};
  const std::vector<bodyfile::Lamp> two_first = {pods(OTHER, 2), pods(LENS, 1)};
  EXPECT_EQ(tris_of(lamps::build(cage, {&h, 1}, one_first)), lamps::UNIT_TRIS);
  EXPECT_EQ(tris_of(lamps::build(cage, {&h, 1}, two_first)), 2 * lamps::UNIT_TRIS);

  // The reach boundary: a lens whose nearest corner is exactly REACH away
  // builds nothing and is not among the halo's faces; a little nearer, its
  // reflector bowl is built.
  const auto low = halo({-0.1f, 0, Z}, {0.1f, 0, Z});
  const std::vector<bodyfile::Lamp> lines = {
      lamp(LENS, bodyfile::Reflector{1, 1, 0, 0.005f}, 0.02f)};
  // The halo runs along y = 0 in the lens plane and its ends share their x with the lens corners,
  // so y itself is the distance: 0.2 must be refused and 0.19 accepted, by build and halo_faces
  // alike.
  for (const auto& [y, built] : {std::pair{0.2f, false}, std::pair{0.19f, true}}) {
    const Cage c = {lens(-0.1f, 0.1f, y, y + 0.1f)};
    EXPECT_EQ(lamps::build(c, {&low, 1}, lines).vertices.empty(), !built) << y;
    EXPECT_EQ(lamps::halo_faces(c, LENS, low.start, low.end).size(), built ? 1u : 0u) << y;
  }
}

TEST(Lamps, PodsHaveTheirTrianglesAndRingInTheLightColour) {
  const Cage cage = {lens(0.5f, 0.8f, 0.5f, 0.62f)};
  const auto h = halo({0.53f, 0.56f, Z}, {0.77f, 0.56f, Z});
  for (const uint64_t count : {0u, 1u, 3u}) {
    const std::vector<bodyfile::Lamp> lines = {pods(LENS, count)};
    const auto b = lamps::build(cage, {&h, 1}, lines);
    EXPECT_EQ(tris_of(b), count * lamps::UNIT_TRIS);
    size_t lit = 0;
    for (const Vertex& v : b.vertices)
      if (v.env == kelvview::mesh::LAMP_ENV) {
        ++lit;
        EXPECT_FLOAT_EQ(v.color[0], 1.0f);
        EXPECT_FLOAT_EQ(v.color[1], 240 / 255.0f);
      }
    EXPECT_EQ(lit, count * lamps::LIT_TRIS * 3);
    expect_sound(b.vertices);
    EXPECT_TRUE(b.strips.empty());
  }
}

TEST(Lamps, ReflectorAndLedsStayBetweenThePaneAndTheSurface) {
  // Two faces folded 20 degrees about x = 0.65.
  const float s = std::sin(0.349f) * 0.15f, c = std::cos(0.349f) * 0.15f;
  Cage cage = {face({{0.5f, 0.5f, Z}, {0.65f, 0.5f, Z}, {0.65f, 0.62f, Z}, {0.5f, 0.62f, Z}},
                    {0, 0, 1}, LENS),
               face({{0.65f, 0.5f, Z},
                     {0.65f + c, 0.5f, Z - s},
                     {0.65f + c, 0.62f, Z - s},
                     {0.65f, 0.62f, Z}},
                    {s, 0, c}, LENS)};
  // The far end floats in front of the tilted face: at x = 0.77 that face has dropped 0.12 x tan
  // 20 = 0.044 m, the halo only 0.03 m. A halo need not lie on the lens to be matched.
  const auto h = halo({0.53f, 0.56f, Z}, {0.77f, 0.56f, Z - 0.03f});
  bodyfile::Lamp line = lamp(LENS, bodyfile::Reflector{3, 1, 0.02f, 0.008f}, 0.03f);
  line.leds.push_back(led({{0, 0.2f}, {1, 0.2f}}, bodyfile::Bar{0.02f}));
  const std::vector<bodyfile::Lamp> lines = {line};
  const auto b = lamps::build(cage, {&h, 1}, lines);
  ASSERT_GT(tris_of(b), 1000u);
  expect_sound(b.vertices);
  std::vector<const kelvview::procgen::CagePoly*> faces = {&cage[0], &cage[1]};
  size_t chrome = 0;
  for (const Vertex& v : b.vertices) {
    const Vec3 p = {v.pos[0], v.pos[1], -v.pos[2]};
    // Height over the convex lens surface: the largest over its face planes.
    float depth = -1e9f;
    for (const auto* f : faces)
      depth = std::max(depth, kelvview::procgen::body::dot(
                                  kelvview::procgen::body::sub(p, f->points[0]), f->normal));
    EXPECT_GE(depth, -1e-5f);
    // 0.03 is the inset the line was given, the furthest the bowl may stand off the lens; LIFT and
    // 1e-4 leave room for lifted parts and rounding.
    EXPECT_LE(depth, 0.03f + lamps::LIFT + 1e-4f);
    // Adding the bool counts the metal vertices. The triangle total alone would not show that the
    // bowl was built, since the LEDs add to it too.
    chrome += v.env == kelvview::mesh::METAL_ENV;
  }
  EXPECT_GT(chrome, 0u);
  // No bulbs, no bowl; the Led line still follows.
  std::get<bodyfile::Reflector>(line.kind).count = 0;
  const std::vector<bodyfile::Lamp> bare = {line};
  const auto only_leds = lamps::build(cage, {&h, 1}, bare);
  // Metal left over at count 0 would show up here. An empty vertex list would pass this loop, so
  // the strip check after it is needed to show that the LEDs were handled.
  for (const Vertex& v : only_leds.vertices) EXPECT_EQ(v.env, kelvview::mesh::LAMP_ENV);
  EXPECT_FALSE(only_leds.strips.empty());
}

// A ray along +z from the point hits one of the faces.
bool on_lens(const Cage& cage, const Vec3& p) {
  std::vector<const kelvview::procgen::CagePoly*> faces;
  for (const auto& f : cage) faces.push_back(&f);
  return lamps::raycast_faces(faces, p, {0, 0, 1}).has_value();
}

// Both sides of a seam must agree. For two runs of two pieces, joined_after reads true, false,
// true, false and joined_before false, true, false, true, so the gap is false on both sides.
// ASSERT returns from this helper alone, which keeps front() and back() off an empty list.
void expect_joined_pairs(const std::vector<lamps::LampStrip>& s) {
  ASSERT_FALSE(s.empty());
  EXPECT_FALSE(s.front().joined_before);
  EXPECT_FALSE(s.back().joined_after);
  for (size_t k = 0; k + 1 < s.size(); ++k)
    EXPECT_EQ(s[k].joined_after, s[k + 1].joined_before) << k;
}

TEST(Lamps, BarsAndRimsEndOnTheLensAndBreakAtGaps) {
  // Two panes with a 2 cm gap between them.
  const Cage cage = {lens(0.5f, 0.64f, 0.5f, 0.62f), lens(0.66f, 0.8f, 0.5f, 0.62f)};
  const auto h = halo({0.53f, 0.56f, Z}, {0.77f, 0.56f, Z});
  struct Case {
    const char* name;
    bodyfile::Led led;
    size_t runs;
  };
  // The bar runs to 1.2 lens widths, past the edge of the lens, so its strips have to be cut back
  // to pass on_lens.
  const std::vector<Case> cases = {
      {"bar", led({{0, 0.2f}, {1.2f, 0.2f}}, bodyfile::Bar{0.02f}), 2},
      {"closed rim", led({}, bodyfile::Rim{0.02f, 0.02f, true}), 1},
      {"open rim", led({}, bodyfile::Rim{0.02f, 0.02f, false}), 1},
  };
  for (const Case& c : cases) {
    bodyfile::Lamp line = lamp(LENS, bodyfile::Leds{});
    line.leds.push_back(c.led);
    const std::vector<bodyfile::Lamp> lines = {line};
    const auto b = lamps::build(cage, {&h, 1}, lines);
    ASSERT_FALSE(b.vertices.empty()) << c.name;
    expect_sound(b.vertices);
    size_t starts = 0;
    for (const auto& s : b.strips) {
      EXPECT_TRUE(on_lens(cage, s.start)) << c.name;
      EXPECT_TRUE(on_lens(cage, s.end)) << c.name;
      EXPECT_EQ(s.halo_index, 0u);
      // A strip not joined to the one before it opens a run, so this counts the runs.
      starts += !s.joined_before;
    }
    expect_joined_pairs(b.strips);
    // The open rim leaves width x W clear of the inner edge (x = 0.5).
    if (const auto* rim = std::get_if<bodyfile::Rim>(&c.led.style); rim && !rim->closed) {
      for (const Vertex& v : b.vertices) EXPECT_GE(v.pos[0], 0.5f + 0.02f * 0.3f);
    }
    if (c.runs == 2) {
      EXPECT_EQ(starts, 2u) << c.name;
      // Nothing drawn across the gap, and LEDs sit LIFT off the pane.
      for (const Vertex& v : b.vertices) {
        // The gap is 0.64 to 0.66; 1 mm at each side is left for rounding.
        EXPECT_FALSE(v.pos[0] > 0.641f && v.pos[0] < 0.659f) << v.pos[0];
        EXPECT_NEAR(v.pos[2], -(Z + lamps::LIFT), 1e-5f);
      }
    }
    // With halo clear the triangles stay and the strips go.
    line.leds[0].halo = false;
    const std::vector<bodyfile::Lamp> quiet = {line};
    const auto q = lamps::build(cage, {&h, 1}, quiet);
    // The vertices are compared exactly, so halo may not shift or reorder a single triangle.
    EXPECT_EQ(q.vertices, b.vertices) << c.name;
    EXPECT_TRUE(q.strips.empty()) << c.name;
  }
}

TEST(Lamps, DotStripsEndNearTheirDotsAndBlocksShareOneStripSet) {
  const Cage cage = {lens(0.5f, 0.8f, 0.5f, 0.62f)};
  const auto h = halo({0.53f, 0.56f, Z}, {0.77f, 0.56f, Z});
  bodyfile::Lamp line = lamp(LENS, bodyfile::Leds{});
  line.leds.push_back(led({{0.1f, 0.1f}, {0.9f, 0.1f}}, bodyfile::Dots{0.02f, 0.05f}));
  std::vector<bodyfile::Lamp> lines = {line};
  const auto b = lamps::build(cage, {&h, 1}, lines);
  ASSERT_EQ(b.vertices.size() % (lamps::DOT_SEGMENTS * 3), 0u);
  std::vector<Vec3> centres;
  // Each dot is a group of DOT_SEGMENTS triangles whose first vertex is taken as its centre, with
  // z flipped back to match the strips.
  for (size_t t = 0; t < b.vertices.size(); t += lamps::DOT_SEGMENTS * 3) {
    const auto& p = b.vertices[t].pos;
    centres.push_back({p[0], p[1], -p[2]});
  }
  ASSERT_GT(centres.size(), 5u);
  // Dots stand 0.05 x 0.3 = 0.015 m apart, so a point between two neighbours is at most 0.0075 m
  // from a centre. A strip end further off would reach past the outermost dot.
  const float w = 0.3f, pitch = 0.05f * w;
  for (const auto& s : b.strips)
    for (const Vec3& e : {s.start, s.end}) {
      float best = 1e9f;
      for (const Vec3& c : centres)
        best = std::min(best, kelvview::procgen::body::length(kelvview::procgen::body::sub(e, c)));
      EXPECT_LE(best, pitch / 2 + 1e-4f);
    }
  expect_joined_pairs(b.strips);

  // Two rows 0.1 apart: strips along the middle, as wide as the block.
  lines[0].leds[0].repeat = 2;
  lines[0].leds[0].step = {0, 0.1f};
  const auto two = lamps::build(cage, {&h, 1}, lines);
  ASSERT_FALSE(two.strips.empty());
  EXPECT_EQ(two.vertices.size(), 2 * b.vertices.size());
  for (const auto& s : two.strips) {
    EXPECT_NEAR(s.width, 0.02f * w + 0.05f * w, 1e-6f);
    // The rows lie 0.1 x 0.3 = 0.03 m apart, so the middle is 0.015 m above the first row.
    EXPECT_NEAR(s.start[1], b.strips[0].start[1] + 0.05f * w, 2e-4f);
  }
}

TEST(Lamps, PushStripsCutsRunsIntoStraightPieces) {
  std::vector<lamps::LampStrip> out;
  std::vector<Vec3> run = {{0, 0, 0}, {0.01f, 0, 0}, {0.02f, 0, 0}, {0.02f, 0.01f, 0}};
  // The point at 0.01 lies on a straight stretch and vanishes; the right angle at (0.02, 0) ends
  // the first piece and starts the second. The call empties run and lengthens only the two free
  // ends by 0.001, so the pieces still meet at the corner.
  lamps::push_strips(out, 3, run, 0.004f, 0.001f);
  EXPECT_TRUE(run.empty());
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].halo_index, 3u);
  EXPECT_NEAR(out[0].start[0], -0.001f, 1e-7f);  // lengthened at the run's start
  EXPECT_NEAR(out[0].end[0], 0.02f, 1e-7f);
  EXPECT_NEAR(out[1].end[1], 0.011f, 1e-7f);  // and at its end
  EXPECT_TRUE(out[0].joined_after && out[1].joined_before);
  EXPECT_FALSE(out[0].joined_before || out[1].joined_after);
  std::vector<Vec3> single = {{1, 2, 3}};
  lamps::push_strips(out, 0, single, 0.004f, 0.001f);
  EXPECT_EQ(out.back().start, out.back().end);  // a strip of no length is not moved
}

TEST(Lamps, BulbCentresAndFoldCuts) {
  // Three columns over 0.6 m get 0.2 m each, centred at 0.1, 0.3 and 0.5; two rows 0.03 apart
  // stand at -0.015 and +0.015. One row is listed in full before the next, hence c[3] opens the
  // second.
  const auto c = lamps::bulb_centres({0, 0, 0}, {0.6f, 0, 0}, {0, 1, 0}, 3, 2, 0.03f);
  ASSERT_EQ(c.size(), 6u);
  EXPECT_NEAR(c[0][0], 0.1f, 1e-6f);
  EXPECT_NEAR(c[2][0], 0.5f, 1e-6f);
  EXPECT_NEAR(c[0][1], -0.015f, 1e-6f);
  EXPECT_NEAR(c[3][1], 0.015f, 1e-6f);
  EXPECT_TRUE(lamps::bulb_centres({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 1, 0).empty());

  // Two faces folded along x = 0 (the plane's u axis is x).
  const Cage faces = {face({{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 1, 0}}, {0, 0, 1}),
                      face({{0, -1, 0}, {1, -1, -0.2f}, {1, 1, -0.2f}, {0, 1, 0}}, {0.2f, 0, 1})};
  const std::vector<const kelvview::procgen::CagePoly*> list = {&faces[0], &faces[1]};
  const lamps::PlaneFrame frame{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
  const auto node = [&](float u, float v, size_t f) {
    const Vec3 n = kelvview::procgen::body::unit_or_zero(list[f]->normal);
    return lamps::BowlNode{{u, v}, f, {u, v, 0}, n, n};
  };
  // The cell reaches 0.01 to each side of the fold: nodes 0 and 3 lie on face 0, nodes 1 and 2 on
  // face 1. The last argument of node is an index into list.
  const std::vector<lamps::BowlNode> cell = {node(-0.01f, 0, 0), node(0.01f, 0, 1),
                                             node(0.01f, 0.01f, 1), node(-0.01f, 0.01f, 0)};
  // 0 and 1 are neighbouring nodes of the cell, not faces. Their edge crosses the fold at u = 0,
  // and each half gets its two old nodes plus two new ones on the fold, 4 and 4.
  const auto cut = lamps::fold_cut(cell, 0, 1, list, frame);
  ASSERT_TRUE(cut);
  EXPECT_EQ((*cut)[0].size(), 4u);
  EXPECT_EQ((*cut)[1].size(), 4u);
  // There is no tolerance here: the new nodes belong to both halves, so they must lie at exactly
  // 0.
  for (const auto& n : (*cut)[0]) EXPECT_LE(n.uv[0], 0.0f);
  for (const auto& n : (*cut)[1]) EXPECT_GE(n.uv[0], 0.0f);
  // Nodes on one face never cut.
  EXPECT_FALSE(lamps::fold_cut(cell, 1, 2, list, frame));
}

TEST(Lamps, SimplifyKeepsCornersOnly) {
  // The second point is 1 mm off the straight line and the fourth lies on one, so both go; the two
  // ends and the turn at (0.02, 0) stay.
  const std::vector<kelvview::procgen::Vec2> pts = {
      {0, 0}, {0.01f, 0.001f}, {0.02f, 0}, {0.02f, 0.05f}, {0.02f, 0.1f}};
  const auto s = lamps::simplify(pts);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1], (kelvview::procgen::Vec2{0.02f, 0}));
}

TEST(Lamps, HaloWithTooManyLensFacesIsLeftOutAndCounted) {
  // 1025 slivers of one lens, all near the halo.
  Cage cage;
  // The <= makes one sliver more than the limit. Together they cover 1025 x 0.0002 = 0.205 m, up
  // to x = 0.705, all within reach of the halo.
  for (int k = 0; k <= int(lamps::MAX_HALO_FACES); ++k) {
    const float x = 0.5f + 0.0002f * float(k);
    cage.push_back(lens(x, x + 0.0002f, 0.5f, 0.62f));
  }
  const auto h = halo({0.53f, 0.56f, Z}, {0.77f, 0.56f, Z});
  const std::vector<bodyfile::Lamp> lines = {pods(LENS, 1)};
  const auto b = lamps::build(cage, {&h, 1}, lines);
  EXPECT_TRUE(b.vertices.empty());
  EXPECT_EQ(b.left_out, 1u);
  // One face fewer is exactly the limit, which still builds, so the limit is inclusive.
  cage.pop_back();
  EXPECT_EQ(tris_of(lamps::build(cage, {&h, 1}, lines)), lamps::UNIT_TRIS);
}

}  // namespace
