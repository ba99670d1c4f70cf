// The car paint finishes (gloss, metallic, pearl) as data for the scene
// shaders; appended to "shader.wgsl" in the "shader" module.

// One finish: eight rows (tints, glints, reflection, hue, look, shape).
struct Finish {
  tint_edge: vec4<f32>,
  tint_face: vec4<f32>,
  glint_edge: vec4<f32>,
  glint_face: vec4<f32>,
  refl: vec4<f32>,
  hue: vec4<f32>,
  look: vec4<f32>,
  shape: vec4<f32>,
}

// The chroma given to a grey paint before a pearl turns it.
const FIN_SEED: vec3<f32> = vec3<f32>(0.40, -0.25, -0.15);

// The finish of a paint code: 0 gloss, 1 metallic, 2 pearl.
fn finish_of(kind: u32) -> Finish {
  var f: Finish;
  if (kind == 1u) {
    f.tint_edge = vec4<f32>(0.36, 0.36, 0.36, 1.0);
    f.tint_face = vec4<f32>(0.8, 0.8, 0.8, 1.0);
    f.glint_edge = vec4<f32>(1.0, 1.0, 1.0, 1.0);
    f.glint_face = vec4<f32>(1.0, 1.0, 1.0, 16.0);
    f.refl = vec4<f32>(1.0, 0.6, 0.3, 0.9);
    f.hue = vec4<f32>(0.0, 0.6, 0.7, 0.0);
    f.look = vec4<f32>(0.7, 0.4, 0.25, 0.5);
    f.shape = vec4<f32>(1.0, 0.0, 0.0, 0.0);
  } else if (kind == 2u) {
    f.tint_edge = vec4<f32>(0.9, 0.9, 0.9, 1.0);
    f.tint_face = vec4<f32>(1.0, 1.0, 1.0, 0.5);
    f.glint_edge = vec4<f32>(1.0, 1.0, 1.0, 2.0);
    f.glint_face = vec4<f32>(0.45, 0.45, 0.45, 40.0);
    f.refl = vec4<f32>(1.0, 0.14, 0.2, 1.0);
    f.hue = vec4<f32>(0.6, 0.8, 0.4, 1.2);
    f.look = vec4<f32>(0.0, 0.3, 1.0, 0.75);
    f.shape = vec4<f32>(0.2, 0.0, 0.0, 0.0);
  } else {
    f.tint_edge = vec4<f32>(1.0, 1.0, 1.0, 1.0);
    f.tint_face = vec4<f32>(1.0, 1.0, 1.0, 1.0);
    f.glint_edge = vec4<f32>(1.0, 1.0, 1.0, 1.0);
    f.glint_face = vec4<f32>(1.0, 1.0, 1.0, 48.0);
    f.refl = vec4<f32>(1.0, 0.2, 0.18, 0.5);
    f.hue = vec4<f32>(0.0);
    f.look = vec4<f32>(0.0, 0.0, 1.0, 1.0);
    f.shape = vec4<f32>(1.0, 0.0, 0.0, 0.0);
  }
  return f;
}
