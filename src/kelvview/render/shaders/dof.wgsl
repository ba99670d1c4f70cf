// Depth of field of the cine captures: the circle of confusion from the
// depth (signed: negative in front of the focus), then a single-pass
// scatter-as-gather over a golden-angle spiral.

@group(0) @binding(0) var src: texture_2d<f32>;
@group(0) @binding(1) var depth: DEPTH_TEX;

struct DofU {
  // x blur diameter (px) of a point at infinity, y focus distance (m),
  // z largest blur radius (px), w near.
  a: vec4<f32>,
  // x far, y the scene colour's exponent (2.2 gamma-space, 1 linear), z the
  // spiral's radius step (px), w 0.
  b: vec4<f32>,
}
@group(0) @binding(2) var<uniform> u: DofU;

// Turn between consecutive spiral taps, in radians.
const GOLDEN_ANGLE: f32 = 2.39996323;

struct DofOut {
  @builtin(position) clip: vec4<f32>,
}

@vertex
fn vs_dof(@builtin(vertex_index) i: u32) -> DofOut {
  let t = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
  var o: DofOut;
  o.clip = vec4<f32>(2.0 * t - 1.0, 0.0, 1.0);
  return o;
}

@fragment
fn fs_coc(in: DofOut) -> @location(0) vec4<f32> {
  let pi = vec2<i32>(in.clip.xy);
  let d = textureLoad(depth, pi, 0);
  let z = u.a.w * u.b.x / (u.b.x - d * (u.b.x - u.a.w));
  let coc = clamp(0.5 * u.a.x * (z - u.a.y) / z, -u.a.z, u.a.z);
  let c = pow(max(textureLoad(src, pi, 0).rgb, vec3<f32>(0.0)), vec3<f32>(u.b.y));
  return vec4<f32>(c, coc);
}

@fragment
fn fs_dof(in: DofOut) -> @location(0) vec4<f32> {
  let pi = vec2<i32>(in.clip.xy);
  let size = vec2<i32>(textureDimensions(src));
  let c0 = textureLoad(src, pi, 0);
  let size0 = abs(c0.a);
  var sum = c0.rgb;
  var count = 1.0;
  let step = max(u.b.z, 0.1);
  var r = step;
  var angle = 0.0;
  loop {
    if (r >= u.a.z) {
      break;
    }
    let tp = clamp(vec2<i32>(round(in.clip.xy - 0.5 + vec2<f32>(cos(angle), sin(angle)) * r)),
                   vec2<i32>(0), size - 1);
    let s = textureLoad(src, tp, 0);
    var sz = abs(s.a);
    if (s.a > c0.a) {
      sz = min(sz, 2.0 * size0);
    }
    let m = smoothstep(r - 0.5, r + 0.5, sz);
    sum += mix(sum / count, s.rgb, m);
    count += 1.0;
    r += step / r;
    angle += GOLDEN_ANGLE;
  }
  return vec4<f32>(pow(sum / count, vec3<f32>(1.0 / u.b.y)), 1.0);
}
