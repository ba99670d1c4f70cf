// Ambient occlusion of the remaster look: a cut-down GTAO at half size from
// the scene depth (DEPTH_TEX is replaced by the bound depth texture's type;
// a multisampled buffer is read at sample 0), a separable depth-aware blur
// on (visibility, view depth) texels, and the apply pass whose blend
// multiplies the visibility into the scene.

struct U {
  p: vec4<f32>,
  q: vec4<f32>,
  s: vec4<f32>,
  o: vec4<f32>,
}

@group(0) @binding(0) var<uniform> u: U;
@group(0) @binding(1) var depth: DEPTH_TEX;
@group(0) @binding(2) var src: texture_2d<f32>;
@group(0) @binding(3) var samp: sampler;

// Pi.
const PI: f32 = 3.14159265;
// Horizon slices per pixel.
const SLICES: i32 = 2;
// Horizon search steps per side of a slice.
const STEPS: i32 = 6;

struct FullOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@vertex
fn vs_full(@builtin(vertex_index) i: u32) -> FullOut {
  let t = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
  var o: FullOut;
  o.clip = vec4<f32>(2.0 * t - 1.0, 0.0, 1.0);
  o.uv = vec2<f32>(t.x, 1.0 - t.y);
  return o;
}

fn raw_depth(px: vec2<i32>) -> f32 {
  let size = vec2<i32>(u.s.xy);
  return textureLoad(depth, clamp(px, vec2<i32>(0), size - 1), 0);
}

// A depth value as view depth.
fn view_depth(d: f32) -> f32 {
  let near = u.p.z;
  let far = u.p.w;
  return near * far / (far - d * (far - near));
}

// The view-space position (x right, y up, z away) of a full-size pixel.
fn view_pos(px: vec2<i32>) -> vec3<f32> {
  let z = view_depth(raw_depth(px));
  let ndc = (vec2<f32>(px) + 0.5) / u.s.xy * vec2<f32>(2.0, -2.0) + vec2<f32>(-1.0, 1.0);
  return vec3<f32>((ndc.x - u.o.x) * z / u.p.x, (ndc.y - u.o.y) * z / u.p.y, z);
}

fn ign(q: vec2<f32>) -> f32 {
  return fract(52.9829189 * fract(dot(q, vec2<f32>(0.06711056, 0.00583715))));
}

