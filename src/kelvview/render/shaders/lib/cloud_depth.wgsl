// The fog clouds' optical depth, for the scene's fog and the volumetric fog.
// Each cloud is four vec4 of a uniform array: centre and density, then the
// three rows of its inverse axes. CLOUDS names that array, CLOUD_COUNT an
// expression (u32) giving how many clouds are in use, at most 16.
// takes: CLOUDS CLOUD_COUNT

// Optical depth of the fog clouds along o + t dir, t in 0..tmax (each cloud
// a unit ellipsoid: centre and density, three rows of its inverse axes).
fn cloud_depth(o: vec3<f32>, dir: vec3<f32>, tmax: f32) -> f32 {
  var sum = 0.0;
  let n = CLOUD_COUNT;
  for (var i = 0u; i < n; i++) {
    let c = CLOUDS[4u * i];
    let m0 = CLOUDS[4u * i + 1u].xyz;
    let m1 = CLOUDS[4u * i + 2u].xyz;
    let m2 = CLOUDS[4u * i + 3u].xyz;
    let w = o - c.xyz;
    let u0 = vec3<f32>(dot(m0, w), dot(m1, w), dot(m2, w));
    let v = vec3<f32>(dot(m0, dir), dot(m1, dir), dot(m2, dir));
    let a = max(dot(v, v), 1e-12);
    let tm = -dot(u0, v) / a;
    let e = u0 + v * tm;
    let q = dot(e, e);
    if (q < 1.0) {
      let h = sqrt((1.0 - q) / a);
      let s0 = max(tm - h, 0.0) - tm;
      let s1 = min(tm + h, tmax) - tm;
      if (s1 > s0) {
        sum += c.w * ((1.0 - q) * (s1 - s0) - a * (s1 * s1 * s1 - s0 * s0 * s0) / 3.0);
      }
    }
  }
  return sum;
}
