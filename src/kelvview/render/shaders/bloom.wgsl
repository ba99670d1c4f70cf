// The bloom chain over the HDR scene: a thresholded, luma-weighted 13-tap
// prefilter into the first level, plain 13-tap downsamples, and 3 x 3 tent
// upsamples that the pipeline adds onto the level above.

@group(0) @binding(0) var src: texture_2d<f32>;
@group(0) @binding(1) var samp: sampler;
// x threshold, y knee, z brightest light fed to the bloom, w 0.
@group(0) @binding(2) var<uniform> p: vec4<f32>;

struct BloomOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@vertex
fn vs_bloom(@builtin(vertex_index) i: u32) -> BloomOut {
  let t = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
  var o: BloomOut;
  o.clip = vec4<f32>(2.0 * t - 1.0, 0.0, 1.0);
  o.uv = vec2<f32>(t.x, 1.0 - t.y);
  return o;
}

// A tap, an overflowed half float held to 60000.
fn tap(uv: vec2<f32>) -> vec3<f32> {
  return min(textureSampleLevel(src, samp, uv, 0.0).rgb, vec3<f32>(60000.0));
}

// splice: lib/luma.wgsl

// Five 2 x 2 boxes of thirteen taps; `weighted` weighs each by 1 / (1 + luma).
fn down13(uv: vec2<f32>, weighted: bool) -> vec3<f32> {
  let k = 1.0 / vec2<f32>(textureDimensions(src));
  let a = tap(uv + k * vec2<f32>(-2.0, -2.0));
  let b = tap(uv + k * vec2<f32>(0.0, -2.0));
  let c = tap(uv + k * vec2<f32>(2.0, -2.0));
  let d = tap(uv + k * vec2<f32>(-1.0, -1.0));
  let e = tap(uv + k * vec2<f32>(1.0, -1.0));
  let f = tap(uv + k * vec2<f32>(-2.0, 0.0));
  let m = tap(uv);
  let h = tap(uv + k * vec2<f32>(2.0, 0.0));
  let i = tap(uv + k * vec2<f32>(-1.0, 1.0));
  let j = tap(uv + k * vec2<f32>(1.0, 1.0));
  let l = tap(uv + k * vec2<f32>(-2.0, 2.0));
  let n = tap(uv + k * vec2<f32>(0.0, 2.0));
  let o = tap(uv + k * vec2<f32>(2.0, 2.0));
  var boxes = array<vec3<f32>, 5>((d + e + i + j) * 0.25, (a + b + f + m) * 0.25,
                                  (b + c + m + h) * 0.25, (f + m + l + n) * 0.25,
                                  (m + h + n + o) * 0.25);
  var weights = array<f32, 5>(0.5, 0.125, 0.125, 0.125, 0.125);
  var sum = vec3<f32>(0.0);
  var wsum = 0.0;
  for (var q = 0; q < 5; q++) {
    var w = weights[q];
    if (weighted) {
      w = w / (1.0 + luma(boxes[q]));
    }
    sum += boxes[q] * w;
    wsum += w;
  }
  return sum / wsum;
}

@fragment
fn fs_prefilter(in: BloomOut) -> @location(0) vec4<f32> {
  let c0 = down13(in.uv, true);
  let c = c0 * min(1.0, p.z / max(max(c0.r, max(c0.g, c0.b)), 1e-5));
  let br = max(c.r, max(c.g, c.b));
  let soft = clamp(br - p.x + p.y, 0.0, 2.0 * p.y);
  let w = max(soft * soft / (4.0 * p.y + 1e-5), br - p.x) / max(br, 1e-5);
  return vec4<f32>(c * w, 1.0);
}

@fragment
fn fs_down(in: BloomOut) -> @location(0) vec4<f32> {
  return vec4<f32>(down13(in.uv, false), 1.0);
}

@fragment
fn fs_up(in: BloomOut) -> @location(0) vec4<f32> {
  let k = 1.0 / vec2<f32>(textureDimensions(src));
  var c = tap(in.uv) * 4.0;
  c += (tap(in.uv + vec2<f32>(k.x, 0.0)) + tap(in.uv - vec2<f32>(k.x, 0.0)) +
        tap(in.uv + vec2<f32>(0.0, k.y)) + tap(in.uv - vec2<f32>(0.0, k.y))) * 2.0;
  c += tap(in.uv + k) + tap(in.uv - k) + tap(in.uv + vec2<f32>(k.x, -k.y)) +
       tap(in.uv + vec2<f32>(-k.x, k.y));
  return vec4<f32>(c / 16.0, 1.0);
}
