// Volumetric fog of the remaster look, in three passes over one uniform
// record:
//   cs_inject     one thread per froxel of the 160 x 90 x 64 grid: the
//                 medium's density and in-scattered light (fog colour, the
//                 sun's glow cut by the fog shadow map, street lamps,
//                 headlight cookies) at a jittered point of the froxel;
//   cs_integrate  one thread per column: the samples blended with the
//                 reprojected history (clamped to the neighbourhood), then
//                 accumulated front to back into (scatter, transmittance);
//   vs_full/fs_apply  a full-screen triangle that reads the volume at each
//                 pixel's depth and blends it over the scene (colour =
//                 source + destination x source alpha).
// Slices are exponential in view depth: slice_z(k) = near (far / near)^(k / 64),
// texel k holding the accumulation up to the far side of slice k. Colours are
// linear light. DEPTH_TEX is replaced by the bound depth texture's type; a
// multisampled depth is read at sample 0.

struct U {
  inv_vp: mat4x4<f32>,
  cam: vec4<f32>,
  fwd: vec4<f32>,
  fog: vec4<f32>,
  sun: vec4<f32>,
  sun_dir: vec4<f32>,
  fog2: vec4<f32>,
  fog3: vec4<f32>,
  fog4: vec4<f32>,
  fog5: vec4<f32>,
  proj: vec4<f32>,
  vol: vec4<f32>,
  scr: vec4<f32>,
  lamp_n: vec4<f32>,
  lamps: array<vec4<f32>, 32>,
  spot_n: vec4<f32>,
  spots: array<vec4<f32>, 128>,
  prev_vp: mat4x4<f32>,
  jit: vec4<f32>,
  shaft_vp: mat4x4<f32>,
  shaft: vec4<f32>,
  clouds: array<vec4<f32>, 64>,
  cloud_n: vec4<f32>,
}

@group(0) @binding(0) var<uniform> u: U;
// The apply pass: the view's depth and the integrated volume.
@group(0) @binding(1) var depth: DEPTH_TEX;
@group(0) @binding(2) var volume: texture_3d<f32>;
@group(0) @binding(3) var vol_samp: sampler;
// The integrate pass: the volume and the history it writes, the samples and
// the history it reads.
@group(0) @binding(4) var volume_out: texture_storage_3d<rgba16float, write>;
@group(0) @binding(6) var samples_in: texture_3d<f32>;
@group(0) @binding(7) var history_in: texture_3d<f32>;
@group(0) @binding(8) var history_out: texture_storage_3d<rgba16float, write>;
// The inject pass: this frame's samples and the sun's depth map.
@group(0) @binding(5) var samples_out: texture_storage_3d<rgba16float, write>;
@group(0) @binding(9) var shaft_map: texture_depth_2d;
@group(0) @binding(10) var shaft_cmp: sampler_comparison;

// Exponent of the colour model: lamp and sun colours are given in gamma space.
const GAMMA: f32 = 2.2;

// The froxel grid: columns in x and y, slices.
fn grid() -> vec3<u32> {
  return vec3<u32>(160u, 90u, 64u);
}

// splice: lib/lin.wgsl

// View depth of slice coordinate k (boundary k, or a point inside a slice).
fn slice_z(k: f32) -> f32 {
  return u.vol.x * pow(u.vol.y / u.vol.x, k / u.vol.z);
}

// The unit world direction through a point of NDC.
fn ray(ndc: vec2<f32>) -> vec3<f32> {
  let a = u.inv_vp * vec4<f32>(ndc, 0.0, 1.0);
  let b = u.inv_vp * vec4<f32>(ndc, 1.0, 1.0);
  return normalize(b.xyz / b.w - a.xyz / a.w);
}

// Ray length per metre of view depth along dir.
fn per_z(dir: vec3<f32>) -> f32 {
  return 1.0 / max(dot(dir, u.fwd.xyz), 0.05);
}

// NDC of column (x, y) at an offset inside it (0..1).
fn column_ndc(xy: vec2<u32>, at: vec2<f32>) -> vec2<f32> {
  let cols = vec2<f32>(grid().xy);
  return (vec2<f32>(xy) + at) / cols * vec2<f32>(2.0, -2.0) + vec2<f32>(-1.0, 1.0);
}

fn hg(c: f32, gg: f32) -> f32 {
  let k = max(1.0 + gg * gg - 2.0 * gg * c, 0.0001);
  return pow(1.0 - gg, 3.0) / pow(k, 1.5);
}

// The fog's colour towards dir: its tint and the sun's glow lobe.
fn fog_colour(dir: vec3<f32>) -> vec3<f32> {
  return u.fog4.rgb + lin(u.sun.rgb) * hg(dot(dir, u.sun_dir.xyz), u.fog3.x) * u.fog2.w;
}

