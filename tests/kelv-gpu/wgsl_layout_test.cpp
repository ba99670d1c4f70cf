// Host-shareable layouts computed from WGSL declarations.

#include <gtest/gtest.h>

#include "kelv-gpu/wgsl/wgsl.hpp"

namespace {

using gpu::wgsl::Module;

// The scene's per-view uniform record: 4 matrices, vec4 rows and arrays of
// vec4 rows; its byte offsets are the wire format shared with the renderer.
const char* GLOBALS = R"(
struct Globals {
  view_proj: mat4x4<f32>, view: mat4x4<f32>, model: mat4x4<f32>, sky_inv: mat4x4<f32>,
  cam_pos: vec4<f32>, params: vec4<f32>, fog: vec4<f32>, ambient: vec4<f32>, sun: vec4<f32>,
  sun_dir: vec4<f32>, sky_top: vec4<f32>, sky_bottom: vec4<f32>, sky_geom: vec4<f32>,
  env: vec4<f32>, spot_n: vec4<f32>,
  lights: array<vec4<f32>, 64>, spots: array<vec4<f32>, 128>, myw: array<vec4<f32>, 32>,
  myw_n: vec4<f32>, lamps: array<vec4<f32>, 32>, lamp_n: vec4<f32>, water: array<vec4<f32>, 28>,
  water_t: vec4<f32>, fog2: vec4<f32>, fog3: vec4<f32>, fog4: vec4<f32>, fog5: vec4<f32>,
  grass: array<vec4<f32>, 20>, grass_cars: array<vec4<f32>, 24>, grass_n: vec4<f32>,
  grass_map: vec4<f32>, sky_sh: array<vec4<f32>, 9>, local: vec4<f32>, local_box: vec4<f32>,
  holo_rects: array<vec4<f32>, 16>, holo_n: vec4<f32>, paint: array<vec4<f32>, 6>,
  gain: vec4<f32>, hell: array<vec4<f32>, 16>, tron: vec4<f32>, flash: vec4<f32>,
  flash_col: vec4<f32>, obj_bright: vec4<f32>, clouds: array<vec4<f32>, 64>, cloud_n: vec4<f32>,
}
@group(0) @binding(0) var<uniform> globals: Globals;
)";

// The members are all whole multiples of 16 bytes, so the record has no padding and the expected
// offsets are plain running sums: four matrices take 4 * 64 = 256 bytes, and the eleven vec4 rows
// from cam_pos to spot_n take 176 more, which puts lights at 432.
TEST(WgslLayout, GlobalsRecord) {
  auto m = Module::compile(GLOBALS, "globals.wgsl");
  ASSERT_TRUE(m.has_value()) << m.error();
  auto l = m->struct_layout("Globals");
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ(l->size, 7744u);
  EXPECT_EQ(l->align, 16u);
  auto offset = [&](const char* name) {
    for (auto& mem : l->members)
      if (mem.name == name) return mem.offset;
    // A name that is not in the layout yields 4294967295, so a renamed member shows up as a
    // mismatch in the checks below.
    return ~0u;
  };
  EXPECT_EQ(offset("cam_pos"), 256u);
  EXPECT_EQ(offset("lights"), 432u);
  EXPECT_EQ(offset("spots"), 1456u);
  EXPECT_EQ(offset("myw_n"), 4016u);
  EXPECT_EQ(offset("water_t"), 5008u);
  EXPECT_EQ(offset("sky_sh"), 5824u);
  EXPECT_EQ(offset("clouds"), 6704u);
  // 6704 + 64 * 16 = 7728, and this last row of 16 bytes brings the record to 7744, already a
  // multiple of 16.
  EXPECT_EQ(offset("cloud_n"), 7728u);
  EXPECT_EQ(m->var_size("globals"), 7744u);
}

struct Case {
  const char* decl;
  uint32_t size, align;
  // One entry per member of S, in declaration order.
  std::vector<uint32_t> offsets;
};

TEST(WgslLayout, MemberRules) {
  // A vec3 takes 12 bytes but aligns to 16, and a struct's size is rounded up to its alignment. In
  // the first row c fits right behind b at 28. In the mat3x3 row the columns are 16 bytes apart,
  // so c waits until 64 and the end at 68 rounds up to 80. A runtime-sized array counts as one
  // element: 20 + 4 = 24 becomes 32.
  const Case cases[] = {
      {"struct S { a: f32, b: vec3<f32>, c: f32 }", 32, 16, {0, 16, 28}},
      {"struct S { a: vec2<f32>, b: f32, c: vec2<u32> }", 24, 8, {0, 8, 16}},
      {"struct S { a: u32, b: mat3x3<f32>, c: f32 }", 80, 16, {0, 16, 64}},
      {"struct S { a: f32, b: array<vec3<f32>, 2>, c: u32 }", 64, 16, {0, 16, 48}},
      {"struct S { @size(12) a: f32, @align(16) b: f32, c: array<f32> }", 32, 16, {0, 16, 20}},
      {"struct T { x: vec3<f32> } struct S { a: f32, t: T, b: f32 }", 48, 16, {0, 16, 32}},
      {"struct S { a: mat2x2<f32>, b: f32 }", 24, 8, {0, 16}},
  };
  for (auto& c : cases) {
    auto m = Module::compile(c.decl, "l.wgsl");
    ASSERT_TRUE(m.has_value()) << c.decl << ": " << m.error();
    auto l = m->struct_layout("S");
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->size, c.size) << c.decl;
    EXPECT_EQ(l->align, c.align) << c.decl;
    // Stops the test when the counts differ, since the loop below indexes members by the length of
    // offsets.
    ASSERT_EQ(l->members.size(), c.offsets.size());
    for (size_t k = 0; k < c.offsets.size(); ++k)
      EXPECT_EQ(l->members[k].offset, c.offsets[k]) << c.decl << " member " << k;
  }
}

}  // namespace
