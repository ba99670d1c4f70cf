// Fuzz target for the imported car model reader: any bytes, as a GLB
// container or a glTF text, must import or fail with a message, without a
// crash, a hang or a read outside the file; what imports stays within the
// reader's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kelvview/procgen/body/carmodel.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvview::procgen::carmodel;
  // No folder: every uri but a data: uri is refused or not found.
  const auto m = import_bytes(std::span(data, size), "/nonexistent/kelv-fuzz/cars");
  if (!m) {
    if (m.error().empty()) std::abort();
    return 0;
  }
  uint64_t tris = m->body.size();
  for (const auto& w : m->wheels) tris += w.size();
  if (m->body.empty() || tris > MAX_TRIANGLES || m->textures.size() > MAX_IMAGES) std::abort();
  for (const ImportedTexture& t : m->textures)
    if (t.width == 0 || t.width > MAX_IMAGE_SIDE || t.height > MAX_IMAGE_SIDE ||
        t.pixels.size() != size_t(t.width) * t.height * 4)
      std::abort();
  return 0;
}