// Sun visibility at p from one comparison tap of the fog shadow map, 1
// outside its depth range and faded to 1 at its edge.
fn shaft_vis(p: vec3<f32>) -> f32 {
  let c = u.shaft_vp * vec4<f32>(p, 1.0);
  let s = c.xyz / c.w;
  if (!(s.z > 0.0 && s.z < 1.0)) {
    return 1.0;
  }
  let uv = vec2<f32>(s.x * 0.5 + 0.5, 0.5 - s.y * 0.5);
  let vis = textureSampleCompareLevel(shaft_map, shaft_cmp, uv, s.z - u.shaft.y);
  let edge = min(min(uv.x, 1.0 - uv.x), min(uv.y, 1.0 - uv.y));
  return mix(1.0, vis, clamp(edge / 0.06, 0.0, 1.0));
}

// The headlight cookie at (x, y) on the beam's unit plane.
fn cookie(x: f32, y: f32) -> f32 {
  let yc = y + 0.05;
  let pool = 1.0 - smoothstep(0.4, 1.0, x * x / 0.36 + yc * yc / 0.0625);
  let hot = exp(-x * x / 0.05 - yc * yc / 0.0015);
  let cut = mix(0.12, 1.0, 1.0 - smoothstep(-0.02, 0.03, y));
  return (0.5 * pool + 0.8 * hot) * cut;
}

fn count(n: f32, most: u32) -> u32 {
  return min(u32(max(n, 0.0) + 0.5), most);
}

fn sq(x: f32) -> f32 {
  return x * x;
}

@compute @workgroup_size(8, 8, 1)
fn cs_inject(@builtin(global_invocation_id) id: vec3<u32>) {
  if (any(id >= grid())) {
    return;
  }
  let dir = ray(column_ndc(id.xy, u.jit.xy));
  let pz = per_z(dir);
  let p = u.cam.xyz + dir * slice_z(f32(id.z) + u.jit.z) * pz;
  let rho = u.fog2.x * exp(clamp(-(p.y - u.fog2.y) * u.fog2.z, -20.0, 4.0));
  var scatter = fog_colour(dir);
  if (u.shaft.x > 0.5) {
    let vis = shaft_vis(p);
    scatter = u.fog4.rgb * (1.0 - u.shaft.z * (1.0 - vis)) + (scatter - u.fog4.rgb) * vis;
  }
  let nl = count(u.lamp_n.x, 16u);
  for (var i = 0u; i < nl; i++) {
    let a = u.lamps[2u * i];
    let d = p - a.xyz;
    let dist = length(d);
    if (dist < a.w && dist > 0.001) {
      let cone = smoothstep(u.lamp_n.z, u.lamp_n.y, -d.y / dist);
      scatter += lin(u.lamps[2u * i + 1u].rgb) * cone * sq(1.0 - dist / a.w) * u.lamp_n.w;
    }
  }
  let ns = count(u.spot_n.x, 32u);
  for (var i = 0u; i < ns; i++) {
    let a = u.spots[4u * i];
    let d = p - a.xyz;
    let dist = length(d);
    if (dist < a.w && dist > 0.001) {
      let l = d / dist;
      let axis = u.spots[4u * i + 2u].xyz;
      let up = u.spots[4u * i + 3u].xyz;
      let z = dot(l, axis);
      if (z > 0.1) {
        let x = dot(l, cross(axis, up)) / z;
        let y = dot(l, up) / z;
        scatter += lin(u.spots[4u * i + 1u].rgb) * cookie(x, y) * sq(1.0 - dist / a.w) *
                   u.spot_n.w;
      }
    }
  }
  textureStore(samples_out, vec3<i32>(id), vec4<f32>(scatter, rho * pz));
}

fn sample_at(p: vec3<i32>) -> vec4<f32> {
  let top = vec3<i32>(grid()) - 1;
  return textureLoad(samples_in, clamp(p, vec3<i32>(0), top), 0);
}

// The history blended into this frame's sample of froxel (x, y, k) whose
// centre is pc, or the sample alone where the previous frame did not see pc.
fn blended(cell: vec3<i32>, cur: vec4<f32>, pc: vec3<f32>) -> vec4<f32> {
  let c = u.prev_vp * vec4<f32>(pc, 1.0);
  if (!(c.w > u.vol.x)) {
    return cur;
  }
  let uv = vec2<f32>(c.x / c.w * 0.5 + 0.5, 0.5 - c.y / c.w * 0.5);
  let pw = log(c.w / u.vol.x) / log(u.vol.y / u.vol.x);
  if (!(uv.x > 0.0 && uv.x < 1.0 && uv.y > 0.0 && uv.y < 1.0 && pw > 0.0 && pw < 1.0)) {
    return cur;
  }
  let h = textureSampleLevel(history_in, vol_samp, vec3<f32>(uv, pw), 0.0);
  var lo = cur;
  var hi = cur;
  for (var i = 0; i < 6; i++) {
    let axis = vec3<i32>(i32(i / 2 == 0), i32(i / 2 == 1), i32(i / 2 == 2));
    let n = sample_at(cell + axis * (2 * (i % 2) - 1));
    lo = min(lo, n);
    hi = max(hi, n);
  }
  return mix(cur, clamp(h, lo, hi), u.jit.w);
}

