// The PCG integer hash, for the grass's cell hashes and the post pass's
// dither.

// The PCG integer hash.
fn pcg(v: u32) -> u32 {
  let s = v * 747796405u + 2891336453u;
  let w = ((s >> ((s >> 28u) + 4u)) ^ s) * 277803737u;
  return (w >> 22u) ^ w;
}
