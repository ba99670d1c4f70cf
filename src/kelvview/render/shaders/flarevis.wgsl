// How much of each lens-flare light the drawn scene leaves visible: a square
// of depth taps around the light; the share of taps that see the light
// scales the colour of the light's flare vertices in place.

@group(0) @binding(0) var depth: DEPTH_TEX;

struct Params {
  // Near, far, the clearance in front of the light (m), 0.
  p: vec4<f32>,
}
@group(0) @binding(1) var<uniform> u: Params;

struct Light {
  // uv in the target (y down), view depth (m), the tap square's half size in uv x.
  p: vec4<f32>,
  // First flare vertex, vertex count, 0, 0.
  v: vec4<u32>,
}
@group(0) @binding(2) var<storage, read> lights: array<Light>;
@group(0) @binding(3) var<storage, read_write> verts: array<f32>;

// Taps per side of the square.
const TAPS: i32 = 5;
// Floats of one scene vertex.
const VERTEX_FLOATS: u32 = 14u;
// The first colour float of a vertex.
const COLOUR: u32 = 5u;

@compute @workgroup_size(64)
fn cs_flare_vis(@builtin(global_invocation_id) id: vec3<u32>) {
  if (id.x >= arrayLength(&lights)) {
    return;
  }
  let light = lights[id.x];
  let near = u.p.x;
  let far = u.p.y;
  let dims = vec2<f32>(textureDimensions(depth));
  let centre = light.p.xy * dims;
  let step = light.p.w * dims.x * 2.0 / f32(max(TAPS - 1, 1));
  let half = f32(TAPS - 1) * 0.5;
  var seen = 0.0;
  for (var j = 0; j < TAPS; j++) {
    for (var i = 0; i < TAPS; i++) {
      let t = clamp(centre + (vec2<f32>(f32(i), f32(j)) - half) * step, vec2<f32>(0.0), dims - 1.0);
      let d = textureLoad(depth, vec2<i32>(t), 0);
      let z = near * far / (far - d * (far - near));
      if (z > light.p.z - u.p.z) {
        seen += 1.0;
      }
    }
  }
  let vis = seen / f32(TAPS * TAPS);
  for (var k = light.v.x; k < light.v.x + light.v.y; k++) {
    let at = k * VERTEX_FLOATS + COLOUR;
    if (at + 2u < arrayLength(&verts)) {
      verts[at] *= vis;
      verts[at + 1u] *= vis;
      verts[at + 2u] *= vis;
    }
  }
}
