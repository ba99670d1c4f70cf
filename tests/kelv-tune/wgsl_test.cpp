// The shader-constant override store and the WGSL patcher.
#include "kelv-tune/wgsl.hpp"

#include <gtest/gtest.h>

#include "kelv-tune/overrides.hpp"

namespace tune = kelv_tune::tune;
namespace wgsl = kelv_tune::wgsl;

namespace {

class WgslTest : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    for (const auto& o : tune::wgsl_overrides()) tune::set_wgsl_override(o.file, o.constant, {});
  }
};

std::string patched(std::string_view file, std::string_view source) {
  std::string scratch;
  return std::string(wgsl::apply_overrides(file, source, scratch));
}

}  // namespace

TEST_F(WgslTest, StoreTrimsCutsPathsAndOrdersByteWise) {
  tune::set_wgsl_override("a/b\\shader.wgsl", "Z", std::string_view(" \t0.8\xe3\x80\x80 "));
  tune::set_wgsl_override("shader.wgsl", "A", "1");
  tune::set_wgsl_override("post.wgsl", "B", "2");
  tune::set_wgsl_override("shader.wgsl", "AB", "3");
  tune::set_wgsl_override("shader.wgsl", "A", "4");              // replaces
  tune::set_wgsl_override("shader.wgsl", "NONE", std::nullopt);  // nothing to remove
  auto all = tune::wgsl_overrides();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].file + all[0].constant + all[0].value, "post.wgslB2");
  EXPECT_EQ(all[1].file + all[1].constant + all[1].value, "shader.wgslA4");
  EXPECT_EQ(all[2].file + all[2].constant + all[2].value, "shader.wgslAB3");
  EXPECT_EQ(all[3].file + all[3].constant + all[3].value, "shader.wgslZ0.8");
  tune::set_wgsl_override("x/shader.wgsl", "Z", std::nullopt);
  EXPECT_EQ(tune::wgsl_overrides().size(), 3u);
}

TEST_F(WgslTest, NoOverrideForTheFileReturnsTheSourceItself) {
  tune::set_wgsl_override("post.wgsl", "GAMMA", "2.2");
  std::string_view src = "const GAMMA: f32 = 1.0;\n";
  std::string scratch;
  std::string_view out = wgsl::apply_overrides("shader.wgsl", src, scratch);
  EXPECT_EQ(out.data(), src.data());
  EXPECT_TRUE(scratch.empty());
  out = wgsl::apply_overrides("dir/post.wgsl", src, scratch);
  EXPECT_EQ(out, "const GAMMA: f32 = 2.2;\n");
}

TEST_F(WgslTest, RewritesDeclarations) {
  struct Case {
    const char* name;
    const char* value;
    const char* source;
    const char* want;
  } cases[] = {
      {"SHADOW_WORLD", "0.8", "const SHADOW_WORLD: f32 = 0.6;\r\n",
       "const SHADOW_WORLD: f32 = 0.8;\r\n"},
      {"BLADE_MAX", "1000u", "override BLADE_MAX: u32 = 2097152u;\r\n",
       "override BLADE_MAX: u32 = 1000u;\r\n"},
      {"X", "2.0", "const X: f32 = 1.0 ;", "const X: f32 = 2.0;"},
      {"FXAA_STEPS", "8", "const FXAA_STEPS = 12;", "const FXAA_STEPS = 8;"},
      {"X", "2", "const   X=1;", "const   X= 2;"},
      // The short name must not match a longer one that it begins.
      {"NEON_HALO", "3", "const NEON_HALO_REACH: f32 = 8.0;\nconst NEON_HALO: f32 = 2.0;\n",
       "const NEON_HALO_REACH: f32 = 8.0;\nconst NEON_HALO: f32 = 3;\n"},
      // Indented inside a function body.
      {"K", "5", "fn f() {\n \t const K: i32 = 1;\n}\n", "fn f() {\n \t const K: i32 = 5;\n}\n"},
      // Commented out, tab after the keyword, name ending the line: no match.
      {"K", "5", "// const K: i32 = 1;\n", "// const K: i32 = 1;\n"},
      {"K", "5", "const\tK: i32 = 1;\n", "const\tK: i32 = 1;\n"},
      {"K", "5", "const K\nconst K2 = 1;\n", "const K\nconst K2 = 1;\n"},
      {"K", "5", "const Kx: i32 = 1;\n", "const Kx: i32 = 1;\n"},
      {"K", "5", "constant K = 1;\n", "constant K = 1;\n"},
      // Only the first of two declarations changes.
      {"K", "5", "const K = 1;\nconst K = 2;\n", "const K = 5;\nconst K = 2;\n"},
      // The value is inserted as it is.
      {"V", "vec3(1.0, 2.0, 3.0) # x", "const V: vec3f = vec3(0.0);",
       "const V: vec3f = vec3(1.0, 2.0, 3.0) # x;"},
      // A declaration may span lines.
      {"M", "9", "const M: f32 =\n  1.0\n  ;\n", "const M: f32 = 9;\n"},
      // No '=' or no ';': left as it is.
      {"K", "5", "const K: i32", "const K: i32"},
      {"K", "5", "const K: i32 = 1", "const K: i32 = 1"},
      // An override without a value does not take the next declaration's.
      {"W", "5", "override W: f32;\nconst Y = 1;\n", "override W: f32;\nconst Y = 1;\n"},
      // The constant is not declared: an equal copy.
      {"NOPE", "1", "const K = 1;\n", "const K = 1;\n"},
  };
  for (const Case& c : cases) {
    tune::set_wgsl_override("t.wgsl", c.name, c.value);
    EXPECT_EQ(patched("t.wgsl", c.source), c.want) << c.source;
    tune::set_wgsl_override("t.wgsl", c.name, std::nullopt);
  }
}

TEST_F(WgslTest, SeveralOverridesOfOneFileApplyInConstantOrder) {
  tune::set_wgsl_override("s.wgsl", "B", "20");
  tune::set_wgsl_override("s.wgsl", "A", "10");
  tune::set_wgsl_override("other.wgsl", "C", "30");
  EXPECT_EQ(patched("s.wgsl", "const A = 1;\nconst B = 2;\nconst C = 3;\n"),
            "const A = 10;\nconst B = 20;\nconst C = 3;\n");
}
