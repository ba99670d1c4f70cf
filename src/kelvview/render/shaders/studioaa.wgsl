// The menu car preview's offscreen frame (premultiplied, alpha the car's
// coverage) laid over the window pixel for pixel; the viewport is the
// frame's rectangle.

@group(0) @binding(0) var img: texture_2d<f32>;

struct StudioOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@vertex
fn vs_studio(@builtin(vertex_index) i: u32) -> StudioOut {
  let t = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
  var o: StudioOut;
  o.clip = vec4<f32>(2.0 * t - 1.0, 0.0, 1.0);
  o.uv = vec2<f32>(t.x, 1.0 - t.y);
  return o;
}

@fragment
fn fs_studio(in: StudioOut) -> @location(0) vec4<f32> {
  let size = vec2<f32>(textureDimensions(img));
  let p = min(floor(in.uv * size), size - 1.0);
  return textureLoad(img, vec2<i32>(p), 0);
}
