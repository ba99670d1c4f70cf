// The registry and catalogue generated at build time from the sample static
// library (tests/kelv-tune/sample): every declared tunable arrives through the
// static link, with its documentation, and the constants become rows.
#include "kelv-tune/registry.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kelv-tune/sample/car.hpp"

namespace tune = kelv_tune::tune;
namespace catalogue = kelv_tune::catalogue;
using catalogue::ConstInfo;
using catalogue::ConstKind;

namespace {

std::string key(const tune::Tunable& t) {
  return std::string(t.info().module_path) + "::" + std::string(t.info().name);
}

const tune::Tunable* find(std::string_view k) {
  for (const tune::Tunable& t : kelv_tune::TUNABLES)
    if (key(t) == k) return &t;
  return nullptr;
}

const ConstInfo* row(std::string_view name, std::string_view file_end = "") {
  for (const ConstInfo& r : kelv_tune::CONSTANTS)
    if (r.name == name && r.file.ends_with(file_end)) return &r;
  return nullptr;
}

}  // namespace

TEST(Registry, HoldsEveryTunableOfTheStaticLibraryOnce) {
  std::set<std::string> keys;
  for (const tune::Tunable& t : kelv_tune::TUNABLES) {
    EXPECT_TRUE(keys.insert(key(t)).second) << key(t);
    EXPECT_TRUE(tune::doc_range(t.info().doc)) << key(t);
  }
  // race.cpp is referenced by nothing but the registry: it still arrives.
  EXPECT_EQ(keys, (std::set<std::string>{"sample_sim::car::MAX_STEPS", "sample_sim::car::MAX_STEP",
                                         "sample_sim::car::GRIP", "sample_sim::car::CUT_DISTANCE",
                                         "sample_sim::race::ELEVATION_SAMPLES",
                                         "sample_sim::race::CUT_DISTANCE"}));
}

TEST(Registry, RecordsDescribeTheirCells) {
  const tune::Tunable* t = find("sample_sim::car::MAX_STEP");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->info().file, "tests\\kelv-tune\\sample\\car.cpp");
  EXPECT_EQ(t->info().doc,
            " Longest substep; a longer tick is split into equal substeps.\n range: 0.001..0.05\n"
            " unit: s\n applies: restart\n area: Camera & drive/Views\n");
  EXPECT_EQ(t->value_type(), tune::ValueType::F32);
  EXPECT_EQ(t->get(), double(1.0f / 120.0f));
  t->set(0.02);
  EXPECT_EQ(tune::load_f32(sample_sim::car::MAX_STEP), 0.02f);
  t->revert();
  EXPECT_EQ(find("sample_sim::car::MAX_STEPS")->kind(), 1);
  EXPECT_EQ(find("sample_sim::car::GRIP")->value_type(), tune::ValueType::F64);
}

TEST(Catalogue, TunableRowsMatchTheRegistry) {
  size_t tunable_rows = 0;
  for (const ConstInfo& r : kelv_tune::CONSTANTS) {
    if (r.const_kind() != ConstKind::Tunable) continue;
    ++tunable_rows;
    EXPECT_EQ(r.kind, 0u) << r.name;  // never the shared flag
  }
  EXPECT_EQ(tunable_rows, kelv_tune::TUNABLES.size());
  const ConstInfo* r = row("MAX_STEP");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ty, "f32");
  EXPECT_EQ(r->value, "1.0f / 120.0f");
  EXPECT_EQ(r->file, "tests/kelv-tune/sample/car.cpp");
  EXPECT_EQ(r->doc,
            "Longest substep; a longer tick is split into equal substeps.\nrange: 0.001..0.05\n"
            "unit: s\napplies: restart\narea: Camera & drive/Views");
  EXPECT_EQ(r->line, 18u);
  EXPECT_EQ(row("CUT_DISTANCE", "car.cpp")->value, "40.0f");  // declared over two lines
}

