// Coverage of the language on a real driver: one module that uses every
// supported feature (types, built-ins, every texture function, every stage's
// inputs and outputs) must come out as GLSL that Mesa compiles and links.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "kelv-gpu/wgsl/wgsl.hpp"
#include "support/gl_headless.hpp"
#include "support/wgsl_gl_check.hpp"

namespace {

using gpu::wgsl::Module;

// Runs one large WGSL module through the compiler and the GLSL emitter, and checks the result in
// two ways. The first two tests hand the GLSL to a real driver through the shared headless context
// returned here, and skip when there is none. The others need no GL: they search the emitted text,
// or inspect the binding and texture unit tables that emit_program returns for the chosen entry
// points. Since they share the module, an edit to it can change expectations in several tests at
// once.
kelv_test::GlHeadless* gl() {
  return kelv_test::GlHeadless::shared();
}

// The tests below depend on details of this module. Unit counts follow from which texture is used
// with which sampler, so one more pairing of `t2` or `td` changes them; binding 10 must stay
// unique to `sc`, as the unit check compares the binding without its group; `blades` must stay out
// of `vs` and `fs`; and the only dpdx must stand before the only discard. Group 3 is left free for
// the resource that a later test appends. The layout of `Big` and `Light` fixes the expected
// minimum buffer sizes.
const char* const SINK = R"wgsl(
struct Light { pos: vec4<f32>, color: vec3<f32>, range: f32, }
struct Big { m: mat4x4<f32>, m3: mat3x3<f32>, lights: array<Light, 4>, n: vec4<u32>, }
@group(0) @binding(0) var<uniform> big: Big;
@group(0) @binding(1) var<storage, read> lights_ro: array<Light>;
struct Blade { p: vec3<f32>, h: f32, }
struct Blades { count: atomic<u32>, pad: u32, items: array<Blade>, }
@group(0) @binding(2) var<storage, read_write> blades: Blades;
@group(1) @binding(0) var t2: texture_2d<f32>;
@group(1) @binding(1) var t2a: texture_2d_array<f32>;
@group(1) @binding(2) var tcube: texture_cube<f32>;
@group(1) @binding(3) var t3: texture_3d<f32>;
@group(1) @binding(4) var t3u: texture_3d<u32>;
@group(1) @binding(5) var td: texture_depth_2d;
@group(1) @binding(6) var tda: texture_depth_2d_array;
@group(1) @binding(7) var tdms: texture_depth_multisampled_2d;
@group(1) @binding(8) var tms: texture_multisampled_2d<f32>;
@group(1) @binding(9) var s: sampler;
@group(1) @binding(10) var sc: sampler_comparison;
@group(1) @binding(11) var tdc: texture_depth_cube;
@group(2) @binding(0) var vol: texture_storage_3d<rgba16float, write>;
alias float4 = vec4<f32>;
const TAPS = array<vec2<f32>, 4>(vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
override D3D_WORLD: bool = false;
override BLADE_GROUP: u32 = 256u;
var<private> seed: u32 = 12345u;
var<private> table: array<f32, 3> = array<f32, 3>(1.0, 2.0, 3.0);

fn rand() -> f32 {
  seed = seed * 1664525u + 1013904223u;
  return f32(seed >> 8u) / 16777216.0;
}
fn math(x: f32, v: vec3<f32>) -> vec4<f32> {
  var r = vec4<f32>(0.0);
  r.x = acos(clamp(x, -1.0, 1.0)) + asin(0.5) + atan(x) + atan2(x, 2.0) + ceil(x) + cos(x) + cosh(x);
  r.y = degrees(x) + exp(x) + exp2(x) + floor(x) + fract(x) + inverseSqrt(x + 2.0) + log(x + 2.0) + log2(x + 2.0);
  r.z = radians(x) + round(x) + saturate(x) + sign(x) + sin(x) + sinh(x) + sqrt(abs(x)) + tan(x) + tanh(x) + trunc(x);
  r.w = min(x, 1.0) + max(x, 1.0) + pow(abs(x), 2.2) + step(0.5, x) + smoothstep(0.0, 1.0, x) + mix(x, 1.0, 0.25) + fma(x, 2.0, 1.0);
  let n = normalize(v + vec3(1.0));
  r += vec4(cross(n, vec3(0.0, 1.0, 0.0)), dot(n, v) + length(v) + distance(v, n));
  r += vec4(reflect(v, n) + refract(v, n, 0.9) + faceForward(n, v, n), determinant(big.m));
  r += vec4(mix(v, n, vec3(0.5)), 0.0) + vec4(smoothstep(vec3(0.0), vec3(1.0), v), 1.0);
  let m = transpose(big.m3) * big.m3;
  r += vec4(m * v, 1.0) + vec4(v * m, 0.0);
  r += vec4(ldexp(x, 2), 0.0, 0.0, 0.0);
  return r;
}
fn ints(a: u32, b: i32) -> vec4<u32> {
  var r = vec4<u32>(countOneBits(a), reverseBits(a), firstLeadingBit(a), firstTrailingBit(a));
  r += vec4<u32>(extractBits(a, 3u, 4u), insertBits(a, 5u, 2u, 3u), bitcast<u32>(firstLeadingBit(b)), countLeadingZeros(a));
  r += vec4<u32>(u32(abs(b)), u32(min(b, 3)), u32(max(b, -3)), u32(clamp(b, -1, 1)));
  r += vec4<u32>(pack4x8snorm(vec4(0.5)), pack2x16unorm(vec2(0.5)), pack2x16float(vec2(1.5)), countTrailingZeros(a));
  let uv = unpack4x8snorm(a) + vec4(unpack2x16unorm(a), unpack2x16float(a));
  r.x += u32(uv.x);
  r ^= ~r & (r | vec4<u32>(1u));
  r = r << vec4<u32>(1u) >> vec4<u32>(2u);
  let bv = vec3<bool>(a > 1u, b < 0, true);
  if any(bv) && !all(bv) { r.y = 7u; }
  let bb = (a == 1u) | (b == 2);
  if bb & true { r.z = 1u; }
  return r;
}
fn bump(p: ptr<function, vec4<f32>>, amount: f32) { (*p).x += amount; p.y -= amount; }
fn sample_all(uv: vec2<f32>, dir: vec3<f32>) -> vec4<f32> {
  var c = textureSample(t2, s, uv);
  c += textureSample(t2, s, uv, vec2<i32>(1, 0));
  c += textureSampleBias(t2, s, uv, 0.5);
  c += textureSampleBaseClampToEdge(t2, s, uv);
  c += textureSampleLevel(t2, s, uv, 1.0);
  c += textureSampleLevel(t2a, s, uv, 2u, 0.0);
  c += textureSampleGrad(t2, s, uv, vec2(0.01), vec2(0.01));
  c += textureSample(t2a, s, uv, 3);
  c += textureSample(tcube, s, dir);
  c += textureSampleLevel(t3, s, dir, 0.0);
  c += textureGather(1, t2, s, uv);
  c += textureGather(td, s, uv);
  c.x += textureSample(td, s, uv);
  c.x += textureSampleLevel(td, s, uv, 0);
  c.x += textureSampleCompare(td, sc, uv, 0.5);
  c.x += textureSampleCompare(tda, sc, uv, 1, 0.5);
  c.x += textureSampleCompareLevel(td, sc, uv, 0.5);
  c.x += textureSampleCompareLevel(td, sc, uv, 0.5, vec2<i32>(1, 1));
  c.x += textureSampleCompareLevel(tda, sc, uv, 1u, 0.5);
  c.x += textureSampleCompareLevel(tdc, sc, dir, 0.5);
  c += textureGatherCompare(td, sc, uv, 0.5);
  c += textureGatherCompare(tda, sc, uv, 2, 0.5);
  let ip = vec2<i32>(uv * 4.0);
  c += textureLoad(t2, ip, 0) + textureLoad(t2a, ip, 1, 0) + textureLoad(t3, vec3<i32>(ip, 0), 0);
  c.x += f32(textureLoad(t3u, vec3<u32>(1u), 0).x);
  c.x += textureLoad(td, ip, 0) + textureLoad(tda, ip, 0, 0) + textureLoad(tdms, ip, 0);
  c += textureLoad(tms, ip, 1);
  let d = textureDimensions(t2) + textureDimensions(t2a, 1) + textureDimensions(tcube) + textureDimensions(td) + textureDimensions(tdms);
  c.y += f32(d.x) + f32(textureDimensions(t3).z + textureNumLayers(t2a) + textureNumLevels(t2) + textureNumSamples(tms));
  return c;
}
fn tap(t: texture_2d<f32>, smp: sampler, uv: vec2<f32>) -> vec4<f32> { return textureSample(t, smp, uv); }
fn tap_twice(t: texture_2d<f32>, smp: sampler, uv: vec2<f32>) -> vec4<f32> { return tap(t, smp, uv) + tap(t, s, uv); }
fn load_depth(t: texture_depth_2d, p: vec2<i32>) -> f32 { return textureLoad(t, p, 0); }
struct VOut {
  @builtin(position) @invariant pos: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) @interpolate(flat) id: u32,
  @location(2) @interpolate(linear) lin: f32,
  @location(3) @interpolate(perspective, centroid) cen: vec3<f32>,
  @location(4) @interpolate(perspective, sample) smp: f32,
}
@vertex fn vs(@builtin(vertex_index) vi: u32, @builtin(instance_index) ii: u32, @location(0) p: vec3<f32>, @location(1) n: vec3<i32>) -> VOut {
  var o: VOut;
  let l = big.lights[ii % 4u];
  let lr = lights_ro[vi];
  o.pos = big.m * vec4<f32>(p + l.pos.xyz + lr.color, 1.0);
  o.uv = p.xy * table[vi % 3u];
  o.id = vi + u32(n.x);
  o.lin = l.range;
  o.cen = vec3(rand());
  o.smp = 1.0;
  if D3D_WORLD { o.pos.y = -o.pos.y; }
  return o;
}
struct FOut { @location(0) color: vec4<f32>, @location(1) extra: vec4<u32>, @builtin(frag_depth) depth: f32, }
@fragment fn fs(v: VOut, @builtin(front_facing) ff: bool, @builtin(sample_index) si: u32, @builtin(sample_mask) sm: u32) -> FOut {
  var o: FOut;
  var c = sample_all(v.uv, v.cen) + math(v.lin, v.cen);
  bump(&c, 0.5);
  c += tap_twice(t2, s, v.uv) + vec4(load_depth(td, vec2<i32>(0)));
  let dd = dpdx(c.x) + dpdy(c.y) + fwidth(c.z) + dpdxFine(c.x) + dpdyCoarse(c.y) + fwidthFine(c.w);
  if c.w < 0.0 { discard; }
  o.color = c + vec4(dd);
  o.extra = ints(v.id, i32(si)) + vec4<u32>(select(0u, 1u, ff), sm, 0u, 0u);
  o.depth = v.pos.z;
  return o;
}
var<workgroup> tile: array<vec4<f32>, BLADE_GROUP>;
var<workgroup> counter: atomic<u32>;
@compute @workgroup_size(BLADE_GROUP) fn cs(@builtin(global_invocation_id) gid: vec3<u32>, @builtin(local_invocation_id) lid: vec3<u32>,
    @builtin(workgroup_id) wid: vec3<u32>, @builtin(num_workgroups) nw: vec3<u32>, @builtin(local_invocation_index) li: u32) {
  tile[li] = vec4<f32>(f32(gid.x));
  workgroupBarrier();
  let k = atomicAdd(&blades.count, 1u);
  let total = arrayLength(&blades.items);
  if k < total {
    blades.items[k].p = tile[(li + 1u) % BLADE_GROUP].xyz;
    blades.items[k].h = f32(lid.x + wid.x + nw.x);
  }
  atomicMax(&counter, li);
  atomicSub(&counter, 1u);
  _ = atomicExchange(&counter, 3u);
  storageBarrier();
  textureStore(vol, gid, vec4<f32>(1.0));
}
@compute @workgroup_size(4, 4, 1) fn cs_loop() {
  var acc = 0;
  var i = 0;
  loop {
    i++;
    if i > 10 { break; }
    if (i & 1) == 0 { continue; }
    acc += i;
    continuing { acc -= 1; }
  }
  switch acc { case 1, 2, default: { acc = 0; } case 3: { acc = 1; } }
  textureStore(vol, vec3<i32>(acc), vec4<f32>(f32(acc)));
}
)wgsl";

