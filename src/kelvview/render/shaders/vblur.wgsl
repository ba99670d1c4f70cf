// The velocity motion blur of the remaster look. "car velocity" draws the
// moving objects' screen motion into a velocity target; "velocity motion"
// turns the main depth (camera motion) and that target into one motion
// texel per pixel (blur vector in pixels, linear depth, car shadow factor or
// -1 on a car), which the TAA reads too; "velocity blur" is a
// reconstruction filter (depth- and velocity-weighted taps along the
// pixel's own motion); "late sparks" adds the spark streaks after the blur,
// testing the scene depth itself.

@group(0) @binding(0) var scene: texture_2d<f32>;
@group(0) @binding(1) var samp: sampler;
@group(0) @binding(2) var depth: DEPTH_TEX;
@group(0) @binding(3) var vel: texture_2d<f32>;

struct BlurU {
  inv_view_proj: mat4x4<f32>,
  // The previous frame's world to clip, the TAA jitter taken out.
  prev_view_proj: mat4x4<f32>,
  // x shutter (frames), y longest blur (px), z near, w far.
  p: vec4<f32>,
  // x frame number, y samples of `depth`, z car shadow strength (0 none),
  // w the target's exponent (2.2 linear, else 1).
  q: vec4<f32>,
  view_proj: mat4x4<f32>,
}
@group(0) @binding(4) var<uniform> u: BlurU;

struct ShadowU {
  vp: mat4x4<f32>,
  p: vec4<f32>,
}
@group(0) @binding(5) var<uniform> sh_u: ShadowU;
@group(0) @binding(6) var sh_map: texture_depth_2d;
@group(0) @binding(7) var sh_samp: sampler_comparison;
@group(0) @binding(8) var motion_tex: texture_2d<f32>;

struct CarVel {
  cur: mat4x4<f32>,
  prev: mat4x4<f32>,
}
@group(1) @binding(0) var<uniform> cars: array<CarVel, MAX_CARS>;

// Taps per pixel besides the centre.
const TAPS: i32 = 24;
// Depth range, as a share of the centre's depth, over which a tap turns from in front to behind.
const SOFT_Z: f32 = 0.04;
// Disk taps of the car shadow in overhead mode.
const OVERHEAD_TAPS: i32 = 16;

// ---- the velocity pass ----

struct VelOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) cur: vec4<f32>,
  @location(1) prev: vec4<f32>,
}

@vertex
fn vs_vel(@builtin(instance_index) ii: u32, @location(0) pos: vec3<f32>) -> VelOut {
  let c = cars[min(ii, u32(MAX_CARS) - 1u)];
  var o: VelOut;
  o.cur = c.cur * vec4<f32>(pos, 1.0);
  o.prev = c.prev * vec4<f32>(pos, 1.0);
  o.clip = o.cur;
  return o;
}

// Screen motion in uv since the last frame; none for a point that was behind the eye.
fn uv_motion(ndc: vec2<f32>, prev: vec4<f32>) -> vec2<f32> {
  if (prev.w < 0.2) {
    return vec2<f32>(0.0);
  }
  return (ndc - prev.xy / prev.w) * vec2<f32>(0.5, -0.5);
}

@fragment
fn fs_vel(in: VelOut) -> @location(0) vec4<f32> {
  return vec4<f32>(uv_motion(in.cur.xy / in.cur.w, in.prev), in.cur.w, 1.0);
}

// ---- full-screen passes ----

struct BlurOut {
  @builtin(position) clip: vec4<f32>,
}

@vertex
fn vs_blur(@builtin(vertex_index) i: u32) -> BlurOut {
  let t = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
  var o: BlurOut;
  o.clip = vec4<f32>(2.0 * t - 1.0, 0.0, 1.0);
  return o;
}

fn lin(d: f32) -> f32 {
  return u.p.z * u.p.w / (u.p.w - d * (u.p.w - u.p.z));
}

