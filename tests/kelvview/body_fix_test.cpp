// Hand fixes: the line grammar and its message, the loader, applying fixes to
// a body's vertices and the text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kelvview/procgen/body/bodyfix.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::procgen;
using namespace kelvview::procgen::bodyfix;
using kelvview::mesh::Vertex;

std::string error_of(std::string_view text) {
  const auto r = parse(text);
  return r ? std::string("(parsed)") : r.error();
}

std::string cannot(int line, std::string_view quoted) {
  return "line " + std::to_string(line) + ": cannot read " + std::string(quoted) +
         " (want at=x,y,z by=dx,dy,dz)";
}

TEST(BodyFix, Grammar) {
  const auto ok = parse(
      "# made by hand\r\n\r\n  at=0.5,0.6,1.2 by=0,0.01,0  \r\n# stale at=1,2,3 by=0,0.001,0\n"
      "# stale note\n#staleat=4,5,6 by=0,0,0");
  ASSERT_TRUE(ok) << ok.error();
  ASSERT_EQ(ok->size(), 3u);
  EXPECT_EQ((*ok)[0], (BodyFix{{0.5f, 0.6f, 1.2f}, {0, 0.01f, 0}}));
  EXPECT_EQ((*ok)[1], (BodyFix{{1, 2, 3}, {0, 0.001f, 0}}));
  EXPECT_EQ((*ok)[2].at, (Vec3{4, 5, 6}));

  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"at=1,2,3 by=0,0,0 extra", cannot(1, "\"at=1,2,3 by=0,0,0 extra\"")},
      {"#\nat=1,2 by=0,0,0", cannot(2, "\"at=1,2 by=0,0,0\"")},
      {"by=0,0,0 at=1,2,3", cannot(1, "\"by=0,0,0 at=1,2,3\"")},
      {"at=1,2,3,by=0,0,0", cannot(1, "\"at=1,2,3,by=0,0,0\"")},
      {"at=1,2,3 by=0,0,inf", cannot(1, "\"at=1,2,3 by=0,0,inf\"")},
      {"at=1,2,3 by=0,0,nan", cannot(1, "\"at=1,2,3 by=0,0,nan\"")},
      {"at=1,2,3", cannot(1, "\"at=1,2,3\"")},
      {"at=1,2,3 by=0,0,0 # moved", cannot(1, "\"at=1,2,3 by=0,0,0 # moved\"")},
      {"at=1, 2,3 by=0,0,0", cannot(1, "\"at=1, 2,3 by=0,0,0\"")},
      {"\tat=\"1\\\" by=\x01\r\n", cannot(1, "\"\\tat=\\\"1\\\\\\\" by=\\u{1}\"")},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;

  EXPECT_EQ(parse_triple(std::nullopt), std::nullopt);
  EXPECT_EQ(parse_triple(""), std::nullopt);
  EXPECT_EQ(parse_triple("1,2,3"), (Vec3{1, 2, 3}));
  EXPECT_EQ(parse_triple(" 1,2,3"), std::nullopt);
  EXPECT_EQ(split_f32("", ','), std::nullopt);
  EXPECT_EQ(split_f32("1;-2.5", ';'), (std::vector<float>{1, -2.5f}));
}

TEST(BodyFix, TextForms) {
  const BodyFix f{{0.5f, 0.61f, 1.2f}, {0, 0.004f, 0}};
  EXPECT_EQ(text(f), "at=0.500000,0.610000,1.200000 by=0.000000,0.004000,0.000000");
  EXPECT_EQ(text(FixReport{{}, 0, 0}), "fixes 0 of 0");
  EXPECT_EQ(text(FixReport{{f}, 3, 2}), "fixes 2 of 3, 1 stale");
  // The text form reads back as the same fix.
  EXPECT_EQ(*parse(text(f)), (std::vector<BodyFix>{f}));
}