TEST(WgslCoverage, EveryEntryPointCompilesOnTheDriver) {
  if (!gl()) GTEST_SKIP() << "no headless GL: " << kelv_test::GlHeadless::shared_error();
  // The helper returns a list of messages, so an empty list is a pass and one run can report
  // several failures.
  for (auto& e : kelv_test::check_wgsl_on_gl(*gl(), SINK, "sink.wgsl")) ADD_FAILURE() << e;
  // The second run replaces both defaults, false and 256. D3D_WORLD set to 1 takes the branch in
  // `vs` that flips y, and BLADE_GROUP set to 64 changes both the length of `tile` and the
  // workgroup size of `cs`, which have to agree because `tile` is indexed by the local invocation
  // index.
  for (auto& e : kelv_test::check_wgsl_on_gl(*gl(), SINK, "sink.wgsl",
                                             {{"D3D_WORLD", 1}, {"BLADE_GROUP", 64}}))
    ADD_FAILURE() << e;
}

// Linking tests what compiling the stages one by one cannot: the outputs of `vs` and the inputs of
// `fs` must agree in type and interpolation at locations 0 to 4, and resources used by both stages
// must be declared alike.
TEST(WgslCoverage, VertexAndFragmentLinkAsOneProgram) {
  if (!gl()) GTEST_SKIP() << "no headless GL: " << kelv_test::GlHeadless::shared_error();
  auto m = Module::compile(SINK, "sink.wgsl");
  ASSERT_TRUE(m.has_value()) << m.error();
  auto p = gpu::wgsl::emit_program(*m, {"vs", "fs"});
  ASSERT_TRUE(p.has_value()) << p.error();
  // The stages come back in the order in which the entry points were named, so index 0 is the
  // vertex shader and index 1 the fragment shader.
  auto prog =
      gl()->link({{GL_VERTEX_SHADER, p->stages[0].glsl}, {GL_FRAGMENT_SHADER, p->stages[1].glsl}});
  ASSERT_TRUE(prog.has_value()) << prog.error();
  // The linked program is a GL name that belongs to the caller. The context is shared with other
  // tests, so the name would otherwise outlive this one.
  glDeleteProgram(*prog);
}

