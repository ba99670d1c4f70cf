#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "cage_fixtures.hpp"
#include "kelvview/procgen/body/cuts.hpp"
#include "kelvview/procgen/parts/aero.hpp"

namespace {

using namespace cage_test;
namespace aero = kelvview::procgen::aero;
namespace bf = kelvview::procgen::bodyfile;
using kelvview::procgen::Vec2;
using Vertex = kelvview::mesh::Vertex;

float dot3(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Every vertex has a mirror image about x = 0 (position and normal within
// 1e-5). Quads are cut along the same diagonal on both sides, so the
// triangles themselves need not mirror each other.
bool symmetric_tris(const std::vector<Vertex>& v) {
  const auto near = [](const Vertex& a, const Vertex& b) {
    return std::fabs(a.pos[0] + b.pos[0]) < 1e-5f && std::fabs(a.pos[1] - b.pos[1]) < 1e-5f &&
           std::fabs(a.pos[2] - b.pos[2]) < 1e-5f && std::fabs(a.normal[0] + b.normal[0]) < 1e-5f &&
           std::fabs(a.normal[1] - b.normal[1]) < 1e-5f &&
           std::fabs(a.normal[2] - b.normal[2]) < 1e-5f;
  };
  for (const Vertex& a : v)
    if (std::none_of(v.begin(), v.end(), [&](const Vertex& b) { return near(a, b); })) return false;
  return true;
}

bool finite(const std::vector<Vertex>& v) {
  for (const Vertex& x : v)
    for (float f : x.pos)
      if (!std::isfinite(f)) return false;
  return true;
}

TEST(AeroCurves, MirrorSplineAndLookup) {
  const std::vector<Vec3> line = {{0, 1, 2}, {0.3f, 1, 2}, {0.6f, 1.1f, 1.9f}};
  const auto m = aero::mirror_points(line);
  ASSERT_EQ(m.size(), 2u);  // the centre point is not doubled
  EXPECT_EQ(m[0], (Vec3{-0.6f, 1.1f, 1.9f}));
  EXPECT_EQ(aero::edge_curve(std::vector<Vec3>{{0, 1, 1}})->size(), 1u);
  const auto one = aero::edge_curve(std::vector<Vec3>{{0.3f, 1, 1}});
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0][0], 0.3f);
  // The spline keeps every input point, is about CURVE_STEP apart and
  // survives repeated points.
  const std::vector<Vec3> pts = {{0, 0, 0}, {0.1f, 0, 0}, {0.1f, 0, 0}, {0.3f, 0.05f, 0}};
  const auto s = aero::catmull_rom(pts);
  ASSERT_TRUE(s);
  for (const Vec3& p : pts) EXPECT_NE(std::find(s->begin(), s->end(), p), s->end());
  for (size_t i = 1; i < s->size(); ++i)
    EXPECT_LE(std::hypot((*s)[i][0] - (*s)[i - 1][0], (*s)[i][1] - (*s)[i - 1][1]), 0.025f);
  const auto curve = aero::edge_curve(line);
  ASSERT_TRUE(curve);
  EXPECT_EQ(curve->front()[0], 0);
  EXPECT_EQ(curve->back(), line.back());
  EXPECT_EQ(aero::point_at_x(*curve, -1), curve->front());
  EXPECT_EQ(aero::point_at_x(*curve, 5), curve->back());
  EXPECT_NEAR(aero::point_at_x(std::vector<Vec3>{{0, 0, 0}, {1, 2, 4}}, 0.25f)[2], 1, 1e-6f);
  // A segment needing more than MAX_COUNT samples: no curve.
  EXPECT_FALSE(aero::catmull_rom(std::vector<Vec3>{{0, 0, 0}, {100, 0, 0}}));
  EXPECT_TRUE(aero::catmull_rom(std::vector<Vec3>{{0, 0, 0}, {80, 0, 0}}));
  // The whole curve counts: three segments of 1500 samples are too many.
  EXPECT_FALSE(aero::catmull_rom(std::vector<Vec3>{{0, 0, 0}, {30, 0, 0}, {60, 0, 0}, {90, 0, 0}}));
}

TEST(AeroLooks, CarbonOnlyWithALayer) {
  EXPECT_FALSE(aero::part_look(true, std::nullopt).carbon);
  EXPECT_FALSE(aero::part_look(false, 3.0f).carbon);
  const auto look = aero::part_look(true, 3.0f);
  ASSERT_TRUE(look.carbon);
  const Vertex c = aero::part_vertex(look, {1, 2, 3}, {1, 0, 1});
  EXPECT_EQ(c.pos, (std::array<float, 3>{1, 2, -3}));
  EXPECT_EQ(c.normal, (std::array<float, 3>{1, 0, -1}));
  EXPECT_EQ(c.uv, (std::array<float, 2>{25, -50}));  // z wins the tie
  EXPECT_EQ(c.layer, 3);
  EXPECT_EQ(c.env, kelvview::mesh::CARBON_ENV);
  const Vertex m = aero::part_vertex({}, {1, 2, 3}, {0, 1, 0});
  EXPECT_EQ(m.color, aero::BLADE);
  EXPECT_EQ(m.layer, -1);
  EXPECT_EQ(m.env, 0);
  // A box's faces look away from its centre; a collapsed face adds nothing.
  std::vector<Vertex> out;
  aero::push_box(out, {}, {Vec3{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
                 {Vec3{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}});
  ASSERT_EQ(out.size(), 36u);
  for (size_t t = 0; t < out.size(); t += 3) {
    Vec3 c3{0, 0, 0};
    for (size_t k = 0; k < 3; ++k)
      for (size_t a = 0; a < 3; ++a) c3[a] += out[t + k].pos[a] / 3;
    const Vec3 d = {c3[0] - 0.5f, c3[1] - 0.5f, c3[2] + 0.5f};  // z negated
    EXPECT_GT(dot3(out[t].normal, d), 0);
  }
  out.clear();
  aero::push_face(out, {}, {0, 0, 0}, {Vec3{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
  EXPECT_TRUE(out.empty());
}

TEST(AeroFoil, SectionShape) {
  bf::Foil f;
  f.thickness = 0.12f;
  const auto o = aero::section_outline({0, 1, 0}, {0, 0, -0.3f}, {0, 1, 0}, 0.3f, 0.12f, 0);
  EXPECT_EQ(o[0], (Vec3{0, 1, -0.3f}));  // the trailing edge first
  float half = 0, at = 0;
  for (size_t j = 1; j < aero::FOIL_N; ++j) {
    const Vec3 &up = o[aero::FOIL_N - j], &lo = o[aero::FOIL_N + j];
    EXPECT_FLOAT_EQ(up[2], lo[2]);
    EXPECT_NEAR(up[1] - 1, 1 - lo[1], 1e-6f);
    if (up[1] - 1 > half) half = up[1] - 1, at = -up[2] / 0.3f;
  }
  EXPECT_NEAR(half, 0.018f, 0.0005f);
  EXPECT_NEAR(at, 0.3f, 0.06f);
  const auto c = aero::section_outline({0, 0, 0}, {0, 0, -1}, {0, 1, 0}, 1, 0, -0.03f);
  for (const Vec3& p : c) {
    const float x = -p[2];
    EXPECT_NEAR(p[1], -0.12f * x * (1 - x), 1e-6f);
  }
  // Struts: zero width gives the centre line; the camber lift follows the foil.
  const auto side = aero::strut_side({0.5f, 0, -1.75f}, 0.1f, 0);
  for (const Vec3& p : side) EXPECT_EQ(p[0], 0.5f);
  EXPECT_FLOAT_EQ(side[0][2], -1.7f);
  EXPECT_FLOAT_EQ(side[aero::STRUT_N][2], -1.8f);
}

bf::Foil wing_foil() {
  bf::Foil f;
  f.from = {WING};
  f.lo = {0, 1.45f, -1.95f};
  f.hi = {0.85f, 1.55f, -1.55f};
  f.le = {{0, 1.5f, -1.6f}, {0.8f, 1.5f, -1.6f}};
  f.te = {{0, 1.5f, -1.9f}, {0.8f, 1.5f, -1.9f}};
  f.thickness = 0.12f;
  f.step = 1;
  f.strut_chord = 0.1f;
  f.strut_width = 0.04f;
  return f;
}

TEST(AeroFoil, LoftOnTheWingShell) {
  Cage cage = box_with_wing();
  const size_t base = car_box().size();
  bf::Foil f = wing_foil();
  EXPECT_EQ(aero::apply_foils(cage, std::span(&f, 1)), 0u);
  // tip <= step: three sections, two strips of 56 triangles, two caps.
  ASSERT_EQ(cage.size(), base + 2 * 56 + 2);
  expect_well_formed(cage);
  EXPECT_TRUE(closed(cage));
  EXPECT_TRUE(points_symmetric(cage));
  for (size_t i = base; i < cage.size(); ++i) {
    const CagePoly& p = cage[i];
    EXPECT_EQ(p.tag, WING);
    EXPECT_EQ(p.smooth_deg, aero::FOIL_SMOOTH);
    Vec3 c{0, 0, 0};
    for (const Vec3& q : p.points)
      for (size_t a = 0; a < 3; ++a) c[a] += q[a] / float(p.points.size());
    EXPECT_GT(dot3(p.normal, {c[0], c[1] - 1.5f, c[2] + 1.75f}), 0) << i;  // outward
  }
  // Struts: two at +-0.55 stand on the deck; one past the deck's edge is left out.
  Cage with = box_with_wing();
  f.struts = {{0.55f, 0.5f}, {0.99f, 0.5f}};
  aero::apply_foils(with, std::span(&f, 1));
  EXPECT_EQ(with.size(), base + 2 * 56 + 2 + 2 * 16);
  EXPECT_TRUE(points_symmetric(with));
  size_t feet = 0;
  for (size_t i = base + 114; i < with.size(); ++i)
    for (const Vec3& q : with[i].points) feet += q[1] == 1.3f - 0.01f;
  EXPECT_EQ(feet, 2u * 16u * 2u);
}

TEST(AeroFoil, RecordsThatBuildNothing) {
  const Cage start = box_with_wing();
  const size_t base = car_box().size();
  bf::Foil f = wing_foil();
  bf::Foil none = f;
  none.from = {{1, 2, 3}};
  Cage c = start;
  aero::apply_foils(c, std::span(&none, 1));
  EXPECT_EQ(c.size(), start.size());
  for (const auto& change : {+[](bf::Foil& x) { x.le.clear(); }, +[](bf::Foil& x) { x.step = 0; },
                             +[](bf::Foil& x) {
                               x.te = {{0, 1.5f, -1.9f}};
                             }}) {
    bf::Foil g = f;
    change(g);
    Cage d = start;
    EXPECT_EQ(aero::apply_foils(d, std::span(&g, 1)), 0u);
    EXPECT_EQ(d.size(), base);  // the caught faces go, nothing comes
  }
  // Sections of a 0.71 m span every 0.025 m: 29 each side and the centre.
  bf::Foil wide = f;
  wide.lo = {0, 1.45f, -1.95f};
  wide.le = {{0, 1.5f, -1.6f}, {0.71f, 1.5f, -1.6f}};
  wide.te = {{0, 1.5f, -1.9f}, {0.71f, 1.5f, -1.9f}};
  wide.step = 0.025f;
  Cage w = start;
  aero::apply_foils(w, std::span(&wide, 1));
  EXPECT_EQ(w.size(), base + 58 * 56 + 2);
  // Counts past the limit: the record is left out and counted.
  bf::Foil huge = f;
  huge.le = {{0, 1.5f, -1.6f}, {1e6f, 1.5f, -1.6f}};
  huge.te = {{0, 1.5f, -1.9f}, {1e6f, 1.5f, -1.9f}};
  huge.step = 0.01f;
  Cage h = start;
  EXPECT_EQ(aero::apply_foils(h, std::span(&huge, 1)), 1u);
  EXPECT_EQ(h.size(), base);
  bf::Foil curvy = f;
  curvy.le = {{0, 1.5f, -1.6f}, {0.4f, 1.5f, -1.6f}, {500, 1.5f, -1.6f}};
  Cage k = start;
  EXPECT_EQ(aero::apply_foils(k, std::span(&curvy, 1)), 1u);
}

TEST(AeroFoil, TemplateFromTheFaceBelowTheMidChord) {
  Cage caught = {face({{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}}, {0, 1, 0}, WING),
                 face({{1, 1, 0}, {2, 1, 0}, {2, 1, 1}, {1, 1, 1}}, {0, 1, 0}, TRIM),
                 face({{1, 1, 0}, {2, 1, 0}, {2, 1, 1}, {1, 1, 1}}, {0, -1, 0}, WING)};
  caught.insert(caught.begin(), face({{5, 1, 5}, {6, 1, 5}, {6, 1, 6}}, {0, 1, 0}, TRIM));
  EXPECT_EQ(&aero::pick_template(caught, 1.5f, 0.5f), &caught[0]);  // first TRIM face
  EXPECT_EQ(&aero::pick_template(caught, 0.5f, 0.5f), &caught[1]);
  EXPECT_EQ(&aero::pick_template(caught, -3, 0.5f), &caught[1]);  // nearest centre
}

TEST(AeroProbes, SampleHeight) {
  const Cage deck = {face({{-1, 0.8f, -1}, {1, 0.8f, -1}, {1, 0.8f, 1}, {-1, 0.8f, 1}}, {0, 1, 0}),
                     face({{-1, 0.3f, -1}, {1, 0.3f, -1}, {1, 0.3f, 1}, {-1, 0.3f, 1}}, {0, 1, 0})};
  const auto a = aero::sample_height(deck, std::vector<Vec3>{{0, 1.1f, 0}, {0.5f, 0.805f, 0}});
  ASSERT_TRUE(a);
  EXPECT_FLOAT_EQ((*a)[0][1], 0.79f);
  EXPECT_FLOAT_EQ((*a)[1][1], 0.29f);  // 5 mm above the deck: the next surface
  EXPECT_FALSE(aero::sample_height(deck, std::vector<Vec3>{{0, 1, 0}, {3, 1, 0}}));
}

bf::Splitter splitter() {
  bf::Splitter s;
  s.edge = {{0, 0.35f, 2.1f}, {0.5f, 0.35f, 2.05f}, {0.9f, 0.35f, 1.9f}};
  s.reach = 0.05f;
  s.depth = 0.02f;
  s.thickness = 0.01f;
  return s;
}

TEST(AeroSplitter, Plate) {
  bf::Splitter s = splitter();
  const auto flat = aero::build_splitter(s, std::nullopt);
  ASSERT_TRUE(flat);
  // Four segments, each top, bottom, lip and back; two caps; two triangles each.
  EXPECT_EQ(flat->size(), 3u * 2 * (4 * 4 + 2));
  EXPECT_TRUE(symmetric_tris(*flat));
  EXPECT_EQ((*flat)[0].color, aero::BLADE);
  s.nose = 4;
  s.taper = 0.2f;
  const auto round = aero::build_splitter(s, 7.0f);
  ASSERT_TRUE(round);
  EXPECT_TRUE(symmetric_tris(*round));
  EXPECT_TRUE(finite(*round));
  EXPECT_GT(round->size(), flat->size());
  EXPECT_EQ((*round)[0].color, aero::BLADE);  // carbon=0
  s.carbon = true;
  EXPECT_EQ((*aero::build_splitter(s, 7.0f))[0].env, kelvview::mesh::CARBON_ENV);
  // Taper weights: zero at the ends, one half half a taper in.
  const std::vector<float> arc = {0, 0.1f, 0.5f, 0.9f, 1.0f};
  const auto w = aero::taper_weights(arc, 0.2f);
  EXPECT_EQ(w.front(), 0);
  EXPECT_EQ(w.back(), 0);
  EXPECT_FLOAT_EQ(w[1], 0.5f);
  EXPECT_EQ(w[2], 1);
  // Edges: one point on the centre line builds nothing; one off it a straight plate.
  s.edge = {{0, 0.35f, 2}};
  EXPECT_TRUE(aero::build_splitter(s, std::nullopt)->empty());
  s.edge = {{0.4f, 0.35f, 2}};
  s.nose = 0;
  s.taper = 0;
  const auto straight = aero::build_splitter(s, std::nullopt);
  EXPECT_EQ(straight->size(), 3u * 2 * (4 + 2));
  for (const auto& n : aero::edge_normals(std::vector<Vec3>{{-0.4f, 0, 2}, {0.4f, 0, 2}}))
    EXPECT_EQ(n, (Vec3{0, 0, 1}));
  // A nose spline over a huge edge passes the sample limit.
  s.edge = {{0, 0.35f, 2}, {1e5f, 0.35f, 2}};
  s.nose = 2;
  EXPECT_FALSE(aero::build_splitter(s, std::nullopt));
}

bf::Wing rear_wing() {
  bf::Wing w;
  w.span = 0.8f;
  w.chord = 0.3f;
  w.thickness = 0.04f;
  w.y = 1.6f;
  w.z = -1.75f;
  w.plate = 0.2f;
  w.pylon_x = 0.4f;
  w.pylon_width = 0.1f;
  w.pylon_thickness = 0.02f;
  return w;
}

TEST(AeroWing, SlabPlatesAndPylons) {
  const Cage cage = car_box();
  bf::Wing w = rear_wing();
  const auto v = aero::build_wing(w, cage, std::nullopt);
  EXPECT_EQ(v.size(), 5u * 36);  // slab, two plates, two pylons
  EXPECT_TRUE(symmetric_tris(v));
  float top = -1;
  for (size_t i = 0; i < 36; ++i) top = std::max(top, v[i].pos[1]);
  EXPECT_FLOAT_EQ(top, 1.62f);
  float low = 9;
  for (const Vertex& x : v) low = std::min(low, x.pos[1]);
  EXPECT_FLOAT_EQ(low, 1.3f - aero::BURY);
  // Pylons past the deck's edge are left out; the slab and plates stay.
  w.pylon_x = 1.5f;
  EXPECT_EQ(aero::build_wing(w, cage, std::nullopt).size(), 3u * 36);
  EXPECT_EQ(aero::build_wing(w, {}, std::nullopt).size(), 3u * 36);
  // A positive angle raises the leading edge (greater z, so smaller scene z).
  w.angle_deg = 10;
  const auto tilted = aero::build_wing(w, {}, 2.0f);
  float lead_y = -1, tail_y = 9;
  for (size_t i = 0; i < 36; ++i) {
    if (-tilted[i].pos[2] > w.z + 0.1f) lead_y = std::max(lead_y, tilted[i].pos[1]);
    if (-tilted[i].pos[2] < w.z - 0.1f) tail_y = std::min(tail_y, tilted[i].pos[1]);
  }
  EXPECT_GT(lead_y, tail_y + 0.04f);
}

TEST(AeroFins, UnderTheBody) {
  const Cage cage = car_box();
  bf::Fins f;
  f.xs = {0.13f, 0.27f, 0};
  f.z0 = -1.5f;
  f.z1 = -1.9f;
  f.depth = 0.1f;
  f.thickness = 0.01f;
  const auto v = aero::build_fins(f, cage, std::nullopt);
  ASSERT_TRUE(v);
  EXPECT_TRUE(symmetric_tris(*v));
  const size_t per_fin = 40 * 3 * 2 * 3 + 2 * 2 * 3;  // 40 gaps x (2 sides + bottom), 2 ends
  EXPECT_EQ(v->size(), 5 * per_fin);
  EXPECT_NEAR((*v)[0].pos[0], 0.13f - 0.005f, 1e-6f);
  EXPECT_NEAR((*v)[per_fin].pos[0], -0.13f - 0.005f, 1e-6f);
  for (const Vertex& x : *v) {
    EXPECT_GE(x.pos[1], aero::FIN_FLOOR);  // the underside less depth is below the floor
    EXPECT_LE(x.pos[1], 0.3f + aero::BURY);
  }
  bf::Fins swapped = f;
  std::swap(swapped.z0, swapped.z1);
  EXPECT_EQ(*aero::build_fins(swapped, cage, std::nullopt), *v);
  // An underside at the floor height gives no section; z0 = z1 gives only the ends.
  const Cage low = box({-1, 0.2f, -2}, {1, 1.3f, 2});
  EXPECT_TRUE(aero::build_fins(f, low, std::nullopt)->empty());
  bf::Fins flat = f;
  flat.z1 = flat.z0;
  flat.xs = {0};
  EXPECT_EQ(aero::build_fins(flat, cage, std::nullopt)->size(), 2u * 2 * 3);
  bf::Fins huge = f;
  huge.z1 = 1e5f;
  EXPECT_FALSE(aero::build_fins(huge, cage, std::nullopt));
  // Stations summed over all fins: 40 fins of 101 stations fit, 42 do not.
  bf::Fins many = f;
  many.z0 = -1.9f;
  many.z1 = -0.9f;
  many.xs.assign(20, 0.5f);
  EXPECT_TRUE(aero::build_fins(many, cage, std::nullopt));
  many.xs.assign(21, 0.5f);
  EXPECT_FALSE(aero::build_fins(many, cage, std::nullopt));
}

}  // namespace

namespace {

TEST(AeroDegenerate, NotANumberAnywhere) {
  const Cage start = box_with_wing();
  bf::Foil f = wing_foil();
  f.le = {{0, 1.5f, -1.6f}, {NAN, 1.5f, -1.6f}, {0.8f, 1.5f, -1.6f}};
  f.struts = {{NAN, 0.5f}};
  Cage c = start;
  aero::apply_foils(c, std::span(&f, 1));
  f = wing_foil();
  f.step = NAN;
  aero::apply_foils(c, std::span(&f, 1));
  for (const CagePoly& p : c) EXPECT_EQ(p.colours.size(), p.points.size());
  bf::Splitter s = splitter();
  s.edge[1][0] = NAN;
  s.nose = 3;
  s.taper = NAN;
  aero::build_splitter(s, std::nullopt);
  bf::Fins fins;
  fins.xs = {NAN, 0.3f};
  fins.z0 = NAN;
  fins.z1 = 1;
  fins.depth = 0.1f;
  aero::build_fins(fins, start, 1.0f);
  bf::Wing w = rear_wing();
  w.angle_deg = NAN;
  w.pylon_x = NAN;
  aero::build_wing(w, start, std::nullopt);
}

}  // namespace
