// The soft light around the 2D layer's glow sources: a separable gaussian at
// half the target's size, then a premultiplied composite over the target.
//
// p for a blur: xy one tap step along the axis in uv, z the taps' spacing in
// texels, w sigma in texels. For the composite: w the gain.

@group(0) @binding(0) var src: texture_2d<f32>;
@group(0) @binding(1) var samp: sampler;
@group(0) @binding(2) var<uniform> p: vec4<f32>;

struct GlowOut {
  @builtin(position) pos: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@vertex
fn vs_glow(@builtin(vertex_index) i: u32) -> GlowOut {
  let c = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u)) * 2.0 - 1.0;
  var o: GlowOut;
  o.pos = vec4<f32>(c, 0.0, 1.0);
  o.uv = vec2<f32>(c.x * 0.5 + 0.5, 0.5 - c.y * 0.5);
  return o;
}

@fragment
fn fs_glow_blur(in: GlowOut) -> @location(0) vec4<f32> {
  // 25 taps a quarter sigma apart reach 3 sigma; the bilinear filter fills between.
  var sum = vec4<f32>(0.0);
  var wsum = 0.0;
  for (var k = -12; k <= 12; k++) {
    let dk = f32(k) * p.z;
    let w = exp(-0.5 * dk * dk / (p.w * p.w));
    sum += textureSampleLevel(src, samp, in.uv + p.xy * dk, 0.0) * w;
    wsum += w;
  }
  return sum / wsum;
}

fn glow_hash(q: vec2<f32>, k: vec2<f32>, m: f32) -> f32 {
  return fract(sin(dot(q, k)) * m);
}

@fragment
fn fs_glow_comp(in: GlowOut) -> @location(0) vec4<f32> {
  let c = textureSampleLevel(src, samp, in.uv, 0.0) * p.w;
  // A dither of about one 8-bit step so the soft falloff does not band.
  let h1 = glow_hash(in.pos.xy, vec2<f32>(12.9898, 78.233), 43758.5453);
  let h2 = glow_hash(in.pos.xy, vec2<f32>(39.346, 11.135), 24634.6345);
  let m = smoothstep(0.002, 0.03, c.a) * (h1 + h2 - 1.0) / 255.0;
  return vec4<f32>(max(c.rgb + m, vec3<f32>(0.0)), c.a);
}