TEST(WgslCoverage, BindingMapOfAPipeline) {
  auto m = Module::compile(SINK, "sink.wgsl");
  ASSERT_TRUE(m.has_value()) << m.error();
  auto p = gpu::wgsl::emit_program(*m, {"vs", "fs"});
  ASSERT_TRUE(p.has_value()) << p.error();
  using gpu::wgsl::ResourceKind;
  // Looks up a slot by group and binding and returns null if the pipeline has none, which the
  // check of `blades` below relies on. The pointer leads into `p` and is valid only as long as `p`
  // is.
  auto find = [&](uint32_t g, uint32_t b) -> const gpu::wgsl::BindingSlot* {
    for (auto& s : p->bindings)
      if (s.group == g && s.binding == b) return &s;
    return nullptr;
  };
  // An ASSERT, because the lines after it dereference the result.
  ASSERT_NE(find(0, 0), nullptr);
  EXPECT_EQ(find(0, 0)->kind, ResourceKind::UniformBuffer);
  // The sum is 64 + 48 + 128 + 16 = 256 bytes. A mat3x3 takes 48 because its three columns are
  // each padded to 16 bytes, and a Light takes 32: `pos` fills 0 to 15, `color` 16 to 27, and
  // `range` fits into the gap at 28.
  EXPECT_EQ(find(0, 0)->min_size,
            64u + 48 + 4 * 32 + 16);     // Big: mat4x4, mat3x3, 4 lights, vec4<u32>
  EXPECT_EQ(find(0, 1)->min_size, 32u);  // one Light of the runtime-sized array
  EXPECT_EQ(find(0, 1)->kind, ResourceKind::ReadOnlyStorageBuffer);
  EXPECT_EQ(find(0, 2), nullptr);  // only the compute entry point uses it
  // t2 is sampled with `s` and loaded without a sampler: two units.
  EXPECT_EQ(find(1, 0)->kind, ResourceKind::Texture);
  // A GLSL sampler joins a texture with its sampling state, so a WGSL texture needs a unit for
  // each different sampler it meets, and another for loads that use none.
  EXPECT_EQ(find(1, 0)->units.size(), 2u);
  // td is used with `s`, with `sc` and without a sampler: three units.
  EXPECT_EQ(find(1, 5)->units.size(), 3u);
  EXPECT_EQ(find(1, 10)->kind, ResourceKind::ComparisonSampler);
  // Units are dense and each appears once in the unit table.
  for (size_t k = 0; k < p->texture_units.size(); ++k) EXPECT_EQ(p->texture_units[k].unit, k);
  // A unit whose sampler is the comparison sampler holds a depth texture.
  for (auto& u : p->texture_units) {
    // Units for plain loads have no sampler and are passed over. Bindings 5, 6 and 11 are `td`,
    // `tda` and `tdc`, the depth textures that the module samples with `sc`.
    if (u.has_sampler && u.sampler_binding == 10) {
      EXPECT_TRUE(u.texture_binding == 5 || u.texture_binding == 6 || u.texture_binding == 11)
          << u.texture_binding;
    }
  }
}

