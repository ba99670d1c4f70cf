// WGSL semantics on a real driver: small shaders go through the emitter,
// run on Mesa (EGL surfaceless, llvmpipe in CI) and their results are read
// back. Inputs come from buffers so that the driver, not the compiler's
// constant folding, computes them; a second table checks the folded forms.

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "kelv-gpu/wgsl/wgsl.hpp"
#include "wgsl_run.hpp"

namespace {

using gpu::wgsl::Module;
using namespace kelv_test::wgsl_run;

// The remainder takes the sign of the dividend, unlike GLSL's mod(), which floors: mod(-5.5, 2.0)
// is 0.5, while -5.5 % 2.0 must give -1.5. The inputs pair up as dividend and divisor, so the loop
// meets a negative dividend, a negative divisor and a fractional divisor.
TEST(WgslGl, FloatRemainderTruncates) {
  REQUIRE_GL();
  // IO_DECLS supplies inp, outp, fin and iin, which the shader uses without declaring them.
  // outp[4] repeats a case with literals, and outp[5] applies one scalar divisor to a vector:
  // (5.5, -5.5) % 2.0 has y = -1.5.
  std::string src = std::string(IO_DECLS) + R"(
@compute @workgroup_size(1) fn main() {
  for (var i = 0u; i < 4u; i++) { outp[i] = bitcast<u32>(fin(2u * i) % fin(2u * i + 1u)); }
  outp[4] = bitcast<u32>(-5.5 % 2.0);
  let v = vec2<f32>(fin(0), fin(2)) % fin(1);
  outp[5] = bitcast<u32>(v.y);
})";
  // The arguments are the shader, the input words and the number of output words to read back.
  // Floats travel as raw bits, hence fbits on the way in and bitsf on the way out.
  auto r = run(src,
               {fbits(5.5f), fbits(2.f), fbits(-5.5f), fbits(2.f), fbits(5.5f), fbits(-2.f),
                fbits(7.f), fbits(2.5f)},
               6);
  // The size check has to be fatal, because the lines after it index r without testing its length.
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(bitsf(r[0]), 1.5f);
  EXPECT_EQ(bitsf(r[1]), -1.5f);
  EXPECT_EQ(bitsf(r[2]), 1.5f);
  EXPECT_EQ(bitsf(r[3]), 2.0f);
  EXPECT_EQ(bitsf(r[4]), -1.5f);
  EXPECT_EQ(bitsf(r[5]), -1.5f);
}

// Ties go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. GLSL's round() leaves
// the direction of a tie to the implementation, so it cannot stand in for WGSL's round;
// roundEven() has the required rule.
TEST(WgslGl, RoundIsHalfToEven) {
  REQUIRE_GL();
  std::string src = std::string(IO_DECLS) + R"(
@compute @workgroup_size(1) fn main() {
  for (var i = 0u; i < 6u; i++) { outp[i] = bitcast<u32>(round(fin(i))); }
  outp[6] = bitcast<u32>(round(2.5));
})";
  auto r =
      run(src, {fbits(0.5f), fbits(1.5f), fbits(2.5f), fbits(-0.5f), fbits(-1.5f), fbits(2.6f)}, 7);
  ASSERT_EQ(r.size(), 7u);
  // Entry i belongs to input i, and the last entry to the literal round(2.5). EXPECT_EQ compares
  // floats by value, so -0 matches 0 and the sign of entry 3 is not part of the check.
  const float want[] = {0.f, 2.f, 2.f, -0.f, -2.f, 3.f, 2.f};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(bitsf(r[i]), want[i]) << i;
}

// GLSL leaves the conversion of a float outside the integer's range undefined, so the limits have
// to be enforced by the generated code. Values inside the range are cut towards zero: -2.7 becomes
// -2 and 7.9 becomes 7.
TEST(WgslGl, FloatToIntSaturates) {
  REQUIRE_GL();
  // Input i yields two words, the i32 result at 2 * i and the u32 result at 2 * i + 1. The loop
  // ends at word 11; words 12 to 14 hold a vector conversion and two conversions of literals.
  std::string src = std::string(IO_DECLS) + R"(
@compute @workgroup_size(1) fn main() {
  for (var i = 0u; i < 6u; i++) {
    outp[2u * i] = bitcast<u32>(i32(fin(i)));
    outp[2u * i + 1u] = u32(fin(i));
  }
  let v = vec3<i32>(vec3<f32>(fin(0), fin(1), fin(2)));
  outp[12] = bitcast<u32>(v.y);
  outp[13] = u32(-1.0);
  outp[14] = bitcast<u32>(i32(3e9));
})";
  float nan = std::numeric_limits<float>::quiet_NaN();
  auto r =
      run(src, {fbits(3e9f), fbits(-3e9f), fbits(-2.7f), fbits(5e9f), fbits(nan), fbits(7.9f)}, 15);
  ASSERT_EQ(r.size(), 15u);
  // Views word k as signed. The outputs are u32 words, so a bare r[4] would show -2 as 4294967294.
  auto i = [&](int k) { return static_cast<int32_t>(r[k]); };
  EXPECT_EQ(i(0), INT32_MAX);
  // 3e9 fits u32 but not i32, so the same input saturates in word 0 and passes unchanged here.
  EXPECT_EQ(r[1], 3000000000u);
  EXPECT_EQ(i(2), INT32_MIN);
  EXPECT_EQ(r[3], 0u);
  EXPECT_EQ(i(4), -2);
  EXPECT_EQ(r[5], 0u);
  EXPECT_EQ(i(6), INT32_MAX);
  EXPECT_EQ(r[7], UINT32_MAX);
  // A clamp alone does not settle NaN, since GLSL leaves min and max of a NaN undefined. Both
  // conversions are expected to give 0.
  EXPECT_EQ(i(8), 0);
  EXPECT_EQ(r[9], 0u);
  EXPECT_EQ(i(10), 7);
  EXPECT_EQ(r[11], 7u);
  EXPECT_EQ(i(12), INT32_MIN);
  EXPECT_EQ(r[13], 0u);
  EXPECT_EQ(i(14), INT32_MAX);
}