@compute @workgroup_size(8, 8, 1)
fn cs_integrate(@builtin(global_invocation_id) id: vec3<u32>) {
  if (any(id.xy >= grid().xy)) {
    return;
  }
  let dir = ray(column_ndc(id.xy, vec2<f32>(0.5)));
  let pz = per_z(dir);
  var s = vec3<f32>(0.0);
  var t = 1.0;
  for (var k = 0; k < i32(grid().z); k++) {
    let cell = vec3<i32>(vec2<i32>(id.xy), k);
    var sm = textureLoad(samples_in, cell, 0);
    if (u.jit.w > 0.0) {
      sm = blended(cell, sm, u.cam.xyz + dir * slice_z(f32(k) + 0.5) * pz);
    }
    textureStore(history_out, cell, sm);
    let tr = exp(-sm.a * (slice_z(f32(k + 1)) - slice_z(f32(k))));
    s += t * (1.0 - tr) * sm.rgb;
    t *= tr;
    textureStore(volume_out, cell, vec4<f32>(s, t));
  }
}

// ---- apply ----------------------------------------------------------------------------------

// splice: lib/cloud_depth.wgsl with CLOUDS = u.clouds; CLOUD_COUNT = count(u.cloud_n.x, 16u)

// f with the clouds between the camera and tmax along dir in front of it.
fn with_clouds(f: f32, dir: vec3<f32>, tmax: f32) -> f32 {
  if (u.cloud_n.x < 0.5) {
    return f;
  }
  return 1.0 - (1.0 - f) * exp(-cloud_depth(u.cam.xyz, dir, tmax));
}

// The fog's distance ramp at distance d, with the guard at the far plane.
fn ramp(d: f32) -> f32 {
  let t = clamp((d - u.fog5.x) / max(u.fog5.y - u.fog5.x, 0.001), 0.0, 1.0);
  var r = u.fog5.z * pow(t, u.fog5.w);
  if (t <= 0.0) {
    r = select(0.0, u.fog5.z, u.fog5.w == 0.0);
  }
  let guard = smoothstep(0.9 * u.proj.w, u.proj.w, d);
  return 1.0 - (1.0 - r) * (1.0 - guard);
}

// The sky's fog amount towards dir.
fn sky_amount(dir: vec3<f32>) -> f32 {
  let w = 1.0 - smoothstep(0.0, max(u.fog4.w, 0.001) * 0.5, dir.y);
  let k = u.fog2.z;
  let rho = u.fog2.x * exp(clamp(-(u.cam.y - u.fog2.y) * k, -20.0, 2.0));
  let haze = 1.0 - exp(-min(rho / max(k * max(dir.y, 0.02), 1e-9), 20.0));
  let below = 1.0 - smoothstep(-0.02, 0.0, dir.y);
  return max(1.0 - (1.0 - u.fog5.z * w) * (1.0 - haze), below);
}

@vertex
fn vs_full(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
  let p = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
  return vec4<f32>(2.0 * p - 1.0, 0.0, 1.0);
}

@fragment
fn fs_apply(@builtin(position) pos: vec4<f32>) -> @location(0) vec4<f32> {
  let d = textureLoad(depth, vec2<i32>(pos.xy), 0);
  let uv = pos.xy / u.scr.xy;
  let ndc = vec2<f32>(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0);
  let dir = ray(ndc);
  if (d >= 1.0) {
    let f = with_clouds(sky_amount(dir), dir, 1e7);
    return vec4<f32>(fog_colour(dir) * f, 1.0 - f);
  }
  let near = u.proj.z;
  let far = u.proj.w;
  let z = near * far / (far - d * (far - near));
  let dist = length(vec3<f32>((ndc.x - u.scr.z) * z / u.proj.x, (ndc.y - u.scr.w) * z / u.proj.y, z));
  let w = clamp(log(z / u.vol.x) / log(u.vol.y / u.vol.x), 0.0, 1.0) * u.vol.z;
  let s = textureSampleLevel(volume, vol_samp, vec3<f32>(uv, max(w - 0.5, 0.0) / u.vol.z), 0.0);
  let v = mix(vec4<f32>(0.0, 0.0, 0.0, 1.0), s, clamp(w, 0.0, 1.0));
  let f = with_clouds(ramp(dist), dir, dist);
  return vec4<f32>(v.rgb * (1.0 - f) + fog_colour(dir) * f, v.a * (1.0 - f));
}
