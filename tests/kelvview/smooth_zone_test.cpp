// Smooth zones: zone polygons, remeshing, fairing and the zone pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "kelvview/procgen/body/smooth.hpp"
#include "kelvview/procgen/body/smooth_detail.hpp"

namespace {

using namespace kelvview::procgen;
using namespace kelvview::procgen::smooth;
using body::grid_key;

constexpr Rgb TOP = {10, 20, 30}, SIDE = {40, 50, 60}, OTHER = {1, 2, 3};

CagePoly quad(std::vector<Vec3> pts, Rgb tag) {
  CagePoly f;
  for (size_t i = 0; i < pts.size(); ++i) {
    f.colours.push_back({float(i) / 4, 0.5f, 1, 1});
    f.uvs.push_back({float(i), 0});
  }
  f.points = std::move(pts);
  f.normal = body::unit_or_zero(
      body::cross(body::sub(f.points[1], f.points[0]), body::sub(f.points[2], f.points[0])));
  f.tag = tag;
  f.layer = 2;
  f.env = 1;
  return f;
}

// A roof across the centre line: a flat top between x = -0.2 and 0.2 at
// y = 0.3 and two slopes down to y = 0.2 at x = +-0.4, from z = 0 to 0.4,
// wound to face up and out.
std::vector<CagePoly> roof() {
  return {
      quad({{-0.2f, 0.3f, 0}, {-0.2f, 0.3f, 0.4f}, {0.2f, 0.3f, 0.4f}, {0.2f, 0.3f, 0}}, TOP),
      quad({{0.2f, 0.3f, 0}, {0.2f, 0.3f, 0.4f}, {0.4f, 0.2f, 0.4f}, {0.4f, 0.2f, 0}}, SIDE),
      quad({{-0.4f, 0.2f, 0}, {-0.4f, 0.2f, 0.4f}, {-0.2f, 0.3f, 0.4f}, {-0.2f, 0.3f, 0}}, SIDE),
  };
}

bodyfile::Smooth record(float step, std::vector<Rgb> level = {}) {
  bodyfile::Smooth r;
  r.lo = {{0, 0, -1}};
  r.hi = {{1, 1, 1}};
  r.round = {0.1f};
  r.max_deg = 40;
  r.from = {TOP, SIDE};
  r.level = std::move(level);
  r.step = step;
  return r;
}

ZoneResult run_roof(float step, float round, std::vector<Rgb> level = {}) {
  const auto faces = roof();
  const std::vector<float> rounds(faces.size(), round), degs(faces.size(), 40);
  return fair_zone(faces, rounds, degs, record(step, std::move(level)));
}

TEST(SmoothZone, FaceLoops) {
  // Repeated cells dropped, the last repeating the first dropped.
  CagePoly f = quad(
      {{0, 0, 0}, {0.0002f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.0001f, 0.0001f, 0}}, TOP);
  FaceLoop loop = face_loop(f);
  EXPECT_EQ(loop.corners, (std::vector<uint32_t>{0, 2, 3, 4}));
  EXPECT_EQ(loop.normal, (Vec3{0, 0, 1}));
  // Wound against the stored normal: reversed.
  f.normal = {0, 0, -1};
  loop = face_loop(f);
  EXPECT_EQ(loop.corners, (std::vector<uint32_t>{4, 3, 2, 0}));
  EXPECT_EQ(loop.normal, (Vec3{0, 0, -1}));
  EXPECT_EQ(loop.keys[0], grid_key(f.points[4]));
  // Degenerate: zero normal.
  EXPECT_EQ(face_loop(quad({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, TOP)).normal, (Vec3{0, 0, 0}));
}

TEST(SmoothZone, StiffnessAndHardEdges) {
  EXPECT_EQ(spring_stiffness(0.025f, 0.1f), 0.0009765625);
  EXPECT_EQ(spring_stiffness(0.025f, 0), 0);
  EXPECT_EQ(spring_stiffness(0.025f, -1), 0);

  // The folds (26.6 degrees) are smooth under max_deg 40 and hard under 20;
  // the zone's outline is always hard.
  const auto faces = roof();
  const Vec3 fold_a{0.2f, 0.3f, 0}, fold_b{0.2f, 0.3f, 0.4f};
  for (const float deg : {40.0f, 20.0f}) {
    const std::vector<float> rounds(3, 0.1f), degs(3, deg);
    const ZoneResult z = fair_zone(faces, rounds, degs, record(0.05f));
    EXPECT_EQ(z.hard.contains({grid_key(fold_a), grid_key(fold_b)}), deg < 26) << deg;
    EXPECT_TRUE(z.hard.contains({grid_key({0.4f, 0.2f, 0.4f}), grid_key({0.4f, 0.2f, 0})}));
    for (const CagePoly& f : z.faces) {
      EXPECT_EQ(f.points.size(), 3u);
      EXPECT_EQ(f.smooth_deg, deg);
      EXPECT_EQ(f.step, 0);
    }
  }
}

std::vector<Vec3> all_points(const std::vector<CagePoly>& faces) {
  std::vector<Vec3> out;
  for (const CagePoly& f : faces)
    for (const Vec3& p : f.points) out.push_back(p);
  return out;
}

TEST(SmoothZone, FairingKeepsPinsLevelsAndSymmetry) {
  const ZoneResult a = run_roof(0.025f, 0.1f);
  const ZoneResult b = run_roof(0.025f, 0.1f);
  ASSERT_FALSE(a.faces.empty());
  // Two runs bitwise equal.
  ASSERT_EQ(a.faces.size(), b.faces.size());
  for (size_t i = 0; i < a.faces.size(); ++i) EXPECT_EQ(a.faces[i].points, b.faces[i].points);

  const auto pts = all_points(a.faces);
  bool moved = false;
  for (const Vec3& p : pts) {
    // The outline stays on its lines (up to the f32 blend that resampled
    // it): ends at z = 0 and 0.4, feet at |x| = 0.4, y = 0.2.
    const GridKey k = grid_key(p);
    if (k.z == 0) {
      EXPECT_NEAR(p[2], 0.0f, 1e-7f);
    }
    if (k.z == 400) {
      EXPECT_NEAR(p[2], 0.4f, 1e-7f);
    }
    if (std::abs(k.x) == 400) {
      EXPECT_NEAR(p[1], 0.2f, 1e-7f);
    }
    // Near the fold the surface rounds: some point leaves the flat facets.
    const float ax = std::fabs(p[0]);
    const float flat_y = ax <= 0.2f ? 0.3f : 0.3f - (ax - 0.2f) * 0.5f;
    moved = moved || std::fabs(p[1] - flat_y) > 1e-4f;
    // Mirror symmetry within a small tolerance.
    float best = INFINITY;
    for (const Vec3& q : pts)
      best = std::min(best, body::length(body::sub(q, Vec3{-p[0], p[1], p[2]})));
    EXPECT_LT(best, 1e-5f);
  }
  EXPECT_TRUE(moved);
}

TEST(SmoothZone, FairEnergyAndLevelPoints) {
  // A tent of two triangles fans around an apex, pinned all round.
  std::vector<CagePoly> faces;
  const Vec3 apex{0, 0.1f, 0};
  const int n = 8;
  std::vector<Vec3> ring;
  for (int i = 0; i < n; ++i)
    ring.push_back(
        {float(0.2 * std::cos(2 * M_PI * i / n)), 0, float(0.2 * std::sin(2 * M_PI * i / n))});
  std::vector<Vec3> mids;
  for (int i = 0; i < n; ++i) mids.push_back(body::scale(body::add(ring[i], apex), 0.5f));
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    faces.push_back(quad({ring[i], mids[i], ring[j]}, TOP));
    faces.push_back(quad({mids[i], apex, mids[j]}, TOP));
    faces.push_back(quad({mids[i], mids[j], ring[j]}, TOP));
  }
  std::unordered_set<GridKey, KeyHash> pinned, level;
  for (const Vec3& r : ring) pinned.insert(grid_key(r));
  for (const double k : {0.0, 0.001}) {
    SCOPED_TRACE(k);
    const std::vector<double> stiff(faces.size(), k);
    const FairSystem sys = build_fair_system(faces, stiff, pinned, level);
    auto moved = faces;
    fair_faces(moved, stiff, pinned, level);
    EXPECT_LE(fair_energy(sys, moved), fair_energy(sys, faces));
    for (size_t f = 0; f < faces.size(); ++f)
      for (size_t c = 0; c < 3; ++c)
        if (pinned.contains(grid_key(faces[f].points[c]))) {
          EXPECT_EQ(moved[f].points[c], faces[f].points[c]);
        }
    // Without springs the bulge flattens towards the ring's plane.
    if (k == 0) {
      EXPECT_LT(moved[1].points[1][1], 0.05f);
    }
  }
  // Level points keep their height and move in x and z.
  for (const Vec3& m : mids) level.insert(grid_key(m));
  auto moved = faces;
  const std::vector<double> none(faces.size(), 0.0);
  fair_faces(moved, none, pinned, level);
  for (size_t f = 0; f < faces.size(); ++f)
    for (size_t c = 0; c < 3; ++c)
      if (level.contains(grid_key(faces[f].points[c]))) {
        EXPECT_EQ(moved[f].points[c][1], faces[f].points[c][1]);
      }
  // Everything pinned: nothing moves.
  std::unordered_set<GridKey, KeyHash> every;
  for (const CagePoly& f : faces)
    for (const Vec3& p : f.points) every.insert(grid_key(p));
  auto still = faces;
  fair_faces(still, none, every, {});
  for (size_t f = 0; f < faces.size(); ++f) EXPECT_EQ(still[f].points, faces[f].points);
}

// A square sheet of n x n cells, two triangles each, pinned round its edge;
// the inner points moved off the plane y = 0 by `bump` and along it by
// `shift`, in patterns that differ per axis so the axes converge apart.
struct Sheet {
  std::vector<CagePoly> faces;
  std::unordered_set<GridKey, KeyHash> pinned, level;
};
Sheet bumped_sheet(int n, float bump, float shift) {
  Sheet s;
  const auto at = [&](int i, int j) {
    const bool inner = i > 0 && j > 0 && i < n && j < n;
    const float u = float(i) / float(n), w = float(j) / float(n);
    Vec3 p{u, 0, w};
    if (inner) {
      p[0] += shift * float(((i * 7 + j * 3) % 5) - 2) / float(n);
      p[1] = bump * std::sin(3.14159265f * u) * std::sin(3.14159265f * w);
      p[2] += shift * float(((i * 2 + j * 5) % 7) - 3) / float(n);
    }
    return p;
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      s.faces.push_back(quad({at(i, j), at(i, j + 1), at(i + 1, j + 1)}, TOP));
      s.faces.push_back(quad({at(i, j), at(i + 1, j + 1), at(i + 1, j)}, TOP));
    }
  for (int k = 0; k <= n; ++k)
    for (const Vec3& p : {at(k, 0), at(k, n), at(0, k), at(n, k)}) s.pinned.insert(grid_key(p));
  return s;
}

TEST(SmoothZone, AxisThreadsGiveTheJointSolve) {
  // Each axis on its own thread runs exactly the joint loop's iterations,
  // also when an axis is within tolerance long before the others (and must
  // keep iterating), with springs and with level points.
  struct Case {
    const char* name;
    float bump, shift;
    double k;
    bool level;
  };
  const Case cases[] = {
      {"axes together", 0.02f, 0.6f, 0.0, false},
      {"x first", 0.3f, 0.05f, 0.0, false},
      {"y first, springs and levels", 0.1f, 0.4f, 0.002, true},
  };
  bool some_axis_waited = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sheet s = bumped_sheet(12, c.bump, c.shift);
    if (c.level)
      for (int k = 0; k < 6; ++k) s.level.insert(grid_key(s.faces[50 + 2 * k].points[1]));
    const std::vector<double> stiff(s.faces.size(), c.k);
    const FairSystem sys = build_fair_system(s.faces, stiff, s.pinned, s.level);
    const FairSolution joint = solve_fair(sys, FairThreads::Joint);
    const FairSolution axes = solve_fair(sys, FairThreads::Axes);
    EXPECT_EQ(axes.iterations, joint.iterations);
    EXPECT_EQ(axes.first_within, joint.first_within);
    ASSERT_EQ(axes.x.size(), joint.x.size());
    EXPECT_EQ(0, std::memcmp(axes.x.data(), joint.x.data(), joint.x.size() * sizeof(D3)));
    EXPECT_GT(joint.iterations, 5u);
    for (const uint64_t first : joint.first_within) {
      EXPECT_LE(first, joint.iterations);
      some_axis_waited = some_axis_waited || first + 3 < joint.iterations;
    }
    // The faces come out alike too.
    auto a = s.faces, b = s.faces;
    fair_faces(a, stiff, s.pinned, s.level, FairThreads::Joint);
    fair_faces(b, stiff, s.pinned, s.level, FairThreads::Axes);
    for (size_t f = 0; f < a.size(); ++f)
      EXPECT_EQ(0, std::memcmp(a[f].points.data(), b[f].points.data(), 3 * sizeof(Vec3)));
  }
  EXPECT_TRUE(some_axis_waited);
}

