// WGSL identifiers that GLSL reserves (keywords, reserved words, type and
// built-in function names, names Mesa still refuses) must come out renamed
// wherever they stand: struct, member, parameter, function, global and local.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "support/gl_headless.hpp"
#include "support/wgsl_gl_check.hpp"

namespace {

// A word added here must not be entry, f, v or outp: the shader templates below declare these
// themselves and would then declare them twice.
const char* const WORDS[] = {
    "packed",      "input",      "output",      "filter",     "common",    "sample",
    "smooth",      "flat",       "shared",      "buffer",     "uniform",   "attribute",
    "varying",     "precise",    "invariant",   "half",       "long",      "union",
    "goto",        "this",       "main",        "texture",    "texture2D", "shadow2D",
    "sampler2DMS", "isampler2D", "image2D",     "uimageCube", "mod",       "lessThan",
    "noise1",      "length",     "inversesqrt", "row_major",  "std140",    "imageAtomicAdd",
    "textureProj", "a__b",       "wgsl_mod",    "w_main",     "gl_Thing",
};

TEST(WgslNames, GlslReservedWordsAreRenamedEverywhere) {
  auto* gl = kelv_test::GlHeadless::shared();
  if (!gl) GTEST_SKIP() << "no headless GL: " << kelv_test::GlHeadless::shared_error();
  const char* io = "@group(0) @binding(1) var<storage, read_write> outp: array<f32>;\n";
  for (const char* w : WORDS) {
    SCOPED_TRACE(w);
    // Doubled braces come out of fmt as single ones. The word is struct, member and parameter at
    // once, so the access through v only compiles if a member gets the same new name at its
    // declaration and at its use.
    std::string as_type = fmt::format(
        "struct {0} {{ {0}: vec2f, }}\n"
        "fn f({0}: {0}) -> f32 {{ var v = {0}; return v.{0}.y; }}\n"
        "@compute @workgroup_size(1) fn entry() {{ outp[0] = f({0}(vec2(1.0))); }}\n",
        w);
    // The call stands before the inner block because inside it the local of the same name hides
    // the function. The entry point is called entry since main is itself one of the words.
    std::string as_function = fmt::format(
        "fn {0}(x: f32) -> f32 {{ return x * 2; }}\n"
        "@compute @workgroup_size(1) fn entry() {{\n"
        "  outp[0] = {0}(1.0);\n"
        "  {{ var {0} = vec2(3.0); {0} += 1; outp[1] = {0}.x; }}\n"
        "}}\n",
        w);
    std::string as_global = fmt::format(
        "var<private> {0}: f32 = 2.0;\n"
        "@compute @workgroup_size(1) fn entry() {{ {0} += 1; outp[0] = {0}; }}\n",
        w);
    for (const std::string& body : {as_type, as_function, as_global})
      for (auto& e : kelv_test::check_wgsl_on_gl(*gl, io + body, "names.wgsl"))
        ADD_FAILURE() << e << "\n" << body;
  }
}

}  // namespace