// The car shadow factor at world point p (1 lit), as the scene shaders'
// lookup: nine bilinear comparison taps (four gathers), or the overhead disk.
fn car_shadow(p: vec3<f32>) -> f32 {
  if (u.q.z <= 0.0) {
    return 1.0;
  }
  let lp = sh_u.vp * vec4<f32>(p, 1.0);
  let uv = vec2<f32>(lp.x * 0.5 + 0.5, 0.5 - lp.y * 0.5);
  if (any(uv < vec2<f32>(0.0)) || any(uv > vec2<f32>(1.0)) || !(lp.z >= 0.0 && lp.z <= 1.0)) {
    return 1.0;
  }
  let z = lp.z - sh_u.p.z;
  var sum = 0.0;
  if (sh_u.p.w <= 0.0) {
    let ms = vec2<f32>(textureDimensions(sh_map));
    let t = uv * ms - 0.5;
    let i0 = floor(t);
    let f = t - i0;
    var wx = array<f32, 4>(1.0 - f.x, 1.0, 1.0, f.x);
    var wy = array<f32, 4>(1.0 - f.y, 1.0, 1.0, f.y);
    for (var b = 0; b < 4; b += 2) {
      for (var a = 0; a < 4; a += 2) {
        let g = textureGatherCompare(sh_map, sh_samp, (i0 + vec2<f32>(f32(a), f32(b))) / ms, z);
        sum += g.w * wx[a] * wy[b] + g.z * wx[a + 1] * wy[b] + g.x * wx[a] * wy[b + 1] +
               g.y * wx[a + 1] * wy[b + 1];
      }
    }
  } else {
    let h = fract(sin(dot(floor(p.xz * 256.0), vec2<f32>(12.9898, 78.233))) * 43758.5453);
    for (var k = 0; k < OVERHEAD_TAPS; k++) {
      let a = 2.39996323 * f32(k) + 6.2831853 * h;
      let r = sqrt((f32(k) + 0.5) / f32(OVERHEAD_TAPS)) * sh_u.p.w;
      sum += textureSampleCompareLevel(sh_map, sh_samp, uv + vec2<f32>(cos(a), sin(a)) * r, z);
    }
    sum *= 9.0 / f32(OVERHEAD_TAPS);
  }
  let e = min(min(uv.x, 1.0 - uv.x), min(uv.y, 1.0 - uv.y));
  let vis = mix(1.0, sum / 9.0, smoothstep(0.0, 0.06, e));
  return pow(1.0 - (1.0 - vis) * u.q.z, u.q.w);
}

@fragment
fn fs_motion(in: BlurOut) -> @location(0) vec4<f32> {
  let pi = vec2<i32>(in.clip.xy);
  let size = vec2<f32>(textureDimensions(depth));
  let d0 = textureLoad(depth, pi, 0);
  let z = lin(d0);
  let n = i32(max(u.q.y, 1.0));
  var same = 1.0;
  for (var s = 1; s < n; s++) {
    if (abs(lin(textureLoad(depth, pi, s)) - z) <= 0.01 * z + 0.05) {
      same += 1.0;
    }
  }
  let mixed = n > 1 && same < f32(n) - 0.5;

  // On a car: its own texel, or on an outline the nearest car texel around.
  let vmax = vec2<i32>(textureDimensions(vel)) - 1;
  var car = textureLoad(vel, clamp(pi, vec2<i32>(0), vmax), 0);
  var on_car = car.w > 0.5 && car.z <= 1.01 * z + 0.05;
  if (!on_car) {
    var best = 1e30;
    for (var dy = -1; dy <= 1; dy++) {
      for (var dx = -1; dx <= 1; dx++) {
        let t = textureLoad(vel, clamp(pi + vec2<i32>(dx, dy), vec2<i32>(0), vmax), 0);
        let dz = abs(t.z - z);
        let near = dz <= 0.02 * z + 0.1 || (mixed && t.z <= 1.01 * z + 0.05);
        if (t.w > 0.5 && near && dz < best) {
          best = dz;
          car = t;
          on_car = true;
        }
      }
    }
  }

  var m = car.xy;
  var lz = car.z;
  var shade = 1.0;
  if (!on_car) {
    lz = z;
    let uv = (vec2<f32>(pi) + 0.5) / size;
    let ndc = vec4<f32>(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, d0, 1.0);
    let w4 = u.inv_view_proj * ndc;
    let world = w4.xyz / w4.w;
    shade = car_shadow(world);
    if (n > 1) {
      shade = mix(1.0, shade, same / f32(n));
    }
    m = uv_motion(ndc.xy, u.prev_view_proj * vec4<f32>(world, 1.0));
  }
  var v = m * size * u.p.x;
  let lv = length(v);
  if (lv > u.p.y) {
    v *= u.p.y / lv;
  }
  return vec4<f32>(v, lz, select(shade, -1.0, on_car));
}

