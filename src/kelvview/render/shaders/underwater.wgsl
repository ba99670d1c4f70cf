// The underwater view: the scene read through the inverse of a zoom and a
// horizontal ripple that runs down the picture.

@group(0) @binding(0) var scene: texture_2d<f32>;
@group(0) @binding(1) var samp: sampler;

struct Warp {
  // Phase (radians), zoom, amplitude (px), waves.
  a: vec4<f32>,
  // Window width, height, 0, 0.
  b: vec4<f32>,
}
@group(0) @binding(2) var<uniform> warp: Warp;

struct WarpOut {
  @builtin(position) clip: vec4<f32>,
}

@vertex
fn vs_warp(@builtin(vertex_index) i: u32) -> WarpOut {
  let t = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
  var o: WarpOut;
  o.clip = vec4<f32>(2.0 * t - 1.0, 0.0, 1.0);
  return o;
}

@fragment
fn fs_warp(in: WarpOut) -> @location(0) vec4<f32> {
  let size = warp.b.xy;
  let c = 0.5 * size;
  let s = warp.a.y;
  let y = c.y + (in.clip.y - c.y) / s;
  let ripple = warp.a.z * sin((y - size.y) * 2.0 * warp.a.w / size.y + warp.a.x);
  let x = c.x + (in.clip.x - c.x - ripple) / s;
  let uv = clamp(vec2<f32>(x, y) / size, vec2<f32>(0.0), vec2<f32>(1.0));
  return vec4<f32>(textureSampleLevel(scene, samp, uv, 0.0).rgb, 1.0);
}