// GLSL leaves integer division by zero undefined, so the result must not depend on the driver: x /
// 0 is x and x % 0 is 0. INT32_MIN / -1 is the other special case, because the true quotient 2^31
// does not fit; it yields INT32_MIN with remainder 0.
TEST(WgslGl, IntegerArithmeticWrapsAndDivisionByZeroIsDefined) {
  REQUIRE_GL();
  // The compound assignment on acc divides (-7, 9) by (0, 2) and must give (-7, 4): the rule for a
  // zero divisor applies to one component without disturbing the other.
  std::string src = std::string(IO_DECLS) + R"(
@compute @workgroup_size(1) fn main() {
  let a = inp[0]; let b = inp[1]; let z = inp[2];
  outp[0] = a + b;
  outp[1] = z - 1u;
  outp[2] = 0x10000u * inp[3];
  outp[3] = a / z;
  outp[4] = a % z;
  let ia = iin(4); let ib = iin(5); let iz = iin(2);
  outp[5] = bitcast<u32>(ia / iz);
  outp[6] = bitcast<u32>(ia % iz);
  outp[7] = bitcast<u32>(ib / -1);
  outp[8] = bitcast<u32>(ib % -1);
  outp[9] = bitcast<u32>(ia / 2);
  outp[10] = bitcast<u32>(ia % 2);
  var acc = vec2<i32>(ia, 9);
  acc /= vec2<i32>(iz, 2);
  outp[11] = bitcast<u32>(acc.x);
  outp[12] = bitcast<u32>(acc.y);
  outp[13] = bitcast<u32>(ib - 1);
})";
  // In order these are a, b, the zero divisor, a factor, ia and ib. The zero is read twice, as z
  // and through iin(2) as iz, so it serves both the unsigned and the signed divisions.
  auto r = run(src, {0xffffffffu, 2u, 0u, 0x10000u, static_cast<uint32_t>(-7), 0x80000000u}, 14);
  ASSERT_EQ(r.size(), 14u);
  auto i = [&](int k) { return static_cast<int32_t>(r[k]); };
  EXPECT_EQ(r[0], 1u);
  EXPECT_EQ(r[1], 0xffffffffu);
  // 0x10000 * 0x10000 is 2^32, whose low 32 bits are zero.
  EXPECT_EQ(r[2], 0u);
  EXPECT_EQ(r[3], 0xffffffffu);
  EXPECT_EQ(r[4], 0u);
  EXPECT_EQ(i(5), -7);
  EXPECT_EQ(i(6), 0);
  EXPECT_EQ(i(7), INT32_MIN);
  EXPECT_EQ(i(8), 0);
  // Signed division truncates towards zero, so -7 / 2 is -3 and not -4. The remainder -1 matches
  // it: -3 * 2 - 1 = -7.
  EXPECT_EQ(i(9), -3);
  EXPECT_EQ(i(10), -1);
  EXPECT_EQ(i(11), -7);
  EXPECT_EQ(i(12), 4);
  EXPECT_EQ(i(13), INT32_MAX);
}

// A shift count is taken modulo the bit width, so 33 acts as 1 and 32 as 0. GLSL leaves counts of
// 32 and above undefined, which means the mask has to be applied for scalars, vectors and compound
// assignments alike.
TEST(WgslGl, ShiftCountsAreMasked) {
  REQUIRE_GL();
  std::string src = std::string(IO_DECLS) + R"(
@compute @workgroup_size(1) fn main() {
  let one = inp[0]; let s33 = inp[1]; let s32 = inp[2];
  outp[0] = one << s33;
  outp[1] = inp[3] >> s32;
  outp[2] = bitcast<u32>(iin(4) >> 1u);
  outp[3] = inp[3] >> 31u;
  var x = one;
  x <<= s33;
  outp[4] = x;
  let v = vec2<u32>(one, one) << vec2<u32>(s32, s33);
  outp[5] = v.x; outp[6] = v.y;
  outp[7] = 1u << 33u;
})";
  auto r = run(src, {1u, 33u, 32u, 0x80000000u, static_cast<uint32_t>(-8)}, 8);
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0], 2u);
  // 32 & 31 is 0, so the value comes back unshifted. Shifting the bits out one by one would leave
  // 0 instead.
  EXPECT_EQ(r[1], 0x80000000u);
  // A right shift of a signed value copies the sign bit: -8 >> 1 is -4. A logical shift would give
  // 0x7ffffffc.
  EXPECT_EQ(static_cast<int32_t>(r[2]), -4);
  EXPECT_EQ(r[3], 1u);
  EXPECT_EQ(r[4], 2u);
  EXPECT_EQ(r[5], 1u);
  EXPECT_EQ(r[6], 2u);
  EXPECT_EQ(r[7], 2u);
}

// Workgroup variables exist once per group. tile[li] is read before anything has stored to it, so
// its result depends on the memory starting at zero. The barrier makes the other 63 invocations'
// work visible to invocation 0; without it the sum could be partial.
TEST(WgslGl, AtomicsAndWorkgroupMemory) {
  REQUIRE_GL();
  std::string src = R"(
struct Counters { hits: atomic<u32>, last: atomic<u32>, }
@group(0) @binding(0) var<storage, read_write> c: Counters;
@group(0) @binding(1) var<storage, read_write> outp: array<u32>;
var<workgroup> shared_sum: atomic<u32>;
var<workgroup> tile: array<u32, 64>;
@compute @workgroup_size(64) fn main(@builtin(local_invocation_index) li: u32, @builtin(workgroup_id) wg: vec3<u32>) {
  atomicAdd(&c.hits, 1u);
  atomicAdd(&shared_sum, li);
  tile[li] = tile[li] + li;
  workgroupBarrier();
  if li == 0u {
    outp[wg.x] = atomicLoad(&shared_sum);
    outp[2u + wg.x] = tile[63];
    atomicStore(&c.last, 99u);
  }
})";
  Buffer unused({0u});
  // The two zero words back Counters at binding 0. The last argument is the number of workgroups:
  // group x writes outp[x] and outp[2 + x], which together fill the four words.
  auto r = run(src, {0u, 0u}, 4, {}, 2);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], 2016u);  // 0 + 1 + ... + 63, workgroup memory starts at zero
  // Equal sums show that the two groups do not share shared_sum; a common counter would climb to
  // 4032.
  EXPECT_EQ(r[1], 2016u);
  EXPECT_EQ(r[2], 63u);
  EXPECT_EQ(r[3], 63u);
}