TEST(SmoothZone, FairMemoReusesOnlyTheSameInput) {
  const Sheet s = bumped_sheet(10, 0.1f, 0.4f);
  const std::vector<double> stiff(s.faces.size(), 0.001);
  auto want = s.faces;
  fair_faces(want, stiff, s.pinned, s.level);
  const auto same_points = [](const std::vector<CagePoly>& a, const std::vector<CagePoly>& b) {
    for (size_t f = 0; f < a.size(); ++f)
      if (std::memcmp(a[f].points.data(), b[f].points.data(), 3 * sizeof(Vec3)) != 0) return false;
    return true;
  };
  const auto memo = make_fair_memo();
  // The same input, twice and then on two threads at once: solved once.
  auto first = s.faces, second = s.faces;
  fair_faces(first, stiff, s.pinned, s.level, FairThreads::Auto, memo.get());
  fair_faces(second, stiff, s.pinned, s.level, FairThreads::Auto, memo.get());
  EXPECT_TRUE(same_points(first, want));
  EXPECT_TRUE(same_points(second, want));
  {
    auto a = s.faces, b = s.faces;
    std::jthread other(
        [&] { fair_faces(a, stiff, s.pinned, s.level, FairThreads::Auto, memo.get()); });
    fair_faces(b, stiff, s.pinned, s.level, FairThreads::Auto, memo.get());
    other.join();
    EXPECT_TRUE(same_points(a, want));
    EXPECT_TRUE(same_points(b, want));
  }
  EXPECT_EQ(fair_memo_counts(*memo).solved, 1u);
  EXPECT_EQ(fair_memo_counts(*memo).reused, 3u);
  // Any other input is solved on its own: a moved corner, other stiffness,
  // another pinned or level set.
  struct Change {
    const char* name;
    std::function<void(Sheet&, std::vector<double>&)> apply;
  };
  const Change changes[] = {
      {"moved point",
       [](Sheet& t, std::vector<double>&) {
         const GridKey k = grid_key(t.faces[40].points[1]);
         for (CagePoly& f : t.faces)
           for (Vec3& p : f.points)
             if (grid_key(p) == k) p[1] += 0.01f;
       }},
      {"stiffness", [](Sheet&, std::vector<double>& k) { k[7] = 0.002; }},
      {"pinned",
       [](Sheet& t, std::vector<double>&) { t.pinned.insert(grid_key(t.faces[40].points[1])); }},
      {"level",
       [](Sheet& t, std::vector<double>&) { t.level.insert(grid_key(t.faces[40].points[1])); }},
  };
  uint64_t solved = 1;
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    Sheet t = s;
    std::vector<double> k = stiff;
    c.apply(t, k);
    auto own = t.faces, shared = t.faces;
    fair_faces(own, k, t.pinned, t.level);
    fair_faces(shared, k, t.pinned, t.level, FairThreads::Auto, memo.get());
    EXPECT_EQ(fair_memo_counts(*memo).solved, ++solved);
    EXPECT_TRUE(same_points(shared, own));
    EXPECT_FALSE(same_points(shared, want));
  }
}

