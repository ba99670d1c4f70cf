// The frosted hologram (appended to the scene source): inside the
// hologram's clip region the blurred hologram, scaled by the gain, replaces
// the sharp one; added to the target.

@group(3) @binding(0) var holo_sharp: texture_2d<f32>;
@group(3) @binding(1) var holo_blurred: texture_2d<f32>;
@group(3) @binding(2) var holo_samp: sampler;

@fragment
fn fs_holo_frost(in: SkyOut) -> @location(0) vec4<f32> {
  let m = holo_coverage(in.clip.xy);
  let sharp = textureLoad(holo_sharp, vec2<i32>(in.clip.xy), 0).rgb;
  let blurred = textureSampleLevel(holo_blurred, holo_samp, in.screen, 0.0).rgb * g.myw_n.w;
  return vec4<f32>(mix(sharp, blurred, m), 1.0);
}
