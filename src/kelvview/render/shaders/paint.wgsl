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

// A colour over its largest channel; white for near-black.
fn paint_norm(c: vec3<f32>) -> vec3<f32> {
  let m = max(c.r, max(c.g, c.b));
  if (m < 1e-4) {
    return vec3<f32>(1.0);
  }
  return c / m;
}

// The paint seen at grazing: a grey paint seeded with chroma, then turned
// about the grey axis by the finish's pearl turn.
fn finish_edge(f: Finish, zone: vec3<f32>) -> vec3<f32> {
  let peak = max(zone.r, max(zone.g, zone.b));
  let chroma = peak - min(zone.r, min(zone.g, zone.b));
  let seeded = zone + FIN_SEED * (f.hue.w * min(peak, 1.0) * (1.0 - clamp(4.0 * chroma, 0.0, 1.0)));
  let k = vec3<f32>(0.57735027);
  let c = cos(f.hue.x);
  let s = sin(f.hue.x);
  let turned = seeded * c + cross(k, seeded) * s + k * dot(k, seeded) * (1.0 - c);
  return max(turned, vec3<f32>(0.0));
}

// The shade of a paint finish (uncapped): base, sun glint with the flakes,
// and the mirrored environment.
fn finish_shade(f: Finish, zone: vec3<f32>, n: vec3<f32>, v: vec3<f32>, h: vec3<f32>,
                light: vec3<f32>, sun: vec3<f32>, env_in: vec3<f32>, env_soft: vec3<f32>, vis: f32,
                flakes: vec3<f32>) -> vec3<f32> {
  let t = clamp(dot(n, v), 0.001, 1.0);
  let peak = max(zone.r, max(zone.g, zone.b));
  let edge = finish_edge(f, zone);
  let own = pow(t, f.shape.x);
  let hue = paint_norm(mix(edge, zone, own));
  let mask = mix(f.tint_edge.w, f.tint_face.w, t);
  let kept = mix(f.look.z, 1.0, min(peak, 1.0));
  let env = mix(env_in, env_soft * kept, f.look.x);
  let shadow = 1.0 - f.look.y * (1.0 - vis);
  let refl = mix(f.refl.x, f.refl.y, pow(t, f.refl.z)) * mask * shadow;
  let mirrored = env * refl * mix(vec3<f32>(1.0), hue, f.hue.z);
  let base = mix(edge * f.tint_edge.rgb, zone * f.tint_face.rgb, own) * light *
             (1.0 - f.look.w * clamp(refl, 0.0, 1.0));
  let glint = pow(max(dot(n, h), 0.0), f.glint_face.w) * f.refl.w *
              mix(f.glint_edge.rgb, f.glint_face.rgb, pow(t, f.glint_edge.w)) *
              mix(vec3<f32>(1.0), hue, f.hue.y) * mask * sun + flakes;
  return base + glint + mirrored;
}

// Three 0..1 values of an integer cell.
fn flake_hash(c: vec3<i32>) -> vec3<f32> {
  var v = bitcast<vec3<u32>>(c) * 1664525u + 1013904223u;
  v.x += v.y * v.z;
  v.y += v.z * v.x;
  v.z += v.x * v.y;
  v = v ^ (v >> vec3<u32>(16u));
  v.x += v.y * v.z;
  v.y += v.z * v.x;
  v.z += v.x * v.y;
  return vec3<f32>(v) / 4294967295.0;
}

fn flake_glint(p: vec3<f32>, s: f32, n: vec3<f32>, h: vec3<f32>, tilt: f32, shine: f32) -> f32 {
  let j = flake_hash(vec3<i32>(floor(p / s))) * 2.0 - 1.0;
  return pow(max(dot(normalize(n + j * tilt), h), 0.0), shine);
}

// The flakes' glint at car-space point p whose pixel spans dp metres; a
// flake is meant to cover `flake_px` pixels.
fn paint_flakes(p: vec3<f32>, dp: f32, n: vec3<f32>, h: vec3<f32>, cell: f32, tilt: f32,
                shine: f32, flake_px: f32) -> f32 {
  let lod = max(log2(max(dp * flake_px / cell, 1e-6)), 0.0);
  let size = cell * exp2(floor(lod));
  return mix(flake_glint(p, size, n, h, tilt, shine), flake_glint(p, 2.0 * size, n, h, tilt, shine),
             fract(lod)) / (1.0 + lod);
}
