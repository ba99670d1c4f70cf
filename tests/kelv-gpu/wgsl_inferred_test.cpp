// Forms whose type WGSL infers from their arguments (vec/mat/array
// constructors without a template, select, built-ins with abstract
// arguments, overloads chosen by argument type, let without a type) must
// compute what the same expression written with explicit types computes.
// Each form runs on the driver next to its explicit twin; both values are
// read back word by word, and the GLSL of the two must be the same text.

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelv-gpu/wgsl/wgsl.hpp"
#include "support/wgsl_gl_check.hpp"
#include "wgsl_run.hpp"

namespace {

using namespace kelv_test::wgsl_run;

// A row of the table. The type must be spelled in the long form, vec3<f32> and not vec3f, because
// words() takes it apart by character position.
struct Form {
  const char* inferred;
  const char* type;  // WGSL spelling of the value's type: f32, vec3<f32>, array<i32, 2>...
  const char* explicit_form;
};

// Shader expressions of the 32-bit words holding a value of WGSL type `type`.
std::vector<std::string> words(const std::string& type, const std::string& v) {
  // Scalars end the recursion with one word each. A bool cannot be bitcast in WGSL, so it is
  // turned into 0 or 1 with select.
  if (type == "f32" || type == "i32") return {fmt::format("bitcast<u32>({})", v)};
  if (type == "u32") return {v};
  if (type == "bool") return {fmt::format("select(0u, 1u, {})", v)};
  std::vector<std::string> out;
  // Appends the words of n elements, indexing v further at each level. For array<vec2<f32>, 2> and
  // v = r this gives r[0][0], r[0][1], r[1][0], r[1][1], each wrapped in a bitcast.
  auto add = [&](const std::string& elem, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k)
      for (auto& w : words(elem, fmt::format("{}[{}]", v, k))) out.push_back(w);
  };
  if (type.starts_with("vec")) {
    // In vec3<f32> the digit at position 3 is the size, and the text from position 5 up to the
    // closing bracket is f32.
    add(type.substr(5, type.size() - 6), type[3] - '0');
  } else if (type.starts_with("mat")) {
    // A matrix is read as its columns: mat2x3<f32> has two columns of type vec3<f32>, so position
    // 3 gives the count and position 5 the vector size.
    add(fmt::format("vec{}<f32>", type[5]), type[3] - '0');
  } else if (type.starts_with("array<")) {
    // The last comma separates the count, because the element type may contain commas too. From
    // array<array<i32, 2>, 2> this takes array<i32, 2> as the element, and stoul reads 2 and stops
    // at the bracket.
    size_t comma = type.rfind(", ");
    add(type.substr(6, comma - 6), std::stoul(type.substr(comma + 2)));
  } else {
    ADD_FAILURE() << "no words for " << type;
  }
  return out;
}

// Inputs the forms use, read from the input buffer so that the driver
// computes them: a = 1.5, b = -2.25, c = 0.75, d = 4, i = -3, j = 7, u = 5, w = 9.
const std::vector<uint32_t> INPUTS = {
    fbits(1.5f), fbits(-2.25f), fbits(0.75f), fbits(4.0f), static_cast<uint32_t>(-3), 7u, 5u, 9u};

// Opens main and leaves it open; shader() appends the statements and the closing brace. The names
// bound here are the vocabulary of the table, so renaming one breaks the rows that use it. With
// these inputs uv is (5, 9, 14), and u % 3u is the run-time index 2.
const char* const PRELUDE = R"(
fn twice(x: f32) -> f32 { return 2.0 * x; }
struct S { p: vec3f, k: f32, }
const C = vec3(1.0, 2.0, 3.0);
@compute @workgroup_size(1) fn main() {
  let a = fin(0); let b = fin(1); let c = fin(2); let d = fin(3);
  let v2 = vec2<f32>(a, b); let v3 = vec3<f32>(a, b, c); let v4 = vec4<f32>(a, b, c, d);
  let i = iin(4); let j = iin(5); let u = inp[6]; let w = inp[7];
  let iv = vec2<i32>(i, j); let uv = vec3<u32>(u, w, u + w);
  let m2 = mat2x2<f32>(a, b, c, d);
  let s = S(v3, d);
)";

