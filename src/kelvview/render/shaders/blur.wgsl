// The previous picture drawn over the current one, blended by the pipeline's
// constant: the classic motion blur (constant = the old frame's opacity) and
// the graphics-mode dissolve (constant = the snapshot's weight). The texture
// must have the target's size: each pixel loads its own texel.

@group(0) @binding(0) var prev: texture_2d<f32>;

struct BlurOut {
  @builtin(position) pos: vec4<f32>,
}

@vertex
fn vs_blur(@builtin(vertex_index) i: u32) -> BlurOut {
  // One triangle over the screen: (-1, -1), (3, -1), (-1, 3).
  let p = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u)) * 2.0 - 1.0;
  var o: BlurOut;
  o.pos = vec4<f32>(p, 0.0, 1.0);
  return o;
}

@fragment
fn fs_blur(in: BlurOut) -> @location(0) vec4<f32> {
  return textureLoad(prev, vec2<i32>(in.pos.xy), 0);
}
