// The embedded shader sources, their overrides and variants, and the wire
// formats the shaders share with the program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kelv-gpu/wgsl/splice.hpp"
#include "kelv-gpu/wgsl/wgsl.hpp"
#include "kelv-tune/overrides.hpp"
#include "kelvview/render/aa_sets.hpp"
#include "kelvview/render/globals.hpp"
#include "kelvview/render/motion_sets.hpp"
#include "kelvview/render/shaders.hpp"
#include "kelvview/revmeter.hpp"
#include "support/wgsl_gl_check.hpp"

namespace kelvview::render {
namespace {

using shaders::source;

// Looks the name up in the embedded file table and returns a view of the stored text without
// copying it, which the pointer comparison in the first test relies on. An unknown name gives an
// empty view, not a failure, unlike `source`, which ends the process.
std::string_view embedded(std::string_view name) {
  for (const auto& f : shaders::files())
    if (f.name == name) return f.text;
  return {};
}

// Restores the override store when a test ends.
struct OverrideGuard {
  // File and constant of each override put through this guard. The value is not kept, because
  // clearing needs only the pair.
  std::vector<std::pair<std::string, std::string>> set;
  void put(const std::string& file, const std::string& constant, const std::string& value) {
    kelv_tune::tune::set_wgsl_override(file, constant, value);
    set.emplace_back(file, constant);
  }
  // Passing nullopt takes each override out again. As a destructor it also runs when a failed
  // ASSERT leaves the test early, so no override carries over into later tests in the same process
  // that expect the defaults.
  ~OverrideGuard() {
    for (auto& [f, c] : set) kelv_tune::tune::set_wgsl_override(f, c, std::nullopt);
  }
};

TEST(RenderShaders, UnchangedTextIsTheEmbeddedText) {
  for (const char* name : {"shader.wgsl", "paint.wgsl", "ui.wgsl", "glow.wgsl", "blur.wgsl"}) {
    auto s = source(name);
    EXPECT_FALSE(s.copied()) << name;
    // Compares addresses, not characters: without overrides `source` must hand out the embedded
    // storage itself, so even an identical copy would fail here.
    EXPECT_EQ(s.view().data(), embedded(name).data()) << name;
    // Catches a misspelt or missing file name, for which `embedded` returns an empty view.
    EXPECT_FALSE(s.view().empty()) << name;
  }
  std::string scene = shaders::scene_source();
  // The order is fixed, shader.wgsl first and paint.wgsl second, with one newline between them so
  // that the last line of one cannot run into the first line of the other.
  EXPECT_EQ(scene,
            std::string(embedded("shader.wgsl")) + "\n" + std::string(embedded("paint.wgsl")));
}

TEST(RenderShaders, OverridesReachTheSceneSource) {
  OverrideGuard guard;
  // One override goes into each of the two files that make up the scene source, so both halves of
  // the joined text are checked.
  guard.put("paint.wgsl", "FIN_SEED", "vec3<f32>(0.5, 0.5, 0.5)");
  guard.put("shader.wgsl", "D3D_AMBIENT", "2.5");
  auto paint = source("paint.wgsl");
  EXPECT_TRUE(paint.copied());
  std::string scene = shaders::scene_source();
  EXPECT_NE(scene.find("const FIN_SEED: vec3<f32> = vec3<f32>(0.5, 0.5, 0.5);"), std::string::npos);
  EXPECT_NE(scene.find("const D3D_AMBIENT: f32 = 2.5;"), std::string::npos);
  // The default declaration has to be gone. Finding the new value alone would also pass if the
  // override were added as a second declaration beside the old one.
  EXPECT_EQ(scene.find("const D3D_AMBIENT: f32 = 1.4;"), std::string::npos);
  // The override of another file leaves this one untouched.
  EXPECT_FALSE(source("ui.wgsl").copied());
}

TEST(RenderShaders, DepthVariantsReplaceTheirTokens) {
  // A made-up snippet with both tokens, so the expected results do not depend on the contents of
  // the real shader files.
  const std::string text =
      "@group(3) @binding(1) var depth: DEPTH_TEX;\nvar<private> v: array<f32, MAX_CARS>;\n";
  struct Case {
    const char* file;
    bool ms;
    std::string want;
  };
  // DEPTH_TEX follows the `ms` flag, while MAX_CARS depends on the file: ssao.wgsl keeps the token
  // as it is, and vblur.wgsl gets 128 in its place.
  const Case cases[] = {
      {"ssao.wgsl", false,
       "@group(3) @binding(1) var depth: texture_depth_2d;\nvar<private> v: array<f32, "
       "MAX_CARS>;\n"},
      {"ssao.wgsl", true,
       "@group(3) @binding(1) var depth: texture_depth_multisampled_2d;\nvar<private> v: "
       "array<f32, MAX_CARS>;\n"},
      {"vblur.wgsl", true,
       "@group(3) @binding(1) var depth: texture_depth_multisampled_2d;\nvar<private> v: "
       "array<f32, 128>;\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shaders::depth_variant(c.file, text, c.ms), c.want) << c.file;
}

// The modules as the program assembles them: every entry point compiles and
// links on the driver, with each override at its default.
TEST(RenderShaders, AssembledModulesCompileOnTheDriver) {
  auto* gl = kelv_test::GlHeadless::shared();
  if (!gl) GTEST_SKIP() << "no headless GL: " << kelv_test::GlHeadless::shared_error();
  struct Case {
    const char* label;
    std::string text;
  };
  // Texts that build on other declarations get them in front: the ui shader follows the generated
  // spine, and the water, grass and hologram frost shaders follow the whole scene source. Where a
  // label appears twice, the first entry is the single-sampled depth variant and the second the
  // multisampled one.
  const Case cases[] = {
      {"shader", shaders::scene_source()},
      {"ui shader", revmeter::spine_wgsl() + std::string(embedded("ui.wgsl"))},
      {"glow", std::string(embedded("glow.wgsl"))},
      {"motion blur shader", std::string(embedded("blur.wgsl"))},
      {"ssao shader", shaders::depth_variant("ssao.wgsl", embedded("ssao.wgsl"), false)},
      {"ssao shader", shaders::depth_variant("ssao.wgsl", embedded("ssao.wgsl"), true)},
      {"bloom shader", std::string(embedded("bloom.wgsl"))},
      {"post shader", std::string(embedded("post.wgsl"))},
      {"aa shader", std::string(embedded("aa.wgsl"))},
      {"smaa shader", std::string(embedded("smaa.wgsl"))},
      {"taa shader", std::string(embedded("taa.wgsl"))},
      {"velocity blur shader", shaders::depth_variant("vblur.wgsl", embedded("vblur.wgsl"), false)},
      {"velocity blur shader", shaders::depth_variant("vblur.wgsl", embedded("vblur.wgsl"), true)},
      {"dof shader", shaders::depth_variant("dof.wgsl", embedded("dof.wgsl"), false)},
      {"dof shader", shaders::depth_variant("dof.wgsl", embedded("dof.wgsl"), true)},
      {"scene frost", std::string(embedded("scenefrost.wgsl"))},
      {"underwater", std::string(embedded("underwater.wgsl"))},
      {"studio aa", std::string(embedded("studioaa.wgsl"))},
      {"grass trail", std::string(embedded("trail.wgsl"))},
      {"hologram frost", shaders::scene_source() + "\n" + std::string(embedded("holofrost.wgsl"))},
      {"flare visibility",
       shaders::depth_variant("flarevis.wgsl", embedded("flarevis.wgsl"), false)},
      {"flare visibility",
       shaders::depth_variant("flarevis.wgsl", embedded("flarevis.wgsl"), true)},
      {"water shader", shaders::scene_source() + "\n" +
                           shaders::depth_variant("water.wgsl", embedded("water.wgsl"), false)},
      {"water shader", shaders::scene_source() + "\n" +
                           shaders::depth_variant("water.wgsl", embedded("water.wgsl"), true)},
      {"grass shader", shaders::scene_source() + "\n" + std::string(embedded("grass.wgsl"))},
      {"fog volume shader", shaders::depth_variant("volfog.wgsl", embedded("volfog.wgsl"), false)},
      {"fog volume shader", shaders::depth_variant("volfog.wgsl", embedded("volfog.wgsl"), true)},
  };
  // ADD_FAILURE does not end the test, so one run reports the errors of every module.
  for (const Case& c : cases)
    for (const auto& e : kelv_test::check_wgsl_on_gl(*gl, c.text, c.label)) ADD_FAILURE() << e;
}

// Returns nullopt if the file cannot be opened, and an empty string if it is merely empty. Binary
// mode keeps line endings untranslated, since the result feeds an exact comparison with the
// embedded text.
std::optional<std::string> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
}

// The build embeds each source of the tree with its shared functions spliced
// in, so every embedded text is a whole module and none asks for a splice.
TEST(RenderShaders, EmbeddedTextsAreTheSplicedSources) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(KELV_SOURCE_DIR) / "src/kelvview/render/shaders";
  size_t sources = 0;
  for (const auto& e : fs::directory_iterator(dir)) sources += e.path().extension() == ".wgsl";
  // The loop below only goes from embedded files to the tree. Equal counts are what reveal a .wgsl
  // source in the directory that was never embedded.
  EXPECT_EQ(shaders::files().size(), sources);
  for (const shaders::File& f : shaders::files()) {
    auto text = read_file(dir / f.name);
    ASSERT_TRUE(text) << f.name;
    // Repeats the splice on the source read from disk. The callback resolves each requested path
    // against the shader directory.
    auto want = gpu::wgsl::splice(*text, f.name,
                                  [&](std::string_view path) { return read_file(dir / path); });
    ASSERT_TRUE(want) << want.error();
    EXPECT_EQ(f.text, *want) << f.name;
    // This search needs a newline before the marker, so it cannot see one on the very first line;
    // the next check covers that case.
    EXPECT_EQ(f.text.find("\n// splice: "), std::string_view::npos) << f.name;
    EXPECT_FALSE(f.text.starts_with("// splice: ")) << f.name;
  }
}

TEST(RenderShadersDeath, UnknownFileStops) {
  EXPECT_DEATH(source("nothing.wgsl"), "no shader file nothing.wgsl");
}

// Every module-level constant of the sources sits at column 0 with a comment
// above it, so the constant catalogue lists it.
TEST(RenderShaders, ConstantsAreDeclaredAtColumnZeroWithTheirDocs) {
  struct Case {
    const char* file;
    size_t constants;
  };
  // The counts are exact, so adding or removing a column-0 constant in one of these files means
  // changing its number here too.
  for (Case c :
       {Case{"shader.wgsl", 128}, Case{"paint.wgsl", 1}, Case{"ui.wgsl", 19}, Case{"glow.wgsl", 0},
        Case{"blur.wgsl", 0}, Case{"ssao.wgsl", 3}, Case{"bloom.wgsl", 0}, Case{"post.wgsl", 6},
        Case{"aa.wgsl", 4}, Case{"smaa.wgsl", 0}, Case{"taa.wgsl", 4}, Case{"vblur.wgsl", 3},
        Case{"dof.wgsl", 1}, Case{"grass.wgsl", 35}, Case{"volfog.wgsl", 1}}) {
    std::string_view t = embedded(c.file);
    size_t n = 0, at = 0;
    std::string_view prev;
    // Walks the text line by line. A final newline leaves `at` equal to the size and ends the
    // loop; a last line without one is still examined before the break.
    while (at < t.size()) {
      size_t nl = t.find('\n', at);
      std::string_view line =
          t.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
      // Indented declarations, such as constants inside functions, do not match and are not
      // counted.
      if (line.starts_with("const ") || line.starts_with("override ")) {
        ++n;
        // `prev` is the line directly above, so a blank line in between fails, as does a second
        // constant that shares the comment of the first.
        EXPECT_TRUE(prev.starts_with("//")) << c.file << ": " << line;
      }
      prev = line;
      if (nl == std::string_view::npos) break;
      at = nl + 1;
    }
    EXPECT_EQ(n, c.constants) << c.file;
  }
}

// Compiles the module and returns the layout of the named struct. On failure it records the error
// and returns a default layout, so the caller carries on. It uses EXPECT because ASSERT cannot be
// used in a function that returns a value.
gpu::wgsl::StructLayout layout_of(const std::string& code, const char* name) {
  auto m = gpu::wgsl::Module::compile(code, "layout.wgsl");
  EXPECT_TRUE(m.has_value()) << (m ? "" : m.error());
  if (!m) return {};
  auto l = m->struct_layout(name);
  EXPECT_TRUE(l.has_value()) << name;
  return l ? *l : gpu::wgsl::StructLayout{};
}

TEST(RenderShaders, UniformLayoutsMatchTheRecords) {
  auto g = layout_of(shaders::scene_source(), "Globals");
  EXPECT_EQ(g.size, sizeof(Globals));
  // Gives -1 for a member the shader does not declare. No offsetof is negative, so a renamed or
  // missing member fails its comparison.
  auto at = [&](const char* member) -> int64_t {
    for (const auto& m : g.members)
      if (m.name == member) return m.offset;
    return -1;
  };
  EXPECT_EQ(at("view_proj"), int64_t(offsetof(Globals, view_proj)));
  EXPECT_EQ(at("cam_pos"), int64_t(offsetof(Globals, cam_pos)));
  EXPECT_EQ(at("lights"), int64_t(offsetof(Globals, lights)));
  EXPECT_EQ(at("spots"), int64_t(offsetof(Globals, spots)));
  EXPECT_EQ(at("myw_n"), int64_t(offsetof(Globals, myw_n)));
  EXPECT_EQ(at("water_t"), int64_t(offsetof(Globals, water_t)));
  EXPECT_EQ(at("grass_map"), int64_t(offsetof(Globals, grass_map)));
  EXPECT_EQ(at("local_box"), int64_t(offsetof(Globals, local_box)));
  EXPECT_EQ(at("gain"), int64_t(offsetof(Globals, gain)));
  EXPECT_EQ(at("obj_bright"), int64_t(offsetof(Globals, obj_bright)));
  EXPECT_EQ(at("cloud_n"), int64_t(offsetof(Globals, cloud_n)));
  // Size and the sampled offsets can stay the same when a member is added in padding or two are
  // merged; the count notices that.
  EXPECT_EQ(g.members.size(), 45u);

  std::string ui = revmeter::spine_wgsl() + std::string(embedded("ui.wgsl"));
  EXPECT_EQ(layout_of(ui, "UiGlobals").size, sizeof(UiGlobals));
  auto rev = layout_of(ui, "RevLook");
  EXPECT_EQ(rev.size, sizeof(revmeter::RevLook));
  // ASSERT, because the lines below index members 1 and 11 and must not run on a shorter list.
  ASSERT_EQ(rev.members.size(), 12u);
  EXPECT_EQ(rev.members[1].offset, offsetof(revmeter::RevLook, misc));
  EXPECT_EQ(rev.members[11].offset, offsetof(revmeter::RevLook, halo));

  EXPECT_EQ(layout_of(std::string(embedded("taa.wgsl")), "TaaU").size, sizeof(TaaU));
  // The depth tokens are replaced before compiling, as in the driver test, since the layout can
  // only be read from a module that compiles.
  std::string vblur = shaders::depth_variant("vblur.wgsl", embedded("vblur.wgsl"), false);
  EXPECT_EQ(layout_of(vblur, "BlurU").size, sizeof(BlurU));
  EXPECT_EQ(layout_of(vblur, "CarVel").size, sizeof(CarVel));
  std::string dof = shaders::depth_variant("dof.wgsl", embedded("dof.wgsl"), false);
  EXPECT_EQ(layout_of(dof, "DofU").size, sizeof(DofU));
}

}  // namespace
}  // namespace kelvview::render
