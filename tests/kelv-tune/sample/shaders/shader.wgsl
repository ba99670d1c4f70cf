// Fraction of the sun that the shadow takes away.
const SHADOW_WORLD: f32 = 0.6;
const SHADOW_SHARE_GAIN: f32 = 1.5;

const NEON_HALO: f32 = 2.0;
const NEON_HALO_REACH: f32 = 8.0;
// REMASTER look only
override BLADE_MAX: u32 = 2097152u;
const FXAA_STEPS = 12;

fn main() {
  const LOCAL: f32 = 1.0;
}
const GAMMA: f32 = 2.2;