TEST(BodyFix, Loader) {
  kelv_test::TempDir dir;
  std::string err;
  const auto load_quiet = [&](uint32_t car) {
    testing::internal::CaptureStderr();
    auto r = load(dir.path(), car);
    err = testing::internal::GetCapturedStderr();
    return r;
  };
  EXPECT_TRUE(load_quiet(1).empty());
  EXPECT_EQ(err, "");
  for (uint32_t car = 1; car <= 10; ++car) {
    const auto t = builtin_text(car);
    ASSERT_TRUE(t);
    const auto r = parse(*t);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->empty());
  }
  const auto path =
      dir.write("remaster/cars/car02.fix", "at=1,2,3 by=0,0,0\n# stale at=1,1,1 by=0,0,0\n");
  EXPECT_EQ(load_quiet(2).size(), 2u);
  EXPECT_EQ(err, "car02: 2 body fixes from " + path.string() + "\n");
  dir.write("remaster/cars/car02.fix", "# only a comment\n");
  EXPECT_TRUE(load_quiet(2).empty());
  EXPECT_EQ(err, "");
  dir.write("remaster/cars/car02.fix", "at=1,2,3 by=0,0,0\nat=1\n");
  EXPECT_TRUE(load_quiet(2).empty());
  EXPECT_EQ(err, path.string() + ": " + cannot(2, "\"at=1\"") + "\n");
  dir.write("remaster/cars/car02.fix", std::string(1 << 20, '#') + "\n");
  EXPECT_TRUE(load_quiet(2).empty());
  EXPECT_EQ(err, path.string() + ": larger than 1048576 bytes\n");
}

Vertex vtx(Vec3 p, Vec3 n) {
  Vertex v;
  v.pos = p;
  v.normal = n;
  v.color = {1, 1, 1, 1};
  return v;
}

// A flat 3 x 3 grid of points in the plane y = 0 (scene frame), 8 triangles,
// every normal up.
std::vector<Vertex> flat_grid() {
  std::vector<Vertex> out;
  const Vec3 up{0, 1, 0};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const float x0 = 0.1f * float(i), x1 = 0.1f * float(i + 1);
      const float z0 = 0.1f * float(j), z1 = 0.1f * float(j + 1);
      for (const Vec3& p : {Vec3{x0, 0, z0}, Vec3{x1, 0, z1}, Vec3{x1, 0, z0}, Vec3{x0, 0, z0},
                            Vec3{x0, 0, z1}, Vec3{x1, 0, z1}})
        out.push_back(vtx(p, up));
    }
  return out;
}

