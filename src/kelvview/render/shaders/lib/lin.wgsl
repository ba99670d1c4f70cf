// Gamma-space colour to linear light. The including file declares GAMMA, the
// exponent of its colour model (a constant it tunes as its own).

fn lin(c: vec3<f32>) -> vec3<f32> {
  return pow(max(c, vec3<f32>(0.0)), vec3<f32>(GAMMA));
}