// The taps' jitter at pixel p of frame `frame`: white noise in 0..1 from an
// integer hash. A gradient noise will not do here: down a column it climbs by
// a fixed 0.31 a pixel, and a blur vector of 128 px (the longest at 1280 px)
// spaces its 24 taps 5.3 px apart, so the taps of a pixel and the next stand
// half a spacing apart, all down the column: every other pixel samples the
// same places, and a thin road mark is reached only near the streak's ends
// (two copies, three with the mark itself, and a gap between).
fn jitter_noise(p: vec2<f32>, frame: f32) -> f32 {
  let q = vec2<u32>(vec2<i32>(floor(p)));
  var h = q.x * 747796405u + q.y * 2891336453u + u32(frame) * 1013904223u;
  h = ((h >> ((h >> 28u) + 4u)) ^ h) * 277803737u;
  h = (h >> 22u) ^ h;
  return f32(h >> 8u) / 16777215.0;
}

fn cone(x: f32, l: f32) -> f32 {
  return clamp(1.0 - x / max(l, 0.001), 0.0, 1.0);
}

fn cylinder(x: f32, l: f32) -> f32 {
  return 1.0 - smoothstep(0.95 * l, 1.05 * l, x);
}

@fragment
fn fs_blur(in: BlurOut) -> @location(0) vec4<f32> {
  let pi = vec2<i32>(in.clip.xy);
  let centre = textureLoad(scene, pi, 0);
  let c = textureLoad(motion_tex, pi, 0);
  let lc = length(c.xy);
  if (lc < 0.5) {
    return centre;
  }
  let c_shade = max(abs(c.w), 1e-4);
  let c_car = c.w < 0.0;
  let soft = SOFT_Z * c.z + 0.1;
  let jitter = jitter_noise(in.clip.xy, u.q.x) - 0.5;
  let size = vec2<f32>(textureDimensions(scene));
  var sum = centre.rgb * 4.0 / c_shade;
  var wsum = 4.0;
  for (var k = 0; k < TAPS; k++) {
    let t = mix(-0.5, 0.5, (f32(k) + 0.5 + jitter) / f32(TAPS));
    let tp = vec2<i32>(clamp(in.clip.xy + c.xy * t, vec2<f32>(0.0), size - 1.0));
    let s = textureLoad(motion_tex, tp, 0);
    let dist = abs(t) * lc;
    let ls = length(s.xy);
    var softness = soft;
    if ((s.w < 0.0) != c_car) {
      softness = 0.001;
    }
    let front = clamp(1.0 + (c.z - s.z) / softness, 0.0, 1.0);
    let back = clamp(1.0 + (s.z - c.z) / softness, 0.0, 1.0);
    let w = front * cone(dist, ls) + back * cone(dist, lc) +
            2.0 * cylinder(dist, ls) * cylinder(dist, lc);
    sum += textureLoad(scene, tp, 0).rgb * w / max(abs(s.w), 1e-4);
    wsum += w;
  }
  return vec4<f32>(sum / wsum * c_shade, 1.0);
}

// ---- late sparks ----

struct SparkOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) color: vec4<f32>,
}

@vertex
fn vs_spark(@location(0) pos: vec3<f32>, @location(1) uv: vec2<f32>,
            @location(2) color: vec4<f32>) -> SparkOut {
  var o: SparkOut;
  o.clip = u.view_proj * vec4<f32>(pos, 1.0);
  o.uv = uv;
  o.color = color;
  return o;
}

@fragment
fn fs_spark(in: SparkOut) -> @location(0) vec4<f32> {
  let scene_z = textureLoad(depth, vec2<i32>(in.clip.xy), 0);
  if (in.clip.z > scene_z + 2e-5) {
    discard;
  }
  let across = 2.0 * in.uv.y - 1.0;
  let shape = exp(-6.0 * across * across) * pow(max(in.uv.x, 0.0), 1.5) *
              smoothstep(1.0, 0.9, in.uv.x);
  let rgb = pow(max(in.color.rgb, vec3<f32>(0.0)), vec3<f32>(u.q.w));
  let gain = select(1.0, 4.0, u.q.w > 1.5);
  return vec4<f32>(rgb * shape * in.color.a * gain, 1.0);
}