TEST(SmoothZone, LevelEdgesHoldTheirHeight) {
  // The top is a level face, the slopes another tag: the fold lines keep y.
  const ZoneResult z = run_roof(0.025f, 0.1f, {TOP});
  for (const Vec3& p : all_points(z.faces)) {
    const GridKey k = grid_key(p);
    if (std::abs(k.x) == 200) {
      EXPECT_NEAR(p[1], 0.3f, 1e-7f) << p[0] << " " << p[2];
    }
  }
}

TEST(SmoothZone, RemeshAttributesAndTwins) {
  const ZoneResult z = run_roof(0.05f, 0);
  // A corner on a source corner keeps its colour; points between blend.
  size_t left = 0, right = 0;
  for (const CagePoly& f : z.faces) {
    for (size_t c = 0; c < 3; ++c) {
      EXPECT_GE(f.colours[c][0], 0.0f);
      EXPECT_LE(f.colours[c][0], 0.75f + 1e-6f);
    }
    EXPECT_EQ(f.layer, 2);
    const float cx = (f.points[0][0] + f.points[1][0] + f.points[2][0]) / 3;
    if (cx < -0.2f) ++left;
    if (cx > 0.2f) ++right;
  }
  // The left slope is the right slope's mirror image: as many triangles.
  EXPECT_EQ(left, right);
  EXPECT_GT(right, 0u);
}