// A compute shader that binds `r` to `value` (with `type` spelled when
// given) over the inputs, then runs the statements `store`.
std::string shader(const std::string& value, const std::string& type, const std::string& store) {
  // An empty type leaves the declaration to inference: 2.5 becomes let r = 2.5, while the twin
  // spells let r: f32 = 2.5f.
  std::string decl = type.empty() ? fmt::format("  let r = {};\n", value)
                                  : fmt::format("  let r: {} = {};\n", type, value);
  return std::string(IO_DECLS) + PRELUDE + decl + store + "}\n";
}

// Translates without a GL context. An error comes back as text in place of the GLSL, so a failed
// compile is visible in the output of the comparison that uses it.
std::string glsl_of(const std::string& src) {
  auto m = gpu::wgsl::Module::compile(src, "form.wgsl");
  if (!m) return "compile error: " + m.error();
  auto p = gpu::wgsl::emit_program(*m, {"main"});
  if (!p) return "emit error: " + p.error();
  return p->stages[0].glsl;
}

// Both tests over this table rely on the twin spelling out the types that inference must reach,
// down to the literals: in vec2(u, 3) the 3 becomes 3u because u is u32. Folding comes before the
// default type, so 0xff + 1 pairs with 256i and 2 * 3 + u with 6u + u.
const Form FORMS[] = {
    // Vector constructors: swizzles, member access, indexing and calls as arguments.
    {"vec2(v3.x * cos(a), v3.y)", "vec2<f32>", "vec2<f32>(v3.x * cos(a), v3.y)"},
    {"vec3(v2.xy * vec2(0.5, -0.5) + vec2(0.5), v3.z)", "vec3<f32>",
     "vec3<f32>(v2.xy * vec2<f32>(0.5, -0.5) + vec2<f32>(0.5), v3.z)"},
    {"vec4(v4.xyz, 1.0)", "vec4<f32>", "vec4<f32>(v4.xyz, 1.0)"},
    {"vec4(v2, v4.wz)", "vec4<f32>", "vec4<f32>(v2, v4.wz)"},
    {"vec4(v4.zyx, v4.w).wzyx", "vec4<f32>", "vec4<f32>(v4.zyx, v4.w).wzyx"},
    {"vec3(a)", "vec3<f32>", "vec3<f32>(a)"},
    {"vec2(iv.yx)", "vec2<i32>", "vec2<i32>(iv.yx)"},
    {"vec4(vec2(a, b), vec2(c, d))", "vec4<f32>", "vec4<f32>(vec2<f32>(a, b), vec2<f32>(c, d))"},
    {"vec3(vec3(vec3(a, b, c)).zyx)", "vec3<f32>", "vec3<f32>(vec3<f32>(vec3<f32>(a, b, c)).zyx)"},
    {"vec2(v4[1], v3[u % 3u])", "vec2<f32>", "vec2<f32>(v4[1], v3[u % 3u])"},
    {"vec4(s.p.xz, s.k, 1.0)", "vec4<f32>", "vec4<f32>(s.p.xz, s.k, 1.0)"},
    {"vec3(mix(v3.xy, v4.zw, 0.25), length(v3))", "vec3<f32>",
     "vec3<f32>(mix(v3.xy, v4.zw, 0.25), length(v3))"},
    {"vec2(twice(a), twice(2))", "vec2<f32>", "vec2<f32>(twice(a), twice(2.0))"},
    {"vec3(a > b, true, u == 5u)", "vec3<bool>", "vec3<bool>(a > b, true, u == 5u)"},
    {"vec3(a, b, c)[u % 3u]", "f32", "vec3<f32>(a, b, c)[u % 3u]"},
    {"vec4(C.zy, C.x, 1)", "vec4<f32>", "vec4<f32>(C.zy, C.x, 1.0)"},
    // Abstract arguments take the type of the others, or their default.
    {"vec3(1, 2, 3)", "vec3<i32>", "vec3<i32>(1i, 2i, 3i)"},
    {"vec2(1, 2.5)", "vec2<f32>", "vec2<f32>(1.0, 2.5)"},
    {"vec3(a, 1, 2)", "vec3<f32>", "vec3<f32>(a, 1.0, 2.0)"},
    {"vec2(u, 3)", "vec2<u32>", "vec2<u32>(u, 3u)"},
    {"vec3(vec2(1, 2).yx, 3)", "vec3<i32>", "vec3<i32>(vec2<i32>(1i, 2i).yx, 3i)"},
    {"vec4(v2, 0, 1) * 2", "vec4<f32>", "vec4<f32>(v2, 0.0, 1.0) * 2.0"},
    {"vec2(min(i, 3), max(j, -1))", "vec2<i32>", "vec2<i32>(min(i, 3i), max(j, -1i))"},
    // Matrix constructors.
    {"mat2x2(v2, v4.zw)", "mat2x2<f32>", "mat2x2<f32>(v2, v4.zw)"},
    {"mat2x2(a, b, c, d)", "mat2x2<f32>", "mat2x2<f32>(a, b, c, d)"},
    {"mat3x3(v3, v3.yzx, v3.zxy)", "mat3x3<f32>", "mat3x3<f32>(v3, v3.yzx, v3.zxy)"},
    {"mat2x3(1.0, 2, 3, 4, 5, 6)", "mat2x3<f32>", "mat2x3<f32>(1.0, 2.0, 3.0, 4.0, 5.0, 6.0)"},
    {"mat2x2(1, 2, 3, 4)", "mat2x2<f32>", "mat2x2<f32>(1.0, 2.0, 3.0, 4.0)"},
    {"mat2x2(vec2(1, 2), vec2(a, 4))", "mat2x2<f32>",
     "mat2x2<f32>(vec2<f32>(1.0, 2.0), vec2<f32>(a, 4.0))"},
    {"mat2x2(m2)", "mat2x2<f32>", "mat2x2<f32>(m2)"},
    {"mat2x2(v2, v2.yx) * vec2(1, 2)", "vec2<f32>", "mat2x2<f32>(v2, v2.yx) * vec2<f32>(1.0, 2.0)"},
    // Array constructors.
    {"array(a, b, c)", "array<f32, 3>", "array<f32, 3>(a, b, c)"},
    {"array(1, 2.5, a)", "array<f32, 3>", "array<f32, 3>(1.0, 2.5, a)"},
    {"array(v2.yx, vec2(c, d))", "array<vec2<f32>, 2>",
     "array<vec2<f32>, 2>(v2.yx, vec2<f32>(c, d))"},
    {"array(1, 2, 3)", "array<i32, 3>", "array<i32, 3>(1i, 2i, 3i)"},
    {"array(u, 2)", "array<u32, 2>", "array<u32, 2>(u, 2u)"},
    {"array(vec2(1, 2), vec2(0.5, a))", "array<vec2<f32>, 2>",
     "array<vec2<f32>, 2>(vec2<f32>(1.0, 2.0), vec2<f32>(0.5, a))"},
    {"array(array(1, 2), array(3, i))", "array<array<i32, 2>, 2>",
     "array<array<i32, 2>, 2>(array<i32, 2>(1i, 2i), array<i32, 2>(3i, i))"},
    {"array(a, b, c)[u % 3u]", "f32", "array<f32, 3>(a, b, c)[u % 3u]"},
    {"array(vec3(1, 2, 3), vec3(a))[1].x", "f32",
     "array<vec3<f32>, 2>(vec3<f32>(1.0, 2.0, 3.0), vec3<f32>(a))[1].x"},
    // select.
    {"select(1, 2, a > b)", "i32", "select(1i, 2i, a > b)"},
    {"select(a, 0.5, u > 3u)", "f32", "select(a, 0.5f, u > 3u)"},
    {"select(vec2(0.0), v4.xy, vec2(a > 0.0, b > 0.0))", "vec2<f32>",
     "select(vec2<f32>(0.0), v4.xy, vec2<bool>(a > 0.0, b > 0.0))"},
    {"select(v3.zyx, vec3(1), u == 5u)", "vec3<f32>", "select(v3.zyx, vec3<f32>(1.0), u == 5u)"},
    {"select(vec3(0), uv, uv > vec3(6))", "vec3<u32>",
     "select(vec3<u32>(0u), uv, uv > vec3<u32>(6u))"},
    // Built-ins with abstract arguments, overloads chosen by argument type.
    {"max(a, 1)", "f32", "max(a, 1.0f)"},
    {"clamp(v3, vec3(0), vec3(1))", "vec3<f32>", "clamp(v3, vec3<f32>(0.0), vec3<f32>(1.0))"},
    {"clamp(a, 0, 1)", "f32", "clamp(a, 0.0f, 1.0f)"},
    {"min(i, 2)", "i32", "min(i, 2i)"},
    {"max(u, 7)", "u32", "max(u, 7u)"},
    {"max(vec2(1), iv)", "vec2<i32>", "max(vec2<i32>(1i), iv)"},
    {"pow(2, a)", "f32", "pow(2.0f, a)"},
    {"mix(v3, vec3(1, 0, 0), 0.5)", "vec3<f32>", "mix(v3, vec3<f32>(1.0, 0.0, 0.0), 0.5f)"},
    {"smoothstep(0, 1, c)", "f32", "smoothstep(0.0f, 1.0f, c)"},
    {"abs(i - 2)", "i32", "abs(i - 2i)"},
    {"abs(-2)", "i32", "abs(-2i)"},
    {"sign(-2.5)", "f32", "sign(-2.5f)"},
    {"dot(v3, vec3(1, 2, 3))", "f32", "dot(v3, vec3<f32>(1.0, 2.0, 3.0))"},
    {"length(vec2(3, 4))", "f32", "length(vec2<f32>(3.0, 4.0))"},
    {"sqrt(2)", "f32", "sqrt(2.0f)"},
    {"atan2(a, 1)", "f32", "atan2(a, 1.0f)"},
    {"step(vec2(0.5), v2)", "vec2<f32>", "step(vec2<f32>(0.5), v2)"},
    {"normalize(vec3(1, 2, 2))", "vec3<f32>", "normalize(vec3<f32>(1.0, 2.0, 2.0))"},
    {"cross(v3, vec3(0, 1, 0))", "vec3<f32>", "cross(v3, vec3<f32>(0.0, 1.0, 0.0))"},
    {"fma(a, 2, 1)", "f32", "fma(a, 2.0f, 1.0f)"},
    {"ldexp(a, 2)", "f32", "ldexp(a, 2i)"},
    {"countOneBits(5)", "i32", "countOneBits(5i)"},
    {"firstLeadingBit(-8)", "i32", "firstLeadingBit(-8i)"},
    {"1 << (u % 8u)", "i32", "1i << (u % 8u)"},
    // let without a type: abstract values, in every literal spelling, take their default type.
    {"3", "i32", "3i"},
    {"2.5", "f32", "2.5f"},
    {"0x1.8p1", "f32", "3.0f"},
    {"vec3(0x.8, 0x1p-2, .5e1)", "vec3<f32>", "vec3<f32>(0.5f, 0.25f, 5.0f)"},
    {"0x1Fp-4f * a", "f32", "1.9375f * a"},
    {"0xff + 1", "i32", "256i"},
    {"2 * 3 + u", "u32", "6u + u"},
    {"v2.y * 2", "f32", "v2.y * 2.0f"},
    {"-(1 + 2) * i", "i32", "-(1i + 2i) * i"},
};

