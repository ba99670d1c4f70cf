// Anti-aliasing of a picture drawn at a higher resolution (a box filter one
// output pixel wide) and FXAA, Quality preset, over the tonemapped picture.

@group(0) @binding(0) var src: texture_2d<f32>;
@group(0) @binding(1) var samp: sampler;
// x, y the output size in pixels; z the render scale per axis; w the FXAA
// sub-pixel quality (0.25 to 1).
@group(0) @binding(2) var<uniform> out_size: vec4<f32>;

// Relative contrast (of the brightest of five) below which FXAA leaves a pixel alone.
const FXAA_EDGE_THRESHOLD: f32 = 0.166;
// Absolute contrast below which FXAA leaves a dark pixel alone.
const FXAA_EDGE_MIN: f32 = 0.0833;
// Steps of the search for the two ends of an edge (at most 12).
const FXAA_SEARCH_STEPS: i32 = 12;
// The search's step lengths in pixels.
const FXAA_STEPS = array<f32, 12>(1.0, 1.0, 1.0, 1.0, 1.0, 1.5, 2.0, 2.0, 2.0, 2.0, 4.0, 8.0);

struct AaOut {
  @builtin(position) clip: vec4<f32>,
}

@vertex
fn vs_aa(@builtin(vertex_index) i: u32) -> AaOut {
  let t = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
  var o: AaOut;
  o.clip = vec4<f32>(2.0 * t - 1.0, 0.0, 1.0);
  return o;
}

fn tap(uv: vec2<f32>) -> vec3<f32> {
  return textureSampleLevel(src, samp, uv, 0.0).rgb;
}

fn luma(c: vec3<f32>) -> f32 {
  return dot(c, vec3<f32>(0.299, 0.587, 0.114));
}

fn tap_luma(uv: vec2<f32>) -> f32 {
  return luma(tap(uv));
}

// n x n bilinear taps spread evenly over the output pixel (n = 2 up to a
// scale of 4, then half the scale): each averages 2 x 2 source texels.
@fragment
fn fs_down(in: AaOut) -> @location(0) vec4<f32> {
  let uv = in.clip.xy / out_size.xy;
  let n = max(ceil(out_size.z * 0.5), 2.0);
  let step = 1.0 / (n * out_size.xy);
  let count = i32(n);
  var sum = vec3<f32>(0.0);
  for (var y = 0; y < count; y++) {
    for (var x = 0; x < count; x++) {
      sum += tap(uv + (vec2<f32>(f32(x), f32(y)) + 0.5 - 0.5 * n) * step);
    }
  }
  return vec4<f32>(sum / (n * n), 1.0);
}

@fragment
fn fs_fxaa(in: AaOut) -> @location(0) vec4<f32> {
  let px = 1.0 / out_size.xy;
  let uv = in.clip.xy * px;
  let centre = tap(uv);
  let c = luma(centre);
  let a = tap_luma(uv + vec2<f32>(0.0, -px.y));
  let b = tap_luma(uv + vec2<f32>(0.0, px.y));
  let l = tap_luma(uv + vec2<f32>(-px.x, 0.0));
  let r = tap_luma(uv + vec2<f32>(px.x, 0.0));
  let lmax = max(c, max(max(a, b), max(l, r)));
  let lmin = min(c, min(min(a, b), min(l, r)));
  let range = lmax - lmin;
  if (range < max(FXAA_EDGE_MIN, lmax * FXAA_EDGE_THRESHOLD)) {
    return vec4<f32>(centre, 1.0);
  }
  let al = tap_luma(uv + vec2<f32>(-px.x, -px.y));
  let ar = tap_luma(uv + vec2<f32>(px.x, -px.y));
  let bl = tap_luma(uv + vec2<f32>(-px.x, px.y));
  let br = tap_luma(uv + vec2<f32>(px.x, px.y));

  // Sub-pixel aliasing: how far the centre stands out of its neighbourhood.
  let lavg = (2.0 * (a + b + l + r) + al + ar + bl + br) / 12.0;
  let sub = smoothstep(0.0, 1.0, clamp(abs(lavg - c) / range, 0.0, 1.0));
  let sub_amount = sub * sub * out_size.w;

  let edge_h = abs(-2.0 * l + al + bl) + 2.0 * abs(-2.0 * c + a + b) + abs(-2.0 * r + ar + br);
  let edge_v = abs(-2.0 * a + al + ar) + 2.0 * abs(-2.0 * c + l + r) + abs(-2.0 * b + bl + br);
  let horizontal = edge_h >= edge_v;

  var s1 = l;
  var s2 = r;
  var step_len = px.x;
  if (horizontal) {
    s1 = a;
    s2 = b;
    step_len = px.y;
  }
  let g1 = abs(s1 - c);
  let g2 = abs(s2 - c);
  let grad = max(g1, g2) * 0.25;
  var l_local = 0.5 * (s2 + c);
  if (g1 >= g2) {
    l_local = 0.5 * (s1 + c);
    step_len = -step_len;
  }

  // Walk along the edge, half a step across it, until both ends are found.
  var on_edge = uv;
  var dir = vec2<f32>(0.0, px.y);
  if (horizontal) {
    on_edge.y += 0.5 * step_len;
    dir = vec2<f32>(px.x, 0.0);
  } else {
    on_edge.x += 0.5 * step_len;
  }
  var uv1 = on_edge - dir;
  var uv2 = on_edge + dir;
  var e1 = tap_luma(uv1) - l_local;
  var e2 = tap_luma(uv2) - l_local;
  var done1 = abs(e1) >= grad;
  var done2 = abs(e2) >= grad;
  if (!done1) {
    uv1 -= dir * FXAA_STEPS[0];
  }
  if (!done2) {
    uv2 += dir * FXAA_STEPS[0];
  }
  for (var i = 1; i < FXAA_SEARCH_STEPS; i++) {
    if (done1 && done2) {
      break;
    }
    let k = FXAA_STEPS[min(i, 11)];
    if (!done1) {
      e1 = tap_luma(uv1) - l_local;
      done1 = abs(e1) >= grad;
      if (!done1) {
        uv1 -= dir * k;
      }
    }
    if (!done2) {
      e2 = tap_luma(uv2) - l_local;
      done2 = abs(e2) >= grad;
      if (!done2) {
        uv2 += dir * k;
      }
    }
  }

  var d1 = uv.y - uv1.y;
  var d2 = uv2.y - uv.y;
  if (horizontal) {
    d1 = uv.x - uv1.x;
    d2 = uv2.x - uv.x;
  }
  let dist = min(d1, d2);
  let span = d1 + d2;
  var e_near = e2;
  if (d1 < d2) {
    e_near = e1;
  }
  var shift = 0.0;
  if ((e_near < 0.0) != (c < l_local)) {
    shift = 0.5 - dist / span;
  }
  let offset = max(shift, sub_amount) * step_len;
  var fuv = uv;
  if (horizontal) {
    fuv.y += offset;
  } else {
    fuv.x += offset;
  }
  return vec4<f32>(tap(fuv), 1.0);
}