// The dispatch is written out here because the counter buffer is read back as well as the output.
// atomicAdd returns the value before the addition, so the 3 * 32 = 96 invocations receive 96
// different slots, 0 to 95.
TEST(WgslGl, AtomicCounterInStorageBuffer) {
  REQUIRE_GL();
  std::string src = R"(
@group(0) @binding(0) var<storage, read_write> counter: atomic<u32>;
@group(0) @binding(1) var<storage, read_write> outp: array<u32>;
@compute @workgroup_size(32) fn main(@builtin(global_invocation_id) id: vec3<u32>) {
  let slot = atomicAdd(&counter, 1u);
  outp[slot] = id.x + 1u;
})";
  auto m = Module::compile(src, "sem.wgsl");
  ASSERT_TRUE(m.has_value()) << m.error();
  auto p = gpu::wgsl::emit_program(*m, {"main"});
  ASSERT_TRUE(p.has_value()) << p.error();
  auto prog = gl()->link({{GL_COMPUTE_SHADER, p->stages[0].glsl}});
  ASSERT_TRUE(prog.has_value()) << prog.error();
  Buffer counter({0u});
  // Zero marks a slot that was not written, since the shader stores id.x + 1, which is at least 1.
  Buffer out(std::vector<uint32_t>(96, 0));
  // The GL binding units belong to the emitted program, so they are looked up from the WGSL group
  // and binding numbers instead of being written in by hand.
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, unit_of(*p, 0, 0), counter.id);
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, unit_of(*p, 0, 1), out.id);
  glUseProgram(*prog);
  glDispatchCompute(3, 1, 1);
  // Storage writes made by a shader are not ordered before later reads by default. Without this
  // barrier the two reads below could return old contents.
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
  EXPECT_EQ(counter.read(1)[0], 96u);
  auto r = out.read(96);
  // Which invocation gets which slot is up to the scheduler, so the order is removed first. After
  // sorting, word k must hold k + 1; a lost or repeated id breaks that sequence.
  std::sort(r.begin(), r.end());
  for (uint32_t k = 0; k < 96; ++k) EXPECT_EQ(r[k], k + 1);
  glDeleteProgram(*prog);
}

// Overrides get their values by name when the program is emitted, and defaults built from other
// overrides follow those values. UNUSED_WITHOUT_VALUE has neither a default nor a value, which is
// accepted here because main does not use it. GROUP sizes both the workgroup and the array seen.
TEST(WgslGl, OverridesSizeWorkgroupsAndSetBools) {
  REQUIRE_GL();
  std::string src = std::string(IO_DECLS) + R"(
override GROUP: u32 = 8u;
override FLAG: bool = false;
override SCALE: f32 = 1.0;
override DOUBLE_GROUP = GROUP * 2u;
override UNUSED_WITHOUT_VALUE: f32;
override EARLY = LATE + 1u;
override LATE: u32 = 1u;
var<workgroup> seen: array<u32, GROUP>;
@compute @workgroup_size(GROUP) fn main(@builtin(local_invocation_index) li: u32) {
  seen[li] = li;
  workgroupBarrier();
  if li == 0u {
    outp[0] = GROUP;
    outp[1] = select(0u, 1u, FLAG);
    outp[2] = bitcast<u32>(SCALE * 2.0);
    outp[3] = DOUBLE_GROUP;
    outp[4] = seen[GROUP - 1u];
    outp[5] = EARLY;
  }
})";
  auto m = Module::compile(src, "sem.wgsl");
  ASSERT_TRUE(m.has_value()) << m.error();
  // Emitting separately gives access to the reported workgroup size, which run() does not return.
  // The number 3 given for the bool FLAG counts as true, as the select below confirms with 1.
  auto p = gpu::wgsl::emit_program(*m, {"main"}, {{"GROUP", 16}, {"FLAG", 3}});
  ASSERT_TRUE(p.has_value()) << p.error();
  EXPECT_EQ(p->stages[0].workgroup_size, (std::array<uint32_t, 3>{16, 1, 1}));
  // DOUBLE_GROUP is not given a value, so its default is computed from the new GROUP: 16 * 2 = 32.
  auto r = run(src, {}, 6, {{"GROUP", 16}, {"FLAG", 3}, {"SCALE", 1.25}, {"LATE", 5}});
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], 16u);
  EXPECT_EQ(r[1], 1u);
  EXPECT_EQ(bitsf(r[2]), 2.5f);
  EXPECT_EQ(r[3], 32u);
  // The last element of seen is written by invocation 15, so this value needs both an array of 16
  // elements and a group of 16.
  EXPECT_EQ(r[4], 15u);
  EXPECT_EQ(r[5], 6u);  // a default computed from a later override's pipeline value
  // With no values passed, the declared defaults apply: GROUP is 8, FLAG is false, and the last
  // element of seen is therefore 7.
  auto defaults = run(src, {}, 5);
  ASSERT_EQ(defaults.size(), 5u);
  EXPECT_EQ(defaults[0], 8u);
  EXPECT_EQ(defaults[1], 0u);
  EXPECT_EQ(defaults[4], 7u);
}

// WGSL starts variables at zero, while GLSL leaves uninitialised ones undefined, so the zeroing
// must be explicit in the output. The cases differ in size and kind: large and small, private and
// local, array, struct and matrix.
TEST(WgslGl, VariablesStartAtZero) {
  REQUIRE_GL();
  // The index k is 7 at run time, so the sum reads big_local[7], big_private[207] and s.items[57]
  // next to one matrix element.
  std::string src = std::string(IO_DECLS) + R"(
struct Big { n: u32, items: array<vec4<f32>, 100>, }
var<private> big_private: array<vec4<f32>, 300>;
var<private> small_private: vec2<u32>;
@compute @workgroup_size(1) fn main() {
  var big_local: array<f32, 1000>;
  var s: Big;
  var m: mat3x3<f32>;
  let k = inp[0];
  outp[0] = bitcast<u32>(big_local[k] + big_private[k + 200u].w + s.items[k + 50u].y + m[2].z);
  outp[1] = small_private.y + s.n;
  big_local[k] = 5.0;
  outp[2] = bitcast<u32>(big_local[k]);
})";
  auto r = run(src, {7u}, 3);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(bitsf(r[0]), 0.0f);
  EXPECT_EQ(r[1], 0u);
  // The array that started at zero must still be an ordinary writable variable: the stored 5.0
  // comes back.
  EXPECT_EQ(bitsf(r[2]), 5.0f);
}

