// Shaders written as game code is written (inferred constructor types,
// abstract literals, lets without types, structs, arrays, loops, textures,
// uniforms, storage buffers, overrides, pointer parameters): every entry
// point compiles and links on the driver, and each vertex/fragment pair
// links as one program.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "kelv-gpu/wgsl/wgsl.hpp"
#include "support/gl_headless.hpp"
#include "support/wgsl_gl_check.hpp"

namespace {

// One row of the table below. The rows are filled by position, so the order of these fields must
// match the order in the table. The struct holds bare pointers and owns nothing; the rows point at
// string literals, which live as long as the program.
struct Shader {
  // Serves as the trace text around a row's failures and as the source name handed to the
  // compiler, so it should be unique enough to find the row again.
  const char* label;
  // Null marks a text without a pair to link. The test looks at this field alone to decide, so
  // vertex and fragment have to be both set or both null: a row with just a vertex name would pass
  // a null fragment name on to emit_program.
  const char* vertex;  // entry points linked together, when both are given
  // Must name a @fragment function of the same text whose inputs agree with what the vertex
  // function returns. In lit_mesh both sides use the struct VsOut, so locations 0 to 3 cannot
  // drift apart.
  const char* fragment;
  const char* text;
};

// Edits to a text must keep its indices in step. In blur_overrides, SIZE + 4 = 12 gives tile a
// border of 2 on each side: lid runs from 0 to 7, and lid + 2 plus an offset of -2 to 2 covers 0
// to 11. In pointer_params, next() has a side effect inside an index, so each pointer must be
// formed once: the calls yield 1, 2 and 3, and outp[0] is 3. Evaluating the index again at each
// use of q would raise n further. On a zeroed pool, outp[1] is 1 * 100 + 2 = 102, as age_twice
// counts two hits.
const Shader SHADERS[] = {
    {"lit_mesh.wgsl", "vs_main", "fs_main",
     R"wgsl(// a typical lit mesh shader
struct Globals {
  view_proj: mat4x4f,
  eye: vec3f,
  time: f32,
  sun_dir: vec3f,
  fog_density: f32,
  fog_color: vec4f,
  screen: vec2f,
}
struct Object { model: mat4x4f, tint: vec4f, }
@group(0) @binding(0) var<uniform> g: Globals;
@group(1) @binding(0) var<uniform> obj: Object;
@group(2) @binding(0) var albedo: texture_2d<f32>;
@group(2) @binding(1) var samp: sampler;
@group(2) @binding(2) var shadow_map: texture_depth_2d;
@group(2) @binding(3) var shadow_samp: sampler_comparison;

override SHADOW_BIAS = 0.002;
override USE_FOG = true;
const PCF = array(vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));

struct VsIn {
  @location(0) pos: vec3f,
  @location(1) normal: vec3f,
  @location(2) uv: vec2f,
  @location(3) color: vec4f,
}
struct VsOut {
  @builtin(position) clip: vec4f,
  @location(0) world: vec3f,
  @location(1) normal: vec3f,
  @location(2) uv: vec2f,
  @location(3) color: vec4f,
}

@vertex
fn vs_main(in: VsIn) -> VsOut {
  var out: VsOut;
  let world = obj.model * vec4(in.pos, 1.0);
  out.clip = g.view_proj * world;
  out.world = world.xyz;
  out.normal = normalize((obj.model * vec4(in.normal, 0.0)).xyz);
  out.uv = in.uv;
  out.color = in.color * obj.tint;
  return out;
}

fn shadow(p: vec3f) -> f32 {
  let dims = vec2f(textureDimensions(shadow_map));
  var sum = 0.0;
  for (var k = 0; k < 4; k++) {
    let o = PCF[k] / dims;
    sum += textureSampleCompareLevel(shadow_map, shadow_samp, p.xy + o, p.z - SHADOW_BIAS);
  }
  return sum / 4.0;
}

fn apply_fog(c: vec3f, dist: f32) -> vec3f {
  let f = exp(-dist * g.fog_density);
  return mix(g.fog_color.rgb, c, clamp(f, 0.0, 1.0));
}

@fragment
fn fs_main(in: VsOut, @builtin(front_facing) front: bool) -> @location(0) vec4f {
  let n = select(-in.normal, in.normal, front);
  let base = textureSample(albedo, samp, in.uv) * in.color;
  let ndl = max(dot(n, -g.sun_dir), 0);
  let s = shadow(vec3(in.uv, in.clip.z));
  var lit = base.rgb * (0.2 + 0.8 * ndl * s);
  let v = normalize(g.eye - in.world);
  let h = normalize(v - g.sun_dir);
  lit += vec3(pow(max(dot(n, h), 0.0), 32.0)) * s;
  if USE_FOG {
    lit = apply_fog(lit, distance(g.eye, in.world));
  }
  return vec4(lit, base.a);
}
)wgsl"},
    {"particles.wgsl", nullptr, nullptr,
     R"wgsl(// particles: compute update with storage buffers, atomics, workgroup memory
struct Particle { pos: vec3f, life: f32, vel: vec3f, seed: u32, }
struct Params { dt: f32, gravity: f32, count: u32, frame: u32, emitter: vec4f, }
@group(0) @binding(0) var<uniform> params: Params;
@group(0) @binding(1) var<storage, read_write> particles: array<Particle>;
@group(0) @binding(2) var<storage, read_write> alive: atomic<u32>;
@group(0) @binding(3) var<storage, read_write> hist: array<atomic<u32>, 16>;
override WG = 64u;
var<workgroup> local_count: atomic<u32>;
var<workgroup> scratch: array<vec4f, WG>;

fn hash(x: u32) -> u32 {
  var h = x * 747796405u + 2891336453u;
  h = ((h >> ((h >> 28u) + 4u)) ^ h) * 277803737u;
  return (h >> 22u) ^ h;
}
fn rand01(s: ptr<function, u32>) -> f32 {
  *s = hash(*s);
  return f32(*s) / 4294967295.0;
}

@compute @workgroup_size(WG)
fn update(@builtin(global_invocation_id) gid: vec3u, @builtin(local_invocation_index) li: u32) {
  let i = gid.x;
  if i >= min(params.count, arrayLength(&particles)) { return; }
  var p = particles[i];
  var seed = p.seed ^ params.frame;
  p.life -= params.dt;
  if p.life <= 0 {
    p.pos = params.emitter.xyz + vec3(rand01(&seed), rand01(&seed), rand01(&seed)) - 0.5;
    p.vel = vec3(rand01(&seed) - 0.5, 2 + rand01(&seed), rand01(&seed) - 0.5) * params.emitter.w;
    p.life = 1 + 2 * rand01(&seed);
  } else {
    p.vel += vec3(0, -params.gravity, 0) * params.dt;
    p.pos += p.vel * params.dt;
    atomicAdd(&local_count, 1u);
  }
  p.seed = seed;
  particles[i] = p;
  scratch[li] = vec4(p.pos, p.life);
  let bucket = u32(clamp(p.life * 4, 0, 15));
  atomicAdd(&hist[bucket], 1);
  workgroupBarrier();
  if li == 0 {
    var mx = vec4(-1e30);
    for (var k = 0u; k < WG; k++) { mx = max(mx, scratch[k]); }
    atomicAdd(&alive, atomicLoad(&local_count));
  }
}
)wgsl"},
    {"post.wgsl", "vs", "fs",
     R"wgsl(// post-processing: fullscreen triangle, blur, tonemap
struct Post { exposure: f32, bloom: f32, texel: vec2f, weights: array<vec4f, 3>, mode: u32, }
@group(0) @binding(0) var<uniform> post: Post;
@group(0) @binding(1) var hdr: texture_2d<f32>;
@group(0) @binding(2) var bloom_tex: texture_2d<f32>;
@group(0) @binding(3) var lin: sampler;
@group(0) @binding(4) var lut: texture_3d<f32>;
@group(0) @binding(5) var env: texture_cube<f32>;
@group(0) @binding(6) var layers: texture_2d_array<f32>;

struct V { @builtin(position) pos: vec4f, @location(0) uv: vec2f, }

@vertex
fn vs(@builtin(vertex_index) vi: u32) -> V {
  let corners = array(vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
  let p = corners[vi];
  var o: V;
  o.pos = vec4(p, 0, 1);
  o.uv = p * vec2(0.5, -0.5) + 0.5;
  return o;
}

const OFFSETS = array(0.0, 1.3846153846, 3.2307692308);
const WEIGHTS = array(0.2270270270, 0.3162162162, 0.0702702703);

fn blur(uv: vec2f, dir: vec2f) -> vec3f {
  var c = textureSample(bloom_tex, lin, uv).rgb * WEIGHTS[0];
  for (var k = 1; k < 3; k++) {
    let o = dir * OFFSETS[k] * post.texel;
    c += textureSample(bloom_tex, lin, uv + o).rgb * WEIGHTS[k];
    c += textureSample(bloom_tex, lin, uv - o).rgb * WEIGHTS[k];
  }
  return c;
}

fn aces(x: vec3f) -> vec3f {
  let a = 2.51; let b = 0.03; let c = 2.43; let d = 0.59; let e = 0.14;
  return saturate((x * (a * x + b)) / (x * (c * x + d) + e));
}

fn luma(c: vec3f) -> f32 { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

@fragment
fn fs(in: V) -> @location(0) vec4f {
  var c = textureSample(hdr, lin, in.uv).rgb;
  c += blur(in.uv, vec2(1, 0)) * post.bloom;
  c *= exp2(post.exposure);
  switch post.mode {
    case 0u: { c = aces(c); }
    case 1u, 2u: { c = c / (1 + c); }
    default: { c = vec3(luma(c)); }
  }
  var w = vec3(0.0);
  for (var k = 0u; k < 3u; k++) { w += post.weights[k].xyz; }
  let graded = textureSampleLevel(lut, lin, c * (15.0 / 16.0) + 0.5 / 16.0, 0).rgb;
  let refl = textureSample(env, lin, normalize(vec3(in.uv * 2 - 1, 1))).rgb;
  let l = textureSample(layers, lin, in.uv, 1u).rgb;
  let i = vec2i(in.pos.xy);
  let raw = textureLoad(hdr, i, 0);
  let grain = fract(sin(dot(in.pos.xy, vec2(12.9898, 78.233))) * 43758.5453);
  return vec4(mix(c, graded, 0.5) + refl * 0.01 + l * 0.01 + w * 0.0 + (grain - 0.5) / 255, raw.a);
}
)wgsl"},
    {"lights_instancing.wgsl", "vs", "fs",
     R"wgsl(struct Light { pos: vec3f, range: f32, color: vec3f, kind: u32, }
const LIGHTS = array(Light(vec3(0, 10, 0), 50, vec3(1), 0u), Light(vec3(5.0, 1, 2), 10.0, vec3(1, 0.5, 0.2), 1));
const IDENT = mat2x2(1, 0, 0, 1);
const K = 3;
var<private> accum = vec3(0.0);
var<private> table = array(1, 2, 3, 4);
struct Inst { @location(4) offset: vec4f, @location(5) @interpolate(flat) id: u32, }
struct VO {
  @builtin(position) pos: vec4f,
  @location(0) @interpolate(flat) id: u32,
  @location(1) uv: vec2f,
  @location(2) @interpolate(linear) lin: f32,
  @location(3) @interpolate(perspective, centroid) cen: vec3f,
}
@group(0) @binding(0) var<storage, read> lights: array<Light>;
@group(0) @binding(1) var atlas: texture_2d<f32>;
@group(0) @binding(2) var s: sampler;
@group(0) @binding(3) var ids: texture_2d<u32>;
@group(0) @binding(4) var heights: texture_2d<f32>;

@vertex fn vs(@builtin(vertex_index) v: u32, @builtin(instance_index) inst_i: u32, inst: Inst) -> VO {
  var o: VO;
  let l = LIGHTS[inst_i % 2];
  let q = IDENT * vec2(f32(v & 1), f32(v >> 1));
  o.pos = vec4(q * inst.offset.w + inst.offset.xy, 0.5, 1) + vec4(l.pos * 0, 0);
  o.id = inst.id + u32(table[v % 4]) + u32(K);
  o.uv = q;
  o.lin = f32(v);
  o.cen = l.color;
  return o;
}
struct FO { @location(0) color: vec4f, @location(1) extra: vec4u, @builtin(frag_depth) depth: f32, }
fn shade(p: vec3f, n: vec3f) -> vec3f {
  var c = vec3(0.0);
  for (var i = 0u; i < arrayLength(&lights); i++) {
    let L = lights[i];
    let d = L.pos - p;
    let att = saturate(1 - length(d) / L.range);
    if L.kind == 1 { continue; }
    c += L.color * att * max(dot(n, normalize(d)), 0);
  }
  return c;
}
@fragment fn fs(in: VO, @builtin(sample_index) si: u32) -> FO {
  var o: FO;
  let texel = vec2i(in.uv * vec2f(textureDimensions(atlas)));
  let g = textureGather(0, heights, s, in.uv);
  let grad = textureSampleGrad(atlas, s, in.uv, dpdx(in.uv), dpdy(in.uv));
  let lv = f32(textureNumLevels(atlas));
  let id = textureLoad(ids, texel, 0).r;
  accum += shade(in.cen, vec3(0, 1, 0));
  o.color = vec4(accum, 1) * grad + g * 0.01 + lv * 0.001 + f32(si);
  o.extra = vec4(id, in.id, si, 0);
  o.depth = in.pos.z * 0.5 + in.lin * 0;
  if o.color.a < 0.01 { discard; }
  return o;
}
)wgsl"},
    {"blur_overrides.wgsl", nullptr, nullptr,
     R"wgsl(override SIZE = 8u;
override RADIUS: i32 = 2;
@id(7) override STRENGTH = 0.5;
override ENABLED = true;
@group(0) @binding(0) var src_tex: texture_2d<f32>;
@group(0) @binding(1) var dst: texture_storage_2d<rgba8unorm, write>;
var<workgroup> tile: array<array<vec4f, SIZE + 4>, SIZE + 4>;
@compute @workgroup_size(SIZE, SIZE, 1)
fn blur(@builtin(global_invocation_id) gid: vec3u, @builtin(local_invocation_id) lid: vec3u) {
  let dims = vec2i(textureDimensions(src_tex));
  let p = clamp(vec2i(gid.xy), vec2(0), dims - 1);
  tile[lid.y + 2][lid.x + 2] = textureLoad(src_tex, p, 0);
  workgroupBarrier();
  var sum = vec4(0.0);
  var wsum = 0.0;
  for (var dy = -RADIUS; dy <= RADIUS; dy++) {
    for (var dx = -RADIUS; dx <= RADIUS; dx++) {
      let w = exp(-f32(dx * dx + dy * dy) * STRENGTH);
      let q = vec2i(lid.xy) + 2 + vec2(dx, dy);
      sum += tile[clamp(q.y, 0, i32(SIZE) + 3)][clamp(q.x, 0, i32(SIZE) + 3)] * w;
      wsum += w;
    }
  }
  let half_size = SIZE / 2;
  let out = select(tile[lid.y + 2][lid.x + 2], sum / wsum, ENABLED && lid.x >= half_size - half_size);
  if all(vec2i(gid.xy) < dims) {
    textureStore(dst, gid.xy, out);
  }
}
)wgsl"},
    {"texture_calls.wgsl", nullptr, nullptr,
     R"wgsl(@group(0) @binding(0) var t: texture_2d<f32>;
@group(0) @binding(1) var s: sampler;
@group(0) @binding(2) var d: texture_depth_2d;
@group(0) @binding(3) var sc: sampler_comparison;
@group(0) @binding(4) var ta: texture_2d_array<f32>;
@group(0) @binding(5) var st: texture_storage_2d<rgba16float, write>;
@group(0) @binding(6) var tu: texture_2d<u32>;
@group(0) @binding(7) var tc: texture_cube<f32>;
@fragment fn fs(@location(0) uv: vec2f) -> @location(0) vec4f {
  var c = textureSample(t, s, uv, vec2(1, 0));
  c += textureLoad(t, vec2(1, 2), 0);
  c += textureSampleLevel(t, s, uv, 0);
  c += textureSampleLevel(t, s, uv, 1, vec2(-1, 1));
  c += textureSampleBias(t, s, uv, 0.5, vec2(2));
  c += vec4(textureSampleCompare(d, sc, uv, 0.5));
  c += vec4(textureSampleCompareLevel(d, sc, uv, 0.5, vec2(1)));
  c += textureSample(ta, s, uv, 2);
  c += textureSampleLevel(ta, s, uv, 1u, 0.0);
  c += textureGather(1, t, s, uv, vec2(1, 1));
  c += textureGatherCompare(d, sc, uv, 0.5);
  c += vec4f(textureLoad(tu, vec2u(uv * 4), 0));
  c += vec4(textureLoad(d, vec2(0), 0));
  c += textureSampleGrad(t, s, uv, vec2(0.01), vec2(0.0, 0.01), vec2(1));
  c += textureSampleLevel(tc, s, vec3(uv, 1), 2);
  c += vec4(f32(textureDimensions(t, 1).x), f32(textureNumLayers(ta)), 0, 0);
  c += textureSampleBaseClampToEdge(t, s, uv);
  return c;
}
@compute @workgroup_size(1) fn cs() {
  textureStore(st, vec2(0, 1), vec4(1));
  textureStore(st, vec2u(2, 1), vec4(0.5, 0, 0, 1));
}
)wgsl"},
    {"matrices.wgsl", nullptr, nullptr,
     R"wgsl(struct U { model: mat4x4f, }
@group(0) @binding(0) var<uniform> u: U;
@group(0) @binding(1) var<storage, read_write> outp: array<f32>;
fn f(v: vec2f) -> vec2f { return v * 2; }
fn g() -> vec3f { return vec3(1); }
fn h(x: f32) -> f32 { if x > 0 { return 1; } return -x; }
@compute @workgroup_size(1) fn main() {
  let m4 = u.model;
  let n = mat3x3(m4[0].xyz, m4[1].xyz, m4[2].xyz);
  let nt = transpose(mat3x3(m4[0].xyz, m4[1].xyz, m4[2].xyz));
  let p = m4 * vec4(g(), 1);
  let q = f(vec2(p.x, n[1].y));
  var r = vec4(0.0);
  r = vec4(q, nt[2].zx);
  r.y = 3;
  r += vec4(1);
  r *= 2;
  outp[0] = r.x + r.y + h(r.z) + dot(vec2(q.x, r.w), vec2(1, 2));
  outp[1] = determinant(mat2x2(q, r.zw));
}
)wgsl"},
    {"pointer_params.wgsl", nullptr, nullptr,
     R"wgsl(struct Particle { pos: vec3f, life: f32, vel: vec3f, hits: u32, }
struct Pool { count: atomic<u32>, items: array<Particle>, }
@group(0) @binding(0) var<storage, read_write> pool: Pool;
@group(0) @binding(1) var<storage, read_write> outp: array<u32>;
@group(0) @binding(2) var<storage, read_write> counters: array<atomic<u32>, 4>;
var<workgroup> tile: array<array<f32, 8>, 8>;
var<private> n: u32;
fn next() -> u32 { n += 1u; return n; }
fn age(p: ptr<storage, Particle, read_write>, dt: f32) {
  (*p).life -= dt;
  p.pos += p.vel * dt;
  p.hits++;
}
fn bump(c: ptr<storage, atomic<u32>, read_write>) -> u32 { return atomicAdd(c, 1u); }
fn age_twice(p: ptr<storage, Particle, read_write>) { age(p, 0.5); age(p, 0.25); }
fn row_sum(r: ptr<workgroup, array<f32, 8>>) -> f32 {
  var s = 0.0;
  for (var i = 0; i < 8; i++) { s += (*r)[i]; }
  return s;
}
fn put(w: ptr<workgroup, f32>, v: f32) { *w = v; }
@compute @workgroup_size(8) fn main(@builtin(local_invocation_index) li: u32) {
  put(&tile[li][li % 8u], f32(li));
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
  outp[5] = u32(row_sum(&tile[3]));
}
)wgsl"},
    {"syntax.wgsl", nullptr, nullptr,
     R"wgsl(alias Row = array<f32, 4,>;
alias Mat = mat4x4<f32>;
struct Blob { rows: array<Row, 2>, m: Mat, id: u32, }
@group(0) @binding(0) var<storage, read> inp: array<u32,>;
@group(0) @binding(1) var<storage, read_write> outp: array<u32>;
fn make(x: f32,) -> Blob {
  var b: Blob;
  b.rows[1][2] = x /* inline */ * 2;
  b.m = Mat();
  b.m[3] = vec4(1, 2, 3, 4,);
  b.id = 7u;
  return b;
}
@compute @workgroup_size(1,) fn main() {
  var<function> total = 0u;
  let b = make(bitcast<f32>(inp[0]),);
  {
    let total2 = 5u;
    total += total2;
    { let total2 = 6u; total += total2; }
  }
  switch inp[1] {
    case 1u, 2u, { total += 100u; }
    default { total += 1000u; }
    case 3u: { total += 10u; }
  }
  let bv = !(vec2(true, false) & vec2(true, true));
  total += select(0u, 1u, bv.y);
  outp[0] = total + b.id + u32(b.rows[1][2]) + u32(b.m[3].w);
}
)wgsl"},
};

// Works in two steps for each row. First the whole text goes through the shared check, which
// covers its entry points one by one; then, for rows that name a pair, the text is compiled again
// here and both stages are linked into one program. The second step is needed because two stages
// can each be valid alone and still disagree about the values passed between them. Nothing is
// drawn or dispatched in this function and no computed number is compared, so a pass speaks for
// compiling and linking only.
TEST(WgslShaders, EveryEntryPointCompilesAndPairsLink) {
  // The context is shared with the other suites and is only borrowed here, so the test must not
  // destroy it and should leave no GL objects behind in it.
  auto* gl = kelv_test::GlHeadless::shared();
  // On a machine without a usable driver the test counts as skipped, not failed, and the reason is
  // printed. The check has to come before the loop, which dereferences gl.
  if (!gl) GTEST_SKIP() << "no headless GL: " << kelv_test::GlHeadless::shared_error();
  // Three rows name a pair: lit_mesh, post and lights_instancing. The other rows run through the
  // check alone.
  for (const Shader& s : SHADERS) {
    // The failures below print just an error text. The trace adds the label to each of them and is
    // dropped at the end of the iteration, so a message cannot carry the label of an earlier row.
    SCOPED_TRACE(s.label);
    // Each returned string is one error, and an empty result means the text passed. ADD_FAILURE
    // records it and goes on, so one run can report several errors. For rows without a pair this
    // is the sole check, and they include arrays sized by an override: in particles, WG sets the
    // workgroup size, the length of scratch and the loop bound together, so li stays below the
    // length whatever value WG takes.
    for (auto& e : kelv_test::check_wgsl_on_gl(*gl, s.text, s.label)) ADD_FAILURE() << e;
    // Comes after the check so that rows without a pair still get it. texture_calls does have a
    // fragment function, but its other entry point is a compute shader, so there is no vertex
    // stage to link it with.
    if (!s.vertex) continue;
    // The check above hands back error strings and no module, so the text is compiled a second
    // time to get one for emit_program.
    auto m = gpu::wgsl::Module::compile(s.text, s.label);
    // Must precede the dereference of m below. Unlike ADD_FAILURE, a failed ASSERT leaves the test
    // function, so the rows after this one are not reached.
    ASSERT_TRUE(m.has_value()) << m.error();
    // Both names go into one call so that the stages are emitted as parts of one program. Their
    // order fixes the order of the result: stages[0] is the vertex stage and stages[1] the
    // fragment stage, which the link below relies on. No override values are passed, so the
    // defaults in the text apply, such as 0.002 for SHADOW_BIAS and true for USE_FOG.
    auto p = gpu::wgsl::emit_program(*m, {s.vertex, s.fragment});
    ASSERT_TRUE(p.has_value()) << p.error();
    // The driver matches vertex outputs to fragment inputs at this point. In lights_instancing
    // that covers an integer id passed flat, a vec2f, a float with linear interpolation and a
    // centroid vec3f, at locations 0 to 3.
    auto prog =
        gl->link({{GL_VERTEX_SHADER, p->stages[0].glsl}, {GL_FRAGMENT_SHADER, p->stages[1].glsl}});
    // The driver's message is read only on failure, when prog holds an error and no program.
    ASSERT_TRUE(prog.has_value()) << prog.error();
    // The caller owns the linked program. It was never made current here, so the driver can free
    // it at once; without this call each linked pair would leave a program behind in the shared
    // context.
    glDeleteProgram(*prog);
  }
}

}  // namespace
