// The grass trail: how recently a car pressed each spot of the grass map
// (1 freshly pressed, 0 sprung back). Every frame the relax pass takes one
// step off every texel (reverse-subtract blending) and the stamp pass
// writes each car footprint's pre-aged strength (max blending).

struct TrailUniform {
  // The map's transform: origin xz, 1 / extent xz.
  map: vec4<f32>,
  // x this frame's relax step, y the simulation time now, z 1 / relax time.
  t: vec4<f32>,
}
@group(0) @binding(0) var<uniform> tu: TrailUniform;

// Footprint scale inside which the grass is fully flat.
const PRESS_IN: f32 = 0.85;
// Footprint scale outside which the grass is untouched.
const PRESS_OUT: f32 = 1.5;

@vertex
fn vs_relax(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
  return vec4<f32>(4.0 * f32(i & 1u) - 1.0, 2.0 * f32(i & 2u) - 1.0, 0.0, 1.0);
}

@fragment
fn fs_relax() -> @location(0) vec4<f32> {
  return vec4<f32>(tu.t.x, 0.0, 0.0, 0.0);
}

struct StampOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) p: vec2<f32>,
  @location(1) @interpolate(flat) pos: vec2<f32>,
  @location(2) @interpolate(flat) fwd: vec2<f32>,
  @location(3) @interpolate(flat) half_size: vec2<f32>,
  @location(4) @interpolate(flat) vel: vec2<f32>,
  @location(5) @interpolate(flat) tt: vec2<f32>,
}

@vertex
fn vs_stamp(@builtin(vertex_index) i: u32, @location(0) pos: vec2<f32>,
            @location(1) fwd: vec2<f32>, @location(2) half_size: vec2<f32>,
            @location(3) vel: vec2<f32>, @location(4) tt: vec2<f32>) -> StampOut {
  var corners = array<vec2<f32>, 6>(vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, -1.0),
                                    vec2<f32>(1.0, 1.0), vec2<f32>(-1.0, -1.0),
                                    vec2<f32>(1.0, 1.0), vec2<f32>(-1.0, 1.0));
  let reach = max(half_size.x, half_size.y) * PRESS_OUT + length(vel) * tt.y;
  let p = pos + corners[i % 6u] * reach;
  let uv = (p - tu.map.xy) * tu.map.zw;
  var o: StampOut;
  o.clip = vec4<f32>(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, 0.0, 1.0);
  o.p = p;
  o.pos = pos;
  o.fwd = fwd;
  o.half_size = half_size;
  o.vel = vel;
  o.tt = tt;
  return o;
}

@fragment
fn fs_stamp(in: StampOut) -> @location(0) vec4<f32> {
  let a = clamp(1.0 - (tu.t.y - in.tt.x) * tu.t.z, 0.0, 1.0);
  let left = vec2<f32>(-in.fwd.y, in.fwd.x);
  var p = 0.0;
  for (var j = 0; j < 3; j++) {
    let d = in.p - (in.pos - in.vel * in.tt.y * f32(j) / 2.0);
    let e = length(vec2<f32>(dot(d, in.fwd) / max(in.half_size.x, 0.1),
                             dot(d, left) / max(in.half_size.y, 0.1)));
    p = max(p, 1.0 - smoothstep(PRESS_IN, PRESS_OUT, e));
  }
  return vec4<f32>(p * a, 0.0, 0.0, 0.0);
}