// In U the matrix takes words 0 to 11, with one padding word per column, so m[1].y is word 4 + 1 =
// 5. The vector v starts at word 12 and s fills word 15 right after it. The array inner starts at
// 16 with a stride of 4 words, so inner[1].b is 16 + 4 + 3 = 23.
TEST(WgslGl, BufferMembersSitAtTheirWgslOffsets) {
  REQUIRE_GL();
  // Every word of both buffers holds its own index as a float, so a field
  // read back names the word it was read from.
  std::string src = std::string(IO_DECLS) + R"(
struct Inner { a: vec3<f32>, b: f32, }
struct U {
  m: mat3x3<f32>, v: vec3<f32>, s: f32, inner: array<Inner, 2>, tail: vec2<f32>,
  @size(16) k: u32, last: vec4<u32>,
}
struct S { a: vec2<f32>, b: f32, c: array<f32, 3>, d: vec3<f32>, e: f32, }
@group(1) @binding(0) var<uniform> u: U;
@group(1) @binding(1) var<storage, read> st: S;
@compute @workgroup_size(1) fn main() {
  outp[0] = bitcast<u32>(u.m[1].y);
  outp[1] = bitcast<u32>(u.m[2].z);
  outp[2] = bitcast<u32>(u.v.z);
  outp[3] = bitcast<u32>(u.s);
  outp[4] = bitcast<u32>(u.inner[1].a.y);
  outp[5] = bitcast<u32>(u.inner[1].b);
  outp[6] = bitcast<u32>(u.tail.y);
  outp[7] = u.k;
  outp[8] = u.last.w;
  outp[9] = bitcast<u32>(st.c[2]);
  outp[10] = bitcast<u32>(st.d.y);
  outp[11] = bitcast<u32>(st.e);
  let whole = u;
  outp[12] = bitcast<u32>(whole.inner[0].b);
})";
  std::vector<uint32_t> words(64);
  for (uint32_t k = 0; k < 64; ++k) words[k] = fbits(static_cast<float>(k));
  Buffer ubo(words), ssbo(words);
  // The callback receives the emitted program, because the units for group 1 are not known
  // earlier. It binds the two extra buffers on top of what run() sets up itself.
  auto r = run(src, {}, 13, {}, 1, [&](const gpu::wgsl::Program& p) {
    glBindBufferBase(GL_UNIFORM_BUFFER, unit_of(p, 1, 0), ubo.id);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, unit_of(p, 1, 1), ssbo.id);
  });
  ASSERT_EQ(r.size(), 13u);
  // @size(16) reserves words 26 to 29 for k, and last then aligns to word 32, so last.w is 35;
  // without the attribute it would be 31. In S the array c is packed tightly from word 3, so c[2]
  // is word 5, and d aligns up from word 6 to 8, which puts d.y at 9.
  const float want[] = {5, 10, 14, 15, 21, 23, 25, 26, 35, 5, 9, 11, 19};
  for (int k = 0; k < 13; ++k) EXPECT_EQ(bitsf(r[k]), want[k]) << k;
}

// The vec3 member b is aligned to 16 bytes, so a Pair uses words 0 and 4 to 6 and leaves padding
// between them. Copying a whole struct has to respect that gap in both directions.
TEST(WgslGl, WholeStructsInBuffers) {
  REQUIRE_GL();
  // The let values must be real copies, since their source is overwritten from them. First (11,
  // (20, 21, 22)) becomes (22, (11, 7, 8)). After the two member writes, copy holds (5, (11, 6,
  // 8)), and the store through p turns pair into (6, (5, 2, 3)).
  std::string src = R"(
struct Pair { a: u32, b: vec3<u32>, }
@group(0) @binding(0) var<storage, read_write> pair: Pair;
@group(0) @binding(1) var<storage, read_write> outp: array<u32>;
fn third(q: ptr<storage, Pair, read_write>) -> u32 { let v = *q; return v.b.z; }
fn second(v: Pair) -> u32 { return v.b.y; }
@compute @workgroup_size(1) fn main() {
  let old = pair;
  pair = Pair(old.b.z, vec3<u32>(old.a, 7u, 8u));
  outp[0] = pair.a;
  outp[1] = pair.b.x;
  let p = &pair;
  (*p).a = 5u;
  p.b.y = (*p).a + 1u;
  outp[2] = pair.b.y;
  // The whole struct through a pointer, as a value and as a target.
  let copy = *p;
  *p = Pair(copy.b.y, vec3(copy.a, 2u, 3u));
  outp[3] = pair.a * 10u + pair.b.x;
  outp[4] = third(p) * 10u + second(*p);
})";
  auto r = run(src, {11u, 0u, 0u, 0u, 20u, 21u, 22u, 0u}, 5);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[3], 65u);
  // third() reads b.z = 3 through the pointer and second() reads b.y = 2 from a value: 3 * 10 + 2.
  EXPECT_EQ(r[4], 32u);
  EXPECT_EQ(r[0], 22u);
  EXPECT_EQ(r[1], 11u);
  EXPECT_EQ(r[2], 6u);
}

// An index past the end is clamped to the last element, for reads and writes alike. Index 1000
// therefore reaches a[3] and v[2].
TEST(WgslGl, RuntimeIndicesStayInBounds) {
  REQUIRE_GL();
  std::string src = std::string(IO_DECLS) + R"(
@compute @workgroup_size(1) fn main() {
  var a = array<u32, 4>(10u, 11u, 12u, 13u);
  let big = inp[0];
  outp[0] = a[big];
  a[big] = 99u;
  outp[1] = a[3];
  let v = vec3<u32>(1u, 2u, 3u);
  outp[2] = v[big];
  outp[3] = inp[big];
})";
  // inp is a runtime-sized array, so its limit follows from the bound buffer. With two words here,
  // inp[1000] reads inp[1] = 5.
  auto r = run(src, {1000u, 5u}, 4);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], 13u);
  EXPECT_EQ(r[1], 99u);
  EXPECT_EQ(r[2], 3u);
  EXPECT_EQ(r[3], 5u);
}