bool same_bits(const Vertex& a, const Vertex& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(BodyFix, ApplyMatching) {
  // Two triangles sharing the point (0.5, 0.6, -1.2) of the scene frame.
  std::vector<Vertex> v = {
      vtx({0.5f, 0.6f, -1.2f}, {0, 0, 1}), vtx({0.6f, 0.6f, -1.2f}, {0, 0, 1}),
      vtx({0.5f, 0.7f, -1.2f}, {0, 0, 1}), vtx({0.5f, 0.6f, -1.2f}, {1, 0, 0}),
      vtx({0.5f, 0.6f, -1.3f}, {1, 0, 0}), vtx({0.5f, 0.7f, -1.2f}, {1, 0, 0})};
  const auto before = v;
  auto r = apply(v, {{{0.5f, 0.6f, 1.2f}, {0, 0.01f, 0}}});
  EXPECT_EQ(text(r), "fixes 1 of 1");
  EXPECT_EQ(v[0].pos, (Vec3{0.5f, 0.6f + 0.01f, -1.2f}));
  EXPECT_EQ(v[3].pos, v[0].pos);
  EXPECT_EQ(v[1].pos, before[1].pos);

  // 2.5 mm from every point: stale.
  v = before;
  const BodyFix far{{0.5f, 0.6025f, 1.2f}, {0, 0.01f, 0}};
  r = apply(v, {far});
  EXPECT_EQ(text(r), "fixes 0 of 1, 1 stale");
  EXPECT_EQ(r.stale, (std::vector<BodyFix>{far}));
  for (size_t i = 0; i < v.size(); ++i) EXPECT_TRUE(same_bits(v[i], before[i]));

  // Points 1 mm and 1.5 mm from the target: only the nearer moves. Two fixes
  // on one point add up.
  std::vector<Vertex> w = {vtx({0.001f, 0, 0}, {0, 1, 0}), vtx({0, 0, -0.0015f}, {0, 1, 0}),
                           vtx({1, 0, 0}, {0, 1, 0})};
  r = apply(w, {{{0, 0, 0}, {0, 0.002f, 0}}, {{0.0005f, 0, 0}, {0, 0.003f, 0}}});
  EXPECT_EQ(r.matched, 2u);
  EXPECT_EQ(w[0].pos[1], 0.002f + 0.003f);
  EXPECT_EQ(w[1].pos[1], 0.0f);

  // No fixes: nothing touched.
  v = before;
  r = apply(v, {});
  EXPECT_EQ(text(r), "fixes 0 of 0");
  for (size_t i = 0; i < v.size(); ++i) EXPECT_TRUE(same_bits(v[i], before[i]));
}

TEST(BodyFix, ApplyNormals) {
  // A point moved within a flat region keeps the normals there (up to
  // rounding); vertices of unmoved triangles keep theirs bit for bit.
  auto v = flat_grid();
  const auto before = v;
  apply(v, {{{0.1f, 0, -0.1f}, {0.01f, 0, 0}}});
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_NEAR(v[i].normal[1], 1.0f, 1e-6f) << i;
    EXPECT_NEAR(v[i].normal[0], 0.0f, 1e-6f) << i;
  }
  // Raising the middle point tilts the normals of its smooth neighbours.
  v = before;
  apply(v, {{{0.1f, 0, -0.1f}, {0, 0.05f, 0}}});
  size_t tilted = 0;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].normal != before[i].normal) ++tilted;
  EXPECT_GT(tilted, 0u);
  // A far-away triangle with its own normal is not touched.
  v = before;
  const Vertex a = vtx({5, 0, 5}, {0, 0, 1}), b = vtx({5.1f, 0, 5}, {0, 0, 1}),
               c = vtx({5, 0.1f, 5}, {0, 0, 1});
  v.insert(v.end(), {a, b, c});
  apply(v, {{{0.1f, 0, -0.1f}, {0, 0.05f, 0}}});
  EXPECT_TRUE(same_bits(v[v.size() - 3], a) && same_bits(v[v.size() - 2], b) &&
              same_bits(v[v.size() - 1], c));
}

TEST(BodyFix, ApplyTiesAndMeans) {
  // Two points equally near the target, one on each side of a cell border:
  // the one in the lower cell wins, though it comes later in the list.
  std::vector<Vertex> v = {vtx({0.001f, 0, 0}, {0, 0, 1}), vtx({1, 0, 0}, {0, 0, 1}),
                           vtx({1, 1, 0}, {0, 0, 1}),      vtx({-0.001f, 0, 0}, {0, 0, 1}),
                           vtx({-1, 0, 0}, {0, 0, 1}),     vtx({-1, 1, 0}, {0, 0, 1})};
  EXPECT_EQ(apply(v, {{{0, 0, 0}, {0, 0.01f, 0}}}).matched, 1u);
  EXPECT_EQ(v[0].pos, (Vec3{0.001f, 0, 0}));
  EXPECT_EQ(v[3].pos, (Vec3{-0.001f, 0.01f, 0}));

  // P = (0, 0, 0) is shared, with one normal, by a triangle whose corner Q is
  // raised by 1 m (its normal turns by 45 degrees) and by one that keeps its
  // corners: P's normal turns by the mean of the two, 22.5 degrees; S, only
  // in the second, keeps its normal.
  const Vec3 up{0, 1, 0};
  v = {vtx({0, 0, 0}, up), vtx({1, 0, 0}, up),  vtx({0, 0, -1}, up),
       vtx({0, 0, 0}, up), vtx({0, 0, -1}, up), vtx({-1, 0, 0}, up)};
  EXPECT_EQ(apply(v, {{{1, 0, 0}, {0, 1, 0}}}).matched, 1u);
  EXPECT_EQ(v[1].pos, (Vec3{1, 1, 0}));
  const float c = std::cos(0.39269908f), s = std::sin(0.39269908f);
  for (const size_t i : {0, 3}) {
    EXPECT_NEAR(v[i].normal[0], -s, 1e-6f) << i;
    EXPECT_NEAR(v[i].normal[1], c, 1e-6f) << i;
    EXPECT_EQ(v[i].normal[2], 0.0f) << i;
  }
  EXPECT_EQ(v[5].normal, up);
}

}  // namespace