// A form and its twin run in the same shader on the same inputs, so the check needs no table of
// expected numbers.
TEST(WgslInferred, FormsComputeWhatTheirExplicitTwinsCompute) {
  REQUIRE_GL();
  for (const Form& f : FORMS) {
    SCOPED_TRACE(f.inferred);
    auto inferred = words(f.type, "r");
    auto twin = words(f.type, "r2");
    // r is declared by shader() ahead of these statements; the twin gets r2 so that both live side
    // by side.
    std::string store = fmt::format("  let r2: {} = {};\n", f.type, f.explicit_form);
    // The inferred value has exactly the explicit type (no conversion applies).
    store += fmt::format("  let same: {} = r;\n", f.type);
    // The words of the inferred value come first and those of the twin follow. For a vec3<f32>
    // these are outp[0] to outp[2] and outp[3] to outp[5].
    for (size_t k = 0; k < inferred.size(); ++k) {
      store += fmt::format("  outp[{}] = {};\n", k, inferred[k]);
      store += fmt::format("  outp[{}] = {};\n", inferred.size() + k, twin[k]);
    }
    size_t n = inferred.size();
    auto out = run(shader(f.inferred, "", store), INPUTS, 2 * n);
    // A non-fatal check followed by continue lets the remaining forms run; an ASSERT would end the
    // test at the first bad one.
    EXPECT_EQ(out.size(), 2 * n);
    if (out.size() != 2 * n) continue;
    for (size_t k = 0; k < n; ++k) {
      EXPECT_EQ(out[k], out[n + k]) << "word " << k;
      // Two words that were both left unwritten would compare equal, so equality alone does not
      // prove that the shader stored anything.
      EXPECT_NE(out[k], 0xdeadbeefu) << "word " << k << " not written";
    }
  }
}

