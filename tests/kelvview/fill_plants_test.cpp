// Fill plants: the card pictures' boxes, the generator, trunks, blobs and
// cones, and the species' sizes and turns.
#include <gtest/gtest.h>

#include <cmath>

#include "kelvview/procgen/fill/builder.hpp"

namespace {

using namespace kelvview::procgen::fill;

struct Bare {
  std::vector<Vertex> world;
  std::vector<uint32_t> tex;
  std::vector<std::string> names;
  SceneView view() const {
    return {world, tex, names, {{0.3f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f}, {0, 1, 0}}, {}};
  }
};

std::vector<Vertex> plant(std::string_view line) {
  static const Bare bare;
  const auto [fill, problems] = FillFile::parse(line);
  EXPECT_TRUE(problems.empty()) << problems[0];
  testing::internal::CaptureStderr();  // untextured names: one warning each
  auto v = build(fill, bare.view());
  testing::internal::GetCapturedStderr();
  return v;
}

float top(const std::vector<Vertex>& v) {
  float y = -1e9f;
  for (const Vertex& x : v) y = std::max(y, x.pos[1]);
  return y;
}

TEST(FillPlants, GeneratorAndPictures) {
  uint32_t state = (0u * 2654435761u) | 1u;
  EXPECT_EQ(xorshift(state), 1056.0f * 0x1p-24f);
  for (std::string_view n : {"TREE3", "Tree3.pdi", "tree3"}) {
    const PlantTex* row = plant_texture(n);
    ASSERT_TRUE(row) << n;
    EXPECT_EQ(row->name, "tree3.iff");
  }
  EXPECT_FALSE(plant_texture("tree33"));
  EXPECT_FALSE(plant_texture("64tberg")->leaf);
}

TEST(FillPlants, BlobAndTrunk) {
  const Bare bare;
  FillBuilder b(bare.view(), {});
  uint32_t state = 7, before = state;
  b.blob({0, 5, 0}, {1, 1, 1}, 0, 7, state, 2, UvMap{});
  ASSERT_EQ(b.vertices.size(), 42u * 3);
  float ymin = 1e9f, ymax = -1e9f;
  for (const Vertex& v : b.vertices) {
    ymin = std::min(ymin, v.pos[1]), ymax = std::max(ymax, v.pos[1]);
    // Every face turned outwards.
    EXPECT_GT(v.normal[0] * v.pos[0] + v.normal[1] * (v.pos[1] - 5) + v.normal[2] * v.pos[2], 0.0f);
  }
  EXPECT_FLOAT_EQ(ymin, 4.0f);
  EXPECT_FLOAT_EQ(ymax, 6.0f);
  for (int i = 0; i < 2 + 3 * 7; ++i) xorshift(before);
  EXPECT_EQ(state, before);  // 2 + 3n draws

  b.vertices.clear();
  b.trunk({0, 0, 0}, 1, 0, 4, 0, UvMap{UvMap::Box, 0, 0, 0, 4, {0.1f, 0.2f, 0.3f, 0.9f}});
  ASSERT_EQ(b.vertices.size(), 6u * 3);  // the pointed top's triangles drop out
  for (const Vertex& v : b.vertices) {
    if (v.pos[1] == 0) {
      EXPECT_FLOAT_EQ(v.uv[1], 0.9f);  // vb at the foot
    }
    if (v.pos[1] == 4) {
      EXPECT_FLOAT_EQ(v.uv[1], 0.2f);  // va at the top
    }
  }
}

TEST(FillPlants, SpeciesSizesAndTurns) {
  const auto pine = plant("Piece plant Species pine Centre 0 0 0 Scale 2");
  EXPECT_EQ(pine.size(), (12u + 24u) * 3);
  EXPECT_NEAR(top(pine), 24.0f, 1e-4f);  // 12 N

  const auto tree = plant("Piece plant Species tree Texture tree3.iff Centre 1 0 -2");
  EXPECT_EQ(tree.size(), (12u + 42u) * 3);
  const auto bush = plant("Piece plant Species bush Centre 0 0 0 Variant 3");
  EXPECT_EQ(bush.size(), 42u * 3);
  const auto rock = plant("Piece plant Species rock Centre 0 0 0 Scale 0");
  EXPECT_EQ(rock.size(), 36u * 3);
  EXPECT_LT(top(rock), 0.2f);  // the smallest plant (N = 0.05)
  // One variant is one shape; another variant another.
  EXPECT_EQ(plant("Piece plant Species bush Centre 0 0 0 Variant 3"), bush);
  EXPECT_NE(plant("Piece plant Species bush Centre 0 0 0 Variant 4"), bush);

  // A turn about the pivot: the plant turned, the next piece not.
  const auto straight = plant("Piece plant Species tree Centre 5 0 0");
  const auto turned = plant(
      "Piece plant Species tree Centre 5 0 0 Yaw 90\n"
      "Piece wall From 0 0 0 To 1 0 0 Height 1");
  ASSERT_EQ(turned.size(), straight.size() + 6);
  EXPECT_NEAR(turned[0].pos[0] - 5, -straight[0].pos[2], 1e-4f);
  EXPECT_NEAR(turned[0].pos[2], straight[0].pos[0] - 5, 1e-4f);
  EXPECT_EQ(turned[turned.size() - 6].pos, (P3{0, 0, 0}));
}

}  // namespace