TEST(SmoothZone, ApplyZonesSelectsAndStitches) {
  // Two side quads in the zone's box (one at x = -0.8), a neighbour outside.
  bodyfile::BodyRecipe recipe;
  bodyfile::Smooth r;
  r.lo = {{0.7f, 0, 0}, {0, 0, 5}, {0, 0, 9}};
  r.hi = {{0.9f, 1, 1}, {1, 1, 6}};
  r.round = {0};
  r.max_deg = 30;
  r.from = {SIDE};
  r.step = 0.05f;
  recipe.smooth.push_back(r);
  std::vector<CagePoly> cage = {
      quad({{-0.8f, 0, 0}, {-0.8f, 0, 0.3f}, {-0.8f, 0.3f, 0.3f}, {-0.8f, 0.3f, 0}}, SIDE),
      quad({{-0.8f, 0.3f, 0}, {-0.8f, 0.3f, 0.3f}, {-0.6f, 0.5f, 0.3f}, {-0.6f, 0.5f, 0}}, OTHER),
      quad({{0.5f, 0, 0}, {0.5f, 0, 0.3f}, {0.5f, 0.3f, 0.3f}, {0.5f, 0.3f, 0}}, SIDE),
  };
  cage[1].step = 0.07f;
  apply_zones(cage, {}, 0.3f, recipe);
  // Order: the untouched and cut faces, then the zone's triangles.
  ASSERT_GT(cage.size(), 3u);
  EXPECT_EQ(cage[0].tag, OTHER);
  EXPECT_EQ(cage[1].points.size(), 4u);
  EXPECT_EQ(cage[1].points[0][0], 0.5f);
  for (size_t i = 2; i < cage.size(); ++i) {
    EXPECT_EQ(cage[i].tag, SIDE);
    EXPECT_EQ(cage[i].smooth_deg, 30);
  }
  // The neighbour's shared edge carries the zone's outline points: 0.3 m at
  // 0.05 gives six pieces, and its fill spacing is 2 x step.
  EXPECT_EQ(cage[0].points.size(), 4u + 5u);
  EXPECT_EQ(cage[0].step, 0.1f);
  std::set<GridKey> zone_points;
  for (size_t i = 2; i < cage.size(); ++i)
    for (const Vec3& p : cage[i].points) zone_points.insert(grid_key(p));
  for (const Vec3& p : cage[0].points)
    if (grid_key(p).x == -800) {
      EXPECT_TRUE(zone_points.contains(grid_key(p)));
    }

  // A second pass takes nothing: the zone's faces have their angle.
  const auto before = cage;
  apply_zones(cage, {}, 0.3f, recipe);
  ASSERT_EQ(cage.size(), before.size());
}