// A continue must still run the continuing block and its break if, a construct GLSL does not have.
// In the first loop a continue that skipped the block would leave i at 1 and the loop would not
// end.
TEST(WgslGl, ControlFlow) {
  REQUIRE_GL();
  // In classify, break leaves the switch and not the function. With inp[0] = 5, classify(2)
  // therefore passes over return 20u and reaches return 40u.
  std::string src = std::string(IO_DECLS) + R"(
fn classify(x: i32) -> u32 {
  switch x {
    case 0, 1: { return 10u; }
    case 2: { if inp[0] == 5u { break; } return 20u; }
    default: { return 30u; }
  }
  return 40u;
}
@compute @workgroup_size(1) fn main() {
  var i = 0u;
  var s = 0u;
  loop {
    if i % 2u == 1u { continue; }
    s += i;
    continuing {
      i++;
      break if i >= inp[0] * 2u;
    }
  }
  outp[0] = s;
  var w = 0u;
  while w < 100u { w += 7u; }
  outp[1] = w;
  var f = 1u;
  for (var k = 0u; k < 5u; k++) { if k == 2u { continue; } f *= 2u; }
  outp[2] = f;
  outp[3] = classify(1) + classify(2) + classify(9);
  // The continuing block sees the body's declarations, also after a continue.
  var j = 0u;
  var t = 0u;
  loop {
    let step = j + 1u;
    if step == 3u { j = step; continue; }
    t += step;
    j = step;
    continuing { t += step * 100u; break if j >= inp[0]; }
  }
  outp[4] = t;
  // A continue inside a switch, with a break if.
  var q = 0u;
  var hits = 0u;
  loop {
    switch q { case 2u: { q += 1u; continue; } default: { hits += 1u; } }
    q += 1u;
    continuing { break if q >= 6u; }
  }
  outp[5] = hits;
})";
  auto r = run(src, {5u}, 6);
  ASSERT_EQ(r.size(), 6u);
  // Steps 1 to 5 run. Step 3 leaves by continue before adding itself, yet the continuing block
  // still adds its 300: 12 + 1500 = 1512.
  EXPECT_EQ(r[4], (1u + 2 + 4 + 5) + 100u * (1 + 2 + 3 + 4 + 5));
  // At q = 2 the continue inside the switch goes to the enclosing loop without a hit, so 0, 1, 3,
  // 4 and 5 are counted.
  EXPECT_EQ(r[5], 5u);
  EXPECT_EQ(r[0], 0u + 2 + 4 + 6 + 8);
  EXPECT_EQ(r[1], 105u);
  // The continue at k == 2 skips one doubling but not the k++, which leaves four doublings.
  EXPECT_EQ(r[2], 16u);
  EXPECT_EQ(r[3], 10u + 40 + 30);
}

// next() counts its calls in n, so an argument that is evaluated twice, dropped or taken out of
// order changes a number below. This matters where generated code would need an operand more than
// once, as in a compound assignment or a clamped argument.
TEST(WgslGl, EveryArgumentIsEvaluatedOnceInOrder) {
  REQUIRE_GL();
  std::string src = std::string(IO_DECLS) + R"(
var<private> n: u32;
var<private> arr: array<u32, 8>;
fn next() -> u32 { n += 1u; return n; }
@compute @workgroup_size(1) fn main() {
  // A pointer's location is fixed where the let stands.
  let p = &arr[next()];
  *p = 10u;
  *p += 1u;
  outp[0] = n;
  outp[1] = arr[1];
  var i = inp[0];
  let q = &arr[i];
  i = 6u;
  *q = 20u;
  outp[2] = arr[2] * 100u + arr[6];
  // select evaluates both values, first the false one.
  let s = select(next() * 10u, next(), inp[0] == 2u);
  outp[3] = n * 100u + s;
  let v = select(vec2(next(), 0u), vec2(next()), false);
  outp[4] = n * 100u + v.x;
  outp[5] = select(0u, 1u, select(false, true, inp[0] == 2u));
  let bv = select(vec3(true), vec3(false), inp[0] == 2u);
  outp[6] = select(0u, 1u, any(bv));
  // Built-ins that clamp an argument still evaluate it once.
  outp[7] = extractBits(0xf0u, next(), 4u);
  outp[8] = insertBits(0u, 0xfu, next(), 2u) * 100u + n;
})";
  auto r = run(src, {2u}, 9);
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[7], 3u);           // (0xf0 >> 6) & 0xf
  EXPECT_EQ(r[8], 38400u + 7u);  // (0b11 << 7) * 100 + n
  EXPECT_EQ(r[0], 1u);
  EXPECT_EQ(r[1], 11u);
  // q keeps pointing at arr[2] although i becomes 6 before the store, so the result is 20 * 100 +
  // 0.
  EXPECT_EQ(r[2], 2000u);
  // The false value takes n = 2 and gives 20, then the true value takes n = 3. The condition
  // holds, so s is 3 and the word is 3 * 100 + 3.
  EXPECT_EQ(r[3], 303u);
  // vec2(next()) spreads the result of a single call over both components: n ends at 5, and the
  // selected false value holds 4.
  EXPECT_EQ(r[4], 504u);
  EXPECT_EQ(r[5], 1u);
  EXPECT_EQ(r[6], 0u);
}