@fragment
fn fs_gtao(in: FullOut) -> @location(0) vec4<f32> {
  let h = vec2<i32>(floor(in.clip.xy));
  let px = 2 * h;
  let far = u.p.w;
  if (raw_depth(px) >= 1.0) {
    return vec4<f32>(1.0, far, 0.0, 0.0);
  }
  let c = view_pos(px);

  // The normal from the nearer neighbour on each axis.
  let r = view_pos(px + vec2<i32>(1, 0));
  let l = view_pos(px - vec2<i32>(1, 0));
  let b = view_pos(px + vec2<i32>(0, 1));
  let t = view_pos(px - vec2<i32>(0, 1));
  var dx = c - l;
  if (abs(r.z - c.z) < abs(l.z - c.z)) {
    dx = r - c;
  }
  var dy = c - t;
  if (abs(b.z - c.z) < abs(t.z - c.z)) {
    dy = b - c;
  }
  var n = normalize(cross(dx, dy));
  if (dot(n, c) > 0.0) {
    n = -n;
  }

  let radius = u.q.x;
  let radius_px = min(radius * u.p.y * u.s.y * 0.5 / c.z, 96.0);
  if (radius_px < 2.0) {
    return vec4<f32>(1.0, c.z, 0.0, 0.0);
  }
  let noise1 = ign(vec2<f32>(h));
  let noise2 = ign(vec2<f32>(h) + vec2<f32>(5.588238));
  let range = 0.615 * radius;
  let view = normalize(-c);

  var sum = 0.0;
  for (var slice = 0; slice < SLICES; slice++) {
    let a = (f32(slice) + noise1) / f32(SLICES) * PI;
    let dir = vec3<f32>(cos(a), sin(a), 0.0);
    let dir_px = vec2<f32>(cos(a), -sin(a));
    let axis = normalize(cross(dir, view));
    let pn = n - axis * dot(n, axis);
    let proj_len = length(pn);
    let ortho = dir - dot(dir, view) * view;
    let cn = clamp(dot(pn, view) / max(proj_len, 1e-5), 0.0, 1.0);
    let n_angle = sign(dot(ortho, pn)) * acos(cn);
    let start0 = cos(n_angle + PI / 2.0);
    let start1 = cos(n_angle - PI / 2.0);
    var hc0 = start0;
    var hc1 = start1;
    for (var k = 0; k < STEPS; k++) {
      let s0 = (f32(k) + noise2) / f32(STEPS);
      let s = s0 * s0;
      let off = vec2<i32>(round(dir_px * (s * radius_px + 1.5)));
      let d0 = view_pos(px + off) - c;
      let l0 = length(d0);
      let w0 = clamp(l0 * (-1.0 / range) + (radius - range) / range + 1.0, 0.0, 1.0);
      hc0 = max(hc0, mix(start0, dot(d0, view) / max(l0, 1e-6), w0));
      let d1 = view_pos(px - off) - c;
      let l1 = length(d1);
      let w1 = clamp(l1 * (-1.0 / range) + (radius - range) / range + 1.0, 0.0, 1.0);
      hc1 = max(hc1, mix(start1, dot(d1, view) / max(l1, 1e-6), w1));
    }
    let h0 = n_angle + max(-acos(clamp(hc1, -1.0, 1.0)) - n_angle, -PI / 2.0);
    let h1 = n_angle + min(acos(clamp(hc0, -1.0, 1.0)) - n_angle, PI / 2.0);
    let sn = sin(n_angle);
    let arc0 = (cn + 2.0 * h0 * sn - cos(2.0 * h0 - n_angle)) / 4.0;
    let arc1 = (cn + 2.0 * h1 * sn - cos(2.0 * h1 - n_angle)) / 4.0;
    sum += proj_len * (arc0 + arc1);
  }
  let vis = clamp(sum / f32(SLICES), 0.0, 1.0);
  let fade = 1.0 - smoothstep(u.q.y, u.q.z, c.z);
  return vec4<f32>(mix(1.0, vis, fade), c.z, 0.0, 0.0);
}

fn blur(pos: vec2<f32>, dir: vec2<i32>) -> vec4<f32> {
  let size = vec2<i32>(textureDimensions(src));
  let p = vec2<i32>(floor(pos));
  let c = textureLoad(src, clamp(p, vec2<i32>(0), size - 1), 0).xy;
  var sum = c.x;
  var wsum = 1.0;
  for (var k = 1; k <= 4; k++) {
    for (var side = -1; side <= 1; side += 2) {
      let t = textureLoad(src, clamp(p + dir * (k * side), vec2<i32>(0), size - 1), 0).xy;
      let w = max(0.0, 1.0 - abs(t.y - c.y) / (0.04 * c.y + 0.05)) * (1.0 - f32(k) / 5.0);
      sum += t.x * w;
      wsum += w;
    }
  }
  return vec4<f32>(sum / wsum, c.y, 0.0, 0.0);
}

@fragment
fn fs_blur_h(in: FullOut) -> @location(0) vec4<f32> {
  return blur(in.clip.xy, vec2<i32>(1, 0));
}

@fragment
fn fs_blur_v(in: FullOut) -> @location(0) vec4<f32> {
  return blur(in.clip.xy, vec2<i32>(0, 1));
}

@fragment
fn fs_apply(in: FullOut) -> @location(0) vec4<f32> {
  let ao = textureSampleLevel(src, samp, in.clip.xy / u.s.xy, 0.0).x;
  let k = 1.0 - u.q.w * (1.0 - ao);
  if (u.s.z > 0.5) {
    return vec4<f32>(k, k, k, 1.0);
  }
  let g = pow(max(k, 0.0), 1.0 / 2.2);
  return vec4<f32>(g, g, g, 1.0);
}
