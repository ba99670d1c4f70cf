// The frosted scene behind the glass pause cards: the sharp scene outside
// the cards, its blurred copy inside their rounded rectangles (1-pixel soft
// edge).

@group(0) @binding(0) var sharp: texture_2d<f32>;
@group(0) @binding(1) var blurred: texture_2d<f32>;
@group(0) @binding(2) var samp: sampler;

struct Frost {
  // 0..11 the cards (centre xy, half extents zw, window pixels); 12 = (card
  // count, corner radius, 0, 0).
  rects: array<vec4<f32>, 13>,
}
@group(0) @binding(3) var<uniform> frost: Frost;

struct FrostOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@vertex
fn vs_frost(@builtin(vertex_index) i: u32) -> FrostOut {
  let t = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
  var o: FrostOut;
  o.clip = vec4<f32>(2.0 * t - 1.0, 0.0, 1.0);
  o.uv = vec2<f32>(t.x, 1.0 - t.y);
  return o;
}

@fragment
fn fs_frost(in: FrostOut) -> @location(0) vec4<f32> {
  let p = in.clip.xy;
  let n = min(u32(max(frost.rects[12].x, 0.0)), 12u);
  let r = frost.rects[12].y;
  var m = 0.0;
  for (var i = 0u; i < n; i++) {
    let card = frost.rects[i];
    let q = abs(p - card.xy) - (card.zw - r);
    let e = length(max(q, vec2<f32>(0.0))) + min(max(q.x, q.y), 0.0) - r;
    m = max(m, clamp(0.5 - e, 0.0, 1.0));
  }
  let s = textureLoad(sharp, vec2<i32>(p), 0).rgb;
  let b = textureSampleLevel(blurred, samp, in.uv, 0.0).rgb;
  return vec4<f32>(mix(s, b, m), 1.0);
}