// GLSL has no pointers, so the helpers must reach the original memory by another route. Working on
// copies would lose the writes to the particles and would break the atomics. age_twice also hands
// its own pointer on to age, so a pointer parameter has to survive a second call.
TEST(WgslGl, PointersIntoBuffersAndWorkgroupMemoryAsParameters) {
  REQUIRE_GL();
  // Invocation li stores li + 1 in row li of tile, leaving one nonzero element per row. After the
  // barrier the others return, so the pool is changed by invocation 0 alone.
  std::string src = R"(
struct Particle { pos: vec3f, life: f32, vel: vec3f, hits: u32, }
struct Pool { count: atomic<u32>, items: array<Particle>, }
@group(0) @binding(0) var<storage, read_write> pool: Pool;
@group(0) @binding(1) var<storage, read_write> outp: array<u32>;
@group(0) @binding(2) var<storage, read_write> counters: array<atomic<u32>, 4>;
@group(0) @binding(3) var<uniform> tints: array<vec4f, 2>;
var<workgroup> tile: array<array<f32, 8>, 8>;
var<private> n: u32;
fn next() -> u32 { n += 1u; return n; }
fn green(t: ptr<uniform, vec4f>) -> f32 { return t.y; }
fn age(p: ptr<storage, Particle, read_write>, dt: f32) {
  (*p).life -= dt;
  p.pos += p.vel * dt;
  p.hits++;
}
fn age_twice(p: ptr<storage, Particle, read_write>) { age(p, 0.5); age(p, 0.25); }
fn bump(c: ptr<storage, atomic<u32>, read_write>) -> u32 { return atomicAdd(c, 1u); }
fn row_sum(r: ptr<workgroup, array<f32, 8>>) -> f32 {
  var s = 0.0;
  for (var i = 0; i < 8; i++) { s += (*r)[i]; }
  return s;
}
fn put(w: ptr<workgroup, f32>, v: f32) { *w = v; }
@compute @workgroup_size(8) fn main(@builtin(local_invocation_index) li: u32) {
  put(&tile[li][li % 8u], f32(li) + 1);
  workgroupBarrier();
  if li != 0u { return; }
  age(&pool.items[next()], 1.0);
  let q = &pool.items[next()];
  age_twice(q);
  let k = bump(&counters[next() % 4u]);
  let c = bump(&pool.count);
  outp[0] = n;
  outp[1] = pool.items[1].hits * 100u + pool.items[2].hits;
  outp[2] = bitcast<u32>(pool.items[2].life);
  outp[3] = k * 10u + c;
  outp[4] = atomicLoad(&counters[3]);
  outp[5] = u32(row_sum(&tile[3]) + row_sum(&tile[5]) * 10);
  outp[6] = bitcast<u32>(pool.items[2].pos.x);
  outp[7] = bitcast<u32>(pool.items[1].pos.z);
  outp[8] = u32(green(&tints[n - 2u]));
})";
  // Pool: the count, padding to 16 bytes, then 8-word particles.
  std::vector<uint32_t> words(4 + 8 * 3, 0);
  words[0] = 7;
  // Within a particle, pos takes words 0 to 2, life word 3, vel words 4 to 6 and hits word 7.
  // Fields not set here stay zero.
  auto particle = [&](int k, float life, float vx, float vz) {
    words[4 + 8 * k + 3] = fbits(life);
    words[4 + 8 * k + 4] = fbits(vx);
    words[4 + 8 * k + 6] = fbits(vz);
  };
  particle(1, 5.0f, 0.0f, 3.0f);
  particle(2, 2.0f, 4.0f, 0.0f);
  Buffer counters(std::vector<uint32_t>(4, 0));
  // The value 9.0 sits in word 5, which is tints[1].y. The shader's index n - 2 is 1 after three
  // calls of next().
  Buffer tints({0, 0, 0, 0, 0, fbits(9.0f), 0, 0});
  auto r = run(src, words, 9, {}, 1, [&](const gpu::wgsl::Program& p) {
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, unit_of(p, 0, 2), counters.id);
    glBindBufferBase(GL_UNIFORM_BUFFER, unit_of(p, 0, 3), tints.id);
  });
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[8], 9u);
  EXPECT_EQ(r[0], 3u);  // each index evaluated once
  // Particle 1 is aged once and particle 2 twice, so the hits read 1 * 100 + 2.
  EXPECT_EQ(r[1], 102u);
  // 2.0 - 0.5 - 0.25; both steps inside age_twice must reach the buffer.
  EXPECT_EQ(bitsf(r[2]), 1.25f);
  EXPECT_EQ(r[3], 7u);  // counters[3] was 0, the pool's count 7
  EXPECT_EQ(r[4], 1u);
  // Row 3 sums to 4, and row 5 sums to 6, which the shader multiplies by 10.
  EXPECT_EQ(r[5], 4u + 60u);
  EXPECT_EQ(bitsf(r[6]), 3.0f);
  EXPECT_EQ(bitsf(r[7]), 3.0f);
}

// GLSL's dot() takes float vectors and its abs() has no unsigned overload, so the integer forms
// need code of their own. A detour through f32 would turn 16777217 into 16777216.
TEST(WgslGl, IntegerOverloadsStayInIntegers) {
  REQUIRE_GL();
  std::string src = std::string(IO_DECLS) + R"(
@compute @workgroup_size(1) fn main() {
  let a = vec3(inp[0], inp[1], inp[2]);
  let b = vec3i(iin(3), -2, 3);
  outp[0] = dot(a, vec3(1u, 2u, 3u));
  outp[1] = bitcast<u32>(dot(b, vec3(4, 5, -6)));
  outp[2] = abs(inp[0]);
  outp[3] = abs(a).y;
  outp[4] = bitcast<u32>(dot(vec2(iin(3), 1), vec2(iin(3), 0)));
})";
  // 16777217 has no float; 0x10000 * 0x10000 wraps to 0.
  auto r = run(src, {16777217u, 0x10000u, 5u, static_cast<uint32_t>(0x10000)}, 5);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0], 16777217u + 2u * 0x10000u + 15u);
  EXPECT_EQ(static_cast<int32_t>(r[1]), 4 * 0x10000 - 10 - 18);
  EXPECT_EQ(r[2], 16777217u);
  EXPECT_EQ(r[3], 0x10000u);
  EXPECT_EQ(r[4], 0u);
}

// In WGSL both built-ins return a struct, whereas GLSL returns one part and writes the other
// through an out parameter. The shader therefore also takes members straight from a call. The
// fraction keeps the sign of its input: -2.75 splits into -2 and -0.75.
TEST(WgslGl, ModfAndFrexpResults) {
  REQUIRE_GL();
  std::string src = std::string(IO_DECLS) + R"(
@compute @workgroup_size(1) fn main() {
  let x = fin(0);
  let m = modf(x);
  outp[0] = bitcast<u32>(m.fract);
  outp[1] = bitcast<u32>(m.whole);
  outp[2] = bitcast<u32>(modf(vec3(x, -x, 2.25)).fract.y);
  let f = frexp(x * 4);
  outp[3] = bitcast<u32>(f.fract);
  outp[4] = bitcast<u32>(f.exp);
  outp[5] = bitcast<u32>(frexp(vec2(x, 8)).fract.y + modf(1.5).whole);
})";
  auto r = run(src, {fbits(-2.75f)}, 6);
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(bitsf(r[0]), -0.75f);
  EXPECT_EQ(bitsf(r[1]), -2.0f);
  EXPECT_EQ(bitsf(r[2]), 0.75f);
  EXPECT_EQ(bitsf(r[3]), -0.6875f);  // -11 = -0.6875 * 2^4
  EXPECT_EQ(static_cast<int32_t>(r[4]), 4);
  // 8 is 0.5 * 2^4, so the fraction is 0.5, and the whole part of 1.5 adds 1.
  EXPECT_EQ(bitsf(r[5]), 1.5f);
}

