/*
 * Picks one of two embedded PNG pairs: Tyre gets its own, and any other value gets Carbon.
 */
#include "kelvview/scene/materials.hpp"

#include "kelvview/embedded.hpp"

namespace kelvview::scene {

MaterialPair material_pair(Material m) {
  using embedded::Blob;
  if (m == Material::Tyre) return {embedded::bytes(Blob::Tyre), embedded::bytes(Blob::TyreNr)};
  return {embedded::bytes(Blob::Carbon), embedded::bytes(Blob::CarbonNr)};
}

}  // namespace kelvview::scene