TEST(SmoothZone, FillSpacingStitchAndArchLips) {
  // Two faces with fill spacings 0.05 and 0.04 sharing an edge both cut it
  // at 0.04; a face with spacing 0 is never cut.
  std::vector<CagePoly> cage = {
      quad({{0, 0, 0}, {0.2f, 0, 0}, {0.2f, 0.2f, 0}, {0, 0.2f, 0}}, TOP),
      quad({{0.2f, 0, 0}, {0.4f, 0, 0}, {0.4f, 0.2f, 0}, {0.2f, 0.2f, 0}}, TOP),
      quad({{0, 0.2f, 0}, {0.2f, 0.2f, 0}, {0.2f, 0.4f, 0}, {0, 0.4f, 0}}, TOP),
  };
  cage[0].step = 0.05f;
  cage[1].step = 0.04f;
  apply_zones(cage, {}, 0.3f, bodyfile::BodyRecipe{});
  EXPECT_EQ(cage[0].points.size(), 4u + 4u);
  EXPECT_EQ(cage[1].points.size(), 4u + 4u);
  EXPECT_EQ(cage[0].step, 0.05f);
  EXPECT_EQ(cage[2].points.size(), 4u);
  std::vector<Vec3> a, b;
  for (const Vec3& p : cage[0].points)
    if (p[0] == 0.2f && p[1] > 0 && p[1] < 0.2f) a.push_back(p);
  for (const Vec3& p : cage[1].points)
    if (p[0] == 0.2f && p[1] > 0 && p[1] < 0.2f) b.push_back(p);
  std::reverse(b.begin(), b.end());
  EXPECT_EQ(a, b);

  // Arch lips stay out of a zone only with a positive clearance.
  const Vec3 hub{0.7f, 0.3f, 1.2f};
  const float R = 0.3f + 0.05f;
  std::vector<Vec3> ring;
  for (int i = 0; i < 4; ++i) {
    const float t = 1.2f + 0.1f * i;
    ring.push_back({0.75f, hub[1] + (R + 0.01f) * std::sin(t), hub[2] + (R + 0.01f) * std::cos(t)});
  }
  const CagePoly lip = quad({ring[0], ring[1], ring[2], ring[3]}, SIDE);
  bodyfile::Smooth r;
  r.lo = {{0, 0, 0}};
  r.hi = {{1, 1, 2}};
  r.from = {SIDE};
  r.step = 0.05f;
  const std::vector<std::pair<Vec3, Vec3>> boxes = {{r.lo[0], r.hi[0]}};
  const std::vector<Vec3> hubs = {hub};
  EXPECT_EQ(select_zone({lip}, r, boxes, hubs, 0.3f, {0.05f, 0.02f, 0}).zone.size(), 0u);
  EXPECT_EQ(select_zone({lip}, r, boxes, hubs, 0.3f, {0, 0.02f, 0}).zone.size(), 1u);
}