// Each row becomes a module-scope const, which WGSL allows only with a constant expression. A
// built-in that cannot be evaluated at compile time therefore fails the whole shader instead of
// being left to the driver.
TEST(WgslGl, BuiltinsOfConstantsFoldIntoConstants) {
  REQUIRE_GL();
  struct Case {
    const char* expr;  // an f32 (or convertible) constant expression
    float want;
  };
  const Case cases[] = {
      {"f32(dot(vec2(1, 2), vec2(3, 4)))", 11.0f},
      {"length(vec2(3, 4))", 5.0f},
      {"distance(vec2(0, 0), vec2(3, 4))", 5.0f},
      {"normalize(vec2(3, 4)).y", 0.8f},
      {"cross(vec3(1, 0, 0), vec3(0, 1, 0)).z", 1.0f},
      {"reflect(vec2(1, -1), vec2(0, 1)).y", 1.0f},
      {"sign(-3.5)", -1.0f},
      {"f32(sign(vec2(-3, 0)).x)", -1.0f},
      {"mix(vec2(0, 2), vec2(10), 0.5).y", 6.0f},
      {"step(0.5, 1)", 1.0f},
      {"smoothstep(0, 1, 0.25)", 0.15625f},
      {"fma(2, 3, 4)", 10.0f},
      {"f32(select(1, 2, true))", 2.0f},
      {"select(0.0, 1.0, all(vec2(true, true)) && !any(vec2(false, false)))", 1.0f},
      {"sqrt(f32(dot(vec2(2, 2), vec2(2, 2))))", 2.8284271f},
      {"atan2(1, 1) * 4", 3.14159265f},
      {"acos(0) * 2", 3.14159265f},
      {"tanh(0.5) + asin(1) + atan(1)", 0.46211716f + 1.57079633f + 0.78539816f},
  };
  std::string src = std::string(IO_DECLS);
  std::string body = "@compute @workgroup_size(1) fn main() {\n";
  size_t k = 0;
  // k ties a row to its constant and its output word: row 0 becomes K0 and is stored in outp[0].
  // The declarations go before main, so they are gathered separately from the body.
  for (const Case& c : cases) {
    src += fmt::format("const K{} = {};\n", k, c.expr);
    body += fmt::format("  outp[{0}] = bitcast<u32>(f32(K{0}));\n", k);
    ++k;
  }
  auto r = run(src + body + "}\n", {}, k);
  ASSERT_EQ(r.size(), k);
  // The comparison allows a few units in the last place, which the rows with sqrt, atan2 or tanh
  // need.
  for (size_t i = 0; i < k; ++i) EXPECT_FLOAT_EQ(bitsf(r[i]), cases[i].want) << cases[i].expr;
}

TEST(WgslGl, BitsPackingAndBuiltins) {
  REQUIRE_GL();
  std::string src = std::string(IO_DECLS) + R"(
@compute @workgroup_size(1) fn main() {
  outp[0] = pack4x8unorm(vec4<f32>(fin(0), fin(1), 0.0, 1.0));
  let u = unpack4x8unorm(inp[2]);
  outp[1] = bitcast<u32>(u.y);
  outp[2] = pack2x16snorm(vec2<f32>(fin(1), -fin(1)));
  outp[3] = bitcast<u32>(unpack2x16snorm(inp[3]).x);
  outp[4] = countOneBits(inp[2]);
  outp[5] = firstLeadingBit(inp[2]);
  outp[6] = extractBits(inp[2], 8u, 8u);
  outp[7] = bitcast<u32>(select(fin(0), fin(1), inp[2] > 3u));
  let v = select(vec2<f32>(1.0, 2.0), vec2<f32>(3.0, 4.0), vec2<bool>(true, false));
  outp[8] = bitcast<u32>(v.x + v.y * 10.0);
  outp[9] = bitcast<u32>(clamp(fin(1) * 3.0, 0.0, 2.0));
  var m = mat2x2<f32>(vec2<f32>(1.0, 2.0), vec2<f32>(3.0, 4.0));
  let mv = m * vec2<f32>(1.0, fin(1));
  outp[10] = bitcast<u32>(mv.x * 100.0 + mv.y);
  outp[11] = reverseBits(1u);
  let q = quantizeToF16(vec3(fin(0) + 0.0001, fin(1) * 0.2, 2.5));
  outp[12] = bitcast<u32>(q.x);
  outp[13] = bitcast<u32>(q.y);
  outp[14] = bitcast<u32>(q.z);
})";
  auto r = run(src, {fbits(1.0f), fbits(0.5f), 0x0000ff10u, 0x00007fffu}, 15);
  ASSERT_EQ(r.size(), 15u);
  // Half floats just above 1 are 2^-10 apart, so 1.0001 falls back to 1.0.
  EXPECT_EQ(bitsf(r[12]), 1.0f);
  EXPECT_EQ(bitsf(r[13]), 0.0999755859375f);  // the half nearest 0.1
  EXPECT_EQ(bitsf(r[14]), 2.5f);
  // The first component goes into the lowest byte. 0.5 * 255 = 127.5 rounds to 128, the 0x80 in
  // the second byte.
  EXPECT_EQ(r[0], 0xff0080ffu);
  EXPECT_EQ(bitsf(r[1]), 1.0f);
  EXPECT_EQ(r[2], 0xc0004000u);  // 0.5 * 32767 rounds to 16384
  EXPECT_EQ(bitsf(r[3]), 1.0f);
  EXPECT_EQ(r[4], 9u);
  EXPECT_EQ(r[5], 15u);
  EXPECT_EQ(r[6], 0xffu);
  EXPECT_EQ(bitsf(r[7]), 0.5f);
  // The mask picks per component: x is 3.0 from the true side, y is 2.0 from the false side.
  EXPECT_EQ(bitsf(r[8]), 3.0f + 20.0f);
  EXPECT_EQ(bitsf(r[9]), 1.5f);
  // The matrix is given by columns, so mv is (1, 2) * 1 + (3, 4) * 0.5 = (2.5, 4).
  EXPECT_EQ(bitsf(r[10]), 250.0f + 4.0f);
  EXPECT_EQ(r[11], 0x80000000u);
}

