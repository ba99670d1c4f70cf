// The luma of linear colour, Rec. 709 weights (the post passes working in
// linear light).

fn luma(c: vec3<f32>) -> f32 {
  return dot(c, vec3<f32>(0.2126, 0.7152, 0.0722));
}