TEST(SmoothZone, OversizedZoneIsLeftUnfaired) {
  // 1.6 m square at 0.01 m: over 20,000 vertices.
  const CagePoly big = quad({{0, 0, 0}, {1.6f, 0, 0}, {1.6f, 1.6f, 0}, {0, 1.6f, 0}}, TOP);
  bodyfile::Smooth r = record(0.01f);
  Report report;
  const ZoneResult z =
      fair_zone({big}, std::vector<float>{0.1f}, std::vector<float>{40}, r, &report);
  EXPECT_EQ(report.unfaired_zones, 1u);
  EXPECT_GT(z.faces.size(), 40000u);
  // A tiny step past the plan limit keeps the face as it was.
  r.step = 0.0005f;
  Report refused;
  const ZoneResult k =
      fair_zone({big}, std::vector<float>{0.1f}, std::vector<float>{40}, r, &refused);
  EXPECT_EQ(refused.refused_plans, 1u);
  ASSERT_EQ(k.faces.size(), 1u);
  EXPECT_EQ(k.faces[0].points, big.points);
}

TEST(SmoothZone, FirstHoldingBoxGivesTheValues) {
  // A face whose centre lies in both boxes takes the first box's max_deg;
  // one only in the second box takes the second's.
  bodyfile::BodyRecipe recipe;
  bodyfile::Smooth r;
  r.lo = {{0, 0, 0}, {0, 0, 0}};
  r.hi = {{1, 1, 0.5f}, {1, 1, 2}};
  r.round = {0.1f, 0};
  r.max_deg = 30;
  r.max_deg_per_box = {30, 60};
  r.from = {SIDE};
  r.step = 0.05f;
  recipe.smooth.push_back(r);
  std::vector<CagePoly> cage = {
      quad({{0.5f, 0, 0.1f}, {0.5f, 0, 0.3f}, {0.5f, 0.2f, 0.3f}, {0.5f, 0.2f, 0.1f}}, SIDE),
      quad({{0.5f, 0, 1.1f}, {0.5f, 0, 1.3f}, {0.5f, 0.2f, 1.3f}, {0.5f, 0.2f, 1.1f}}, SIDE),
  };
  apply_zones(cage, {}, 0.3f, recipe);
  size_t first = 0, second = 0;
  for (const CagePoly& f : cage) {
    const float z = (f.points[0][2] + f.points[1][2] + f.points[2][2]) / 3;
    if (z < 0.5f) {
      EXPECT_EQ(f.smooth_deg, 30);
      ++first;
    } else {
      EXPECT_EQ(f.smooth_deg, 60);
      ++second;
    }
  }
  EXPECT_GT(first, 0u);
  EXPECT_GT(second, 0u);
}

}  // namespace