TEST(WgslCoverage, OnlyWhatTheEntryPointReachesIsEmitted) {
  auto m = Module::compile(SINK, "sink.wgsl");
  ASSERT_TRUE(m.has_value()) << m.error();
  // `cs_loop` touches nothing but `vol` and calls no function of the module, so the helpers, the
  // uniform block for group 0 binding 0 and the struct `Light` must all be missing from its
  // output.
  auto p = gpu::wgsl::emit_program(*m, {"cs_loop"});
  ASSERT_TRUE(p.has_value()) << p.error();
  const std::string& g = p->stages[0].glsl;
  EXPECT_EQ(g.find("sample_all"), std::string::npos);
  EXPECT_EQ(g.find("wgsl_ub_0_0"), std::string::npos);
  EXPECT_EQ(g.find("struct Light"), std::string::npos);
  // Shows that the text searched above really is the shader of this entry point, whose workgroup
  // size is 4, 4, 1.
  EXPECT_NE(g.find("local_size_x = 4, local_size_y = 4, local_size_z = 1"), std::string::npos);
}

TEST(WgslCoverage, FunctionsTakingTexturesAreSpecialisedPerResource) {
  // `tap` is called with two different textures and three times in all. The second and third calls
  // pass the same pair, `other` and `s`, so they must share one copy of the function.
  auto m = Module::compile(std::string(SINK) + R"(
@group(3) @binding(0) var other: texture_2d<f32>;
@fragment fn fs_two(@location(0) uv: vec2<f32>) -> @location(0) vec4<f32> {
  return tap(t2, s, uv) + tap(other, s, uv) + tap(other, s, uv * 2.0);
})",
                           "sink.wgsl");
  ASSERT_TRUE(m.has_value()) << m.error();
  auto p = gpu::wgsl::emit_program(*m, {"fs_two"});
  ASSERT_TRUE(p.has_value()) << p.error();
  const std::string& g = p->stages[0].glsl;
  // Texture and sampler parameters vanish from the emitted signature, as each copy refers to its
  // own resource directly; only `uv` remains. The first pair keeps the plain name and the second
  // gets a numbered prefix.
  EXPECT_NE(g.find("vec4 tap(vec2 uv)"), std::string::npos) << g;
  EXPECT_NE(g.find("vec4 wgsl_1_tap(vec2 uv)"), std::string::npos) << g;
  // A third copy would mean that copies are made per call and not per set of resources.
  EXPECT_EQ(g.find("wgsl_2_tap"), std::string::npos) << g;
  // One unit for `t2` with `s` and one for `other` with `s`; a repeated call adds none.
  EXPECT_EQ(p->texture_units.size(), 2u);
}