// textureLoad addresses texels by integer coordinates and level, so no sampler is declared. The
// three textures cover float, unsigned integer and depth formats, each of which needs its own
// sampler type in GLSL.
TEST(WgslGl, TextureLoads) {
  REQUIRE_GL();
  std::string src = R"(
@group(0) @binding(1) var<storage, read_write> outp: array<u32>;
@group(1) @binding(0) var colors: texture_2d<f32>;
@group(1) @binding(1) var ids: texture_3d<u32>;
@group(1) @binding(2) var depth: texture_depth_2d;
@compute @workgroup_size(1) fn main() {
  let c = textureLoad(colors, vec2<i32>(1, 0), 0);
  outp[0] = pack4x8unorm(c);
  outp[1] = textureLoad(ids, vec3<u32>(1u, 1u, 1u), 0).x;
  let d = textureDimensions(colors);
  outp[2] = d.x * 100u + d.y;
  outp[3] = bitcast<u32>(textureLoad(depth, vec2<i32>(0, 1), 0));
  outp[4] = textureDimensions(ids).z;
})";
  GLuint tex[3];
  glCreateTextures(GL_TEXTURE_2D, 1, &tex[0]);
  glTextureStorage2D(tex[0], 1, GL_RGBA8, 2, 2);
  const uint8_t texels[16] = {0, 0, 0, 0, 10, 20, 30, 40, 0, 0, 0, 0, 0, 0, 0, 0};
  glTextureSubImage2D(tex[0], 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glCreateTextures(GL_TEXTURE_3D, 1, &tex[1]);
  // The depth of 3 differs from the width and height of 2, so textureDimensions(ids).z cannot pass
  // by returning another axis.
  glTextureStorage3D(tex[1], 1, GL_R32UI, 2, 2, 3);
  std::vector<uint32_t> ids(12);
  for (uint32_t k = 0; k < 12; ++k) ids[k] = 100 + k;
  glTextureSubImage3D(tex[1], 0, 0, 0, 0, 2, 2, 3, GL_RED_INTEGER, GL_UNSIGNED_INT, ids.data());
  // An integer texture is incomplete (reads zero) unless it filters nearest.
  glTextureParameteri(tex[1], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTextureParameteri(tex[1], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glCreateTextures(GL_TEXTURE_2D, 1, &tex[2]);
  glTextureStorage2D(tex[2], 1, GL_DEPTH_COMPONENT32F, 2, 2);
  // Rows follow one another, so texel (0, 1) is element 2, the 0.75.
  const float depths[4] = {0.1f, 0.2f, 0.75f, 0.4f};
  glTextureSubImage2D(tex[2], 0, 0, 0, 2, 2, GL_DEPTH_COMPONENT, GL_FLOAT, depths);
  auto r = run(src, {}, 5, {}, 1, [&](const gpu::wgsl::Program& p) {
    glBindTextureUnit(unit_of(p, 1, 0), tex[0]);
    glBindTextureUnit(unit_of(p, 1, 1), tex[1]);
    glBindTextureUnit(unit_of(p, 1, 2), tex[2]);
  });
  // The textures are deleted before the assertion, since a failed ASSERT returns from the test at
  // once.
  glDeleteTextures(3, tex);
  ASSERT_EQ(r.size(), 5u);
  // Texel (1, 0) holds 10, 20, 30, 40, or 0x0a, 0x14, 0x1e, 0x28, packed with red lowest.
  EXPECT_EQ(r[0], 0x281e140au);
  EXPECT_EQ(r[1], 100u + 4 + 2 + 1);  // x + 2y + 4z
  EXPECT_EQ(r[2], 202u);
  EXPECT_EQ(bitsf(r[3]), 0.75f);
  EXPECT_EQ(r[4], 3u);
}

// The eight invocations of one group write one texel each, and the colour stored is the texel's
// own coordinate. A swapped axis therefore shows up in the values read back.
TEST(WgslGl, StorageTextureStore) {
  REQUIRE_GL();
  std::string src = R"(
@group(0) @binding(1) var<storage, read_write> outp: array<u32>;
@group(2) @binding(0) var vol: texture_storage_3d<rgba16float, write>;
@compute @workgroup_size(2, 2, 2) fn main(@builtin(local_invocation_id) id: vec3<u32>) {
  textureStore(vol, id, vec4<f32>(vec3<f32>(id), 0.5));
  if all(id == vec3<u32>(0u)) { outp[0] = textureDimensions(vol).x; }
})";
  GLuint tex;
  glCreateTextures(GL_TEXTURE_3D, 1, &tex);
  glTextureStorage3D(tex, 1, GL_RGBA16F, 2, 2, 2);
  auto r = run(src, {}, 1, {}, 1, [&](const gpu::wgsl::Program& p) {
    // GL_TRUE binds the volume as layered, so the shader reaches both z slices; with GL_FALSE one
    // slice would be bound. The format must agree with rgba16float in the shader.
    glBindImageTexture(unit_of(p, 2, 0), tex, 0, GL_TRUE, 0, GL_WRITE_ONLY, GL_RGBA16F);
  });
  std::vector<float> texels(2 * 2 * 2 * 4);
  // The buffer size is given in bytes: 32 floats * 4. The stored values 0, 0.5 and 1 are exact in
  // half precision, so they can be compared for equality.
  glGetTextureImage(tex, 0, GL_RGBA, GL_FLOAT, texels.size() * 4, texels.data());
  glDeleteTextures(1, &tex);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], 2u);
  // texel (1, 0, 1) is the fifth + one: index x + 2y + 4z = 5
  EXPECT_EQ(texels[5 * 4 + 0], 1.0f);
  EXPECT_EQ(texels[5 * 4 + 1], 0.0f);
  EXPECT_EQ(texels[5 * 4 + 2], 1.0f);
  EXPECT_EQ(texels[5 * 4 + 3], 0.5f);
}

}  // namespace
