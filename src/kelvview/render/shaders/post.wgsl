// The remaster look's last scene pass: exposure, bloom and a tonemapper on
// the HDR scene, then the colour grade (saturation and an S-curve), the
// vignette and film grain.

@group(0) @binding(0) var scene: texture_2d<f32>;
// p[0] = (frame, grade, vignette, grain); p[1] = (exposure, bloom weight,
// tonemapper: 0 none, 1 Neutral, 2 ACES, 3 AgX; 0).
@group(0) @binding(1) var<uniform> p: array<vec4<f32>, 2>;
@group(0) @binding(2) var bloom: texture_2d<f32>;
@group(0) @binding(3) var samp: sampler;

// Saturation added at the grade's 100 %.
const SATURATION: f32 = 0.25;
// Share of the S-curve at the grade's 100 %.
const CONTRAST: f32 = 0.35;
// Darkening of the corners at the vignette's 100 %.
const VIGNETTE: f32 = 0.5;
// Distance from the centre (1 at the corners) where the vignette starts.
const VIGNETTE_START: f32 = 0.45;
// Grain amplitude at the grain's 100 %.
const GRAIN: f32 = 0.05;
// Exponent of the gamma encoding after the tonemapper.
const GAMMA: f32 = 2.2;

@vertex
fn vs_post(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
  let t = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
  return vec4<f32>(2.0 * t - 1.0, 0.0, 1.0);
}

fn neutral(c: vec3<f32>) -> vec3<f32> {
  let peak = max(c.r, max(c.g, c.b));
  if (peak < 0.76) {
    return c;
  }
  let d = 0.24;
  let np = 1.0 - d * d / (peak + d - 0.76);
  let g = 1.0 - 1.0 / (0.15 * (peak - np) + 1.0);
  return mix(c * np / peak, vec3<f32>(np), g);
}

fn aces(c: vec3<f32>) -> vec3<f32> {
  let x = 0.6 * c;
  return clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), vec3<f32>(0.0), vec3<f32>(1.0));
}

fn agx(c: vec3<f32>) -> vec3<f32> {
  let inset = mat3x3<f32>(vec3<f32>(0.842479062253094, 0.0423282422610123, 0.0423756549057051),
                          vec3<f32>(0.0784335999999992, 0.878468636469772, 0.0784336),
                          vec3<f32>(0.0792237451477643, 0.0791661274605434, 0.879142973793104));
  let outset = mat3x3<f32>(vec3<f32>(1.19687900512017, -0.0528968517574562, -0.0529716355144438),
                           vec3<f32>(-0.0980208811401368, 1.15190312990417, -0.0980434501171241),
                           vec3<f32>(-0.0990297440797205, -0.0989611768448433, 1.15107367264116));
  let lo = -12.47393;
  let hi = 4.026069;
  var x = clamp(log2(max(inset * c, vec3<f32>(1e-10))), vec3<f32>(lo), vec3<f32>(hi));
  x = (x - lo) / (hi - lo);
  let x2 = x * x;
  let x4 = x2 * x2;
  let y = 15.5 * x4 * x2 - 40.14 * x4 * x + 31.96 * x4 - 6.868 * x2 * x + 0.4298 * x2 + 0.1191 * x -
          0.00232;
  return pow(max(outset * y, vec3<f32>(0.0)), vec3<f32>(GAMMA));
}

// splice: lib/pcg.wgsl

@fragment
fn fs_post(@builtin(position) pos: vec4<f32>) -> @location(0) vec4<f32> {
  let size = vec2<f32>(textureDimensions(scene));
  var c = textureLoad(scene, vec2<i32>(floor(pos.xy)), 0).rgb;
  if (p[1].z > 0.5) {
    let b = textureSampleLevel(bloom, samp, pos.xy / size, 0.0).rgb;
    c = (c + b * p[1].y) * p[1].x;
    let tm = i32(round(p[1].z));
    if (tm == 1) {
      c = neutral(c);
    } else if (tm == 2) {
      c = aces(c);
    } else if (tm == 3) {
      c = agx(c);
    }
    c = pow(clamp(c, vec3<f32>(0.0), vec3<f32>(1.0)), vec3<f32>(1.0 / GAMMA));
  }
  let luma = dot(c, vec3<f32>(0.299, 0.587, 0.114));
  c = clamp(mix(vec3<f32>(luma), c, 1.0 + SATURATION * p[0].y), vec3<f32>(0.0), vec3<f32>(1.0));
  c = mix(c, c * c * (3.0 - 2.0 * c), CONTRAST * p[0].y);
  let d = length((pos.xy / size - 0.5) * 2.0) / sqrt(2.0);
  c = c * (1.0 - VIGNETTE * p[0].z * smoothstep(VIGNETTE_START, 1.0, d));
  let v = pcg(u32(pos.x) + pcg(u32(pos.y) + pcg(u32(p[0].x))));
  let n = f32(v >> 8u) / 16777216.0 - 0.5;
  c = clamp(c + n * GRAIN * p[0].w, vec3<f32>(0.0), vec3<f32>(1.0));
  return vec4<f32>(c, 1.0);
}