// In `fs` the derivatives are stored in `dd` before the discard, but `dd` is first used after it.
// An emitter that moved the expression to its point of use would evaluate dFdx after the discard,
// where GLSL leaves derivatives undefined.
TEST(WgslCoverage, DerivativesBeforeADiscardStayBeforeIt) {
  auto m = Module::compile(SINK, "sink.wgsl");
  ASSERT_TRUE(m.has_value()) << m.error();
  auto p = gpu::wgsl::emit_program(*m, {"fs"});
  ASSERT_TRUE(p.has_value()) << p.error();
  const std::string& g = p->stages[0].glsl;
  // The opening parenthesis keeps this from matching dFdxFine or dFdxCoarse, so the position found
  // is that of the plain dpdx call.
  auto d = g.find("dFdx(");
  auto k = g.find("discard;");
  // Both strings must be found before the positions are compared: npos is the largest value, so a
  // missing discard would satisfy the comparison.
  ASSERT_NE(d, std::string::npos);
  ASSERT_NE(k, std::string::npos);
  EXPECT_LT(d, k);
}

TEST(WgslCoverage, InvariantPositionIsDeclared) {
  auto m = Module::compile(SINK, "sink.wgsl");
  ASSERT_TRUE(m.has_value()) << m.error();
  auto p = gpu::wgsl::emit_program(*m, {"vs"});
  ASSERT_TRUE(p.has_value()) << p.error();
  // `pos` carries @invariant in `VOut`. The qualifier makes shaders that compute the position by
  // the same expressions get identical results, which passes that compare depth for equality need;
  // without it the shader would still compile, so only the text can show the loss.
  EXPECT_NE(p->stages[0].glsl.find("invariant gl_Position;"), std::string::npos);
}

}  // namespace