// Compares text only and so runs without a driver. It is stricter than comparing values: a
// superfluous conversion would leave the numbers alone but change the GLSL.
TEST(WgslInferred, FormsTranslateLikeTheirExplicitTwins) {
  for (const Form& f : FORMS) {
    SCOPED_TRACE(f.inferred);
    // The stored word does not depend on r, so the two shaders differ just in how r is declared.
    std::string store = "  outp[0] = 0u;\n";
    EXPECT_EQ(glsl_of(shader(f.inferred, "", store)),
              glsl_of(shader(f.explicit_form, f.type, store)));
  }
}

// Every inferred constructor visits its arguments before converting them;
// nesting must neither repeat swizzles nor multiply the work per level.
TEST(WgslInferred, DeeplyNestedInferredConstructors) {
  // Both strings grow by the same step, starting from v3. The first round gives vec3(v3.zx, a).yzx
  // and the second vec3(vec3(v3.zx, a).yzx.zx, a).yzx. With 40 levels, visiting an argument twice
  // per level would mean about 2^40 visits.
  std::string inferred = "v3", explicit_form = "v3";
  for (int k = 0; k < 40; ++k) {
    inferred = fmt::format("vec3({}.zx, a).yzx", inferred);
    explicit_form = fmt::format("vec3<f32>({}.zx, a).yzx", explicit_form);
  }
  std::string store = "  outp[0] = bitcast<u32>(r.x);\n";
  std::string got = glsl_of(shader(inferred, "", store));
  EXPECT_EQ(got, glsl_of(shader(explicit_form, "vec3<f32>", store)));
  // Equal text is not enough here, since both forms could repeat a swizzle in the same way. The
  // source does not contain .zxzx, so its presence would mean that a swizzle was written twice.
  EXPECT_EQ(got.find(".zxzx"), std::string::npos) << got;
}

