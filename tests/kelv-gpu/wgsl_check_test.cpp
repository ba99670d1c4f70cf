// Parser and checker: valid modules compile, invalid ones fail with the
// exact position and message.

#include <gtest/gtest.h>

#include <string>

#include "kelv-gpu/wgsl/wgsl.hpp"

namespace {

using gpu::wgsl::Module;

// Feeds WGSL source to Module::compile and checks either that a module comes back or which error
// does. Two tables hold the bulk of the cases, one of sources that must compile and one of sources
// paired with their full error text; further tests build oversized input in code and look for part
// of the message. Rules that depend on the shader stage are tested in a second step, where a
// module that compiled is refused by emit_program for a given entry point. The last tests read
// back the overrides and entry points that a compiled module lists.
struct Valid {
  const char* name;
  const char* src;
};

// Success is all that is checked here, not the meaning of the code, so a case is worth adding when
// it brings in syntax or a type rule the others lack. Adjacent string literals join without a
// separator, so a space between tokens must stand inside the quotes.
const Valid VALID[] = {
    {"structs and aliases",
     "alias V = vec3<f32>; struct S { a: V, b: array<vec4f, 2>, } fn f(s: S) -> f32 { return s.a.x "
     "+ s.b[1].w; }"},
    {"abstract consts",
     "const PI = 3.14159; const N = 4; const A = array(1.0, 2.0, PI); fn f() -> f32 { return A[1] "
     "* f32(N); }"},
    {"const vectors",
     "const V = vec3(1, 2, 3); fn f() -> vec3<f32> { return vec3<f32>(V) * 0.5; }"},
    {"overrides",
     "override FLAG: bool = false; override COUNT: u32 = 4u; fn f() -> u32 { if FLAG { return "
     "COUNT; } return 0u; }"},
    {"pointer params",
     "fn inc(p: ptr<function, i32>) { *p = *p + 1; } fn f() -> i32 { var x = 1; inc(&x); return x; "
     "}"},
    {"loops",
     "fn f() -> u32 { var s = 0u; for (var i = 0u; i < 4u; i++) { if i == 2u { continue; } s += i; "
     "}"
     " while s > 100u { s -= 1u; } loop { s = s + 1u; if s > 8u { break; } continuing { s += 0u; "
     "break if s > 9u; } }"
     " return s; }"},
    {"switch",
     "fn f(x: i32) -> i32 { switch x { case 0, 1: { return 1; } case 2 { return 4; } default: { "
     "return 0; } } }"},
    {"bit ops",
     "fn f(a: u32, b: i32) -> u32 { let c = (a << 3u) ^ (a >> 1u) | ~a & 0xffu; return c + u32(b "
     ">> 2u) + bitcast<u32>(1.0); }"},
    {"select and matrices",
     "fn f(m: mat4x4<f32>, v: vec4f) -> vec4f { return select(v, m * v, v.x > 0.0) * mat4x4f(); }"},
    {"swizzles",
     "fn f(v: vec4<f32>) -> vec2<f32> { var w = v; w.x = 2.0; w[1] = 3.0; return w.zy + v.rg; }"},
    {"textures",
     "@group(0) @binding(0) var t: texture_2d<f32>; @group(0) @binding(1) var s: sampler;"
     "@group(0) @binding(2) var d: texture_depth_2d_array; @group(0) @binding(3) var c: "
     "sampler_comparison;"
     "@fragment fn fs(@location(0) uv: vec2f) -> @location(0) vec4f {"
     " let a = textureSample(t, s, uv); let b = textureSampleCompareLevel(d, c, uv, 1, 0.5);"
     " let e = textureLoad(t, vec2<i32>(1, 2), 0); return a * b + e + "
     "vec4f(vec2f(textureDimensions(t)), 0.0, 1.0); }"},
    {"compute with atomics",
     "struct B { n: atomic<u32>, data: array<u32>, } @group(0) @binding(0) var<storage, "
     "read_write> b: B;"
     "override G: u32 = 64u; var<workgroup> tile: array<f32, G>;"
     "@compute @workgroup_size(G) fn main(@builtin(global_invocation_id) id: vec3<u32>) {"
     " let k = atomicAdd(&b.n, 1u); b.data[id.x % arrayLength(&b.data)] = k; tile[0] = 1.0; "
     "workgroupBarrier(); }"},
    {"vertex io",
     "struct Out { @builtin(position) pos: vec4f, @location(0) @interpolate(flat) id: u32, "
     "@location(1) @interpolate(linear, centroid) c: vec3f, }"
     "@vertex fn vs(@builtin(vertex_index) vi: u32, @location(0) p: vec3f) -> Out { var o: Out; "
     "o.pos = vec4f(p, 1.0); o.id = vi; o.c = p; return o; }"},
    {"discard and derivatives",
     "@fragment fn fs(@location(0) a: f32) -> @location(0) vec4f { let d = dpdx(a); if a < 0.5 { "
     "discard; } return vec4f(d); }"},
    {"comments", "/* outer /* nested */ still */ // line\nfn f() {}"},
};

TEST(WgslCheck, ValidModulesCompile) {
  for (auto& v : VALID) {
    // The message is only read when compilation failed; on success there is no error to ask for.
    auto m = Module::compile(v.src, "t.wgsl");
    EXPECT_TRUE(m.has_value()) << v.name << ": " << (m ? "" : m.error());
  }
}

// The error is the whole text, as file:line:column: message, with lines and columns counted from
// 1. In "fn f() { let x = 1 }" the closing brace is the 20th character, hence 1:20.
struct Invalid {
  const char* src;
  const char* error;
};

// The column shows which token a message blames: the operator for mismatched operands, the index
// itself for a[4], the function name for a missing return and the second of two equal members. The
// return check does not evaluate conditions, so a return inside "if true" still leaves a path
// without one. Both 1e400 and 0x1p1024 lie beyond the range of a double, while values that only
// exceed f32 are tested separately below. Changing a source, even its spacing, can move the
// expected column.
const Invalid INVALID[] = {
    {"fn f() { let x = 1 }", "t.wgsl:1:20: expected ';', found '}'"},
    {"fn f() {\n  let x = y;\n}", "t.wgsl:2:11: unresolved identifier 'y'"},
    {"fn f() -> f32 {\n  return 1u;\n}", "t.wgsl:2:10: expected f32, found u32"},
    {"fn f() { let a = 1.0 + 2u; }",
     "t.wgsl:1:22: invalid operands abstract-float and u32 for this operator"},
    {"const X: u32 = -1;", "t.wgsl:1:16: value -1 does not fit in u32"},
    {"fn f() { var a: array<f32, 4>; a[4] = 1.0; }",
     "t.wgsl:1:34: index 4 out of bounds for array<f32, 4>"},
    {"fn f() { let a = 1; a = 2; }", "t.wgsl:1:21: cannot assign to this expression"},
    {"fn f() -> i32 { if true { return 1; } }",
     "t.wgsl:1:4: function 'f' must return a value on every path"},
    {"fn f() { break; }", "t.wgsl:1:10: 'break' outside a loop or switch"},
    {"struct S { a: f32, a: f32 }", "t.wgsl:1:20: duplicate member 'a'"},
    {"fn f(v: vec2f) -> f32 { return v.z; }",
     "t.wgsl:1:34: swizzle 'z' out of range for vec2<f32>"},
    {"@group(0) @binding(0) var<uniform> u: array<f32, 4>;",
     "t.wgsl:1:36: array stride 4 of array<f32, 4> in a uniform buffer is not a multiple of 16"},
    {"fn f() { let x = 0x; }", "t.wgsl:1:18: malformed hexadecimal literal"},
    {"fn f() { let x = 0x1pf; }", "t.wgsl:1:18: malformed hexadecimal literal"},
    {"fn f() { let x = 0x.p1; }", "t.wgsl:1:18: malformed hexadecimal literal"},
    {"fn f() { let x = 0x1p3u; }", "t.wgsl:1:18: malformed numeric literal"},
    {"fn f() { let x = 1e400; }", "t.wgsl:1:18: float literal out of range"},
    {"fn f() { let x = 0x1p1024; }", "t.wgsl:1:18: float literal out of range"},
    {"fn f() { switch 1 { case 1: {} } }",
     "t.wgsl:1:10: a switch needs exactly one default clause"},
    {"fn a() { b(); } fn b() { a(); }", "t.wgsl:1:4: recursion through 'a'"},
    {"@vertex fn vs() -> @location(0) vec4f { return vec4f(); }",
     "t.wgsl:1:12: a vertex entry point must return @builtin(position)"},
    {"fn f() { let t = vec3<f32>(1.0, 2.0); }",
     "t.wgsl:1:18: vec3<f32> needs 3 components, found 2"},
    {"/* open", "t.wgsl:1:1: unterminated block comment"},
    {"@group(0) @binding(0) var<uniform> m: mat3x2<f32>;",
     "t.wgsl:1:36: mat3x2<f32> in a uniform buffer: matrices with 2 rows are not supported"},
    {"@group(0) @binding(0) var<uniform> m: array<mat2x2f, 2>;",
     "t.wgsl:1:36: mat2x2<f32> in a uniform buffer: matrices with 2 rows are not supported"},
    {"fn f() { let x = 5u % 0u; }",
     "t.wgsl:1:21: integer division by zero in a constant expression"},
    {"struct O { @location(0) a: vec4f, @location(0) b: vec4f }\n@fragment fn fs() -> O { return "
     "O(); }",
     "t.wgsl:1:35: @location(0) is used twice"},
};

TEST(WgslCheck, InvalidModulesReportPosition) {
  for (auto& v : INVALID) {
    auto m = Module::compile(v.src, "t.wgsl");
    // This has to be an ASSERT, as the next line reads the error, which exists only if compilation
    // failed.
    ASSERT_FALSE(m.has_value()) << v.src;
    EXPECT_EQ(m.error(), v.error) << v.src;
  }
}

TEST(WgslCheck, AbstractFloatsBeyondF32AreErrors) {
  // These values fit the abstract float type, which has the range of a double, and fail when they
  // become f32, whose largest value is about 3.4028235e38. The three sources reach that conversion
  // by a declared type, by the return of a constant, and by a vector whose other component is
  // already f32.
  const char* const SOURCES[] = {
      "fn f() { let x: f32 = 1e39; }",
      "const C = 1e300; fn f() -> f32 { return C; }",
      "fn f(a: f32) -> vec2f { return vec2(a, -4e38); }",
  };
  for (const char* src : SOURCES) {
    auto m = Module::compile(src, "t.wgsl");
    ASSERT_FALSE(m.has_value()) << src;
    EXPECT_NE(m.error().find("does not fit in f32"), std::string::npos) << m.error();
  }
  // The largest f32 itself and values that round to it still fit.
  EXPECT_TRUE(Module::compile("fn f() -> f32 { return 3.4028235e38 + 1e30; }", "t.wgsl"));
}

TEST(WgslCheck, DeepNestingIsAnErrorNotACrash) {
  // The 5000 parentheses are balanced and the expression is a plain 1.0, so depth is the only
  // reason to refuse it.
  std::string src =
      "fn f() -> f32 { return " + std::string(5000, '(') + "1.0" + std::string(5000, ')') + "; }";
  auto m = Module::compile(src, "t.wgsl");
  ASSERT_FALSE(m.has_value());
  EXPECT_NE(m.error().find("nesting too deep"), std::string::npos) << m.error();
}

TEST(WgslCheck, HostileModulesFailCleanly) {
  // A long chain of constants, each naming the next.
  std::string chain;
  // C0 names C1, and so on up to C2999, which names C3000. Module constants may be used before
  // they are declared and the chain has no cycle, so it is valid apart from its length: finding C0
  // first means following 3000 further names.
  for (int i = 0; i < 3000; ++i)
    chain += "const C" + std::to_string(i) + " = C" + std::to_string(i + 1) + " + 1;\n";
  chain += "const C3000 = 0;\n";
  auto m = Module::compile(chain, "t.wgsl");
  ASSERT_FALSE(m.has_value());
  EXPECT_NE(m.error().find("too deep"), std::string::npos) << m.error();
  // A constant too large to fold is refused, not materialised.
  m = Module::compile("const A = array<f32, 16000000>();", "t.wgsl");
  // The array would take 64 MB as f32 values. The limit applies to the number of values, and the
  // message points at the initializer in column 11, not at the name.
  ASSERT_FALSE(m.has_value());
  EXPECT_EQ(m.error(),
            "t.wgsl:1:11: const 'A' holds 16000000 values, more than the 4096 a constant may hold");
  // Deeply nested types.
  std::string nested = "var<private> v: ";
  // The loops build array<array<...f32, 1>, 1> with 1000 levels. With a count of 1 at every level
  // the type holds a single f32, so its depth is at fault and not its size.
  for (int i = 0; i < 1000; ++i) nested += "array<";
  nested += "f32";
  for (int i = 0; i < 1000; ++i) nested += ", 1>";
  m = Module::compile(nested + ";", "t.wgsl");
  ASSERT_FALSE(m.has_value());
  EXPECT_NE(m.error().find("nesting too deep"), std::string::npos) << m.error();
}

TEST(WgslCheck, StageOnlyBuiltinsAreRefusedElsewhere) {
  struct Case {
    const char* src;
    const char* entry;
    const char* error;
  };
  // The check follows calls from the entry point, and the position depends on the rule. The dpdx
  // error points at the call inside the helper `d`, not at `cs`; the discard error names the
  // function that contains the statement; the workgroup error points at the declaration of the
  // variable.
  const Case cases[] = {
      {"@group(0) @binding(0) var t: texture_2d<f32>; @group(0) @binding(1) var s: sampler;\n"
       "@vertex fn vs() -> @builtin(position) vec4f { return textureSample(t, s, vec2f(0.0)); }",
       "vs", "t.wgsl:2:54: 'textureSample' is only available in fragment shaders"},
      {"fn d(x: f32) -> f32 { return dpdx(x); }\n@compute @workgroup_size(1) fn cs() { _ = d(1.0); "
       "}",
       "cs", "t.wgsl:1:30: 'dpdx' is only available in fragment shaders"},
      {"fn k() { discard; }\n@vertex fn vs() -> @builtin(position) vec4f { k(); return vec4f(); }",
       "vs", "t.wgsl:1:4: 'k' discards, which only fragment shaders can"},
      {"var<workgroup> w: u32;\n@fragment fn fs() -> @location(0) vec4f { return vec4f(f32(w)); }",
       "fs", "t.wgsl:1:16: workgroup variable 'w' used outside a compute shader"},
      {"@fragment fn fs() -> @location(0) vec4f { workgroupBarrier(); return vec4f(); }", "fs",
       "t.wgsl:1:43: 'workgroupBarrier' is only available in compute shaders"},
  };
  for (auto& c : cases) {
    auto m = Module::compile(c.src, "t.wgsl");
    // Compilation must succeed, even where an entry point itself uses a builtin of another stage.
    // The refusal belongs to emit_program, which knows the entry point asked for.
    ASSERT_TRUE(m.has_value()) << m.error();
    auto p = gpu::wgsl::emit_program(*m, {c.entry});
    ASSERT_FALSE(p.has_value()) << c.src;
    EXPECT_EQ(p.error(), c.error);
  }
}

TEST(WgslCheck, OverridesAreListed) {
  auto m = Module::compile("override A: bool = false; @id(7) override B: u32; override C = 1.5;",
                           "t.wgsl");
  ASSERT_TRUE(m.has_value()) << m.error();
  auto o = m->overrides();
  // The list keeps the order of declaration, so the indices below stand for A, B and C.
  ASSERT_EQ(o.size(), 3u);
  EXPECT_EQ(o[0].name, "A");
  EXPECT_EQ(o[0].type, "bool");
  EXPECT_TRUE(o[0].has_default);
  // `B` has an explicit id and no initializer, so its value has to come from outside.
  EXPECT_EQ(o[1].id, 7u);
  EXPECT_FALSE(o[1].has_default);
  // `C` declares no type: its abstract float 1.5 must be listed as the concrete f32.
  EXPECT_EQ(o[2].type, "f32");
}

TEST(WgslCheck, EntryPointsAreListedInOrder) {
  auto m = Module::compile(
      "@vertex fn vs() -> @builtin(position) vec4f { return vec4f(); }"
      "@fragment fn fs() -> @location(0) vec4f { return vec4f(); }"
      "@compute @workgroup_size(8, 8) fn cs() {} fn helper() {}",
      "t.wgsl");
  ASSERT_TRUE(m.has_value()) << m.error();
  auto eps = m->entry_points();
  // Four functions are declared but `helper` has no stage attribute, so three are listed, in
  // source order.
  ASSERT_EQ(eps.size(), 3u);
  EXPECT_EQ(eps[0].name, "vs");
  EXPECT_EQ(eps[0].stage, gpu::wgsl::Stage::Vertex);
  EXPECT_EQ(eps[1].stage, gpu::wgsl::Stage::Fragment);
  EXPECT_EQ(eps[2].stage, gpu::wgsl::Stage::Compute);
}

}  // namespace