TEST(Catalogue, CppConstantRows) {
  struct Case {
    const char* name;
    const char* ty;
    const char* value;
    uint32_t kind;
    const char* group;
  } cases[] = {
      {"GRAVITY", "float", "9.81f", 2, "REMASTER"},
      {"GRAVITY_CLASSIC", "float", "12.0f", 2 | catalogue::SHARED_DOC, "CLASSIC"},
      {"WHEELS", "int[4]", "{0, 1, 2,\n                                  3}", 3, ""},
      {"LABEL", "const char*", "\"car; \\\"quoted\\\"\"", 3 | catalogue::SHARED_DOC,
       ""},  // right below WHEELS
      {"UNDOCUMENTED", "uint32_t", "7", 2, ""},
      {"RAW", "auto", "R\"(\nconstexpr int IN_RAW_STRING = 2;\n)\"", 3, ""},
  };
  for (const Case& c : cases) {
    const ConstInfo* r = row(c.name);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r->ty, c.ty) << c.name;
    EXPECT_EQ(r->value, c.value) << c.name;
    EXPECT_EQ(r->kind, c.kind) << c.name;
    EXPECT_EQ(r->group, c.group) << c.name;
  }
  EXPECT_EQ(row("GRAVITY_CLASSIC")->doc, "Gravity of the REMASTER look, downward.");
  EXPECT_EQ(row("WHEELS")->doc, "Wheel order: front left, front right, back right, back left.");
  EXPECT_EQ(row("UNDOCUMENTED")->doc, "");
  // Declarations inside a comment or a string are not constants.
  EXPECT_EQ(row("IN_COMMENT"), nullptr);
  EXPECT_EQ(row("IN_RAW_STRING"), nullptr);
}

TEST(Catalogue, ShaderRowsAndOrder) {
  const ConstInfo* share = row("SHADOW_SHARE_GAIN", "shader.wgsl");
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(share->file, "tests/kelv-tune/sample/shaders/shader.wgsl");
  EXPECT_EQ(share->kind, 1 | catalogue::SHARED_DOC);
  EXPECT_EQ(share->doc, "Fraction of the sun that the shadow takes away.");
  EXPECT_EQ(share->line, 3u);
  EXPECT_EQ(row("NEON_HALO", "shader.wgsl")->doc, "");  // after a blank line
  const ConstInfo* blade = row("BLADE_MAX", "shader.wgsl");
  EXPECT_EQ(blade->ty, "u32");
  EXPECT_EQ(blade->value, "2097152u");
  EXPECT_EQ(blade->group, "REMASTER");
  EXPECT_EQ(row("FXAA_STEPS", "shader.wgsl")->ty, "");
  EXPECT_EQ(row("LOCAL"), nullptr);  // not at module level

  // Files in path order, lines in order; the expected rows of files not in the
  // tree come last.
  std::vector<std::string> seen;
  for (const ConstInfo& r : kelv_tune::CONSTANTS)
    if (seen.empty() || seen.back() != r.file) seen.emplace_back(r.file);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], "tests/kelv-tune/sample/car.cpp");
  EXPECT_EQ(seen[1], "tests/kelv-tune/sample/race.cpp");
  EXPECT_EQ(seen[2], "tests/kelv-tune/sample/shaders/shader.wgsl");
  EXPECT_EQ(seen[3], "aa.wgsl");
}

TEST(Catalogue, ValidatesShaderOverrides) {
  auto ok = [](std::string_view file, std::string_view name) {
    return catalogue::is_wgsl_constant(kelv_tune::CONSTANTS, file, name);
  };
  EXPECT_TRUE(ok("shader.wgsl", "SHADOW_WORLD"));
  EXPECT_FALSE(ok("post.wgsl", "SHADOW_WORLD"));
  EXPECT_FALSE(ok("shader.wgsl", "shadow_world"));
  EXPECT_TRUE(ok("shader.wgsl", "SHADOW_SHARE_GAIN"));  // shared-doc flag set
  for (const char* f : {"post.wgsl", "shader.wgsl"}) EXPECT_TRUE(ok(f, "GAMMA")) << f;
  EXPECT_TRUE(ok("flarevis.wgsl", "TAPS"));
  EXPECT_TRUE(ok("vblur.wgsl", "TAPS"));
  EXPECT_FALSE(ok("shader.wgsl", "TAPS"));
  EXPECT_FALSE(ok("car.cpp", "MAX_STEP"));       // a tunable row
  EXPECT_FALSE(ok("shader.wgsl", "MAX_STEP"));   // a tunable's name with a shader file
  EXPECT_FALSE(ok("shader.wgsl", "PACK_SPEC"));  // listed, but shader.wgsl is in the tree
}

TEST(Catalogue, ExpectedShaderRowsCoverEveryFileNotInTheTree) {
  size_t n = 0;
  for (const ConstInfo& r : kelv_tune::CONSTANTS)
    if (r.line == 0) {
      ++n;
      EXPECT_EQ(r.const_kind(), ConstKind::Wgsl);
      EXPECT_NE(r.file, "shader.wgsl");
    }
  // All but the rows of the renderer's sources already in the program's tree
  // (shader.wgsl 128, ui.wgsl 19, paint.wgsl 1, volfog.wgsl 1); this sample
  // has none of them but its own shader.wgsl.
  EXPECT_EQ(n, 218u - 128u - 19u - 1u - 1u);
}