// Short forms are used across a stage boundary: Out is the result of the vertex stage and the
// input of the fragment stage, so its members must get matching interfaces in both shaders.
TEST(WgslInferred, VertexAndFragmentStagesWithShortFormsLink) {
  REQUIRE_GL();
  const char* src = R"(
struct Out { @builtin(position) pos: vec4f, @location(0) uv: vec2f, @location(1) tint: vec3f, }
@vertex
fn vs(@location(0) a: vec2f, @location(1) b: vec2f) -> Out {
  let angle = -atan2(b.x, b.y);
  let p = vec2(a.x * cos(angle), a.y);
  let v = vec3(p, b.x);
  var o: Out;
  o.pos = vec4(p, a.x * 2.0, 1.0);
  o.uv = vec2(v.xy * vec2(0.5, -0.5) + vec2(0.5));
  o.tint = vec3(v.zy, select(0.0, 1.0, angle > 0));
  return o;
}
@fragment
fn fs(in: Out) -> @location(0) vec4f {
  let m = mat2x2(in.uv, in.uv.yx);
  return vec4(in.tint.xyz * max(in.uv.x, 0), (m * vec2(1, 0)).y);
}
)";
  // The helper returns a list of messages, and each becomes a failure of its own without stopping
  // the test.
  for (auto& e : kelv_test::check_wgsl_on_gl(*gl(), src, "short.wgsl")) ADD_FAILURE() << e;
  auto m = gpu::wgsl::Module::compile(src, "short.wgsl");
  ASSERT_TRUE(m.has_value()) << m.error();
  // The stages come back in the order of the names passed, so stages[0] is vs and stages[1] is fs
  // when they are linked below.
  auto p = gpu::wgsl::emit_program(*m, {"vs", "fs"});
  ASSERT_TRUE(p.has_value()) << p.error();
  auto prog =
      gl()->link({{GL_VERTEX_SHADER, p->stages[0].glsl}, {GL_FRAGMENT_SHADER, p->stages[1].glsl}});
  // Linking is where the driver compares the outputs of one stage with the inputs of the next, so
  // a mismatch in uv or tint would surface here and not when a single shader is compiled.
  ASSERT_TRUE(prog.has_value()) << prog.error();
  glDeleteProgram(*prog);
}

}  // namespace
